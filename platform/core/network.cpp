/*
 * Works out the answer afresh on each call: the atomic override first, then the environment
 * variable, then the system's interface list, stopping at the first that decides. Nothing is sent,
 * so true from the interfaces means a link is up, not that a server answers.
 */
#include "platform/core/network.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <atomic>
#include <cstdlib>

#include "platform/core/log.h"

namespace pf {
namespace {

// -1: not forced, 0: off, 1: on.
std::atomic<int> forced{-1};

std::optional<bool> FromEnvironment() {
  const char* v = std::getenv("PELLMORA_NETWORK");
  if (!v || !*v) return std::nullopt;
  auto parsed = Network::ParseSetting(v);
  if (!parsed) {
    // An unreadable setting counts as unset; the exchange lets one caller warn, however often this
    // runs.
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true)) Log::Warning(std::string("PELLMORA_NETWORK must be on or off, not '") + v + "'");
  }
  return parsed;
}

}  // namespace

std::optional<bool> Network::ParseSetting(const std::string& text) {
  if (text == "on" || text == "1" || text == "true") return true;
  if (text == "off" || text == "0" || text == "false") return false;
  return std::nullopt;
}

void Network::SetForced(std::optional<bool> reachable) { forced = reachable ? (*reachable ? 1 : 0) : -1; }

bool Network::AnyInterfaceUp() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  // Entries can come without an address, hence the null check. The separate cursor keeps the
  // list's head for freeifaddrs.
  for (ifaddrs* a = list; a && !up; a = a->ifa_next)
    up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
  freeifaddrs(list);
  return up;
}

bool Network::InternetReachable() {
  if (int f = forced.load(); f >= 0) return f == 1;
  if (auto env = FromEnvironment()) return *env;
  return AnyInterfaceUp();
}

}  // namespace pf
