#pragma once
// A gacha pool: its price, its rarity table, the characters it can yield and its ten-draw
// guarantee. Pools are JSON assets under "Configuration/GachaPools"; a pool that breaks the rules
// the draw relies on is refused when it is read, with an error naming it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "economy/entity_type.h"
#include "game/board/enums.h"
#include "game/skills/character_data.h"
#include "platform/core/json.h"

using PellmoraKit::CharacterData;
using PellmoraKit::Rarity;

// Picks the berry picture of the reveal.
enum class GachaType { CoinGacha, DiamondGacha };

template <>
struct PellmoraKit::EnumNames<GachaType> {
  static constexpr std::array<std::string_view, 2> names{"CoinGacha", "DiamondGacha"};
};

class GachaPoolInfo {
 public:
  static constexpr const char* kFolder = "Configuration/GachaPools";

  struct RarityWeight {
    Rarity rarity = Rarity::Normal;
    int weight = 0;
    int repeatRewardItemId = 0;   // granted instead of a drawn character of this rarity already owned
    int repeatRewardAmount = 0;
  };

  std::string gachaPoolName;
  std::string backgroundSprite;
  GachaType gachaType = GachaType::CoinGacha;
  int priority = 0;  // higher first
  EntityType entityType = EntityType::Coin;
  int cost = 0;  // one draw; a ten-draw costs ten times as much
  std::vector<RarityWeight> rarityWeights;
  std::shared_ptr<CharacterData> topCharacterData;
  std::vector<std::shared_ptr<CharacterData>> characterPool;
  bool hasTenGachaGuarantee = false;
  Rarity tenGachaGuaranteeRarity = Rarity::Normal;
  bool hasSRchanceDoubled = false;
  bool isInEvent = false;

  // The pool characters that are released now, in pool order.
  std::vector<std::shared_ptr<CharacterData>> GetReleasedCharacterPool() const;
  // The first row of that rarity; null when the table has none.
  const RarityWeight* FindRarityWeight(Rarity rarity) const;
  // The rarities a draw can yield (ordinary draws and the guaranteed one).
  std::vector<Rarity> YieldableRarities() const;
  // Empty when the pool is sound; otherwise why not: a rarity twice, a rarity it can yield without
  // a released character of it, a guarantee with no row at or above it, a price it cannot take.
  std::string Validate() const;

  // The pool of an asset; nothing (with the reason in error) when malformed or unsound.
  static std::optional<GachaPoolInfo> FromJson(const pf::Json& json, std::string& error);
  // Every pool of the folder, in the folder's order; refused pools are left out with an error
  // line naming them.
  static std::vector<GachaPoolInfo> LoadAll();
};
