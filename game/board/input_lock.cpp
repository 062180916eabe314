/*
 * Builds the log text for the held reasons, in enumeration order.
 */
#include "game/board/input_lock.h"

namespace {
// Indexed by reason, so keep the enum's order; the assert checks only the count.
const char* const kNames[] = {"Shot", "VoidChain", "Scroll", "Skill", "Popup", "Setup", "GameEnd", "Story"};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(InputLockReason::Count));
}  // namespace

std::string InputLock::Describe() const {
  std::string out;
  for (size_t i = 0; i < held.size(); ++i)
    if (held[i]) {
      if (!out.empty()) out += ", ";
      out += kNames[i];
    }
  return out;
}
