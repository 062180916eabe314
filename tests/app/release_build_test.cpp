// A release build carries no developer tool: none of their classes is in the release game's symbol
// table, while the same names are in a developer build (this test program).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The demangled symbol table of a program, or empty when nm cannot read it.
std::string Symbols(const std::string& program) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("nm -C '" + program + "' 2>/dev/null").c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 1 << 16> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  return out;
}

// A class of each developer tool: the debug menu and its buttons, the data dump and its writers,
// the developer scenes, the self-tests the menu runs.
const std::vector<std::string> kDeveloperClasses = {
    "PellmoraKit::DebugPopup", "PellmoraKit::TestButtonController", "PellmoraKit::DebugButton",
    "PellmoraKit::GameStatistics", "PellmoraKit::PlayerData", "app::ChessEditorDemo",
    "OpenPackagesOnStart", "devtools::FirestoreSocialTest", "devtools::EventDataManagerTest",
    "PellmoraKit::DebugSwitchUserPopup", "PellmoraKit::FirebaseTestPopup"};

TEST(ReleaseBuild, CarriesNoDeveloperToolWhileADeveloperBuildCarriesThemAll) {
  const std::string developer = Symbols(std::filesystem::read_symlink("/proc/self/exe").string());
  ASSERT_FALSE(developer.empty());
  for (const std::string& name : kDeveloperClasses) EXPECT_NE(developer.find(name), std::string::npos) << name;

  const std::string release = PELLMORA_RELEASE_GAME;
  if (!std::filesystem::exists(release)) GTEST_SKIP() << "no release game at " << release;
  const std::string symbols = Symbols(release);
  ASSERT_NE(symbols.find("main"), std::string::npos) << "the release game has no symbol table";
  for (const std::string& name : kDeveloperClasses) EXPECT_EQ(symbols.find(name), std::string::npos) << name;
}

}  // namespace
