// The mail document: its reading rule, its texts by language and its rewards as game rewards.
#include "economy/firestore_mail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/localization.h"
#include "platform/cloud/documents.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"

namespace {

namespace V = pf::cloud::Value;
using Reward = IapPack::IapReward;

// Compares the whole text of a line, so a message with anything added before or after doesn't
// count. It searches all that has been captured so far, which is why the order of clearing and
// converting matters to its callers.
bool Logged(const std::string& text) {
  auto& lines = pf::Log::Captured();
  return std::any_of(lines.begin(), lines.end(), [&](const pf::LogLine& l) { return l.text == text; });
}

TEST(FirestoreRewardTest, ConvertsKnownKindsWithinTheAmountRange) {
  pf::Log::SetQuiet(true);
  // An empty expected value means the reward is refused. Gem and Coin lose their stored id (7 and
  // 3 become -1), while Item and Skin keep theirs. Kinds match by exact case, and amounts run from
  // 1 up to and including the cap.
  struct Case {
    FirestoreReward stored;
    std::optional<Reward> expected;
  } cases[] = {
      {{"Gem", 7, 50}, Reward(EntityType::Gem, -1, 50)},
      {{"Coin", 3, 20}, Reward(EntityType::Coin, -1, 20)},
      {{"Item", 3, 2}, Reward(EntityType::Item, 3, 2)},
      {{"Skin", 1, 1}, Reward(EntityType::Skin, 1, 1)},
      {{"gem", -1, 50}, std::nullopt},
      {{"Diamond", -1, 50}, std::nullopt},
      {{"Gem", -1, 0}, std::nullopt},
      {{"Gem", -1, -5}, std::nullopt},
      {{"Gem", -1, FirestoreReward::kAmountCap}, Reward(EntityType::Gem, -1, FirestoreReward::kAmountCap)},
      {{"Gem", -1, FirestoreReward::kAmountCap + 1}, std::nullopt},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.stored.rewardType + " " + std::to_string(c.stored.amount));
    EXPECT_EQ(c.stored.ToPellmoraReward(), c.expected);
  }
  // The table has already converted a "gem" reward. Without this clearing, the message looked for
  // below could be one left by that row.
  pf::Log::ClearCaptured();
  EXPECT_FALSE(FirestoreReward("gem", -1, 5).ToPellmoraReward());
  EXPECT_TRUE(Logged("Cannot parse reward type gem"));
}

TEST(FirestoreMailTest, ReadsWithDefaultsAndShowsTheCurrentLanguage) {
  pf::HeadlessRunner runner;
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  ASSERT_TRUE(Translations::SetCurrentLanguage("English"));
  // The title has a Japanese text only, while the current language is English: the result must be
  // empty, with no fallback to another language. The description is missing from the fields
  // altogether and must read as empty too.
  FirestoreMail bare = FirestoreMail::FromFields({{"Title", V::Map({{"Japanese", V::String("t")}})}});
  EXPECT_FALSE(bare.HasReward());
  EXPECT_FALSE(bare.IsRead);
  EXPECT_FALSE(bare.IsClaimed);
  EXPECT_EQ(FirestoreMail::GetLocalizedString(bare.Title), "");
  EXPECT_EQ(FirestoreMail::GetLocalizedString(bare.Description), "");

  FirestoreMail mail;
  mail.Title = FirestoreMail::Texts{{"English", "Hello"}, {"Japanese", "x"}, {"Chinese", std::nullopt}};
  mail.Rewards = std::vector<FirestoreReward>{{"Gem", -1, 50}};
  // The second part is not zero, so a round trip that dropped it would fail the comparison of
  // dates.
  mail.Date = {1'800'000'000, 5};
  FirestoreMail back = FirestoreMail::FromFields(mail.ToFields());
  EXPECT_EQ(FirestoreMail::GetLocalizedString(back.Title), "Hello");
  ASSERT_TRUE(back.HasReward());
  EXPECT_EQ(back.Rewards->at(0).ToPellmoraReward(), Reward(EntityType::Gem, -1, 50));
  EXPECT_EQ(back.Date, mail.Date);
  ASSERT_TRUE(Translations::SetCurrentLanguage("Chinese"));
  EXPECT_EQ(FirestoreMail::GetLocalizedString(back.Title), "");  // an entry without a value
}

TEST(FirestoreMailTest, ClaimAllMergesUnclaimedRewardsAndClampsTheSums) {
  pf::Log::SetQuiet(true);
  auto mail = [](std::vector<FirestoreReward> rewards, bool claimed) {
    FirestoreMail m;
    m.Rewards = std::move(rewards);
    m.IsClaimed = claimed;
    return m;
  };
  const int cap = FirestoreReward::kAmountCap;
  auto merged = FirestoreMail::MergeUnclaimedRewards({
      mail({{"Gem", -1, 50}, {"Item", 2, 1}}, false),
      mail({{"Gem", 4, 30}, {"Bogus", -1, 9}}, false),
      mail({{"Gem", -1, 1000}}, true),
      mail({{"Coin", -1, cap}, {"Coin", -1, cap}}, false),
      mail({{"Item", 2, 3}, {"Item", 5, 1}}, false),
  });
  // Rewards merge by kind and converted id: Gem 50 + 30 = 80 although one was stored with id 4,
  // and Item 2 gives 1 + 3 = 4 while Item 5 stays apart. The unknown kind and the claimed 1000 add
  // nothing, and twice the cap stays at the cap. The order is that of first appearance.
  EXPECT_EQ(merged, (std::vector<Reward>{{EntityType::Gem, -1, 80}, {EntityType::Item, 2, 4},
                                         {EntityType::Coin, -1, cap}, {EntityType::Item, 5, 1}}));
}

}  // namespace
