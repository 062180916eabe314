#pragma once
// Base of the manager components: Instance() finds the one manager of its type that the loaded
// scenes hold. It never creates one; a scene without the manager gives null.
#include <mutex>
#include <string>

#include "platform/core/log.h"
#include "platform/core/object.h"

template <class T>
class Singleton : public pf::Component {
 public:
  // The first active T in the loaded scenes, cached until its object is destroyed.
  static T* Instance() {
    std::lock_guard<std::mutex> lock(m_Lock);
    T* cached = m_Instance.Get();
    if (!cached || cached->IsDestroyPending() || cached->gameObject()->IsDestroyPending()) {
      // A search that found nothing is not repeated until the scenes change.
      const uint64_t version = pf::detail::HierarchyVersion();
      if (!cached && m_MissVersion == version) return nullptr;
      m_Instance = pf::Ref<T>(pf::GameObject::FindObjectOfType<T>());
      m_MissVersion = m_Instance ? 0 : version;
    }
    return m_Instance.Get();
  }

 protected:
  Singleton() = default;

  // For managers that survive scene loads (call from Awake): keeps this one's root across loads,
  // or, when another T already lives, destroys this later duplicate's object with a log line.
  // True when this one stays.
  bool KeepAcrossLoadsOrDestroy(const char* typeName) {
    for (T* other : pf::GameObject::FindObjectsOfType<T>(true)) {
      if (other == this || other->IsDestroyPending() || other->gameObject()->IsDestroyPending()) continue;
      pf::Log::Warning(std::string("a second ") + typeName + " is destroyed; the first one stays");
      pf::Destroy(this->gameObject());
      return false;
    }
    pf::GameObject* root = this->gameObject();
    while (root->Parent()) root = root->Parent();
    pf::DontDestroyOnLoad(root);
    return true;
  }

 private:
  static inline std::mutex m_Lock;
  static inline pf::Ref<T> m_Instance;
  static inline uint64_t m_MissVersion = 0;
};
