#pragma once
// A plain observer list.
#include <algorithm>
#include <cstddef>
#include <vector>

template <class T>
class IObserver {
 public:
  virtual ~IObserver() = default;
  virtual void Update(T args) = 0;
};

template <class T>
class Subject {
 public:
  // The same observer may be attached twice and is then told twice.
  void Attach(IObserver<T>* observer) {
    if (observer) observers.push_back(observer);
  }
  // Removes one attachment. During a Notify the entry is only blanked, so an observer detached
  // (and perhaps deleted) by another one is not called any more in that round.
  void Detach(IObserver<T>* observer) {
    if (!observer) return;
    auto it = std::find(observers.begin(), observers.end(), observer);
    if (it == observers.end()) return;
    if (notifying > 0)
      *it = nullptr;
    else
      observers.erase(it);
  }
  // Observers attached while this runs are told from the next call on.
  void Notify(T args) {
    struct Round {
      Subject& s;
      explicit Round(Subject& subject) : s(subject) { ++s.notifying; }
      ~Round() {
        if (--s.notifying > 0) return;
        auto& list = s.observers;
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
      }
    } round(*this);
    const size_t count = observers.size();
    for (size_t i = 0; i < count; ++i)
      if (IObserver<T>* observer = observers[i]) observer->Update(args);
  }
  // The attached observers; while a Notify runs, detached ones show as null.
  const std::vector<IObserver<T>*>& Observers() const { return observers; }

 private:
  std::vector<IObserver<T>*> observers;
  int notifying = 0;
};
