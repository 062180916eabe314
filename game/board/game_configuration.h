#pragma once
// The game's configuration: world and map sizes, lives, scores, booster and continue prices,
// store product lists and time limits. One asset, "Configuration/GameConfiguration".
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "economy/entity_type.h"
#include "game/board/enums.h"
#include "platform/core/json.h"

namespace PellmoraKit {

template <>
struct EnumNames<EntityType> {
  static constexpr std::array<std::string_view, 9> names = kEntityTypeNames;
};

class GameConfiguration {
 public:
  struct Cost {
    EntityType entityType = EntityType::Coin;
    int amount = 0;
  };
  struct TimedEntry {
    std::string entryName;
    int remainMinuteNum = 0;
  };
  struct SubscriptionItem {
    std::string StoreId;
    int usdPrice = 0;
    std::string purchaseSucceedAlertToken;
    std::string entryName;
  };

  std::vector<TimedEntry> timedEntries;
  int piggyBankLevelNum = 0;
  int piggyBankRemainHourNum = 0;
  int areaPackRemainHourNum = 0;
  int MapNumPerWorld = 0;
  int LevelNumPerMap = 0;
  int MapUnlockStarNum = 0;
  int MapUnlockCoinNum = 0;
  int ChallengeLevelContinueChance = 0;
  int DefaultBubbleScore = 0;
  int UnusedBubbleScore = 0;
  int MaxLives = 0;
  int TimeToNextLife = 0;
  int LivesRefillCost = 0;
  int InitialCoins = 0;
  EntityType RateUsRewardEntityType = EntityType::Coin;
  int RateUsRewardAmount = 0;
  int InitialSuperAimBoosterAmount = 0;
  int SuperAimBoosterAmount = 0;
  Cost SuperAimBoosterCost;
  int InitialRainbowBubbleBoosterAmount = 0;
  int RainbowBubbleBoosterAmount = 0;
  Cost RainbowBubbleBoosterCost;
  int InitialHorizontalBombBoosterAmount = 0;
  int HorizontalBombBoosterAmount = 0;
  Cost HorizontalBombBoosterCost;
  int InitialCircleBombBoosterAmount = 0;
  int CircleBombBoosterAmount = 0;
  Cost CircleBombBoosterCost;
  int NumExtraBubbles = 0;
  Cost ExtraBubblesCost;
  Cost ContinueChallengeCost;
  std::string AdsGameIdIos;
  std::string AdsGameIdAndroid;
  bool AdsTestMode = false;
  int RewardedAdCoins = 0;
  // Store records, kept as written; the shop reads them.
  std::vector<pf::Json> IapItems;
  std::vector<pf::Json> IapPacks;
  std::vector<SubscriptionItem> subscriptionItems;
  std::vector<pf::Json> SpecialIapItems;

  // Minutes of the named time limit. A name without an entry is a configuration fault: it is
  // logged and counts as 0 minutes.
  int GetTimeLimitInMinutes(const std::string& entryName) const;
  // Whether a map lock stops the player from starting this level.
  bool IsBlockedByMapLock(int levelIdx) const;
  // The map lock in front of a level; -1 when there is none.
  int GetMapLockIdx(int levelIdx) const;

  // Remote configuration flags come through the board's link (BoardLinks::remoteFlag, which
  // app/ answers with RemoteConfig's values); this sets the link of the running game.
  using RemoteFlagReader = std::function<bool(const std::string& key)>;
  static void SetRemoteFlagReader(RemoteFlagReader reader);

  static std::optional<GameConfiguration> FromJson(const pf::Json& json, std::string& error);
  // The configuration asset; null (with one log line) when it is missing or broken.
  static std::shared_ptr<GameConfiguration> Load(const std::string& key = kDefaultKey);
  static constexpr const char* kDefaultKey = "Configuration/GameConfiguration";
};

}  // namespace PellmoraKit
