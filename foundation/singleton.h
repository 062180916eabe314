#pragma once
// Base of the manager components: Instance() finds the one manager of its type that the loaded
// scenes hold. It never creates one; a scene without the manager gives null.
#include <mutex>

#include "platform/core/object.h"

template <class T>
class Singleton : public pf::Component {
 public:
  // The first active T in the loaded scenes, cached until its object is destroyed.
  static T* Instance() {
    std::lock_guard<std::mutex> lock(m_Lock);
    T* cached = m_Instance.Get();
    if (!cached || cached->IsDestroyPending() || cached->gameObject()->IsDestroyPending()) {
      m_Instance = pf::Ref<T>(pf::GameObject::FindObjectOfType<T>());
    }
    return m_Instance.Get();
  }

 protected:
  Singleton() = default;

 private:
  static inline std::mutex m_Lock;
  static inline pf::Ref<T> m_Instance;
};
