#pragma once
// The shipped catalogues of the daily view and the achievements: the seven login rewards and the
// weekly bar ("Configuration/DailySystem"), the beginner missions by day (same asset), the daily
// quests ("Configuration/DailyQuestSystem") and the achievements with the title bar and the
// score table ("Configuration/AchievementSystem"). Each is read once; an asset that cannot be
// read leaves its catalogue empty, with one error line.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "economy/daily/achievement_view.h"
#include "economy/iap_reward.h"
#include "platform/core/json.h"

// Reward cells at thresholds of a bar.
struct RewardBarContent {
  std::vector<float> thresholds;
  std::vector<IapPack::IapReward> rewards;  // one per threshold
};

struct DailyContent {
  struct LoginReward {
    EntityType entityType = EntityType::Coin;
    int id = 0;
    int rewardNum = 0;
  };
  std::vector<LoginReward> dailyRewards;  // Monday first
  RewardBarContent weeklyBar;
  std::vector<std::vector<AchievementView::AchievementEntry>> beginnerMissions;  // per day

  static std::optional<DailyContent> FromJson(const pf::Json& json);
  static const DailyContent& Shipped();
};

struct AchievementContent {
  std::vector<AchievementView::AchievementCategory> categories;
  std::vector<AchievementView::AchievementEntry> achievements;  // plain, one level each
  std::vector<std::pair<std::string, int>> resultEntries;       // daily counter, score
  RewardBarContent titleBar;

  // Every achievement: each category's levels 1 to 4 first, then the plain ones.
  std::vector<AchievementView::AchievementEntry> Entries() const;
  static std::optional<AchievementContent> FromJson(const pf::Json& json);
  static const AchievementContent& Shipped();
};

// The shipped daily-quest catalogue: one asset, shared by the new-day check and the quest tab.
const AchievementSystem& ShippedDailyQuests();
