#include "foundation/player_id.h"

namespace {
std::string& Kept() {
  static std::string id;
  return id;
}
std::string (*&Lookup())() {
  static std::string (*lookup)() = nullptr;
  return lookup;
}
}  // namespace

std::string PlayerId::Get() {
  std::string& kept = Kept();
  if (kept.empty() && Lookup()) kept = Lookup()();
  return kept;
}

void PlayerId::Set(const std::string& playerId) {
  if (!playerId.empty()) Kept() = playerId;
}

void PlayerId::Clear() { Kept().clear(); }

void PlayerId::SetLookup(std::string (*lookup)()) { Lookup() = lookup; }
