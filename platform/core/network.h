#pragma once
// Whether the internet can be reached: a forced answer when one is set (the program option, or
// PELLMORA_NETWORK=on|off), otherwise whether any network interface other than loopback is up.
#include <optional>
#include <string>

namespace pf {

class Network {
 public:
  static bool InternetReachable();
  // Forces the answer (nullopt: back to PELLMORA_NETWORK, then the interfaces).
  static void SetForced(std::optional<bool> reachable);
  // "on" / "off" (also "1"/"0", "true"/"false"); nullopt for anything else.
  static std::optional<bool> ParseSetting(const std::string& text);
  // Any interface that is up, is not loopback and has an address.
  static bool AnyInterfaceUp();
};

}  // namespace pf
