// The leaderboards' shipped prize table and texts.
#include <gtest/gtest.h>

#include "content/shipped_content_test.h"
#include "social/leaderboard/leaderboard_reward_system.h"

namespace {

class LeaderboardContentTest : public ShippedContentTest {};

// The brackets follow each other from rank 1 without a gap up to the 50 leaders a board lists,
// every bracket shows a reward, and a prize of a better rank is never smaller.
TEST_F(LeaderboardContentTest, ThePrizeBracketsCoverTheLeadersFromRankOneWithoutAGap) {
  const LeaderboardRewardSystem& table = LeaderboardRewardSystem::Shipped();
  ASSERT_FALSE(table.leaderboardRewards.empty());
  int next = 1;
  for (const auto& bracket : table.leaderboardRewards) {
    EXPECT_EQ(bracket.fromRank, next);
    ASSERT_FALSE(bracket.rewards.empty());
    for (const auto& reward : bracket.rewards) EXPECT_TRUE(reward.IsGrantable()) << reward.ToString();
    next = bracket.toRank + 1;
  }
  EXPECT_GE(next, 51);
  for (int rank = 2; rank <= 50; ++rank) {
    auto better = table.RewardOf(rank - 1), worse = table.RewardOf(rank);
    ASSERT_TRUE(better && worse) << rank;
    if (better->entityType == worse->entityType) {
      EXPECT_GE(better->amount, worse->amount) << rank;
    }
  }
  ExpectTranslated({"LeaderboardTitle", "LeaderboardButton", "LeaderboardLevelsTab", "LeaderboardChallengeTab",
                    "CompleteLevelNum", "ChallengeModeRecord", "LeaderboardResetsIn", "LeaderboardPrizes",
                    "LeaderboardMyRank", "LeaderboardRankOne", "LeaderboardRankRange"});
}

}  // namespace
