#pragma once
// Every goal with a reward (achievement, title, daily quest, beginner mission, event quest) is an
// AchievementView::AchievementEntry: a saved counter, a threshold, a reward and a claim flag named
// by the goal. Progress is never kept in the goal; other parts of the game raise the counters.
//
// AchievementView itself is the full-screen list of levelled achievements with its proficiency sum.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "economy/daily/level_screen_link.h"
#include "economy/entity_type.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "ui/screens/view_manager.h"

namespace pf {
class Text;
class Transform;
}  // namespace pf

class AchievementView : public Orvik::View::SelfDestroyView {
 public:
  // Reads a counter by name; the goal rows pass their own (daily "Win" counters, event counters).
  using CounterReader = std::function<int(const std::string& counterName)>;

  struct AchievementEntry {
    std::string achievementName;  // name, localization token and claim-flag key
    std::string achievementDescription;  // token; "$prop" in its text becomes the threshold
    std::string achievementSprite;       // art key of the icon
    std::string packageName;             // the saved counter measured
    int threshold = 0;
    EntityType entityType = EntityType::Coin;
    int level = 0;  // a levelled achievement's level; a daily quest's level to have passed
    int itemId = 0;
    int rewardAmount = 0;
    int proficiencyNum = 0;
    LevelScreenLink link = LevelScreenLink::LevelScreenTab;
    std::string linkArgs;  // "key,value;key,value"

    // The goal on "LevelUpCharacterDaily" also counts as complete while nobody can level up
    // (DailyLinks::hasAllCharactersMaxLevel).
    static constexpr const char* kLevelUpCharacterDaily = "LevelUpCharacterDaily";

    bool IsCompleted(int progress) const;
    // The reader's value of packageName, or the plain saved counter without one.
    bool IsCompleted(const CounterReader& reader) const;
    // The claim flag (the saved flag named achievementName).
    bool IsClaimed() const;
    // The plain saved counter, or the daily one (packageName + "Win").
    int Progress(bool useWinEntry) const;
    // Opens the link on the level map with the parsed arguments.
    void OpenJumpLink() const;
    // "key,value;key,value" as a dictionary: parts with other than two pieces are skipped, later
    // keys win; nothing for an empty text.
    static std::optional<LevelScreenLinkArgs> ParseLinkArgs(const std::string& text);
    // "Name#3" reads as the translation of "Name" and the Roman level ("Sharpshooter III").
    std::string GetLocalizedName() const;
    std::string GetLocalizedDescription() const;
    static std::string ToRoman(int number);

    // Members named like the fields; missing ones keep their defaults. entityType and link take a
    // name or a number. Nothing (and one log line naming the goal) for a record that is unreadable.
    static std::optional<AchievementEntry> FromJson(const pf::Json& json);
    pf::OrderedJson ToJson() const;
    bool operator==(const AchievementEntry&) const = default;
  };

  // Generator of levelled achievements: one entry per level, named categoryName + "#" + level.
  struct AchievementCategory {
    std::string categoryName;
    std::string categorySprite;
    std::string categoryDescriptionTemplate;
    std::string categoryPackageName;
    int baseRewardCoinNum = 0;
    int basePowerForThreshold = 0;
    bool IsEqualSpacingThreshold = false;
    int equalSpacingBase = 0;

    AchievementEntry ProduceAchievementEntry(int level) const;
    // level × equalSpacingBase, or term basePowerForThreshold + level of 1, 5, 10, 50, 100, ...
    int GetThresholdNum(int level) const;
    static std::string ToRoman(int number) { return AchievementEntry::ToRoman(number); }

    static std::optional<AchievementCategory> FromJson(const pf::Json& json);
    pf::OrderedJson ToJson() const;
    bool operator==(const AchievementCategory&) const = default;
  };

  // The title catalogue's record types.
  struct TitleEntry : AchievementEntry {};
  struct TitleCategory : AchievementCategory {};

  // One line of the score table: a daily counter weighted by its score.
  struct ResultEntry {
    pf::Ref<pf::Text> resultText;
    std::string packageName;
    int score = 0;
  };

  static constexpr int kLevelsPerCategory = 4;

  pf::Ref<pf::Text> proficiencyText;  // not written
  std::vector<ResultEntry> resultEntries;
  std::vector<AchievementCategory> achievementCategories;
  pf::Ref<pf::Text> totalScoreText;
  pf::Ref<pf::GameObject> achievementsHolderT;
  pf::TemplateBuilder achievementEntryPrefab;  // a row with an AchievementEntryRenderer

  // The introduction story (DailyLinks::startIntroductionStory), the score table, the levelled
  // rows and the proficiency sum (saved), then shows itself.
  void Init() override;
  void InitAchievementEntries();
  void ProficiencyHelperOnClick();
  void InitMedalsPanel() {}
};

// A goal catalogue asset: the daily quests, an event's quests.
class AchievementSystem {
 public:
  std::vector<AchievementView::AchievementEntry> requirements;

  // The requirements whose level is below the saved "next_level", in order.
  std::vector<AchievementView::AchievementEntry> GetDailyQuests() const;

  // {"requirements": [...]}; a record that cannot be read refuses the asset (one log line).
  static std::optional<AchievementSystem> FromJson(const pf::Json& json, const std::string& assetName);
  // The asset at a resource path ("Configuration/DailyQuestSystem"); nothing when missing or bad.
  static std::optional<AchievementSystem> Load(const std::string& path);
};
