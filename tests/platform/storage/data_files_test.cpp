/*
 * Checks file storage below one data folder: whole-file reads and writes, the names it accepts,
 * setting unusable files aside, and what is left when a writer process dies. Tests work in a
 * temporary folder and look at the disk directly where the storage class's own answers would not
 * be enough proof. The last test forks a child that rewrites one file without pause, kills it, and
 * compares the content with what the child had reported as finished.
 */
#include "platform/storage/data_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
  }
  TempDir dir;
  // Built from dir, so it must be declared after it. The data folder itself does not exist yet.
  pf::DataFiles files{(dir.path / "data").string()};
};

TEST_F(DataFilesTest, WholeFilesRoundTripAndAMissingFileIsNoError) {
  EXPECT_EQ(files.Read("playerItems.json"), std::nullopt);
  EXPECT_FALSE(pf::Log::Contains("playerItems.json"));  // missing is not an error

  // The explicit length of 10 keeps the zero byte and the 0xff after it; without it the string
  // would end at the zero.
  const std::string binary("{\"a\":1}\n\0\xff", 10);
  ASSERT_TRUE(files.Write("playerItems.json", binary));  // the folder is made on first write
  EXPECT_EQ(files.Read("playerItems.json"), binary);
  ASSERT_TRUE(files.Write("playerItems.json", "second"));
  EXPECT_EQ(files.Read("playerItems.json"), "second");
  ASSERT_TRUE(files.Write("empty.txt", ""));
  // An empty file reads as an empty string, which is different from the nullopt of a missing one.
  EXPECT_EQ(files.Read("empty.txt"), "");
  ASSERT_TRUE(files.Write("saves/slot1.json", "[]"));
  EXPECT_EQ(ReadBytes(dir / "data/saves/slot1.json"), "[]");

  EXPECT_TRUE(files.Exists("saves/slot1.json"));
  EXPECT_FALSE(files.Exists("saves"));  // a folder is not a file
  // The list is sorted and does not go into subfolders; listing a subfolder gives names that keep
  // the folder part, so they can be passed back to Read.
  EXPECT_EQ(files.List(), (std::vector<std::string>{"empty.txt", "playerItems.json"}));
  EXPECT_EQ(files.List("saves"), (std::vector<std::string>{"saves/slot1.json"}));

  EXPECT_TRUE(files.Delete("empty.txt"));
  // Deleting a missing file returns false but logs no error, as the check at the end shows.
  EXPECT_FALSE(files.Delete("empty.txt"));
  EXPECT_FALSE(files.Exists("empty.txt"));
  EXPECT_FALSE(pf::Log::Contains(pf::LogLevel::Error, "data"));
}

TEST_F(DataFilesTest, DefaultFolderIsThePreferenceDataFolder) {
  pf::PlayerPrefs::SetDataFolder(dir.path.string());
  pf::DataFiles defaults;
  EXPECT_EQ(defaults.folder(), dir.path.string());
  ASSERT_TRUE(defaults.Write("playerItems.json", "{}"));
  EXPECT_EQ(ReadBytes(dir / "playerItems.json"), "{}");
  // The preference folder and store are shared by the process, so both are replaced before the
  // next test runs.
  pf::PlayerPrefs::SetDataFolder("");
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
}

TEST_F(DataFilesTest, NamesStayInsideTheFolder) {
  WriteBytes(dir / "outside.txt", "keep");
  // Refused are the empty name, absolute paths, empty parts from doubled or trailing slashes,
  // parts that are . or .., and backslashes.
  const char* refused[] = {"", "/etc/passwd", "../outside.txt", "a/../../outside.txt", "a//b", "a/", ".",
                           "..", "x/./y", "a\\b"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(pf::DataFiles::IsValidName(name));
    EXPECT_EQ(files.PathOf(name), "");
    EXPECT_FALSE(files.Write(name, "bad"));
    EXPECT_EQ(files.Read(name), std::nullopt);
    EXPECT_FALSE(files.Delete(name));
  }
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "data file name refused"));
  EXPECT_EQ(ReadBytes(dir / "outside.txt"), "keep");
  // A refused write stops before it creates the folder.
  EXPECT_FALSE(fs::exists(dir.path / "data"));
  // Dots are fine inside a part: a.b..c contains two in a row but no part that is just "..".
  for (const char* name : {"playerItems.json", "a.b..c", "sub/folder/file", ".hidden"})
    EXPECT_TRUE(pf::DataFiles::IsValidName(name)) << name;
}

TEST_F(DataFilesTest, MoveAsideKeepsEachUnusableFileUnderANewName) {
  ASSERT_TRUE(files.Write("playerItems.json", "{broken"));
  // A name that looks taken already is skipped, never replaced.
  ASSERT_TRUE(files.Write("playerItems.json.corrupt-1", "older"));
  // Number 1 is taken, so the next free one is used and the older file stays as it was.
  EXPECT_EQ(files.MoveAside("playerItems.json"), "playerItems.json.corrupt-2");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "kept as playerItems.json.corrupt-2"));
  EXPECT_FALSE(files.Exists("playerItems.json"));

  ASSERT_TRUE(files.Write("playerItems.json", "{also broken"));
  EXPECT_EQ(files.MoveAside("playerItems.json"), "playerItems.json.corrupt-3");
  EXPECT_EQ(files.Read("playerItems.json.corrupt-1"), "older");
  EXPECT_EQ(files.Read("playerItems.json.corrupt-2"), "{broken");
  EXPECT_EQ(files.Read("playerItems.json.corrupt-3"), "{also broken");

  EXPECT_EQ(files.MoveAside("playerItems.json"), std::nullopt);  // nothing there
  EXPECT_EQ(files.MoveAside("../outside"), std::nullopt);
}

// Content of generation k: its size and every byte tell which generation it is.
std::string Generation(int k) {
  // The size steps through seven values and the letter through 26: generation 8 has 69000 times
  // 'i'. Generation 7 drops to 60000 from the 114000 of generation 6, so a leftover tail of a
  // longer file would show.
  std::string body(60000 + (k % 7) * 9000, static_cast<char>('a' + k % 26));
  return "gen=" + std::to_string(k) + ";" + body + ";end=" + std::to_string(k);
}

// Forks a writer that rewrites the file with generation 1, 2, ... and reports each finished
// write; kills it after about 30 writes plus a delay. Returns the last generation reported.
int RunAndKillWriter(const pf::DataFiles& files, int delay_us) {
  // The pipe carries the number of each finished write from child to parent.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(fds[0]);
    for (int k = 1;; ++k) {
      // _exit leaves at once, without running the exit handlers and test code the child inherited
      // from the parent.
      if (!files.Write("playerItems.json", Generation(k))) _exit(1);
      // Sent only after Write has returned, so a number that arrives stands for a completed write.
      if (write(fds[1], &k, sizeof k) != sizeof k) _exit(1);
    }
  }
  // The parent must close its own write end, or the last read loop would never see the end of the
  // pipe and would hang.
  close(fds[1]);
  int reported = 0, k = 0;
  while (reported < 30 && read(fds[0], &k, sizeof k) == sizeof k) reported = k;
  usleep(delay_us);  // so that the kill lands at different points of a write
  kill(child, SIGKILL);
  int status = 0;
  // Once the child is gone its write end is closed, so the loop below collects the reports still
  // in the pipe and then stops.
  waitpid(child, &status, 0);
  while (read(fds[0], &k, sizeof k) == sizeof k) reported = k;
  close(fds[0]);
  // A child that left by itself had a failed write, which is reported as -1.
  return WIFSIGNALED(status) ? reported : -1;
}

TEST_F(DataFilesTest, WriterKilledMidWriteLeavesOldOrNewContentNeverTorn) {
  for (int delay_us : {100, 300, 700}) {
    SCOPED_TRACE(delay_us);
    ASSERT_TRUE(files.Write("playerItems.json", Generation(0)));
    const int reported = RunAndKillWriter(files, delay_us);
    ASSERT_GE(reported, 30);
    auto content = files.Read("playerItems.json");
    ASSERT_TRUE(content);
    const bool last = *content == Generation(reported);
    // The child can die after a write finished but before reporting it, so with 30 reported the
    // file may hold generation 31. It can't be further ahead, because each report comes before the
    // next write.
    const bool next = *content == Generation(reported + 1);
    EXPECT_TRUE(last || next) << "a torn or stale file of " << content->size() << " bytes starting "
                              << content->substr(0, 12);
    // A killed writer's temporary is not listed.
    EXPECT_EQ(files.List(), (std::vector<std::string>{"playerItems.json"}));
  }
  // The next write clears away the temporaries the killed writers left.
  ASSERT_TRUE(files.Write("playerItems.json", Generation(0)));
  // Walks the real folder, since List would hide a leftover temporary.
  for (const auto& entry : fs::directory_iterator(dir.path / "data"))
    EXPECT_EQ(entry.path().filename(), "playerItems.json");
}

}  // namespace
