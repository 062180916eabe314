/*
 * Reads the price list of skill levels, decides whether a character can raise a skill, and takes
 * the payment. FromJson builds one list of steps per skill, and a single bad entry refuses the
 * whole asset. CheckSkillLevelUp compares the step at the saved skill level with the character's
 * level, coins and items. PaySkillLevelUp runs that check again itself, then commits the price and
 * the raised level as one change.
 */
#include "characters/roster/skill_level_system.h"

#include <algorithm>
#include <climits>

#include "characters/character_saves.h"
#include "characters/roster/experience_system.h"
#include "economy/balances.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"

using PellmoraKit::CharacterData;
using PellmoraKit::Rarity;

const std::vector<SkillLevelSystem::SkillLevelCondition>* SkillLevelSystem::GetSkillLevelCondition(int skillIdx) const {
  switch (skillIdx) {
    case 0:
      return &skillLevelCondition1;
    case 1:
      return &skillLevelCondition2;
    case 2:
      return &skillLevelCondition3;
    default:
      return nullptr;
  }
}

// The current level is used directly as the index, so a skill at level 1 is priced by the second
// entry. Unknown skills and levels outside the list give null, which callers must test.
const SkillLevelSystem::SkillLevelCondition* SkillLevelSystem::GetRequirement(int skillIdx, int level) const {
  const auto* list = GetSkillLevelCondition(skillIdx);
  if (!list || level < 0 || level >= static_cast<int>(list->size())) return nullptr;
  return &(*list)[static_cast<size_t>(level)];
}

// The limit is the position of the first step the rarity can't reach. Steps asking for character
// levels 1, 10 and 35 stop a Normal skill (maximum 30) at 2, while a Rare one (maximum 40) gets
// all 3.
int SkillLevelSystem::GetSkillLevelLimit(int skillIdx, Rarity rarity) const {
  const auto* list = GetSkillLevelCondition(skillIdx);
  if (!list) return 0;
  const int max = ExperienceSystem::GetLevelThreshold(rarity);
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].limitLevel > max) return static_cast<int>(i);
  return static_cast<int>(list->size());
}

namespace {

// The fallback is returned unchecked, so a caller can pass a value that would be refused in the
// asset, as is done with -1 for itemId.
std::optional<int> Whole(const pf::Json& json, const char* field, int fallback, std::string& error) {
  auto it = json.find(field);
  if (it == json.end()) return fallback;
  auto n = pf::JsonToInt<int>(*it);
  if (!n || *n < 0) {
    error = std::string(field) + " " + it->dump() + " is not a whole number of at least 0";
    return std::nullopt;
  }
  return n;
}

std::optional<std::vector<SkillLevelSystem::SkillLevelCondition>> ReadList(const pf::Json& list, std::string& error) {
  std::vector<SkillLevelSystem::SkillLevelCondition> steps;
  if (!list.is_array()) {
    error = "a skill's steps are not a list";
    return std::nullopt;
  }
  for (const pf::Json& entry : list) {
    if (!entry.is_object()) {
      error = "a step is not an object: " + entry.dump();
      return std::nullopt;
    }
    SkillLevelSystem::SkillLevelCondition step;
    auto limit = Whole(entry, "limitLevel", 1, error);
    auto coins = Whole(entry, "coinNum", 0, error);
    if (!limit || !coins) return std::nullopt;
    step.limitLevel = *limit;
    step.coinNum = *coins;
    // A step without constraints costs its coinNum alone.
    for (const pf::Json& c : entry.value("constraints", pf::Json::array())) {
      const std::string kind = c.is_object() ? c.value("kind", std::string{}) : std::string{};
      auto amount = c.is_object() ? Whole(c, "amount", 0, error) : std::nullopt;
      if (!amount) {
        if (error.empty()) error = "a constraint is not an object: " + c.dump();
        return std::nullopt;
      }
      if (kind == "Coin") {
        // The concrete type matters later: CheckSkillLevelUp recognises items by a cast to
        // ItemReward and counts anything else as coins.
        step.constraints.push_back(std::make_shared<CoinReward>(*amount));
      } else if (kind == "Item") {
        auto id = Whole(c, "itemId", -1, error);
        // A missing id arrives here as the fallback -1 and is refused like an unreadable one.
        if (!id || *id < 0) {
          if (error.empty()) error = "an item constraint without an item id: " + c.dump();
          return std::nullopt;
        }
        step.constraints.push_back(std::make_shared<ItemReward>(*id, *amount));
      } else {
        error = "unknown constraint kind '" + kind + "'";
        return std::nullopt;
      }
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace

std::optional<SkillLevelSystem> SkillLevelSystem::FromJson(const pf::Json& json, std::string& error) {
  if (!json.is_object()) {
    error = "the skill level system is not an object";
    return std::nullopt;
  }
  SkillLevelSystem system;
  const char* fields[] = {"skillLevelCondition1", "skillLevelCondition2", "skillLevelCondition3"};
  std::vector<SkillLevelCondition>* lists[] = {&system.skillLevelCondition1, &system.skillLevelCondition2,
                                               &system.skillLevelCondition3};
  // A skill whose list is absent gets an empty one, which makes its limit 0. kSkillCount indexes
  // both arrays above, so it must not exceed their three entries.
  for (int i = 0; i < kSkillCount; ++i) {
    auto list = ReadList(json.value(fields[i], pf::Json::array()), error);
    if (!list) {
      error = std::string(fields[i]) + ": " + error;
      return std::nullopt;
    }
    *lists[i] = std::move(*list);
  }
  return system;
}

SkillLevelSystem SkillLevelSystem::Load() {
  auto json = pf::Resources::LoadJson(kAssetPath);
  // This text is what gets logged when the asset isn't there, since FromJson then doesn't run to
  // replace it.
  std::string error = "missing";
  auto system = json ? FromJson(*json, error) : std::nullopt;
  if (!system) {
    pf::Log::Error(std::string(kAssetPath) + " can't be used (" + error + "): no skill can be raised");
    return {};
  }
  return *system;
}

int GetSavedSkillLevel(const std::string& characterName, int skillIdx) {
  return CharacterSaves::SkillLevel(characterName, skillIdx).Get();
}

// No value means there is no step to offer, for example at the limit. Otherwise a check is
// returned even if something is short, and an empty result in it means that the step can be paid
// and the character's level suffices.
std::optional<SkillUpgradeCheck> CheckSkillLevelUp(const SkillLevelSystem& system, const CharacterData& character,
                                                   int skillIdx) {
  if (skillIdx < 0 || skillIdx >= static_cast<int>(character.skillDatas.size())) return std::nullopt;
  const int level = GetSavedSkillLevel(character.characterName, skillIdx);
  if (level >= system.GetSkillLevelLimit(skillIdx, character.rarity)) return std::nullopt;
  const auto* step = system.GetRequirement(skillIdx, level);
  if (!step) return std::nullopt;

  SkillUpgradeCheck check;
  // Everything the step asks, added up per currency and per item.
  int64_t coins = step->coinNum;
  // With coinNum 100, a Coin constraint of 50 and item 7 asked for as 2 and 3, the step needs 150
  // coins and 5 of item 7. Unmerged, both item entries would be compared with the same stock and 4
  // owned would satisfy each.
  std::vector<std::pair<int, int64_t>> items;
  for (const auto& constraint : step->constraints) {
    if (auto* item = dynamic_cast<const ItemReward*>(constraint.get())) {
      auto it = std::find_if(items.begin(), items.end(), [&](const auto& e) { return e.first == item->itemId; });
      if (it == items.end()) items.emplace_back(item->itemId, item->amount);
      else it->second += item->amount;
    } else {
      coins += constraint->amount;
    }
  }
  check.coinsNeeded = static_cast<int>(std::min<int64_t>(coins, INT_MAX));
  ItemManager* manager = ItemManager::Instance();
  const int64_t ownedCoins = manager ? manager->GetCoinNum() : CoinsSystem::Instance().Get();
  // Coin and item shortages are all collected as gaps, while result names a single reason, with
  // the character's level ahead of coins and coins ahead of items.
  if (coins > ownedCoins) check.gaps.push_back({EntityType::Coin, 0, static_cast<int>(std::min<int64_t>(coins - ownedCoins, INT_MAX))});
  bool itemsShort = false;
  for (const auto& [id, need] : items) {
    const int n = static_cast<int>(std::min<int64_t>(need, INT_MAX));
    check.itemsNeeded.emplace_back(id, n);
    const int owned = manager ? manager->GetItemAmount(id) : 0;
    if (n > owned) {
      check.gaps.push_back({EntityType::Item, id, n - owned});
      itemsShort = true;
    }
  }
  if (CharacterSaves::Level(character.characterName).Get() < step->limitLevel)
    check.result = "LevelNotEnough";
  else if (coins > ownedCoins)
    check.result = "CoinNotEnough";
  else if (itemsShort)
    check.result = "ItemNotEnough";
  return check;
}

// With fillShortfall the payment takes what is owned and still raises the skill: 150 coins needed
// and 100 owned takes 100. A character level that is too low is refused either way.
bool PaySkillLevelUp(const SkillLevelSystem& system, const CharacterData& character, int skillIdx, bool fillShortfall) {
  auto check = CheckSkillLevelUp(system, character, skillIdx);
  ItemManager* manager = ItemManager::Instance();
  if (!check || !manager) return false;
  if (check->result == "LevelNotEnough") return false;
  if (!check->result.empty() && !fillShortfall) return false;
  const std::string& name = character.characterName;
  EconomyChange change;
  const int coins = fillShortfall ? std::min(check->coinsNeeded, manager->GetCoinNum()) : check->coinsNeeded;
  if (coins > 0) change.prefAdds.emplace_back(CoinsSystem::KEY, -coins);
  for (const auto& [id, need] : check->itemsNeeded) {
    const int take = fillShortfall ? std::min(need, manager->GetItemAmount(id)) : need;
    if (take > 0) change.itemAdds.emplace_back(id, -take);
  }
  // The level is added to what is stored: a skill never raised is stored at 1 first.
  const int level = GetSavedSkillLevel(name, skillIdx);
  const SavedValue<int> saved = CharacterSaves::SkillLevel(name, skillIdx);
  if (!saved.Exists()) saved.Set(level);
  change.prefAdds.emplace_back(saved.key(), 1);
  return manager->Commit(change);
}
