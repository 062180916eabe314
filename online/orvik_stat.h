#pragma once
// Client of the account-and-statistics service. The only manager that makes its own object.
#include <string>

#include "platform/core/object.h"

class OrvikStat : public pf::Component {
 public:
  // The one OrvikStat; when none exists, makes the object "OrvikStat" (kept across scene loads).
  static OrvikStat* Instance();

  // The player id: the session uid up to its first ":". The first non-empty value is kept for
  // the rest of the run; empty while no account exists.
  static std::string TrimmedUid();
  // Replaces the kept player id; an empty value is ignored.
  static void SetTrimmedUid(const std::string& playerId);
  // Forgets the kept player id (a new account in the same run).
  static void ClearTrimmedUid();
  // The player id computed from uid now, without the cache.
  std::string GetTrimmedUid() const;

  // Session cookie value, returned at register or log-in; kept in memory only.
  std::string uid;
  // The app's bundle version given at initialisation.
  int version = 0;
};
