#pragma once
// The level catalogue: the ordered level names (level n is entry n - 1), the levels that
// introduce tile kinds and purchasable boosters, the level rewards; and the tile pictures.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "economy/reward.h"
#include "game/board/enums.h"
#include "game/board/game_type.h"
#include "game/board/level_info.h"
#include "platform/core/json.h"

namespace PellmoraKit {

class LevelSystem {
 public:
  struct TileIntro {
    int levelIdx = 0;
    std::string tileName;
  };
  struct BoosterIntro {
    int levelIdx = 0;
    PurchasableBoosterBubbleType purchasableBoosterBubbleType = PurchasableBoosterBubbleType::SuperAim;
  };
  struct LevelAnnotation {
    std::string levelName;
    std::string levelDescription;
  };

  // Sprite keys.
  std::vector<std::string> tileSprites;
  std::vector<TileIntro> tileIntros;
  std::vector<BoosterIntro> boosterIntros;
  std::vector<LevelAnnotation> levelAnnotations;
  std::vector<std::string> backgroundSprites;
  std::vector<std::string> mapAreaBackgroundSprites;

  // The asset name of level index (counted from 1); "" outside the catalogue.
  std::string GetLevelName(int index) const;
  std::optional<TileIntro> GetTileIntro(int levelIdx) const;
  std::optional<BoosterIntro> GetBoosterIntro(int levelIdx) const;
  bool IsBoosterPurchasable(int levelIdx, GameType gameType, PurchasableBoosterBubbleType type) const;
  // Every catalogued level, in catalogue order; an entry is null when its asset does not load.
  std::vector<std::shared_ptr<LevelInfo>> GetLevelInfos() const;
  int LevelCount() const { return static_cast<int>(levelAnnotations.size()); }

  std::vector<RewardPtr> GetLevelRewards(int levelIdx) const;
  std::shared_ptr<CoinReward> GetCoinReward(int levelIdx) const;
  // Null when the level grants no item.
  std::shared_ptr<ItemReward> GetItemReward(int levelIdx) const;

  static std::optional<LevelSystem> FromJson(const pf::Json& json, std::string& error);
  // The catalogue asset; null (with one log line) when it is missing or broken.
  static std::shared_ptr<LevelSystem> Load(const std::string& key = kDefaultKey);
  static constexpr const char* kDefaultKey = "Configuration/LevelSystem";
};

// Tile pictures by name: the tiles' names, the live bubbles' names where they differ, the
// covers' names, "MinusSign" for the three minus covers as one and "LeafUI" for the leaf.
class TileSystem {
 public:
  static constexpr const char* kMinusSign = "MinusSign";
  static constexpr const char* kLeaf = "LeafUI";
  struct TileNameSpritePair {
    std::string tileName;
    std::string sprite;
  };
  std::vector<TileNameSpritePair> tileNameSpritePairs;

  // The sprite key of a tile name; "" when it has none.
  std::string GetSprite(const std::string& tileName) const;
  // Whether the table may hold a picture of that name.
  static bool IsKnownName(std::string_view name);

  static std::optional<TileSystem> FromJson(const pf::Json& json, std::string& error);
  static std::shared_ptr<TileSystem> Load(const std::string& key = kDefaultKey);
  static constexpr const char* kDefaultKey = "Configuration/TileSystem";
};

}  // namespace PellmoraKit
