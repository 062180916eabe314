// The friend screens' rules without a screen: the UTC day of a gift, the online-status texts and
// what of other players' writes the own document keeps.
#include <gtest/gtest.h>

#include "foundation/localization.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "social/friends/friend_rules.h"

namespace {

using Orvik::Timestamp;
using Ids = Orvik::FirestoreUserData::Ids;

// 2026-12-28 00:00:00 UTC.
constexpr long long kMidnight = 1798416000;

TEST(FriendRulesTest, AGiftCountsAsSentOnItsUtcDateOnly) {
  struct Case {
    long long sent, now;
    bool isSent;
  } cases[] = {
      {kMidnight - 60, kMidnight - 1, true},       // 23:59 and 23:59:59 the same day
      {kMidnight - 60, kMidnight, false},          // from 00:00 the next day it may be sent again
      {kMidnight, kMidnight + 86399, true},        // 00:00 to 23:59:59
      {kMidnight + 86399, kMidnight + 86400, false},
      {kMidnight - 60, kMidnight - 86401, false},  // a clock behind the store's time
  };
  for (const Case& c : cases)
    EXPECT_EQ(FriendRules::IsSentToday(Timestamp{c.sent, 0}, Timestamp{c.now, 0}), c.isSent) << c.sent << " " << c.now;
  EXPECT_FALSE(FriendRules::IsSentToday(std::nullopt, Timestamp{kMidnight, 0}));
  EXPECT_EQ(kMidnight % 86400, 0);
}

TEST(FriendRulesTest, OnlineStatusTextsAtTheirThresholds) {
  Translations::SetCurrentLanguage("English");
  auto text = [](const char* token, int n) {
    return Translations::Replace(Translations::Translate(token), {{"$prop", std::to_string(n)}});
  };
  struct Case {
    long long secondsAgo;
    std::string shown;
  } cases[] = {
      {0, Translations::Translate("Online")},
      {1 * 60 + 59, Translations::Translate("Online")},
      {2 * 60, text("OnlineMinutesAgo", 2)},
      {59 * 60 + 59, text("OnlineMinutesAgo", 59)},
      {60 * 60, text("OnlineHoursAgo", 1)},
      {23 * 3600 + 59 * 60, text("OnlineHoursAgo", 23)},
      {24 * 3600, text("OnlineDaysAgo", 1)},
      {47 * 3600 + 59 * 60, text("OnlineDaysAgo", 1)},
      {30 * 86400, text("OnlineDaysAgo", 30)},
  };
  const Timestamp now{kMidnight, 500'000'000};
  for (const Case& c : cases)
    EXPECT_EQ(FriendRules::OnlineStatusText(Timestamp{now.seconds - c.secondsAgo, now.nanos}, now), c.shown) << c.secondsAgo;
  // A time the store has not assigned yet is now.
  EXPECT_EQ(FriendRules::OnlineStatusText(std::nullopt, now), Translations::Translate("Online"));
  EXPECT_NE(text("OnlineHoursAgo", 1), text("OnlineMinutesAgo", 1));
}

TEST(FriendRulesTest, RequestsAndGiftsOfOtherPlayersAreCheckedBeforeTheyAreShown) {
  pf::Log::SetQuiet(true);
  Orvik::FirestoreUserData doc(Ids{"200", "300"});
  doc.PendingFriendUids = {"400", "100", "200", "400", "4x0", "", "12345678901", "500"};
  doc.GiftSentUids = {"200", "999", "200", "100", "300"};
  const Orvik::FirestoreUserData checked = FriendRules::Legalize(doc, "100");
  // Not the own id, not a friend, a player id, once each.
  EXPECT_EQ(checked.PendingFriendUids, (Ids{"400", "500"}));
  // From friends only, once each.
  EXPECT_EQ(checked.GiftSentUids, (Ids{"200", "300"}));
  EXPECT_EQ(checked.FriendUids, doc.FriendUids);
  EXPECT_EQ(checked.GetPendingEventCount(), 4);

  // No more than the limits, whatever the document holds.
  Orvik::FirestoreUserData flood;
  for (int i = 0; i < 2 * Values::FRIEND_LIMIT; ++i) {
    flood.FriendUids.push_back(std::to_string(1000 + i));
    flood.GiftSentUids.push_back(std::to_string(1000 + i));
    flood.PendingFriendUids.push_back(std::to_string(5000 + i));
  }
  const Orvik::FirestoreUserData capped = FriendRules::Legalize(flood, "100");
  EXPECT_EQ(capped.GiftSentUids.size(), static_cast<size_t>(Values::FRIEND_LIMIT));
  EXPECT_EQ(capped.PendingFriendUids.size(), static_cast<size_t>(Values::FRIEND_REQUEST_LIMIT));
}

TEST(FriendRulesTest, APlayerIdIsBoundedDigits) {
  for (const char* id : {"1", "100001", "1234567890"}) EXPECT_TRUE(FriendRules::IsPlayerId(id)) << id;
  for (const char* id : {"", "12345678901", "12a", " 12", "1\"2", "1\\", "\xef\xa3\xbf", "-1", "1.5"})
    EXPECT_FALSE(FriendRules::IsPlayerId(id)) << id;
}

}  // namespace
