/*
 * Runs a real chess engine as a child process and checks how it is installed, greeted, replaced
 * and stopped. Communicate copies the configured program into the player's data folder, starts it
 * and waits for its greeting; after that SendLine and WaitForReply carry the conversation. The
 * tests count this program's children in /proc before and after, so a process that is left running
 * or not reaped shows up. Settings are changed after the runner is created and before Communicate
 * is called.
 */
#include "chess/board/communicate_with_engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/core/child_process.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"

namespace {

using namespace std::chrono_literals;
using Chess::ChessEngineSettings;
using Chess::CommunicateWithEngine;
namespace fs = std::filesystem;

// Processes whose parent is this test program, zombies included.
int ChildrenOfThisProcess() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    // Entries of /proc that are not processes have no such file, and a process may end during the
    // walk; both are skipped.
    if (!std::getline(stat, text)) continue;
    // The program's name stands in parentheses and may itself hold spaces or a ')', so the fields
    // are read from after the last one. The first is the state, the second the parent's id.
    size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid()) ++count;
  }
  return count;
}

// Read from the environment and not from Current(), whose path some tests replace.
std::string SystemEngine() { return ChessEngineSettings::FromEnvironment().enginePath; }

// Needs an executable engine on the machine. The failed assertion in SetUp keeps the test body
// from running without one.
class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    ASSERT_EQ(access(SystemEngine().c_str(), X_OK), 0)
        << "no chess engine at " << SystemEngine() << " (scripts/setup.sh installs stockfish)";
    // Later counts are compared with this one, so children that were already there do not matter.
    childrenBefore = ChildrenOfThisProcess();
  }
  int childrenBefore = 0;
};

TEST_F(EngineTest, StockfishAnswersTheGreetingAndPlaysALegalMove) {
  pf::HeadlessRunner runner;
  ASSERT_TRUE(CommunicateWithEngine::Communicate()) << CommunicateWithEngine::LastError();
  EXPECT_TRUE(pf::Log::Contains("engine: uciok"));
  EXPECT_TRUE(pf::Log::Contains("engine: readyok"));
  struct stat st {};
  ASSERT_EQ(stat(CommunicateWithEngine::InstalledPath().c_str(), &st), 0);
  // The copy has to be executable by its owner and as long as its source, or it could not be
  // started or would be cut short.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_EQ(static_cast<uintmax_t>(st.st_size), fs::file_size(SystemEngine()));

  // Each position has so few good answers that the expected set does not depend on the engine's
  // taste. In the second, the king's own pawns block its way out.
  struct Position {
    const char* fen;
    std::set<std::string> answers;
  } positions[] = {
      // Black's king in check from the rook on the h-file: only two squares are free.
      {"7k/8/8/8/8/8/8/K6R b - - 0 1", {"h8g8", "h8g7"}},
      // White mates in one along the back rank.
      {"6k1/5ppp/8/8/8/8/8/K2R4 w - - 0 1", {"d1d8"}},
  };
  for (const Position& p : positions) {
    ASSERT_TRUE(CommunicateWithEngine::SendLine(std::string("position fen ") + p.fen));
    ASSERT_TRUE(CommunicateWithEngine::SendLine("go depth 6"));
    // Each answer is awaited before the next position is sent, so a reply cannot be taken for the
    // wrong position.
    auto reply = CommunicateWithEngine::WaitForReply("bestmove", 20s);
    ASSERT_TRUE(reply) << p.fen;
    // "bestmove " has 9 characters and the move 4, so whatever follows the move on the line is
    // dropped.
    std::string move = reply->substr(9, 4);
    EXPECT_TRUE(p.answers.count(move)) << p.fen << ": " << *reply;
  }
}

TEST_F(EngineTest, NoEngineOrNoAnswerSaysSoAndLeavesNoProcess) {
  struct Case {
    std::string path;
    const char* says;
  } cases[] = {{"/nonexistent/stockfish", "no engine to start"},
               {"/bin/cat", "no engine answers"}};  // echoes "uci", never "uciok"
  for (const Case& c : cases) {
    pf::HeadlessRunner runner;
    pf::Log::ClearCaptured();
    ChessEngineSettings::Current().enginePath = c.path;
    // The second program never gives the awaited reply, so the whole timeout is spent; a short one
    // keeps the test quick.
    ChessEngineSettings::Current().replyTimeout = 300ms;
    EXPECT_FALSE(CommunicateWithEngine::Communicate()) << c.path;
    EXPECT_NE(CommunicateWithEngine::LastError().find(c.says), std::string::npos) << CommunicateWithEngine::LastError();
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, c.says));
    EXPECT_EQ(CommunicateWithEngine::Process(), nullptr);
    EXPECT_FALSE(CommunicateWithEngine::SendLine("uci"));
    // Counted while the runner is still alive, so the failed start itself has to stop and reap its
    // process.
    EXPECT_EQ(ChildrenOfThisProcess(), childrenBefore) << c.path;
    std::error_code ec;
    // A program installed by this case must not be found by a later start. The error code form
    // does not throw when there is no file to remove.
    fs::remove(CommunicateWithEngine::InstalledPath(), ec);
  }
}

TEST_F(EngineTest, ASecondStartReplacesTheFirstAndNoneOutlivesTheGame) {
  // The source is a copy the test removes after the first install: the second start finds the
  // installed engine and does not read the source again.
  fs::path source = fs::path(pf::PlayerPrefs::DataFolder()) / "source-engine";
  fs::copy_file(SystemEngine(), source);
  {
    pf::HeadlessRunner runner;
    ChessEngineSettings::Current().enginePath = source.string();
    ASSERT_TRUE(CommunicateWithEngine::Communicate()) << CommunicateWithEngine::LastError();
    // Kept as a number, because the second start puts another process in place of this one.
    int first = CommunicateWithEngine::Process()->pid();
    EXPECT_EQ(ChildrenOfThisProcess(), childrenBefore + 1);
    fs::remove(source);
    ASSERT_TRUE(CommunicateWithEngine::Communicate()) << CommunicateWithEngine::LastError();
    EXPECT_NE(CommunicateWithEngine::Process()->pid(), first);
    EXPECT_EQ(ChildrenOfThisProcess(), childrenBefore + 1);  // the first was stopped and reaped
    EXPECT_TRUE(CommunicateWithEngine::SendLine("isready"));
    EXPECT_TRUE(CommunicateWithEngine::WaitForReply("readyok", 5s));
  }
  EXPECT_EQ(ChildrenOfThisProcess(), childrenBefore);  // the game's end stopped the engine
  EXPECT_EQ(pf::ChildProcess::LiveCount(), 0);
}

// The second start comes while the first engine is still running from the installed file. It has
// to notice that the source has changed, replace the file and end with a single process.
TEST_F(EngineTest, ANewerEngineReplacesTheInstalledOneWhileThatRuns) {
  // A running program's file cannot be written over in place; a renamed new file can replace it.
  pf::HeadlessRunner runner;
  fs::path source = fs::path(pf::PlayerPrefs::DataFolder()) / "source-engine";
  fs::copy_file(SystemEngine(), source);
  ChessEngineSettings::Current().enginePath = source.string();
  ASSERT_TRUE(CommunicateWithEngine::Communicate()) << CommunicateWithEngine::LastError();
  {
    // Bytes added at the end leave the program able to run but change its size. The block closes
    // the stream, so they are on disk before the next start looks at the file.
    std::ofstream more(source, std::ios::binary | std::ios::app);
    more << std::string(1024, '\0');
  }
  ASSERT_TRUE(CommunicateWithEngine::Communicate()) << CommunicateWithEngine::LastError();
  EXPECT_EQ(fs::file_size(CommunicateWithEngine::InstalledPath()), fs::file_size(source));
  EXPECT_EQ(ChildrenOfThisProcess(), childrenBefore + 1);
}

// An executable file is already at the installed path, so its mere presence and mode must not
// count as a finished install. Its 4096 bytes differ from the engine's size, and the whole program
// has to take its place.
TEST_F(EngineTest, APartialCopyIsReplacedWholeAndExecutable) {
  pf::HeadlessRunner runner;
  std::string installed = CommunicateWithEngine::InstalledPath();
  {
    std::ofstream partial(installed, std::ios::binary);
    partial << std::string(4096, '\x7f');
  }
  chmod(installed.c_str(), 0755);  // executable, but cut short
  ASSERT_TRUE(CommunicateWithEngine::Communicate()) << CommunicateWithEngine::LastError();
  EXPECT_EQ(fs::file_size(installed), fs::file_size(SystemEngine()));
  EXPECT_TRUE(fs::status(installed).permissions() == fs::perms(0755));
  // The copy is made under a temporary name first; after a successful install no such file may
  // remain in the folder.
  for (const auto& entry : fs::directory_iterator(pf::PlayerPrefs::DataFolder()))
    EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
}

}  // namespace
