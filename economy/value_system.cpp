/*
 * Prices coins, items and missing amounts in diamonds from a table read out of JSON. Item amounts
 * and gaps are first summed as coins in 64 bits and then converted in one go by
 * GetEquivalentDiamondValue, so the fraction is dropped once and not per entry. That lookup walks
 * the bands from the back and relies on the ascending sort done by FromJson; a table filled by
 * other means needs the same order. Shipped loads the configured table once and shares it.
 */
#include "economy/value_system.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/log.h"
#include "platform/core/resources.h"

int ValueSystem::GetEquivalentDiamondValue(int coinNum) const {
  // With bands of 100 coins for 1 diamond and 1000 for 12, 2500 coins use the second band: 2500 *
  // 12 / 1000 = 30. 999 coins use the first and give 9.
  for (auto it = coinToDiamondMappingPairs.rbegin(); it != coinToDiamondMappingPairs.rend(); ++it) {
    if (it->coinNum > coinNum) continue;
    // A band starting at zero coins has no rate to divide by, so amounts that reach it are worth
    // nothing.
    if (it->coinNum == 0) return 0;
    // Multiplies before dividing to keep precision, in 64 bits because the product can exceed an
    // int.
    return static_cast<int>(static_cast<int64_t>(coinNum) * it->diamondNum / it->coinNum);
  }
  return coinNum / 100;
}

int ValueSystem::GetItemCoinValue(int itemId) const {
  for (const auto& entry : itemCoinValues)
    if (entry.entityType == EntityType::Item && entry.itemId == itemId) return entry.coinValue;
  return 0;
}

int ValueSystem::GetItemsEquivalentDiamondValue(const std::vector<std::pair<int, int>>& itemsAndAmounts) const {
  int64_t coins = 0;
  for (const auto& [id, amount] : itemsAndAmounts) coins += static_cast<int64_t>(GetItemCoinValue(id)) * amount;
  // The sum is capped before narrowing, so a huge total does not wrap to a negative number.
  return GetEquivalentDiamondValue(static_cast<int>(std::min<int64_t>(coins, INT32_MAX)));
}

int ValueSystem::GetEquivalentDiamondValueOfEntityGaps(const std::vector<EntityGap>& gaps) const {
  int64_t coins = 0, diamonds = 0;
  bool anyGap = false;
  for (const auto& g : gaps) {
    if (g.gap <= 0) continue;  // nothing missing of this one
    switch (g.entityType) {
      case EntityType::Coin:
        coins += g.gap;
        anyGap = true;
        break;
      case EntityType::Gem:
        diamonds += g.gap;
        anyGap = true;
        break;
      case EntityType::Heart:
        coins += 20;  // one price per entry, whatever the gap
        anyGap = true;
        break;
      case EntityType::Item:
        coins += static_cast<int64_t>(g.gap) * GetItemCoinValue(g.id);
        // Set even when the table lacks the item and it added 0 coins, so the gap still costs the
        // minimum of 1.
        anyGap = true;
        break;
      // Other kinds add nothing and leave anyGap unset; a list of only those is priced 0.
      default:
        break;
    }
  }
  // Diamonds join after the conversion, at face value. At 100 coins a diamond, two gaps of 60
  // coins cost 120 / 100 = 1 together, where each alone would round to 0.
  int64_t price = GetEquivalentDiamondValue(static_cast<int>(std::min<int64_t>(coins, INT32_MAX))) + diamonds;
  // A small gap would round down to nothing: filling it is never free.
  if (anyGap && price < 1) price = 1;
  return static_cast<int>(std::min<int64_t>(price, INT32_MAX));
}

ValueSystem ValueSystem::FromJson(const pf::Json& json) {
  ValueSystem table;
  if (!json.is_object()) {
    pf::Log::Error("value table is not an object; it is empty");
    return table;
  }
  // Writes to out only when the key exists and converts, so a failed read leaves the field's
  // default in place.
  auto readInt = [](const pf::Json& entry, const char* key, int& out) {
    auto it = entry.find(key);
    auto value = it == entry.end() ? std::nullopt : pf::JsonToInt<int>(*it);
    if (value) out = *value;
    return value.has_value();
  };
  if (auto it = json.find("coinToDiamondMappingPairs"); it != json.end() && it->is_array())
    for (const auto& entry : *it) {
      CoinToDiamond band;
      if (entry.is_object() && readInt(entry, "coinNum", band.coinNum) && readInt(entry, "diamondNum", band.diamondNum) &&
          band.coinNum >= 0 && band.diamondNum >= 0)
        table.coinToDiamondMappingPairs.push_back(band);
      else
        pf::Log::Error("value table: price band " + entry.dump() + " is unreadable; skipped");
    }
  // The sort is stable, so among bands with equal coinNum the one listed last in the JSON stays
  // last and is the one the backward lookup finds.
  std::stable_sort(table.coinToDiamondMappingPairs.begin(), table.coinToDiamondMappingPairs.end(),
                   [](const CoinToDiamond& a, const CoinToDiamond& b) { return a.coinNum < b.coinNum; });
  if (auto it = json.find("itemCoinValues"); it != json.end() && it->is_array())
    for (const auto& entry : *it) {
      ItemCoinValue value;
      int kind = 0;
      // The range check comes before the cast, so a stored entityType has an entry in
      // kEntityTypeNames.
      if (entry.is_object() && readInt(entry, "entityType", kind) && kind >= 0 &&
          kind < static_cast<int>(kEntityTypeNames.size()) && readInt(entry, "itemId", value.itemId) &&
          readInt(entry, "coinValue", value.coinValue)) {
        value.entityType = static_cast<EntityType>(kind);
        table.itemCoinValues.push_back(value);
      } else {
        pf::Log::Error("value table: item value " + entry.dump() + " is unreadable; skipped");
      }
    }
  return table;
}

const ValueSystem& ValueSystem::Shipped() {
  // Initialised on the first call and kept for the whole run. A failed load is not retried: items
  // are then worth 0 and coins convert at 100 a diamond.
  static const ValueSystem table = [] {
    if (auto json = pf::Resources::LoadJson("Configuration/ValueSystem")) return FromJson(*json);
    pf::Log::Error("Configuration/ValueSystem is missing; the value table is empty");
    return ValueSystem{};
  }();
  return table;
}
