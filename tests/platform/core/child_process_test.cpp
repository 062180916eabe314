#include "platform/core/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <thread>

namespace {

using namespace std::chrono_literals;
using pf::ChildProcess;

bool Exists(int pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

TEST(ChildProcess, TalksLineByLineAndEndsOnItsQuitLine) {
  int before = ChildProcess::LiveCount();
  std::vector<std::string> seen;
  std::mutex m;
  // sh reads one line at a time: "quit" ends it, anything else is echoed with a prefix.
  auto child = ChildProcess::Start(
      "/bin/sh", {"-c", "while read l; do [ \"$l\" = quit ] && exit 3; echo \"got $l\"; done"},
      [&](const std::string& line) {
        std::lock_guard lock(m);
        seen.push_back(line);
      });
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(ChildProcess::LiveCount(), before + 1);
  EXPECT_TRUE(child->WriteLine("one"));
  EXPECT_TRUE(child->WriteLine("two"));
  EXPECT_EQ(child->WaitForLine("got t", 5s), "got two");  // the line before it is taken too
  EXPECT_FALSE(child->WaitForLine("got", 50ms));
  child->Stop("quit", 5s);
  EXPECT_EQ(child->exitCode(), 3);  // ended by its quit line, not a signal
  EXPECT_FALSE(child->running());
  EXPECT_EQ(ChildProcess::LiveCount(), before);
  std::lock_guard lock(m);
  EXPECT_EQ(seen, (std::vector<std::string>{"got one", "got two"}));
}

TEST(ChildProcess, MissingProgramStartsNothing) {
  int before = ChildProcess::LiveCount();
  std::string error;
  for (const char* path : {"/nonexistent/engine", "/tmp", "/etc/hostname"}) {
    EXPECT_EQ(ChildProcess::Start(path, {}, nullptr, &error), nullptr) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  EXPECT_EQ(ChildProcess::LiveCount(), before);
}

TEST(ChildProcess, StopTerminatesThenKillsAndReaps) {
  // One child ignores the quit line but not SIGTERM, the other ignores both.
  struct Case {
    const char* script;
    int code;
  } cases[] = {{"while read l; do :; done; sleep 30", 128 + SIGTERM},
               {"trap '' TERM; while :; do sleep 0.05; done", 128 + SIGKILL}};
  for (const Case& c : cases) {
    auto child = ChildProcess::Start("/bin/sh", {"-c", c.script}, nullptr);
    ASSERT_NE(child, nullptr);
    std::this_thread::sleep_for(50ms);  // the trap is set
    int pid = child->pid();
    auto start = std::chrono::steady_clock::now();
    child->Stop("quit", 150ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << c.script;
    EXPECT_EQ(child->exitCode(), c.code) << c.script;
    EXPECT_FALSE(Exists(pid)) << "not reaped: " << c.script;
  }
}

TEST(ChildProcess, ErrorOutputIsDrainedAndADeadChildRefusesWrites) {
  // Far more than a pipe holds goes to stderr before the line on stdout.
  auto child = ChildProcess::Start("/bin/sh", {"-c", "head -c 1000000 /dev/zero >&2; echo done"}, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->WaitForLine("done", 10s), "done");
  for (int i = 0; i < 200 && child->running(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(child->running());
  EXPECT_FALSE(child->WriteLine("anyone?"));  // EPIPE, and no SIGPIPE ended the test
  EXPECT_FALSE(child->WaitForLine("", 10ms));
}

}  // namespace
