#pragma once
// Crash-report keys: a text under a name, attached to the next crash report. Kept in memory for
// this run (there is no crash-report service); each change is an info log line. Callers never set
// a secret here.
#include <map>
#include <string>

namespace pf {

class CrashKeys {
 public:
  static void SetCustomKey(const std::string& key, const std::string& value);
  // The value set last, or "" when none.
  static std::string Get(const std::string& key);
  static void Clear();
};

}  // namespace pf
