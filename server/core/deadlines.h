#pragma once
// One thread that runs each scheduled call at its time: the deadlines of waiting requests, which
// cost no thread of their own.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace srv {

class Deadlines {
 public:
  using Clock = std::chrono::steady_clock;
  Deadlines();
  ~Deadlines();
  Deadlines(const Deadlines&) = delete;
  Deadlines& operator=(const Deadlines&) = delete;

  // Runs `fn` on the deadline thread at `when` unless cancelled before; returns its id.
  long long At(Clock::time_point when, std::function<void()> fn);
  // Forgets the call; false when it already ran or is running.
  bool Cancel(long long id);

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::multimap<Clock::time_point, std::pair<long long, std::function<void()>>> due_;
  std::map<long long, Clock::time_point> when_;
  long long next_ = 1;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace srv
