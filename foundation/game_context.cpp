/*
 * Finds or makes the context of the running engine and keeps its managers, link tables and owned
 * objects. Managers are held by weak reference and filtered when asked for, while owned objects
 * belong to the context and are destroyed in Release, which the destructor also calls.
 */
#include "foundation/game_context.h"

#include <algorithm>

#include "foundation/links.h"


GameContext::~GameContext() { Release(); }

GameContext& GameContext::Current() {
  if (pf::Engine* engine = pf::Engine::Current()) return Of(*engine);
  auto& detached = pf::DetachedContext();
  // The detached slot may be empty or hold another kind of context; either way it is replaced,
  // which makes the static_cast below valid.
  if (!dynamic_cast<GameContext*>(detached.get())) detached = std::make_unique<GameContext>();
  return static_cast<GameContext&>(*detached);
}

GameContext& GameContext::Of(pf::Engine& engine) {
  if (auto* context = dynamic_cast<GameContext*>(engine.context())) return *context;
  engine.SetContext(std::make_unique<GameContext>());
  return static_cast<GameContext&>(*engine.context());
}

void GameContext::DropDetached() { pf::ResetDetachedContext(); }

void GameContext::RegisterManager(std::type_index type, pf::Component* manager) {
  managers_[type].emplace_back(manager);
}

void GameContext::UnregisterManager(std::type_index type, pf::Component* manager) {
  auto it = managers_.find(type);
  if (it == managers_.end()) return;
  auto& list = it->second;
  // Also drops entries whose component is already gone.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const pf::Ref<pf::Component>& r) { return !r || r.Get() == manager; }),
             list.end());
}

namespace {
bool IsLive(pf::Component* c) {
  return c && !c->IsDestroyPending() && !c->gameObject()->IsDestroyPending() && c->gameObject()->activeInHierarchy() &&
         c->enabled();
}
}  // namespace

pf::Component* GameContext::FindManager(std::type_index type) const {
  auto it = managers_.find(type);
  if (it == managers_.end()) return nullptr;
  for (const auto& ref : it->second)
    if (IsLive(ref.Get())) return ref.Get();
  return nullptr;
}

std::vector<pf::Component*> GameContext::AllManagers(std::type_index type) const {
  std::vector<pf::Component*> out;
  auto it = managers_.find(type);
  if (it == managers_.end()) return out;
  // Unlike FindManager, this keeps inactive and disabled managers and leaves out only those
  // destroyed or about to be.
  for (const auto& ref : it->second)
    if (ref && !ref->IsDestroyPending() && !ref->gameObject()->IsDestroyPending()) out.push_back(ref.Get());
  return out;
}

std::vector<std::string> GameContext::MissingLinks() const {
  std::vector<std::string> out;
  for (const LinkTable* table : tables_)
    for (auto& name : table->Unfilled()) out.push_back(name);
  return out;
}

void GameContext::Release() {
  // The tables are themselves owned objects, so these plain pointers go before the objects do.
  tables_.clear();
  managers_.clear();
  // Reverse order of making; an owned object's destructor may still ask the context for another.
  while (!ownedOrder_.empty()) {
    std::shared_ptr<void> last = std::move(ownedOrder_.back());
    ownedOrder_.pop_back();
    for (auto it = owned_.begin(); it != owned_.end(); ++it)
      if (it->second == last.get()) {
        // The entry goes before the object is destroyed, so its destructor cannot get itself back
        // from Own. Anything that destructor makes joins ownedOrder_ and is released by a later
        // pass of the loop.
        owned_.erase(it);
        break;
      }
    last.reset();
  }
}
