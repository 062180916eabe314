/*
 * Works out what experience items do to a character's level, then applies the outcome to the saved
 * data and the panel. FeedExperience and PlanOneClick just calculate; LevelChange turns their
 * result into differences that are committed together with the items. On a tap the strip asks for
 * that change through a hook, and the panel then picks up the recorded result for the sounds, the
 * display and the level-up action. One-click feeding plans over the whole strip and commits once.
 * Init must come first, as it sets the character and the hooks.
 */
#include "characters/roster/experience_feeding.h"

#include <algorithm>
#include <climits>

#include "characters/character_saves.h"
#include "characters/roster/character_art.h"
#include "economy/ui/inventory.h"
#include "foundation/sound.h"
#include "foundation/values.h"
#include "characters/roster/roster_look.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "ui/popups/popup_look.h"
#include "ui/widgets/progress_bar.h"

using PellmoraKit::Rarity;
using PellmoraKit::SoundPlayer;
using RosterLook::LogCounted;
using RosterLook::SetText;

namespace {

constexpr const char* kDailyLevelUp = "LevelUpCharacterDaily";

// Totals are summed in 64 bits and saturate here, so a huge stock ends at INT_MAX instead of
// wrapping to a negative number.
int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

// With the built-in curve the steps from levels 1 and 2 cost 70 and 90. Feeding 170 at level 1
// with no progress pays both and leaves level 3 with 10 progress, two levels gained.
FeedResult FeedExperience(const ExperienceSystem& system, Rarity rarity, LevelProgress from, int gain) {
  const int max = ExperienceSystem::GetLevelThreshold(rarity);
  FeedResult result{from, 0, false};
  if (from.level >= max) return result;
  result.fed = true;
  int level = from.level;
  int64_t total = static_cast<int64_t>(from.progress) + gain;
  int64_t need = system.GetLevelUpExperience(rarity, level);
  // An amount equal to the step is enough here, unlike in PlanOneClick. The level bound also ends
  // the loop when the curve gives a zero or negative step.
  while (total >= need && level < max) {
    ++level;
    ++result.levelsGained;
    total -= need;
    need = system.GetLevelUpExperience(rarity, level);
  }
  result.after = {level, ClampToInt(total)};
  return result;
}

// The progress left by one stock is the starting point of the next. At level 1 with the built-in
// curve, three items worth 50 make 150: the first step takes 70, the remaining 80 falls short of
// 90, so the plan is level 2 with 80 progress and all three used.
OneClickResult PlanOneClick(const ExperienceSystem& system, Rarity rarity, LevelProgress from,
                            const std::vector<FeedStock>& stocks) {
  const int max = ExperienceSystem::GetLevelThreshold(rarity);
  OneClickResult result{from, 0, {}};
  int level = from.level;
  int64_t progress = from.progress;
  for (const FeedStock& stock : stocks) {
    const int64_t owned = std::max(0, stock.owned);
    const int64_t total = progress + owned * stock.value;
    int64_t spent = 0;
    int64_t used = owned;
    if (total >= 1) {
      // Stays true when the loop runs out of levels; the item count is then rounded up. With 2310
      // spent, no stored progress and items worth 100, (100 + 2310 - 1) / 100 gives 24.
      bool reachedMax = true;
      while (level < max) {
        const int64_t need = system.GetLevelUpExperience(rarity, level);
        // Equality stops too: a total of 70 against a step of 70 stays at level 1 with progress
        // 70.
        if (spent + need >= total) {
          progress = total - spent;
          reachedMax = false;
          break;
        }
        ++level;
        ++result.levelsGained;
        spent += need;
      }
      // At the maximum: the fewest items covering what was spent beyond the stored progress.
      if (reachedMax) used = stock.value > 0 ? std::max<int64_t>(0, (stock.value + spent - 1 - progress) / stock.value) : 0;
    } else {
      progress = total;
    }
    if (used > 0) result.used.emplace_back(stock.itemId, ClampToInt(used));
  }
  result.after = {level, ClampToInt(progress)};
  return result;
}

LevelProgress SavedLevelProgress(const std::string& characterName) {
  LevelProgress saved{CharacterSaves::Level(characterName).Get(), CharacterSaves::LevelProgress(characterName).Get()};
  // A change adds to what is stored, so the defaults a missing key reads as are stored first.
  if (!CharacterSaves::Level(characterName).Exists()) CharacterSaves::Level(characterName).Set(saved.level);
  if (!CharacterSaves::LevelProgress(characterName).Exists())
    CharacterSaves::LevelProgress(characterName).Set(saved.progress);
  return saved;
}

// The entries are amounts to add, not new values: level 3 with 80 progress to level 5 with 10
// becomes +2 and -70. So before must be the state that is stored when the change is committed.
EconomyChange LevelChange(const std::string& characterName, LevelProgress before, LevelProgress after,
                          int levelsGained, bool countDaily) {
  EconomyChange change;
  if (after.level != before.level)
    change.prefAdds.emplace_back(CharacterSaves::Level(characterName).key(), after.level - before.level);
  if (after.progress != before.progress)
    change.prefAdds.emplace_back(CharacterSaves::LevelProgress(characterName).key(), after.progress - before.progress);
  if (countDaily && levelsGained > 0) change.prefAdds.emplace_back(Values::WinNameInPackage(kDailyLevelUp), levelsGained);
  return change;
}

void LogLevelMilestones(int from, int to) {
  // Starts at the first multiple of 10 above from: 8 to 21 logs 10 and 20, 10 to 19 logs nothing.
  // The check on level matters when from is -10 or lower, where the start is not positive.
  for (int level = (from / 10 + 1) * 10; level <= to; level += 10)
    if (level > 0) LogCounted("character_level_" + std::to_string(level));
}

// ---- Panel ----

const ExperienceSystem& AddExperiencePanel::System() const {
  return experienceSystem ? *experienceSystem : CharacterRegistry::Instance().experienceSystem;
}

int AddExperiencePanel::MaxLevel() const {
  return characterData ? ExperienceSystem::GetLevelThreshold(characterData->rarity) : 0;
}

// The character is stored before anything else because MaxLevel and the hooks read it.
void AddExperiencePanel::Init(CharacterDataPtr data) {
  characterData = std::move(data);
  if (!characterData) {
    pf::Log::Error("AddExperiencePanel needs a character");
    return;
  }
  if (auto* image = characterImg.Get()) image->SetSprite(CharacterArt::Animal(characterData->characterSprite));
  SetText(nameText, PopupLook::Tr(characterData->characterName));
  if (auto* strip = consumableInventory.Get()) {
    // The callbacks are handed to the strip, so they hold a Ref and test it on each call rather
    // than count on the panel still being there.
    pf::Ref<AddExperiencePanel> self(this);
    strip->Init([self](int itemId) {
      if (auto* panel = self.Get()) panel->AddExperienceByItemId(itemId);
    });
    for (const auto& ref : strip->consumableItemControllers) {
      if (!ref) continue;
      ref->canUseItem = [self](int) {
        auto* panel = self.Get();
        return panel && panel->characterData &&
               CharacterSaves::Level(panel->characterData->characterName).Get() < panel->MaxLevel();
      };
      ref->useEffect = [self](int itemId) {
        auto* panel = self.Get();
        return panel ? panel->FeedChange(itemId) : EconomyChange{};
      };
    }
  }
  const LevelProgress saved = SavedLevelProgress(characterData->characterName);
  const int need = System().GetLevelUpExperience(characterData->rarity, saved.level);
  UpdateLevelProgressDisplay(saved.level, saved.progress, need);
  if (auto* bar = progressBar.Get())
    bar->SetRatio((saved.level < MaxLevel() || popupTwin) && need > 0
                      ? std::min(1.f, static_cast<float>(saved.progress) / static_cast<float>(need))
                      : 1.f);
}

// Computes the change without committing it. The old record is cleared first, so a refused feed
// can't leave an earlier result behind; a set pendingFeed is what tells success from refusal.
EconomyChange AddExperiencePanel::FeedChange(int itemId) {
  pendingFeed.reset();
  if (!characterData) return {};
  ItemManager* items = ItemManager::Instance();
  const Item* item = items ? items->GetItemById(itemId) : nullptr;
  const LevelProgress before = SavedLevelProgress(characterData->characterName);
  const FeedResult result = FeedExperience(System(), characterData->rarity, before, item ? item->value : 0);
  if (!result.fed) return {};
  pendingFeed = std::pair{itemId, result};
  return LevelChange(characterData->characterName, before, result.after, result.levelsGained, !popupTwin);
}

// Has two ways in: the strip has already saved the use and a matching record waits, or there is
// none and this method checks, commits and takes the item itself. Both end in the same feedback.
void AddExperiencePanel::AddExperienceByItemId(int itemId) {
  if (!characterData) return;
  std::optional<FeedResult> result;
  if (pendingFeed && pendingFeed->first == itemId) {
    // The strip has taken the item together with the experience it gives.
    result = pendingFeed->second;
    pendingFeed.reset();
  } else {
    ItemManager* items = ItemManager::Instance();
    if (!items || CharacterSaves::Level(characterData->characterName).Get() >= MaxLevel()) return;
    if (items->GetItemAmount(itemId) < 1) return;
    EconomyChange change = FeedChange(itemId);
    if (!pendingFeed) return;
    change.itemAdds.emplace_back(itemId, -1);
    result = pendingFeed->second;
    // Cleared before the commit, so a failed one leaves no record that a later call would take for
    // a saved use.
    pendingFeed.reset();
    if (!items->Commit(change)) return;
    if (auto* strip = consumableInventory.Get()) strip->DecreaseItem(itemId);
  }
  SoundPlayer::PlaySoundFx("Eat");
  if (popupTwin) {
    // The starting level is recovered from the result: ending at 5 after two levels means 3, so 4
    // and 5 are reported.
    AfterLevelsGained(result->after.level - result->levelsGained, result->after.level);
  } else {
    for (int i = 0; i < result->levelsGained; ++i) SoundPlayer::PlaySoundFx("LevelUp", 3);
    LogLevelMilestones(result->after.level - result->levelsGained, result->after.level);
  }
  AfterFeed(*result);
  // Comes after the display is refreshed and runs once however many levels were gained; the popup
  // twin has already called it per level.
  if (!popupTwin && result->levelsGained > 0 && levelUpAction) levelUpAction();
}

void AddExperiencePanel::AfterFeed(const FeedResult& result) {
  UpdateLevelProgressDisplay(result.after.level, result.after.progress,
                             System().GetLevelUpExperience(characterData->rarity, result.after.level));
}

void AddExperiencePanel::AfterLevelsGained(int from, int to) {
  for (int level = from + 1; level <= to; ++level) {
    if (levelUpAction) levelUpAction();
    LogLevelMilestones(level - 1, level);
    SoundPlayer::PlaySoundFx("LevelUp", 3);
  }
}

void AddExperiencePanel::OneClickUpgradeOnClick() {
  LogCounted("one_click_upgrade_level");
  if (!characterData) return;
  const std::string& name = characterData->characterName;
  const LevelProgress before = SavedLevelProgress(name);
  if (before.level >= MaxLevel()) return;
  ItemManager* items = ItemManager::Instance();
  ConsumableInventory* strip = consumableInventory.Get();
  if (!items || !strip) return;
  std::vector<FeedStock> stocks;
  for (int id : strip->GetConsumableItemIds()) {
    const Item* item = items->GetItemById(id);
    const int owned = items->GetItemAmount(id);
    if (owned >= 1) SoundPlayer::PlaySoundFx("Eat");
    stocks.push_back({id, owned, item ? item->value : 0});
  }
  const OneClickResult plan = PlanOneClick(System(), characterData->rarity, before, stocks);
  // The items and the levels they give are saved as one change.
  EconomyChange change = LevelChange(name, before, plan.after, plan.levelsGained, !popupTwin);
  for (const auto& [id, used] : plan.used) change.itemAdds.emplace_back(id, -used);
  // A failed commit returns before the strip, the display or the level-up action is touched.
  if (!items->Commit(change)) return;
  strip->UpdateItemAmounts();
  UpdateLevelProgressDisplay(plan.after.level, plan.after.progress,
                             System().GetLevelUpExperience(characterData->rarity, plan.after.level));
  if (popupTwin) {
    AfterLevelsGained(before.level, plan.after.level);
  } else if (plan.after.level > before.level) {
    SoundPlayer::PlaySoundFx("LevelUp");
    if (levelUpAction) levelUpAction();
    LogLevelMilestones(before.level, plan.after.level);
  }
}

pf::GameObject* AddExperiencePanel::GetConsumableInventorySlotObj(int slotIdx) const {
  auto* strip = consumableInventory.Get();
  return strip ? strip->GetSlotObj(slotIdx) : nullptr;
}

// Progress counts within the given level and need is that level's step: 80 of 90 shows 10 left and
// fills about 0.89 of the bar.
void AddExperiencePanel::UpdateLevelProgressDisplay(int level, int progress, int need) {
  const int max = MaxLevel();
  SetText(levelText, "Lv " + std::to_string(level) + (popupTwin ? "" : " / " + std::to_string(max)));
  const float ratio = need > 0 ? std::min(1.f, static_cast<float>(progress) / static_cast<float>(need)) : 1.f;
  if (level < max) {
    SetText(expUntilNextLevelText, std::to_string(need - progress));
    if (auto* bar = progressBar.Get()) bar->IncreaseToRatio(ratio, 0.3f);
  } else {
    SetText(expUntilNextLevelText, "Inf");
    if (auto* bar = progressBar.Get()) bar->IncreaseToRatio(popupTwin ? ratio : 1.f, 0.3f);
  }
}

// ---- Popup twin ----

void AddExperiencePopup::Init(CharacterDataPtr data) {
  if (auto* p = panel.Get()) {
    // Must be set before the panel's Init, which already uses it for the level text and the bar.
    p->popupTwin = true;
    p->Init(std::move(data));
  }
}
