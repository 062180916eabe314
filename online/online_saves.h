#pragma once
// The saved values of the online services: the statistics account of each package, the hub app's
// hand-over and the revenue reports. Keys and formats are stored progress: never rename one.
#include <string>

#include "foundation/saved_value.h"
#include "foundation/values.h"

struct AccountSaves {
  // "__<package>__<what>__": the package's account ("username", "password", "nickname",
  // "previous_username", "previous_password"); "" while none is stored.
  static SavedValue<std::string> Of(const std::string& package, const std::string& what) {
    return {"__" + package + "__" + what + "__", ""};
  }
  // "__<package>__": 1 once an account of the package was registered.
  static SavedValue<int> Registered(const std::string& package) { return {"__" + package + "__", 0}; }
  // The hub app's connect token and its sync check, handed over at launch; "" when none came.
  static const SavedValue<std::string>& HubToken() {
    static const SavedValue<std::string> v{"nexarb_token", ""};
    return v;
  }
  static const SavedValue<std::string>& HubSyncCheck() {
    static const SavedValue<std::string> v{"nexarb_hub_sync_check", ""};
    return v;
  }
  static const SavedValue<std::string>& NxToken() {
    static const SavedValue<std::string> v{"nxToken", ""};
    return v;
  }
};

struct StatSaves {
  // The revenue not yet reported, in dollars.
  static const SavedValue<float>& CumulativeRevenue() {
    static const SavedValue<float> v{"cumulative_revenue", 0.f};
    return v;
  }
  // The analytics instance id the hub handed over; "" when none came.
  static const SavedValue<std::string>& AppInstanceId() {
    static const SavedValue<std::string> v{"app_instance_id", ""};
    return v;
  }
  // The level statistics and top-list offers waiting for the back-end, as one JSON text; "" when
  // none wait.
  static const SavedValue<std::string>& PendingStats() {
    static const SavedValue<std::string> v{"pending_level_stats", ""};
    return v;
  }
  // Counted by the rules, sent with a store purchase.
  static const SavedValue<int>& CompletedChallengeLevelNum() {
    static const SavedValue<int> v{Values::COMPLETED_CHALLENGE_LEVEL_NUM, 0};
    return v;
  }
  // Set once the retention event of day n since registration ("d<n>_retention") was sent.
  static SavedValue<bool> RetentionSent(int day) { return {"d" + std::to_string(day) + "_retention_sent", false}; }
};
