// Main of every test program: each test runs with a data folder of its own (saved preferences,
// the items file, the store's transactions), made fresh under the system's temporary folder,
// whatever started the program, so no test reads the player's saved game or another test's files.
// The back-end linked into the game is registered as the cloud client's embedded way, as the
// program does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/embedded_backend.h"
#include "platform/core/engine.h"
#include "platform/storage/prefs.h"

namespace {

class DataFolderPerTest : public testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const testing::UnitTest&) override {
    std::string pattern = (std::filesystem::temp_directory_path() / "pellmora-tests-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    root_ = pattern;
    // Suite set-up and tear-down, and whatever runs outside a test, get a folder too.
    Use(root_ / "outside");
  }

  void OnTestStart(const testing::TestInfo& info) override {
    if (root_.empty()) return;
    std::string name = std::string(info.test_suite_name()) + "." + info.name();
    for (char& c : name)
      if (c == '/' || c == ' ') c = '_';
    std::error_code ec;
    std::filesystem::remove_all(root_ / name, ec);
    Use(root_ / name);
    // Each test starts from an empty game context when it runs without an engine.
    pf::ResetDetachedContext();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    if (!root_.empty()) Use(root_ / "outside");
  }

  void OnTestProgramEnd(const testing::UnitTest&) override {
    if (root_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  static void Use(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Children a test starts (a killed grant, the game program) inherit it.
    setenv("PELLMORA_DATA_DIR", folder.c_str(), 1);
    pf::PlayerPrefs::SetDataFolder(folder.string());
  }

  std::filesystem::path root_;
};

// Names the order of a shuffled run first, so that it can be repeated.
class ShuffleSeed : public testing::EmptyTestEventListener {
 public:
  void OnTestIterationStart(const testing::UnitTest& unit, int) override {
    if (!GTEST_FLAG_GET(shuffle)) return;
    std::printf("tests in a shuffled order, seed %d (--gtest_shuffle --gtest_random_seed=%d repeats it)\n",
                unit.random_seed(), unit.random_seed());
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  app::RegisterEmbeddedBackend();
  testing::UnitTest::GetInstance()->listeners().Append(new DataFolderPerTest);
  testing::UnitTest::GetInstance()->listeners().Append(new ShuffleSeed);
  return RUN_ALL_TESTS();
}
