#include "game/rules/event_manager.h"

#include "foundation/game_context.h"

namespace PellmoraKit {

namespace {
// The listeners of the running game's bus.
struct EventLists {
  std::map<std::type_index, std::vector<IBaseEventListener*>> lists;
};
}  // namespace

std::map<std::type_index, std::vector<IBaseEventListener*>>& EventManager::Lists() {
  return GameContext::Current().Own<EventLists>().lists;
}

}  // namespace PellmoraKit
