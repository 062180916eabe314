#pragma once
// The game's one context: the services of one running game (managers, balances, registries,
// settings) and the link tables between folders. `app/` builds it on its engine and fills the
// links; a part reaches its service through the context of the engine it runs in, never through
// a search of the scene or a static slot of its own. A fresh engine has a fresh context, so two
// games (two engines) live side by side and a test starts from nothing.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"

class LinkTable;

class GameContext final : public pf::EngineContext {
 public:
  GameContext() = default;
  GameContext(const GameContext&) = delete;
  ~GameContext() override;

  // The context of the running engine, made empty on first use. With no engine running, the
  // detached context (plain unit tests; the test main drops it before each test).
  static GameContext& Current();
  // The context of this engine, made empty on first use.
  static GameContext& Of(pf::Engine& engine);
  static void DropDetached();

  // An object the context owns, made on first use (balances, registries, settings). Owned objects
  // go in the reverse order they were made.
  template <class T>
  T& Own() {
    auto it = owned_.find(typeid(T));
    if (it != owned_.end()) return *static_cast<T*>(it->second);
    auto object = std::make_shared<T>();
    T* raw = object.get();
    owned_.emplace(typeid(T), raw);
    ownedOrder_.push_back(std::move(object));
    return *raw;
  }
  template <class T>
  T* FindOwned() const {
    auto it = owned_.find(typeid(T));
    return it == owned_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // Manager components: each registers with the context of its engine when made and leaves when
  // destroyed. The manager of a type is the first registered one that is alive, active and
  // enabled.
  template <class T>
  T* Manager() const {
    return static_cast<T*>(FindManager(typeid(T)));
  }
  // Every live manager of the type, in the order they were made.
  template <class T>
  std::vector<T*> Managers() const {
    std::vector<T*> out;
    for (pf::Component* c : AllManagers(typeid(T))) out.push_back(static_cast<T*>(c));
    return out;
  }
  void RegisterManager(std::type_index type, pf::Component* manager);
  // Alive while the context is; a manager that outlives it (made during a teardown) checks it.
  std::weak_ptr<void> aliveToken() const { return alive_; }
  void UnregisterManager(std::type_index type, pf::Component* manager);

  // The link table of a folder (one per context); declared so the start-up check sees it.
  template <class L>
  L& Links() {
    if (L* found = FindOwned<L>()) return *found;
    L& made = Own<L>();
    tables_.push_back(&made);
    return made;
  }
  // "Table::link" for every link of every declared table still unfilled.
  std::vector<std::string> MissingLinks() const;

  void Release() override;

 private:
  pf::Component* FindManager(std::type_index type) const;
  std::vector<pf::Component*> AllManagers(std::type_index type) const;

  std::unordered_map<std::type_index, void*> owned_;
  std::vector<std::shared_ptr<void>> ownedOrder_;
  std::unordered_map<std::type_index, std::vector<pf::Ref<pf::Component>>> managers_;
  std::vector<const LinkTable*> tables_;
  std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

// The manager of type T in the running game's context, or null.
template <class T>
T* Service() {
  return GameContext::Current().Manager<T>();
}

// Puts a scene object in its game's context while it lives, as the context's T: the parts of the
// scene reach it as `Service<T>()` (or every one as `ServicesOf<T>()`) instead of searching the
// scene. A member of the object, made with it: `ContextEntry<BaseScreen> entry_{this};`.
template <class T>
class ContextEntry {
 public:
  explicit ContextEntry(pf::Component* owner)
      : context_(&GameContext::Current()), alive_(context_->aliveToken()), owner_(owner) {
    context_->RegisterManager(typeid(T), owner_);
  }
  ContextEntry(const ContextEntry&) = delete;
  ContextEntry& operator=(const ContextEntry&) = delete;
  ~ContextEntry() {
    if (!alive_.expired()) context_->UnregisterManager(typeid(T), owner_);
  }

 private:
  GameContext* context_;
  std::weak_ptr<void> alive_;
  pf::Component* owner_;
};

// Every live T of the running game's context, active or not, in the order they were made.
template <class T>
std::vector<T*> ServicesOf() {
  return GameContext::Current().Managers<T>();
}
