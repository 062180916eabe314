#pragma once
// The title catalogue: categories that each yield titles of levels 1 to 4, single titles, the
// personal titles that frame the avatar, and the colour of each title level. A title is owned when
// its claim flag (named by the title) is set. Read from "Configuration/TitleSystem".
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/math.h"

// One title: the record of the achievement it is earned by.
struct TitleEntry {
  std::string achievementName;  // unique key, stored in the slots; levelled ones are category + "#" + level
  std::string achievementDescription;
  std::string achievementSprite;  // art key of its picture
  std::string packageName;        // the counter the achievement measures
  int threshold = 0;
  int level = 0;
  // The translated name; a levelled title adds its level in Roman numerals ("Bubble Popper III").
  std::string GetLocalizedName() const;
  static std::string ToRoman(int number);
};

// A category of levelled titles.
struct TitleCategory {
  std::string categoryName;
  std::string categorySprite;
  std::string categoryDescriptionTemplate;
  std::string categoryPackageName;
  int basePowerForThreshold = 0;
  bool IsEqualSpacingThreshold = false;
  int equalSpacingBase = 0;
  TitleEntry ProduceAchievementEntry(int level) const;
  // Equal spacing: level x base; otherwise the term b + level of 1, 5, 10, 50, 100, ...
  int GetThresholdNum(int level) const;
};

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

  std::vector<TitleCategory> achievementCategories;
  std::vector<TitleEntry> achievementEntries;
  std::vector<TitleEntry> allAchievementEntries;
  std::vector<PersonalTitle> personalTitles;
  std::vector<TitleRankInfo> titleRankInfos;  // entry n styles titles of level n + 1
  bool isInitialized = false;

  // The list is built again at its next use.
  void Reset() { isInitialized = false; }
  // Each category's titles of levels 1 to 4 in order, then the single titles.
  void Init();
  const std::vector<TitleEntry>& GetAchievementEntries();
  // The first title of that name and, unless level is 0, of that level; null when none.
  const TitleEntry* GetTitle(const std::string& titleName, int level);
  // The rank entry at level clamped to the table (white, Beginner when the table is empty).
  pf::Color GetTitleColor(int level) const { return GetTitleRankInfo(level).color; }
  TitleRankInfo GetTitleRankInfo(int level) const;
  // The owned titles in list order.
  std::vector<const TitleEntry*> GetOwnedAchievementEntries();
  int GetOwnedAchievementNum();

  static std::string RankName(TitleRank rank);
  // Nothing (the reason in error) when malformed: a title named twice, a rank colour missing.
  static std::optional<TitleSystem> FromJson(const pf::Json& json, std::string& error);
};
