#pragma once
// The lock on the player's input during a game, held for reasons. Input is free only when no
// reason holds it, so the end of one reason (a popup closing, a pause ending) never frees input
// that a shot, a scroll or a skill still holds. Locking for a reason already held, or unlocking
// one not held, changes nothing.
#include <array>
#include <string>

enum class InputLockReason {
  Shot,       // a shot or a skill bubble is flying or resolving
  VoidChain,  // void bubbles are chaining
  Scroll,     // the board is scrolling
  Skill,      // a skill is being released
  Popup,      // a popup or the pause covers the board
  Setup,      // the level is being set up or its start popups are open
  GameEnd,    // the game has ended and its sequence or popups run
  Story,      // a story plays over the board
  Count
};

class InputLock {
 public:
  void Lock(InputLockReason reason) { held[Index(reason)] = true; }
  void Unlock(InputLockReason reason) { held[Index(reason)] = false; }
  bool IsLocked() const {
    for (bool h : held)
      if (h) return true;
    return false;
  }
  bool IsLockedBy(InputLockReason reason) const { return held[Index(reason)]; }
  // Frees input for every reason (a new attempt).
  void Clear() { held.fill(false); }
  // The reasons that hold input, for logs ("Shot, Scroll"); empty when free.
  std::string Describe() const;

 private:
  static size_t Index(InputLockReason reason) { return static_cast<size_t>(reason); }
  std::array<bool, static_cast<size_t>(InputLockReason::Count)> held{};
};
