/*
 * Keeps the player id in the running game's context and fills it on demand; while the lookup
 * answers with an empty text, each Get asks it again.
 */
#include "foundation/player_id.h"

#include "foundation/game_context.h"

namespace {
struct Kept {
  std::string id;
  std::function<std::string()> lookup;
};
Kept& State() { return GameContext::Current().Own<Kept>(); }
}  // namespace

std::string PlayerId::Get() {
  Kept& kept = State();
  if (kept.id.empty() && kept.lookup) kept.id = kept.lookup();
  return kept.id;
}

void PlayerId::Set(const std::string& playerId) {
  if (!playerId.empty()) State().id = playerId;
}

void PlayerId::Clear() { State().id.clear(); }

void PlayerId::SetLookup(std::function<std::string()> lookup) { State().lookup = std::move(lookup); }
