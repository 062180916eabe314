#pragma once
// The title catalogue: categories that each yield titles of levels 1 to 4, single titles, the
// personal titles that frame the avatar, and the colour of each title level. A title is an
// achievement (the same list is the achievement tab's) and is owned once its claim flag is set.
#include <optional>
#include <string>
#include <vector>

#include "economy/daily/achievement_view.h"
#include "platform/core/json.h"
#include "platform/core/math.h"

class TitleSystem {
 public:
  static constexpr const char* kAsset = "Configuration/TitleSystem";
  static constexpr int kCategoryLevels = 4;

  enum class TitleRank { Beginner, Intermediate, Expert, Legendary };
  struct PersonalTitle {
    std::string personalTitleSprite;  // the avatar frame's art key
    TitleRank titleRank = TitleRank::Beginner;
    int effect = 0;
  };
  struct TitleRankInfo {
    TitleRank rank = TitleRank::Beginner;
    pf::Color color;
  };

  using Entry = AchievementView::AchievementEntry;

  std::vector<AchievementView::TitleCategory> achievementCategories;
  std::vector<AchievementView::TitleEntry> achievementEntries;
  std::vector<Entry> allAchievementEntries;
  std::vector<PersonalTitle> personalTitles;
  std::vector<TitleRankInfo> titleRankInfos;  // entry n styles titles of level n + 1
  bool isInitialized = false;

  // The list is built again at its next use.
  void Reset() { isInitialized = false; }
  // Each category's titles of levels 1 to 4 in order, then the single titles.
  void Init();
  const std::vector<Entry>& GetAchievementEntries();
  // The first title of that name and, unless level is 0, of that level; null when none.
  const Entry* GetTitle(const std::string& titleName, int level);
  // The rank entry at level clamped to the table (white, Beginner when the table is empty).
  pf::Color GetTitleColor(int level) const { return GetTitleRankInfo(level).color; }
  TitleRankInfo GetTitleRankInfo(int level) const;
  // The owned titles in list order.
  std::vector<const Entry*> GetOwnedAchievementEntries();
  int GetOwnedAchievementNum();

  static std::string RankName(TitleRank rank);
  // "personalTitles" and "titleRankInfos", and the titles: "achievementCategories" and
  // "achievementEntries" in the achievements' record form. Nothing (the reason in error) when
  // malformed: a title named twice, a rank without a colour "#RRGGBB".
  static std::optional<TitleSystem> FromJson(const pf::Json& json, std::string& error);
  // The asset's frames and ranks with the shipped achievements as the titles; without a usable
  // asset (one error line) no frames and a plain white rank.
  static TitleSystem Shipped();
};
