#include "game/rules/event_manager.h"

namespace PellmoraKit {

std::map<std::type_index, std::vector<IBaseEventListener*>>& EventManager::Lists() {
  static std::map<std::type_index, std::vector<IBaseEventListener*>> lists;
  return lists;
}

}  // namespace PellmoraKit
