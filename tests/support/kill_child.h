#pragma once
// Runs work in a child process, kills it with SIGKILL after a while, and tells whether it died
// of the signal (the work never returns on its own).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

inline bool KillChildAfter(int micros, const std::function<void()>& work) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    work();
    _exit(0);
  }
  usleep(static_cast<useconds_t>(micros));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status);
}

// What became of a child killed while it worked.
struct KilledChild {
  bool ready = false;       // setup finished, so the kill fell at or after the start of the work
  bool finished = false;    // the work returned before the kill
  long long workMicros = 0;  // how long the work took, when it finished
};

// Runs setup, then work, in a child process. The child is killed with SIGKILL `micros` after its
// setup has finished; with micros < 0 only once the work has returned (to learn how long it takes).
// The child never returns into the caller's code.
inline KilledChild KillChildDuring(const std::function<void()>& setup, const std::function<void()>& work,
                                   long long micros) {
  KilledChild result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (child == 0) {
    close(fds[0]);
    setup();
    char ready = 'R';
    if (write(fds[1], &ready, 1) != 1) _exit(1);
    const auto start = std::chrono::steady_clock::now();
    work();
    long long took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    if (write(fds[1], &took, sizeof took) != static_cast<ssize_t>(sizeof took)) _exit(1);
    for (;;) pause();
  }
  close(fds[1]);
  char ready = 0;
  result.ready = read(fds[0], &ready, 1) == 1 && ready == 'R';
  long long took = 0;
  if (result.ready && micros >= 0) {
    usleep(static_cast<useconds_t>(micros));
    kill(child, SIGKILL);
    result.finished = read(fds[0], &took, sizeof took) == static_cast<ssize_t>(sizeof took);
  } else if (result.ready) {
    result.finished = read(fds[0], &took, sizeof took) == static_cast<ssize_t>(sizeof took);
    kill(child, SIGKILL);
  } else {
    kill(child, SIGKILL);
  }
  result.workMicros = result.finished ? took : 0;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return result;
}
