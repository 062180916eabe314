/*
 * Finds the prize bracket of a rank and reads the bracket table from JSON. FromJson adds a bracket
 * only after it has passed the checks, so a table it returns is sorted by rank. Shipped keeps the
 * table read from the asset for the rest of the run. Lookups scan in table order, and a rank in a
 * gap between brackets has no prize.
 */
#include "social/leaderboard/leaderboard_reward_system.h"

#include "platform/core/log.h"
#include "platform/core/resources.h"

const LeaderboardRewardSystem::LeaderboardReward* LeaderboardRewardSystem::BracketOf(int rank) const {
  for (const LeaderboardReward& bracket : leaderboardRewards)
    if (bracket.fromRank <= rank && rank <= bracket.toRank) return &bracket;
  return nullptr;
}

std::optional<IapPack::IapReward> LeaderboardRewardSystem::RewardOf(int rank) const {
  const LeaderboardReward* bracket = BracketOf(rank);
  if (!bracket || bracket->rewards.empty()) return std::nullopt;
  return bracket->rewards.front();
}

std::optional<LeaderboardRewardSystem> LeaderboardRewardSystem::FromJson(const pf::Json& json,
                                                                         const std::string& assetName) {
  auto refuse = [&](const std::string& why) {
    pf::Log::Error(assetName + ": " + why);
    return std::nullopt;
  };
  if (!json.is_object() || !json.contains("leaderboardRewards") || !json["leaderboardRewards"].is_array())
    return refuse("no leaderboardRewards list");
  LeaderboardRewardSystem table;
  int lastRank = 0;
  for (const pf::Json& entry : json["leaderboardRewards"]) {
    const std::string where = "bracket " + std::to_string(table.leaderboardRewards.size());
    if (!entry.is_object()) return refuse(where + " is not an object");
    auto from = pf::ReadJsonInt<int>(entry.value("fromRank", pf::Json()), assetName + " " + where + " fromRank", 0);
    auto to = pf::ReadJsonInt<int>(entry.value("toRank", pf::Json()), assetName + " " + where + " toRank", 0);
    if (!from || !to) return std::nullopt;
    // lastRank starts at 0, so this one test also enforces that the first bracket begins at rank 1
    // or later. After a bracket 2 to 3, a start of 3 is refused, while 6 is accepted and leaves
    // ranks 4 and 5 without a prize.
    if (*from <= lastRank || *to < *from)
      return refuse(where + " ranks " + std::to_string(*from) + " to " + std::to_string(*to) +
                    " do not follow the bracket before");
    auto rewards = IapPack::IapReward::ListFromJson(entry.value("rewards", pf::Json::array()), assetName + " " + where);
    if (!rewards) return std::nullopt;
    // A missing "rewards" key was read as an empty array above, so it ends here too.
    if (rewards->empty()) return refuse(where + " has no reward");
    table.leaderboardRewards.push_back({*from, *to, std::move(*rewards)});
    lastRank = *to;
  }
  return table;
}

const LeaderboardRewardSystem& LeaderboardRewardSystem::Shipped() {
  // A static local is initialised once, so a failed read is kept as well: the table then stays
  // empty until the program restarts.
  static const LeaderboardRewardSystem table = [] {
    auto json = pf::Resources::LoadJson(kAsset);
    if (!json) {
      pf::Log::Error(std::string("prize table missing: ") + kAsset);
      return LeaderboardRewardSystem{};
    }
    auto read = FromJson(*json, kAsset);
    return read ? std::move(*read) : LeaderboardRewardSystem{};
  }();
  return table;
}
