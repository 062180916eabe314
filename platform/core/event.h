#pragma once
// Multicast events. Handlers may add or remove handlers (themselves included) while it fires:
// a handler added during a firing runs from the next firing, a removed one does not run again.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pf {

using EventHandlerId = uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  EventHandlerId Add(Handler handler) {
    auto entry = std::make_shared<Entry>(Entry{++next_id_, std::move(handler), true});
    entries_.push_back(entry);
    return entry->id;
  }
  EventHandlerId operator+=(Handler handler) { return Add(std::move(handler)); }

  bool Remove(EventHandlerId id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->live = false;
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }
  void operator-=(EventHandlerId id) { Remove(id); }

  void Clear() {
    for (auto& e : entries_) e->live = false;
    entries_.clear();
  }

  // Fires a copy of the handler list, so handlers added or removed meanwhile don't disturb it (a
  // handler may even destroy the event); the copy of the usual few handlers is on the stack.
  void Invoke(Args... args) const {
    const size_t n = entries_.size();
    if (n == 0) return;
    if (n > kOnStack) {
      auto snapshot = entries_;
      for (auto& e : snapshot)
        if (e->live && e->handler) e->handler(args...);
      return;
    }
    std::array<std::shared_ptr<Entry>, kOnStack> snapshot;
    for (size_t i = 0; i < n; ++i) snapshot[i] = entries_[i];
    for (size_t i = 0; i < n; ++i)
      if (snapshot[i]->live && snapshot[i]->handler) snapshot[i]->handler(args...);
  }
  void operator()(Args... args) const { Invoke(args...); }

  size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }

 private:
  static constexpr size_t kOnStack = 8;
  struct Entry {
    EventHandlerId id;
    Handler handler;
    bool live;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  EventHandlerId next_id_ = 0;
};

}  // namespace pf
