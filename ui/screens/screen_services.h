#pragma once
// The internet reachability check that screens ask before network popups and requests: the
// connectivity gate through ScreenLinks::isInternetReachable; unfilled, the internet counts as
// reachable.
#include "ui/screens/screen_links.h"

struct ScreenServices {
  static bool InternetReachable() {
    const auto& reachable = ScreenLinks::Get().isInternetReachable;
    return !reachable.filled() || reachable();
  }
};
