#pragma once
// A plain observer list.
#include <algorithm>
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
  void Attach(IObserver<T>* observer) { observers.push_back(observer); }
  void Detach(IObserver<T>* observer) {
    auto it = std::find(observers.begin(), observers.end(), observer);
    if (it != observers.end()) observers.erase(it);
  }
  // Observers attached or detached while this runs take effect from the next call.
  void Notify(T args) {
    auto snapshot = observers;
    for (auto* observer : snapshot) observer->Update(args);
  }
  const std::vector<IObserver<T>*>& Observers() const { return observers; }

 private:
  std::vector<IObserver<T>*> observers;
};
