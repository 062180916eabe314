/*
 * Ties each enumeration to a compile-time table of its names and converts between enumerator,
 * number and name through that table. The templates pick the table by enumeration type, and its
 * length sets the range that the checked conversions accept. A new enumerator therefore needs its
 * name at the same position in the table; without one it is refused by number and has an empty
 * name. A type without an EnumNames specialization does not compile in the checked conversions.
 */
#pragma once
// Enumerations of the level data. Their numeric values index the bubble pools and key goals,
// statistics and saved values, so the order of every list is fixed.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace PellmoraKit {

enum class ColorBubbleType { Black, Blue, Brown, Green, Orange, Pink, Purple, Red, White, Yellow };

enum class CoverType { None, Ice, Cloud, Drop, MinusOne, MinusTwo, MinusThree };

enum class RandomBubbleType { Random1, Random2, Random3, Random4, Random5, Random6, Random7, Random8, Random9, Random10 };

enum class BlockerBubbleType {
  Stone,
  IronBubble,
  VoidBubble,
  StickyBubble,
  SpikeBubble,
  RockBubble,
  SkullBubble,
  EnergyResetBubble,
  LandMine,
  SmokeBomb,
  NuclearBomb,
  SmokeFactory,
  IceFactory,
  MinusSignFactory,
  IceTimedBomb,
  MinusSignTimedBomb,
  SmokeTimedBomb,
  StoneFactory,
  RockFactory,
  IronFactory,
  SkullFactory,
  SpikeFactory,
};

// HorizontalBomb is number 1 here and 2 in PurchasableBoosterBubbleType, so a bare name or number
// means nothing without its enumeration type.
enum class BoosterBubbleType { Bomb, HorizontalBomb, ColorBomb, EnergyFillBubble, BubbleTreasure, AddBubbleBooster };

enum class CollectableBubbleType { Fish };

enum class PurchasableBoosterBubbleType { SuperAim, RainbowBubble, HorizontalBomb, CircleBomb };

// The energy bubbles a skill fires from the launcher.
enum class SpecialBubbleType { RingExplode, Penetration, ColorElimination, ColumnElimination, RowElimination, Rainbow };

// Enumerator names, in declaration order.
template <class E>
struct EnumNames;

template <>
struct EnumNames<ColorBubbleType> {
  static constexpr std::array<std::string_view, 10> names{"Black", "Blue",   "Brown", "Green", "Orange",
                                                          "Pink",  "Purple", "Red",   "White", "Yellow"};
};
template <>
struct EnumNames<CoverType> {
  static constexpr std::array<std::string_view, 7> names{"None",     "Ice",      "Cloud",     "Drop",
                                                         "MinusOne", "MinusTwo", "MinusThree"};
};
template <>
struct EnumNames<RandomBubbleType> {
  static constexpr std::array<std::string_view, 10> names{"Random1", "Random2", "Random3", "Random4", "Random5",
                                                          "Random6", "Random7", "Random8", "Random9", "Random10"};
};
template <>
struct EnumNames<BlockerBubbleType> {
  // The written size must follow the list: too many names do not compile, but too few do, and
  // leave empty strings at the end that count as enumerators.
  static constexpr std::array<std::string_view, 22> names{
      "Stone",        "IronBubble",         "VoidBubble",     "StickyBubble",     "SpikeBubble",
      "RockBubble",   "SkullBubble",        "EnergyResetBubble", "LandMine",     "SmokeBomb",
      "NuclearBomb",  "SmokeFactory",       "IceFactory",     "MinusSignFactory", "IceTimedBomb",
      "MinusSignTimedBomb", "SmokeTimedBomb", "StoneFactory", "RockFactory",      "IronFactory",
      "SkullFactory", "SpikeFactory"};
};
template <>
struct EnumNames<BoosterBubbleType> {
  static constexpr std::array<std::string_view, 6> names{"Bomb",          "HorizontalBomb", "ColorBomb",
                                                         "EnergyFillBubble", "BubbleTreasure", "AddBubbleBooster"};
};
template <>
struct EnumNames<CollectableBubbleType> {
  static constexpr std::array<std::string_view, 1> names{"Fish"};
};
template <>
struct EnumNames<PurchasableBoosterBubbleType> {
  static constexpr std::array<std::string_view, 4> names{"SuperAim", "RainbowBubble", "HorizontalBomb", "CircleBomb"};
};
template <>
struct EnumNames<SpecialBubbleType> {
  static constexpr std::array<std::string_view, 6> names{"RingExplode",       "Penetration",    "ColorElimination",
                                                         "ColumnElimination", "RowElimination", "Rainbow"};
};

// Number of enumerators.
template <class E>
constexpr int EnumCount() {
  // The count comes from the table, not from the enumeration. For BlockerBubbleType it is 22, as
  // SpikeFactory, the last, is number 21.
  return static_cast<int>(EnumNames<E>::names.size());
}

// The enumerator's name; "" for a value outside the enumeration.
template <class E>
constexpr std::string_view EnumName(E value) {
  auto i = static_cast<int>(value);
  // The range is tested before the index is used, so a value cast from an unchecked number cannot
  // read past the table. ColorBubbleType 7 gives "Red"; 10 gives an empty view.
  return i >= 0 && i < EnumCount<E>() ? EnumNames<E>::names[static_cast<size_t>(i)] : std::string_view{};
}

// The enumerator with this exact name.
template <class E>
std::optional<E> EnumFromName(std::string_view name) {
  // The comparison is exact, case included: "Ice" gives CoverType::Ice, while "ice" gives nothing.
  for (int i = 0; i < EnumCount<E>(); ++i)
    if (EnumNames<E>::names[static_cast<size_t>(i)] == name) return static_cast<E>(i);
  return std::nullopt;
}

// The enumerator with this number, when there is one.
template <class E>
std::optional<E> EnumFromInt(int value) {
  // CoverType has 7 names, so 6 gives MinusThree, while 7 and -1 give nullopt.
  if (value < 0 || value >= EnumCount<E>()) return std::nullopt;
  return static_cast<E>(value);
}

template <class E>
constexpr int ToInt(E value) {
  // Makes no range check and needs no name table.
  return static_cast<int>(value);
}

}  // namespace PellmoraKit
