#pragma once
// Credentials the game keeps for the player (a service's stored login). They go into the
// desktop's secret service through libsecret when a session bus runs one, else into a file of the
// data folder ("secrets/<name>") that only the owner may read or write (0600). Values are never
// written to the log.
#include <optional>
#include <string>

namespace pf {

class SecretStore {
 public:
  // The secret stored under the name (letters, digits, "_" and "-"), from the secret service or
  // the file; nothing when none is stored.
  static std::optional<std::string> Lookup(const std::string& name);
  // Stores it, replacing an older one; false (with a log line) when neither way takes it.
  static bool Store(const std::string& name, const std::string& secret);
  // Forgets it in both places.
  static void Clear(const std::string& name);
  // Tests and machines without a desktop session: leave the secret service alone.
  static void UseSecretService(bool use);
  // Whether a secret service is asked (a session bus is set and it was not turned off).
  static bool SecretServiceInUse();
};

}  // namespace pf
