#pragma once
// The prize table of the daily leaderboards: brackets of ranks, each with the rewards shown for
// it. Prizes are only shown; the game grants none of them.
#include <optional>
#include <string>
#include <vector>

#include "economy/iap_reward.h"
#include "platform/core/json.h"

class LeaderboardRewardSystem {
 public:
  static constexpr const char* kAsset = "Configuration/LeaderboardRewardSystem";

  struct LeaderboardReward {
    int fromRank = 0;
    int toRank = 0;  // inclusive
    std::vector<IapPack::IapReward> rewards;
  };
  // In display order.
  std::vector<LeaderboardReward> leaderboardRewards;

  // The first bracket (in table order) holding the rank; null when none does.
  const LeaderboardReward* BracketOf(int rank) const;
  // The first reward of that bracket, or none.
  std::optional<IapPack::IapReward> RewardOf(int rank) const;

  // {"leaderboardRewards": [{"fromRank": 1, "toRank": 1, "rewards": [...]}, ...]}. Brackets start
  // at rank 1 or later, end at or after their start, follow each other without overlapping and
  // carry at least one grantable reward; a table that breaks a rule is refused whole with an
  // error naming the bracket.
  static std::optional<LeaderboardRewardSystem> FromJson(const pf::Json& json, const std::string& assetName);
  // The shipped table, read once; empty (no prizes shown) when it cannot be read.
  static const LeaderboardRewardSystem& Shipped();
};
