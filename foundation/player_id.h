#pragma once
// The player id of this game (the account's session uid up to its first ":"), kept in the game's
// context so that saved values can read it. The statistics client sets it and supplies it on
// demand.
#include <functional>
#include <string>

class PlayerId {
 public:
  PlayerId() = delete;

  // The kept id. While none is kept, asks the look-up (when one is set) and keeps a non-empty
  // answer for the rest of the game; empty while no account exists.
  static std::string Get();
  // Replaces the kept id; an empty value is ignored.
  static void Set(const std::string& playerId);
  // Forgets the kept id (a new account in the same game).
  static void Clear();
  // Where Get finds the id while none is kept; empty: nowhere.
  static void SetLookup(std::function<std::string()> lookup);
};
