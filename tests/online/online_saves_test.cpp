// The online services' saved values are the stored account and reports of every player: these are
// the golden copy of their keys and defaults, so a failure here means a rename to undo.
#include "online/online_saves.h"

#include <gtest/gtest.h>

namespace {

template <class T>
void ExpectSaved(const SavedValue<T>& value, const std::string& key, const T& fallback) {
  EXPECT_EQ(value.key(), key);
  EXPECT_EQ(value.fallback(), fallback) << key;
}

TEST(OnlineSavesTest, OwnersKeepTheirGoldenKeysAndDefaults) {
  ExpectSaved(AccountSaves::Of("com.pellmora.jp", "username"), "__com.pellmora.jp__username__", std::string());
  ExpectSaved(AccountSaves::Of("com.pellmora.us", "previous_password"), "__com.pellmora.us__previous_password__",
              std::string());
  ExpectSaved(AccountSaves::Registered("com.pellmora.jp"), "__com.pellmora.jp__", 0);
  ExpectSaved(AccountSaves::HubToken(), "nexarb_token", std::string());
  ExpectSaved(AccountSaves::HubSyncCheck(), "nexarb_hub_sync_check", std::string());
  ExpectSaved(AccountSaves::NxToken(), "nxToken", std::string());
  ExpectSaved(StatSaves::CumulativeRevenue(), "cumulative_revenue", 0.f);
  ExpectSaved(StatSaves::AppInstanceId(), "app_instance_id", std::string());
  ExpectSaved(StatSaves::PendingStats(), "pending_level_stats", std::string());
  ExpectSaved(StatSaves::CompletedChallengeLevelNum(), "completed_challenge_level_num", 0);
}

}  // namespace
