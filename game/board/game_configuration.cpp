/*
 * Turns the configuration JSON into a GameConfiguration and answers questions about time limits
 * and map locks from it. Load fetches the asset and passes it to FromJson, which fills a local
 * object and returns it only if the whole record is accepted. Errors gather in JsonFields readers:
 * a nested object gets its own reader, whose error is passed up under the outer key.
 * IsBlockedByMapLock also depends on a remote flag and on saved unlocks, so its answer can change
 * while the configuration does not.
 */
#include "game/board/game_configuration.h"

#include <set>

#include "game/board/board_links.h"
#include "game/board/json_fields.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "foundation/values.h"

namespace PellmoraKit {
namespace {

bool RemoteFlag(const std::string& key) { return BoardLinks::Get().remoteFlag(key); }

// Reads a price with a reader of its own, so that unknown fields inside it are refused too. A
// failure is also recorded in f, which is why FromJson can ignore the return value.
bool ReadCost(JsonFields& f, const char* key, GameConfiguration::Cost& cost) {
  const pf::Json* v = f.Object(key, true);
  if (!v) return false;
  JsonFields c(*v);
  c.Enum("entityType", cost.entityType, true);
  c.Int("amount", cost.amount, true, 0);
  if (c.ok() && cost.entityType != EntityType::Coin && cost.entityType != EntityType::Gem &&
      cost.entityType != EntityType::Heart)
    c.Fail("entityType", "a price is paid in Coin, Gem or Heart");
  if (!c.NoOtherFields()) return f.Fail(key, c.error());
  return true;
}

// Copies a list of objects without looking inside them. A missing list is no failure in itself. A
// bad element stops the copy and is named by its zero-based place, so the third one in IapPacks is
// reported as IapPacks[2].
bool ReadRecords(JsonFields& f, const char* key, std::vector<pf::Json>& out) {
  const pf::Json* list = f.Array(key);
  if (!list) return f.ok();
  for (size_t i = 0; i < list->size(); ++i) {
    if (!(*list)[i].is_object()) return f.Fail(std::string(key) + "[" + std::to_string(i) + "]", "not an object");
    out.push_back((*list)[i]);
  }
  return true;
}

}  // namespace

void GameConfiguration::SetRemoteFlagReader(RemoteFlagReader reader) { BoardLinks::Get().remoteFlag = std::move(reader); }

// When a name is listed twice the first entry counts; FromJson refuses such a list, but one built
// in code is not checked.
int GameConfiguration::GetTimeLimitInMinutes(const std::string& entryName) const {
  for (const auto& entry : timedEntries)
    if (entry.entryName == entryName) return entry.remainMinuteNum;
  pf::Log::Error("game configuration has no time limit named " + entryName);
  return 0;
}

// A lock stands before the first level of a map, except where the map opens a world, and holds
// until its unlock value is triggered. With 20 levels per map and 5 maps per world, level 21 gives
// map 1 and asks for map_unlock_0. Level 20 lies inside a map and level 101 gives map 5, which
// opens a world, so both pass.
bool GameConfiguration::IsBlockedByMapLock(int levelIdx) const {
  if (!RemoteFlag("regions_with_star_conditions")) return false;
  // A configuration built in code may leave the sizes at 0: without maps there is no lock, and
  // without a world size no map after the first opens a world.
  if (levelIdx < 2 || LevelNumPerMap <= 0 || (levelIdx - 1) % LevelNumPerMap != 0) return false;
  int map = (levelIdx - 1) / LevelNumPerMap;
  if (MapNumPerWorld > 0 && map % MapNumPerWorld == 0) {
    pf::Log::Warning("pass map lock since its the beginning of the world!");
    return false;
  }
  return !Values::IsTriggered("map_unlock_" + std::to_string(map - 1));
}

// Goes by level numbers alone, without the remote flag, world starts or saved unlocks, so a lock
// number here does not mean that the level is blocked. With 20 levels per map, level 41 gives 40 /
// 20 - 1 = 1.
int GameConfiguration::GetMapLockIdx(int levelIdx) const {
  if (levelIdx > 1 && LevelNumPerMap > 0 && (levelIdx - 1) % LevelNumPerMap == 0)
    return (levelIdx - 1) / LevelNumPerMap - 1;
  return -1;
}

std::optional<GameConfiguration> GameConfiguration::FromJson(const pf::Json& json, std::string& error) {
  GameConfiguration c;
  JsonFields f(json);
  if (const pf::Json* list = f.Array("timedEntries", true)) {
    std::set<std::string> names;
    for (size_t i = 0; i < list->size() && f.ok(); ++i) {
      JsonFields e((*list)[i]);
      TimedEntry entry;
      e.String("entryName", entry.entryName, true);
      e.Int("remainMinuteNum", entry.remainMinuteNum, true, 0);
      // The insert runs only for a non-empty name, and its second value is false when the set
      // already holds that name.
      if (e.ok() && (entry.entryName.empty() || !names.insert(entry.entryName).second))
        e.Fail("entryName", "empty or listed twice");
      if (!e.NoOtherFields()) f.Fail("timedEntries[" + std::to_string(i) + "]", e.error());
      c.timedEntries.push_back(entry);
    }
  }
  f.Int("piggyBankLevelNum", c.piggyBankLevelNum, true, 0);
  f.Int("piggyBankRemainHourNum", c.piggyBankRemainHourNum, true, 0);
  f.Int("areaPackRemainHourNum", c.areaPackRemainHourNum, true, 0);
  f.Int("MapNumPerWorld", c.MapNumPerWorld, true, 1);
  f.Int("LevelNumPerMap", c.LevelNumPerMap, true, 1);
  f.Int("MapUnlockStarNum", c.MapUnlockStarNum, true, 0);
  f.Int("MapUnlockCoinNum", c.MapUnlockCoinNum, true, 0);
  f.Int("ChallengeLevelContinueChance", c.ChallengeLevelContinueChance, true, 0);
  f.Int("DefaultBubbleScore", c.DefaultBubbleScore, true, 0);
  f.Int("UnusedBubbleScore", c.UnusedBubbleScore, true, 0);
  f.Int("MaxLives", c.MaxLives, true, 1);
  f.Int("TimeToNextLife", c.TimeToNextLife, true, 1);
  f.Int("LivesRefillCost", c.LivesRefillCost, true, 0);
  f.Int("InitialCoins", c.InitialCoins, true, 0);
  f.Enum("RateUsRewardEntityType", c.RateUsRewardEntityType, true);
  f.Int("RateUsRewardAmount", c.RateUsRewardAmount, true, 0);
  f.Int("InitialSuperAimBoosterAmount", c.InitialSuperAimBoosterAmount, true, 0);
  f.Int("SuperAimBoosterAmount", c.SuperAimBoosterAmount, true, 1);
  ReadCost(f, "SuperAimBoosterCost", c.SuperAimBoosterCost);
  f.Int("InitialRainbowBubbleBoosterAmount", c.InitialRainbowBubbleBoosterAmount, true, 0);
  f.Int("RainbowBubbleBoosterAmount", c.RainbowBubbleBoosterAmount, true, 1);
  ReadCost(f, "RainbowBubbleBoosterCost", c.RainbowBubbleBoosterCost);
  f.Int("InitialHorizontalBombBoosterAmount", c.InitialHorizontalBombBoosterAmount, true, 0);
  f.Int("HorizontalBombBoosterAmount", c.HorizontalBombBoosterAmount, true, 1);
  ReadCost(f, "HorizontalBombBoosterCost", c.HorizontalBombBoosterCost);
  f.Int("InitialCircleBombBoosterAmount", c.InitialCircleBombBoosterAmount, true, 0);
  f.Int("CircleBombBoosterAmount", c.CircleBombBoosterAmount, true, 1);
  ReadCost(f, "CircleBombBoosterCost", c.CircleBombBoosterCost);
  f.Int("NumExtraBubbles", c.NumExtraBubbles, true, 1);
  ReadCost(f, "ExtraBubblesCost", c.ExtraBubblesCost);
  ReadCost(f, "ContinueChallengeCost", c.ContinueChallengeCost);
  f.String("AdsGameIdIos", c.AdsGameIdIos);
  f.String("AdsGameIdAndroid", c.AdsGameIdAndroid);
  f.Bool("AdsTestMode", c.AdsTestMode);
  f.Int("RewardedAdCoins", c.RewardedAdCoins, true, 0);
  ReadRecords(f, "IapItems", c.IapItems);
  ReadRecords(f, "IapPacks", c.IapPacks);
  if (const pf::Json* list = f.Array("subscriptionItems")) {
    for (size_t i = 0; i < list->size() && f.ok(); ++i) {
      JsonFields e((*list)[i]);
      SubscriptionItem item;
      e.String("StoreId", item.StoreId, true);
      e.Int("usdPrice", item.usdPrice, true, 0);
      e.String("purchaseSucceedAlertToken", item.purchaseSucceedAlertToken);
      e.String("entryName", item.entryName, true);
      if (!e.NoOtherFields()) f.Fail("subscriptionItems[" + std::to_string(i) + "]", e.error());
      c.subscriptionItems.push_back(item);
    }
  }
  ReadRecords(f, "SpecialIapItems", c.SpecialIapItems);
  // The outcome of all the reads above is looked at here, after the last one, since a field read
  // later would still count as unknown.
  if (!f.NoOtherFields()) {
    error = f.error();
    return std::nullopt;
  }
  return c;
}

std::shared_ptr<GameConfiguration> GameConfiguration::Load(const std::string& key) {
  auto json = pf::Resources::LoadJson(key);
  if (!json) return nullptr;
  std::string error;
  auto config = FromJson(*json, error);
  // A refused configuration is dropped whole, so callers get null and not an object with part of
  // its fields read.
  if (!config) {
    pf::Log::Error("game configuration " + key + ".json refused: " + error);
    return nullptr;
  }
  return std::make_shared<GameConfiguration>(std::move(*config));
}

}  // namespace PellmoraKit
