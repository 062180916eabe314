#pragma once
// The player id of this run (the account's session uid up to its first ":"), kept here so that
// saved values can read it. The statistics client sets it and supplies it on demand.
#include <string>

class PlayerId {
 public:
  PlayerId() = delete;

  // The kept id. While none is kept, asks the look-up (when one is set) and keeps a non-empty
  // answer for the rest of the run; empty while no account exists.
  static std::string Get();
  // Replaces the kept id; an empty value is ignored.
  static void Set(const std::string& playerId);
  // Forgets the kept id (a new account in the same run).
  static void Clear();
  // Where Get finds the id while none is kept; nullptr: nowhere.
  static void SetLookup(std::string (*lookup)());
};
