#pragma once
// A program started as a child of the game: no shell, its standard input, output and error on
// pipes. Its output is read line by line on a background reader (each line goes to the line
// handler, from that thread, and is kept for WaitForLine); its error output is read and dropped,
// so the child never blocks on a full pipe. Stop() (and the destructor) ends it: the quit line
// when given, a short wait, then SIGTERM, then SIGKILL, and the child is always reaped.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pf {

class ChildProcess {
 public:
  using LineHandler = std::function<void(const std::string&)>;

  // Starts the program at the path (not looked up on PATH) with the arguments after its name.
  // Null on failure, with the reason in *error (a missing or non-executable file, a failed spawn);
  // then no process was left behind.
  static std::unique_ptr<ChildProcess> Start(const std::string& program, const std::vector<std::string>& args,
                                             LineHandler on_line, std::string* error = nullptr);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int pid() const { return pid_; }
  // Whether the child has not been reaped yet (it may have exited on its own).
  bool running();

  // Writes the line and a line end to the child's input; false when the child no longer reads
  // it (no SIGPIPE reaches the game).
  bool WriteLine(std::string_view line);

  // The first output line from now on (or already kept and not yet taken) that starts with the
  // prefix; lines before it are taken too. Nothing when none came within the time-out or the
  // output ended.
  std::optional<std::string> WaitForLine(std::string_view prefix, std::chrono::milliseconds timeout);

  // Ends the child: writes quit_line when not empty and waits up to grace for it to exit, then
  // sends SIGTERM and waits as long again, then SIGKILL; reaps it and joins the reader. Safe to
  // call more than once.
  void Stop(std::string_view quit_line = {}, std::chrono::milliseconds grace = std::chrono::milliseconds(500));

  // How the child ended (after Stop or once it exited): the exit status, or 128 + the signal.
  std::optional<int> exitCode() const { return exit_code_; }

  // Children started by this process and not yet reaped.
  static int LiveCount();

 private:
  ChildProcess() = default;
  void ReadOutput();
  bool WaitForExit(std::chrono::milliseconds timeout);
  bool Reap(bool block);

  int pid_ = -1;
  int in_fd_ = -1, out_fd_ = -1, err_fd_ = -1;
  int wake_[2] = {-1, -1};  // wakes the reader when Stop stops waiting for the pipes to end
  LineHandler on_line_;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::string> lines_;
  bool output_ended_ = false;
  bool reaped_ = false;
  std::optional<int> exit_code_;
};

}  // namespace pf
