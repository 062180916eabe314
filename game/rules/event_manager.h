#pragma once
// The in-game event bus of the running game (its context's). Listeners register for an event
// type and are called in registration order when an event of that type is raised.
// A listener must unregister before it is destroyed (GameState does so itself).
#include <algorithm>
#include <map>
#include <typeindex>
#include <vector>

namespace PellmoraKit {

class IBaseEventListener {
 public:
  virtual ~IBaseEventListener() = default;
};

template <class T>
class IEventListener : public virtual IBaseEventListener {
 public:
  virtual void HandleEvent(const T& evt) = 0;
};

class EventManager {
 public:
  // Appends the listener to the list of T; the same listener may be added twice.
  template <class T>
  static void RegisterListener(IEventListener<T>* listener) {
    if (listener) Lists()[typeid(T)].push_back(listener);
  }
  // Removes the first entry of the listener from the list of T; nothing when it has none.
  template <class T>
  static void UnregisterListener(IEventListener<T>* listener) {
    auto it = Lists().find(typeid(T));
    if (it == Lists().end()) return;
    auto& list = it->second;
    auto at = std::find(list.begin(), list.end(), static_cast<IBaseEventListener*>(listener));
    if (at != list.end()) list.erase(at);
  }
  // Calls every listener of T in registration order. A listener that unregisters meanwhile
  // (itself or another) is not called after that.
  template <class T>
  static void RaiseEvent(const T& evt) {
    auto it = Lists().find(typeid(T));
    if (it == Lists().end()) return;
    const std::vector<IBaseEventListener*> snapshot = it->second;
    for (IBaseEventListener* listener : snapshot) {
      const auto& now = Lists()[typeid(T)];
      if (std::find(now.begin(), now.end(), listener) == now.end()) continue;
      if (auto* typed = dynamic_cast<IEventListener<T>*>(listener)) typed->HandleEvent(evt);
    }
  }
  // How many entries the list of T holds.
  template <class T>
  static int ListenerCount() {
    auto it = Lists().find(typeid(T));
    return it == Lists().end() ? 0 : static_cast<int>(it->second.size());
  }

 private:
  static std::map<std::type_index, std::vector<IBaseEventListener*>>& Lists();
};

}  // namespace PellmoraKit
