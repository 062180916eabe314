// The back-end start-up's saved values are stored progress: the golden copy of their keys and
// defaults, so a failure here means a rename to undo.
#include "start/backend/backend_saves.h"

#include <gtest/gtest.h>

namespace {

TEST(BackendSavesTest, OwnersKeepTheirGoldenKeysAndDefaults) {
  const std::pair<const SavedValue<int>*, const char*> saved[] = {
      {&BackendSaves::IsInvited(), "is_invited"},
      {&BackendSaves::InvitedRewardClaimed(), "is_invited_reward_claimed"},
      {&BackendSaves::IsPotentialIapUser(), "is_potential_iap_user"},
  };
  for (const auto& [value, key] : saved) {
    EXPECT_EQ(value->key(), key);
    EXPECT_EQ(value->fallback(), 0) << key;
  }
}

}  // namespace
