/*
 * Asks the platform for reachability on each call; when offline, the action is dropped, not
 * queued, and a null screen just means no alert.
 */
#include "foundation/network_manager.h"

#include "platform/core/network.h"

bool NetworkManager::IsInternetReachable() { return pf::Network::InternetReachable(); }

bool NetworkManager::WifiCheck(NetworkAlertHost* screen) {
  if (IsInternetReachable()) return true;
  if (screen) screen->OpenNetworkErrorAlert();
  return false;
}

void NetworkManager::ExecuteActionWithWifiCheck(NetworkAlertHost* screen, const std::function<void()>& action) {
  if (WifiCheck(screen) && action) action();
}
