/*
 * Runs scheduled calls on one thread. At files a call in due_, ordered by time, and in when_,
 * which leads from its id back to that time; Loop takes the earliest. Both maps change together
 * under mutex_. Calls still pending at destruction never run.
 */
#include "server/core/deadlines.h"

namespace srv {

Deadlines::Deadlines() : thread_([this] { Loop(); }) {}

Deadlines::~Deadlines() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  thread_.join();
}

long long Deadlines::At(Clock::time_point when, std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  long long id = next_++;
  // Loop already sleeps until the earliest time, so only a sooner one has to wake it.
  bool earliest = due_.empty() || when < due_.begin()->first;
  due_.emplace(when, std::make_pair(id, std::move(fn)));
  when_.emplace(id, when);
  if (earliest) changed_.notify_all();
  return id;
}

bool Deadlines::Cancel(long long id) {
  std::lock_guard lock(mutex_);
  auto w = when_.find(id);
  if (w == when_.end()) return false;
  auto [from, to] = due_.equal_range(w->second);
  for (auto it = from; it != to; ++it)
    if (it->second.first == id) {
      due_.erase(it);
      break;
    }
  when_.erase(w);
  return true;
}

void Deadlines::Loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (due_.empty()) {
      changed_.wait(lock);
      continue;
    }
    auto first = due_.begin();
    Clock::time_point when = first->first;  // the entry may go while waiting
    if (when > Clock::now()) {
      changed_.wait_until(lock, when);
      continue;
    }
    std::function<void()> fn = std::move(first->second.second);
    when_.erase(first->second.first);
    due_.erase(first);
    // Unlocked, so that the call may itself use At or Cancel.
    lock.unlock();
    fn();
    lock.lock();
  }
}

}  // namespace srv
