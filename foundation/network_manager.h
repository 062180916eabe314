#pragma once
// The connectivity gate: an action runs only when the internet is reachable; otherwise the
// screen shows its network alert. Reachability is the platform's (see pf::Network).
#include <functional>

// What the gate asks of a screen; BaseScreen implements it.
class NetworkAlertHost {
 public:
  virtual ~NetworkAlertHost() = default;
  virtual void OpenNetworkErrorAlert(std::function<void()> callback = {}) = 0;
};

class NetworkManager {
 public:
  NetworkManager() = delete;

  static bool IsInternetReachable();
  // True when reachable; otherwise opens the screen's network alert (when given) and answers false.
  static bool WifiCheck(NetworkAlertHost* screen);
  // Runs the action only when reachable; otherwise the same alert.
  static void ExecuteActionWithWifiCheck(NetworkAlertHost* screen, const std::function<void()>& action);
};
