#pragma once
// Runs work in a child process, kills it with SIGKILL after a while, and tells whether it died
// of the signal (the work never returns on its own).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
