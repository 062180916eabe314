#pragma once
// The value table: what coins and items are worth in diamonds, for the offer to fill missing
// materials with diamonds.
#include <string>
#include <vector>

#include "economy/entity_type.h"
#include "economy/reward.h"
#include "platform/core/json.h"

class ValueSystem {
 public:
  struct CoinToDiamond {
    int coinNum = 0;
    int diamondNum = 0;
  };
  struct ItemCoinValue {
    EntityType entityType = EntityType::Item;
    int itemId = 0;
    int coinValue = 0;
  };

  // Price bands in ascending coinNum: from coinNum coins up, diamondNum diamonds per coinNum coins.
  std::vector<CoinToDiamond> coinToDiamondMappingPairs;
  std::vector<ItemCoinValue> itemCoinValues;

  // coinNum x diamondNum / coinNum of the highest band not above coinNum (fraction dropped); below
  // every band 100 coins a diamond.
  int GetEquivalentDiamondValue(int coinNum) const;
  // 0 for an item the table lacks.
  int GetItemCoinValue(int itemId) const;
  int GetItemsEquivalentDiamondValue(const std::vector<std::pair<int, int>>& itemsAndAmounts) const;
  // The diamond price of the gaps: coins and items through the bands, diamonds as they are, 20
  // coins for a missing life. A positive gap never costs less than 1 diamond.
  int GetEquivalentDiamondValueOfEntityGaps(const std::vector<EntityGap>& gaps) const;

  // {"coinToDiamondMappingPairs": [{"coinNum", "diamondNum"}], "itemCoinValues": [{"entityType",
  // "itemId", "coinValue"}]}; unreadable entries are skipped with an error line, bands sorted.
  static ValueSystem FromJson(const pf::Json& json);
  // "Configuration/ValueSystem", or an empty table (with an error line).
  static const ValueSystem& Shipped();
};
