/*
 * Runs a program on three pipes and owns it until it is reaped. Start checks the file, spawns the
 * child and starts a reader thread; that thread runs ReadOutput, which fills lines_ for
 * WaitForLine under mutex_ and signals cv_. Stop, which the destructor also calls, ends the child
 * step by step, joins the reader and then closes the descriptors. Reap is the one place that
 * collects the exit status of a started child, so running, WaitForExit and Stop all go through it.
 */
#include "platform/core/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

// Handed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace pf {
namespace {

// Raised in Start once a child exists and lowered in Reap, once per child.
std::atomic<int> g_live{0};
constexpr size_t kKeptLines = 2000;

// Setting -1 makes a second close harmless; otherwise it could hit an unrelated descriptor that
// was given the same number.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

struct Pipe {
  int fds[2] = {-1, -1};
  bool Open() { return pipe2(fds, O_CLOEXEC) == 0; }
  void Close() {
    CloseFd(fds[0]);
    CloseFd(fds[1]);
  }
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                                                  LineHandler on_line, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<ChildProcess> {
    if (error) *error = why;
    return nullptr;
  };
  // These checks give a clear reason before any pipe or process is made.
  struct stat st {};
  if (program.empty()) return fail("no program given");
  if (stat(program.c_str(), &st) != 0) return fail("no program at " + program + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode) || access(program.c_str(), X_OK) != 0)
    return fail(program + " is not an executable file");

  Pipe in, out, err;
  if (!in.Open() || !out.Open() || !err.Open()) {
    // The reason is taken before the closes, which may change errno.
    std::string why = std::strerror(errno);
    in.Close(), out.Close(), err.Close();
    return fail("cannot make pipes: " + why);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the three standard descriptors; every other end closes at exec.
  posix_spawn_file_actions_adddup2(&actions, in.fds[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fds[1], STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Nor does the child keep any other descriptor of the game that lacks close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with the default signal handling, whatever the game changed.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // A signal mask survives exec. Without an empty one, a SIGTERM blocked in the calling thread
  // would stay blocked in the child and Stop's SIGTERM would have no effect.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argv_text, so it must not change from here until the spawn.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent must drop the child's ends. While it held the write ends of the output pipes, the
  // reader would never see them end.
  CloseFd(in.fds[0]);
  CloseFd(out.fds[1]);
  CloseFd(err.fds[1]);
  if (rc != 0) {
    // glibc reports a failed exec here; a child that got as far as existing is reaped.
    if (pid > 0) waitpid(pid, nullptr, 0);
    in.Close(), out.Close(), err.Close();
    // posix_spawn returns its error code, so rc is used here and not errno.
    return fail("cannot start " + program + ": " + std::strerror(rc));
  }
  ++g_live;
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->pid_ = pid;
  child->in_fd_ = in.fds[1];
  child->out_fd_ = out.fds[0];
  child->err_fd_ = err.fds[0];
  child->on_line_ = std::move(on_line);
  // If this pipe fails, both ends stay -1; poll skips negative descriptors, and the reader then
  // ends when the output pipes do.
  if (pipe2(child->wake_, O_CLOEXEC) != 0) child->wake_[0] = child->wake_[1] = -1;
  // Started last, since the reader uses the descriptors and on_line_ without a lock. The raw
  // pointer stays valid because the destructor joins the thread.
  child->reader_ = std::thread([c = child.get()] { c->ReadOutput(); });
  return child;
}

ChildProcess::~ChildProcess() { Stop(); }

void ChildProcess::ReadOutput() {
  std::string pending;
  char buffer[4096];
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    // An ended pipe is passed as -1 so that poll skips it and does not report its hang-up again
    // and again.
    pollfd fds[3] = {{out_open ? out_fd_ : -1, POLLIN, 0}, {err_open ? err_fd_ : -1, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int n = poll(fds, 3, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[2].revents) break;  // Stop gave up on the pipes (a grandchild may hold them)
    // Read before the output because the branch below may continue the loop. The bytes are
    // dropped; reading them just keeps the pipe from filling.
    if (fds[1].revents) {
      ssize_t got = read(err_fd_, buffer, sizeof buffer);
      if (got <= 0 && !(got < 0 && errno == EINTR)) err_open = false;
    }
    if (fds[0].revents) {
      ssize_t got = read(out_fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        out_open = false;
        continue;
      }
      pending.append(buffer, static_cast<size_t>(got));
      size_t start = 0;
      // Takes out the complete lines and leaves the rest for the next read: "ab\ncd" gives "ab"
      // and keeps "cd" in pending.
      for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = pending.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Called without mutex_ held, so the handler may take its time without blocking
        // WaitForLine. It must not call Stop, which joins this very thread.
        if (on_line_) on_line_(line);
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        // Drops the oldest line, so a child whose output nobody waits for cannot grow the queue
        // without limit.
        if (lines_.size() > kKeptLines) lines_.pop_front();
        cv_.notify_all();
      }
      pending.erase(0, start);
    }
  }
  std::lock_guard lock(mutex_);
  output_ended_ = true;
  cv_.notify_all();
}

bool ChildProcess::WriteLine(std::string_view line) {
  if (in_fd_ < 0) return false;
  std::string text(line);
  text += '\n';
  // A child that closed its input would raise SIGPIPE: block it on this thread for the write and
  // take the pending signal, so the game only sees the failed write.
  sigset_t pipe_set, old;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
  bool ok = true;
  size_t done = 0;
  // A write to a pipe may take just part of the text, so the loop goes on from done.
  while (done < text.size()) {
    ssize_t wrote = write(in_fd_, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      ok = false;
      if (errno == EPIPE) {
        timespec zero{0, 0};
        sigtimedwait(&pipe_set, nullptr, &zero);
      }
      break;
    }
    done += static_cast<size_t>(wrote);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

std::optional<std::string> ChildProcess::WaitForLine(std::string_view prefix, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  while (true) {
    while (!lines_.empty()) {
      std::string line = std::move(lines_.front());
      lines_.pop_front();
      if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
    // Tested after the queue is drained, so lines kept before the output ended can still be found.
    if (output_ended_) return std::nullopt;
    // A line may arrive just as the time runs out; the loop then looks through the queue once
    // more.
    if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && lines_.empty()) return std::nullopt;
  }
}

// Returns true once the child is collected. The reaped_ test keeps waitpid from running again on a
// pid the system may have given to another process.
bool ChildProcess::Reap(bool block) {
  if (reaped_) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // With WNOHANG, 0 means the child is still running.
  if (r == 0) return false;
  reaped_ = true;
  --g_live;
  // Exit status 3 gives 3, and an end by SIGKILL (9) gives 137. If waitpid itself failed, the
  // child counts as reaped but exit_code_ stays empty.
  if (r == pid_) exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Checks before it looks at the time, so a zero time-out still notices a child that has exited.
  while (!Reap(false)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool ChildProcess::running() { return pid_ > 0 && !Reap(false); }

void ChildProcess::Stop(std::string_view quit_line, std::chrono::milliseconds grace) {
  // A later call, or one after running() reaped the child, skips the signals but still does the
  // clean-up below. Testing pid_ matters because kill with -1 addresses every process it may
  // signal.
  if (pid_ > 0 && !reaped_) {
    if (!quit_line.empty()) WriteLine(quit_line);
    CloseFd(in_fd_);  // end of input: most line-reading programs stop on it too
    if (!WaitForExit(grace)) {
      kill(pid_, SIGTERM);
      if (!WaitForExit(grace)) {
        kill(pid_, SIGKILL);
        Reap(true);
      }
    }
  }
  CloseFd(in_fd_);
  if (reader_.joinable()) {
    // The child is gone; its pipes end with it unless something it started still holds them.
    {
      std::unique_lock lock(mutex_);
      // Gives the reader a moment to take the last lines before it is woken.
      cv_.wait_for(lock, std::chrono::milliseconds(200), [&] { return output_ended_; });
    }
    if (wake_[1] >= 0) {
      char c = 1;
      [[maybe_unused]] ssize_t ignored = write(wake_[1], &c, 1);
    }
    reader_.join();
  }
  // Closed after the join, since the reader polls these descriptors until it ends.
  CloseFd(out_fd_);
  CloseFd(err_fd_);
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

int ChildProcess::LiveCount() { return g_live.load(); }

}  // namespace pf
