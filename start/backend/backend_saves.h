#pragma once
// The saved values of the back-end start-up and the invited player's side of the invitations.
// Keys and formats are stored progress: never rename one.
#include "foundation/saved_value.h"
#include "foundation/values.h"

struct BackendSaves {
  // 1 once the game was opened with an invitation link.
  static const SavedValue<int>& IsInvited() {
    static const SavedValue<int> v{"is_invited", 0};
    return v;
  }
  // 1 once the invited player's diamonds were paid.
  static const SavedValue<int>& InvitedRewardClaimed() {
    static const SavedValue<int> v{"is_invited_reward_claimed", 0};
    return v;
  }
  // Remote configuration's verdict, read by the advertisement rules: 1 for a likely buyer.
  static const SavedValue<int>& IsPotentialIapUser() {
    static const SavedValue<int> v{Values::IS_POTENTIAL_IAP_USER, 0};
    return v;
  }
};
