#pragma once
// Base of the manager components: a manager registers with the game context of the engine it is
// made in and leaves it when destroyed; Instance() is that context's manager of the type (the
// first made that is alive, active and enabled). It never creates one: a game without the
// manager gives null.
#include <string>
#include <typeindex>

#include "foundation/game_context.h"
#include "platform/core/log.h"
#include "platform/core/object.h"

template <class T>
class Singleton : public pf::Component {
 public:
  static T* Instance() { return GameContext::Current().Manager<T>(); }

  ~Singleton() override {
    if (!alive_.expired()) context_->UnregisterManager(typeid(T), this);
  }

 protected:
  Singleton() : context_(&GameContext::Current()), alive_(context_->aliveToken()) {
    context_->RegisterManager(typeid(T), this);
  }

  // For managers that survive scene loads (call from Awake): keeps this one's root across loads,
  // or, when another T already lives, destroys this later duplicate's object with a log line.
  // True when this one stays.
  bool KeepAcrossLoadsOrDestroy(const char* typeName) {
    if (alive_.expired()) return false;
    for (T* other : context_->Managers<T>()) {
      if (other == this) break;
      if (!other->gameObject()->activeInHierarchy()) continue;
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
  GameContext* context_;
  std::weak_ptr<void> alive_;
};
