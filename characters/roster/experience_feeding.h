#pragma once
// Feeding experience items to a character: one item at a time (a tap, or each use of a held slot)
// and the one-click feeding of every offered item. The rules are plain functions; the panel of the
// detail popup applies them to the saved level, the items file and its display.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "characters/roster/character_registry.h"
#include "characters/roster/experience_system.h"
#include "economy/item_manager.h"
#include "platform/core/object.h"
#include "ui/screens/popup.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf
namespace Orvik::View {
class ProgressBar;
}
class ConsumableInventory;

struct LevelProgress {
  int level = 1;
  int progress = 0;
  bool operator==(const LevelProgress&) const = default;
};

struct FeedResult {
  LevelProgress after;
  int levelsGained = 0;
  bool fed = false;  // false at the maximum level: nothing is taken
};

// One item worth gain: a level each time the progress covers the step, up to the maximum; what is
// left stays as progress (also at the maximum).
FeedResult FeedExperience(const ExperienceSystem& system, PellmoraKit::Rarity rarity, LevelProgress from, int gain);

struct FeedStock {
  int itemId = 0;
  int owned = 0;
  int value = 0;
};
struct OneClickResult {
  LevelProgress after;
  int levelsGained = 0;
  std::vector<std::pair<int, int>> used;  // item id, count taken
};

// Every stock fed at once, in order. A stock that would pass the maximum gives only the items whose
// experience covers the levels still needed; the stocks after it give none. Progress that exactly
// reaches a step stays below the next level (the next single item raises it).
OneClickResult PlanOneClick(const ExperienceSystem& system, PellmoraKit::Rarity rarity, LevelProgress from,
                            const std::vector<FeedStock>& stocks);

// The saved character level of a name (the stored defaults written first, so a change can be
// added to them).
LevelProgress SavedLevelProgress(const std::string& characterName);
// The preference changes from one saved state to another, with the daily level-up counter when
// countDaily is set.
EconomyChange LevelChange(const std::string& characterName, LevelProgress before, LevelProgress after,
                          int levelsGained, bool countDaily = true);
// "character_level_" + n for every multiple of 10 in (from, to], counted, in increasing order.
void LogLevelMilestones(int from, int to);

class AddExperiencePanel : public pf::Component {
 public:
  pf::Ref<pf::Text> nameText, levelText, expUntilNextLevelText;
  pf::Ref<pf::UIImage> characterImg;
  pf::Ref<ConsumableInventory> consumableInventory;
  pf::Ref<Orvik::View::ProgressBar> progressBar;
  const ExperienceSystem* experienceSystem = nullptr;  // the registry's when unset
  CharacterDataPtr characterData;
  std::function<void()> levelUpAction;
  // The popup twin's rules: the level-up action, the level report and the sound come once for
  // every level gained, the daily level-up counter is left alone, the level reads "Lv L" and the
  // bar shows progress / need also at the maximum level.
  bool popupTwin = false;

  void Init(CharacterDataPtr data);
  void SetLevelUpAction(std::function<void()> action) { levelUpAction = std::move(action); }
  // Feeds one item of that id, taking it from the items file together with the experience it gives.
  void AddExperienceByItemId(int itemId);
  void OneClickUpgradeOnClick();
  pf::GameObject* GetConsumableInventorySlotObj(int slotIdx) const;
  void UpdateLevelProgressDisplay(int level, int progress, int need);

 private:
  const ExperienceSystem& System() const;
  int MaxLevel() const;
  // The saved change of one item of that id; records the result for the use that follows.
  EconomyChange FeedChange(int itemId);
  void AfterFeed(const FeedResult& result);
  // The sound, the action and the level report of levels from+1..to.
  void AfterLevelsGained(int from, int to);
  std::optional<std::pair<int, FeedResult>> pendingFeed;
};

// The add-experience panel as a popup of its own (its twin's rules).
class AddExperiencePopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/AddExperiencePopup";
  pf::Ref<AddExperiencePanel> panel;
  void Init(CharacterDataPtr data);
};
