#pragma once
// The internet reachability check that screens ask before network popups and requests. The
// connectivity gate sets it at start-up; unset, the internet counts as reachable.
#include <functional>

struct ScreenServices {
  static inline std::function<bool()> IsInternetReachable;

  static bool InternetReachable() { return !IsInternetReachable || IsInternetReachable(); }
};
