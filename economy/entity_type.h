#pragma once
// The kind of every reward, price and cost. The numbers are stored, so the order is fixed.
#include <array>
#include <optional>
#include <string_view>

enum class EntityType { Coin, Gem, Heart, Item, Character, Booster, Title, EventToken, Skin };

inline constexpr std::array<std::string_view, 9> kEntityTypeNames{
    "Coin", "Gem", "Heart", "Item", "Character", "Booster", "Title", "EventToken", "Skin"};

inline constexpr std::string_view EntityTypeName(EntityType type) {
  auto i = static_cast<size_t>(type);
  return i < kEntityTypeNames.size() ? kEntityTypeNames[i] : std::string_view{};
}

inline std::optional<EntityType> EntityTypeFromName(std::string_view name) {
  for (size_t i = 0; i < kEntityTypeNames.size(); ++i)
    if (kEntityTypeNames[i] == name) return static_cast<EntityType>(i);
  return std::nullopt;
}
