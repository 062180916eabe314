/*
 * Reads the level catalogue and the tile picture table from JSON and answers lookups on them. Load
 * goes through LoadAsset, which fetches the JSON, hands it to the type's FromJson and logs a
 * refusal; FromJson gives back either a fully checked object or nothing, with the reason in error.
 * The lookups are linear scans over the public vectors, so they follow file order. Rewards do not
 * come from the catalogue: they are worked out from the level number alone.
 */
#include "game/board/level_system.h"

#include <cctype>
#include <set>

#include "game/board/json_fields.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"

namespace PellmoraKit {

std::string LevelSystem::GetLevelName(int index) const {
  // Level 1 is entry 0. With three entries, indexes 1 to 3 give a name, while 0 (i = -1) and 4 (i
  // = 3) give "".
  int i = index - 1;
  if (i < 0 || i >= static_cast<int>(levelAnnotations.size())) return "";
  return levelAnnotations[static_cast<size_t>(i)].levelName;
}

// The first entry for the level wins. FromJson does not refuse two intros for one level, so a
// second one would never be returned from here.
std::optional<LevelSystem::TileIntro> LevelSystem::GetTileIntro(int levelIdx) const {
  for (const auto& intro : tileIntros)
    if (intro.levelIdx == levelIdx) return intro;
  return std::nullopt;
}

std::optional<LevelSystem::BoosterIntro> LevelSystem::GetBoosterIntro(int levelIdx) const {
  for (const auto& intro : boosterIntros)
    if (intro.levelIdx == levelIdx) return intro;
  return std::nullopt;
}

// The game type is settled before the catalogue is asked. In the remaining types an intro at level
// 5 opens its booster from level 5 on, and a booster without an intro stays closed.
bool LevelSystem::IsBoosterPurchasable(int levelIdx, GameType gameType, PurchasableBoosterBubbleType type) const {
  if (gameType == GameType::Challenge) return false;
  if (gameType == GameType::Event) return true;
  for (const auto& intro : boosterIntros)
    if (intro.purchasableBoosterBubbleType == type && levelIdx >= intro.levelIdx) return true;
  return false;
}

std::vector<std::shared_ptr<LevelInfo>> LevelSystem::GetLevelInfos() const {
  std::vector<std::shared_ptr<LevelInfo>> out;
  out.reserve(levelAnnotations.size());
  // Each call loads all the levels again. A null result is pushed as well, so that entry i stays
  // level i + 1.
  for (const auto& annotation : levelAnnotations) out.push_back(FileUtils::LoadLevel(annotation.levelName));
  return out;
}

std::vector<RewardPtr> LevelSystem::GetLevelRewards(int levelIdx) const {
  // Coins come first, then the item if there is one. Level 1 gives CoinReward(11) and
  // ItemReward(0, 1).
  std::vector<RewardPtr> rewards{GetCoinReward(levelIdx)};
  if (auto item = GetItemReward(levelIdx)) rewards.push_back(item);
  return rewards;
}

std::shared_ptr<CoinReward> LevelSystem::GetCoinReward(int levelIdx) const {
  return std::make_shared<CoinReward>(levelIdx + 10);
}

std::shared_ptr<ItemReward> LevelSystem::GetItemReward(int levelIdx) const {
  if (levelIdx <= 0) return nullptr;
  // Must come before the general rule below, which would give level 2 a second argument of 1
  // instead of 2.
  if (levelIdx == 2) return std::make_shared<ItemReward>(0, 2);
  // Integer division raises the second argument every 20 levels: 19 gives 1, 20 gives 2, 99 gives
  // 5.
  if (levelIdx < 100) return std::make_shared<ItemReward>(0, levelIdx / 20 + 1);
  // Subtracting 4 starts the steps over at 1: 100 / 20 - 4 = 1 and 199 / 20 - 4 = 5.
  if (levelIdx < 200) return std::make_shared<ItemReward>(1, levelIdx / 20 - 4);
  return std::make_shared<ItemReward>(2, 1);
}

namespace {

// Level names become resource paths: folders and names of letters, digits, "_" and "-".
bool IsSafeLevelName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  char prev = 0;
  for (char ch : name) {
    // A dot is not accepted, so "../x" and "a.json" are both refused. The cast is needed because
    // isalnum is undefined for negative char values.
    bool ok = std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '/';
    if (!ok || (ch == '/' && prev == '/')) return false;
    prev = ch;
  }
  return true;
}

// Stops at the first element that is not a string, leaving the earlier ones in out. FromJson
// ignores the result and relies on the failure recorded in f, which it tests at its end.
bool ReadStrings(JsonFields& f, const char* key, std::vector<std::string>& out) {
  const pf::Json* list = f.Array(key);
  if (!list) return f.ok();
  for (size_t i = 0; i < list->size(); ++i) {
    if (!(*list)[i].is_string()) return f.Fail(std::string(key) + "[" + std::to_string(i) + "]", "not a text");
    out.push_back((*list)[i].get<std::string>());
  }
  return true;
}

template <class T>
std::shared_ptr<T> LoadAsset(const std::string& key, const char* what) {
  // T needs a static FromJson(json, error) that returns an optional. Missing JSON returns null at
  // once; only JSON that was found and refused is logged below.
  auto json = pf::Resources::LoadJson(key);
  if (!json) return nullptr;
  std::string error;
  auto value = T::FromJson(*json, error);
  if (!value) {
    pf::Log::Error(std::string(what) + " " + key + ".json refused: " + error);
    return nullptr;
  }
  return std::make_shared<T>(std::move(*value));
}

}  // namespace

std::optional<LevelSystem> LevelSystem::FromJson(const pf::Json& json, std::string& error) {
  LevelSystem system;
  JsonFields f(json);
  ReadStrings(f, "tileSprites", system.tileSprites);
  if (const pf::Json* list = f.Array("tileIntros")) {
    // f.ok() in the condition ends the loop after the first bad entry, so the error names that
    // one. The bad entry is still pushed, but the whole system is dropped at the end.
    for (size_t i = 0; i < list->size() && f.ok(); ++i) {
      // Each entry gets its own reader; its error is passed up to f under the entry's position,
      // such as "tileIntros[3]".
      JsonFields e((*list)[i]);
      TileIntro intro;
      e.Int("levelIdx", intro.levelIdx, true, 1);
      e.String("tileName", intro.tileName, true);
      if (e.ok() && !IsKnownTileName(intro.tileName)) e.Fail("tileName", "unknown tile \"" + intro.tileName + "\"");
      if (!e.NoOtherFields()) f.Fail("tileIntros[" + std::to_string(i) + "]", e.error());
      system.tileIntros.push_back(intro);
    }
  }
  if (const pf::Json* list = f.Array("boosterIntros")) {
    for (size_t i = 0; i < list->size() && f.ok(); ++i) {
      JsonFields e((*list)[i]);
      BoosterIntro intro;
      e.Int("levelIdx", intro.levelIdx, true, 1);
      e.Enum("purchasableBoosterBubbleType", intro.purchasableBoosterBubbleType, true);
      if (!e.NoOtherFields()) f.Fail("boosterIntros[" + std::to_string(i) + "]", e.error());
      system.boosterIntros.push_back(intro);
    }
  }
  if (const pf::Json* list = f.Array("levelAnnotations", true)) {
    // Holds the names met so far. insert reports false in .second for a repeated name, which
    // refuses the whole catalogue.
    std::set<std::string> names;
    for (size_t i = 0; i < list->size() && f.ok(); ++i) {
      JsonFields e((*list)[i]);
      LevelAnnotation annotation;
      e.String("levelName", annotation.levelName, true);
      e.String("levelDescription", annotation.levelDescription);
      if (e.ok() && !IsSafeLevelName(annotation.levelName))
        e.Fail("levelName", "\"" + annotation.levelName + "\" is not a plain asset name");
      if (e.ok() && !names.insert(annotation.levelName).second)
        e.Fail("levelName", "\"" + annotation.levelName + "\" is listed twice");
      if (!e.NoOtherFields()) f.Fail("levelAnnotations[" + std::to_string(i) + "]", e.error());
      system.levelAnnotations.push_back(annotation);
    }
  }
  ReadStrings(f, "backgroundSprites", system.backgroundSprites);
  ReadStrings(f, "mapAreaBackgroundSprites", system.mapAreaBackgroundSprites);
  // Has to follow the reads of all the fields: a key read after this check would count as an
  // unexpected one.
  if (!f.NoOtherFields()) {
    error = f.error();
    return std::nullopt;
  }
  return system;
}

std::shared_ptr<LevelSystem> LevelSystem::Load(const std::string& key) {
  return LoadAsset<LevelSystem>(key, "level catalogue");
}

// Exact match, first pair wins. FromJson lets a repeated tileName through, so the later pair has
// no effect.
std::string TileSystem::GetSprite(const std::string& tileName) const {
  for (const auto& pair : tileNameSpritePairs)
    if (pair.tileName == tileName) return pair.sprite;
  return "";
}

bool TileSystem::IsKnownName(std::string_view name) {
  // Wider than IsKnownTileName, which is the test for tileIntros: the picture table also takes the
  // two constants, the cover names except "None", and the booster names.
  if (IsKnownTileName(name) || name == kMinusSign || name == kLeaf) return true;
  for (auto cover : EnumNames<CoverType>::names)
    if (cover != "None" && cover == name) return true;
  // Booster bubbles on the board report their type's name.
  for (auto booster : EnumNames<BoosterBubbleType>::names)
    if (booster == name) return true;
  return false;
}

// Works like LevelSystem::FromJson: one reader per entry, a stop at the first error, and no
// partial result.
std::optional<TileSystem> TileSystem::FromJson(const pf::Json& json, std::string& error) {
  TileSystem system;
  JsonFields f(json);
  if (const pf::Json* list = f.Array("tileNameSpritePairs", true)) {
    for (size_t i = 0; i < list->size() && f.ok(); ++i) {
      JsonFields e((*list)[i]);
      TileNameSpritePair pair;
      e.String("tileName", pair.tileName, true);
      e.String("sprite", pair.sprite, true);
      if (e.ok() && !IsKnownName(pair.tileName)) e.Fail("tileName", "unknown tile \"" + pair.tileName + "\"");
      if (!e.NoOtherFields()) f.Fail("tileNameSpritePairs[" + std::to_string(i) + "]", e.error());
      system.tileNameSpritePairs.push_back(pair);
    }
  }
  if (!f.NoOtherFields()) {
    error = f.error();
    return std::nullopt;
  }
  return system;
}

std::shared_ptr<TileSystem> TileSystem::Load(const std::string& key) { return LoadAsset<TileSystem>(key, "tile pictures"); }

}  // namespace PellmoraKit
