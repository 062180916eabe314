// Bonus arithmetic, charge rules and skill numbers of the animals' data.
#include <gtest/gtest.h>

#include "game/skills/character_data.h"
#include "platform/core/json.h"
#include "platform/core/log.h"

using namespace PellmoraKit;
using T = SkillConditionType;

namespace {

// Every bonus is a distinct power of two with a level increment of 0, so neither the level nor the
// rarity changes it and any sum splits back into its kinds in one way.
CharacterData WithBonuses(Rarity rarity) {
  CharacterData data;
  data.characterName = "Tester";
  data.rarity = rarity;
  int bonus = 1;
  for (T kind : CharacterData::BonusKindsReadInPlay()) {
    data.propertySystem.properties.push_back({kind, bonus, 0});
    bonus *= 2;  // each kind its own bit, so a sum tells which kinds were added
  }
  return data;
}
// The bonus WithBonuses gave this kind: index i in the same list is 1 << i, so index 3 reads 8.
// Both helpers must walk BonusKindsReadInPlay in the same order. A kind absent from the list reads
// 0 and would drop out of an expected sum unnoticed.
int Bit(T kind) {
  const auto& kinds = CharacterData::BonusKindsReadInPlay();
  for (size_t i = 0; i < kinds.size(); ++i)
    if (kinds[i] == kind) return 1 << i;
  return 0;
}

// The increment is scaled by rarity (1, 1.5 or 2) and rounded before it is multiplied by the
// level. Rare with increment 3 at level 2 is 4.5, rounded to 4, times 2, so 18; rounding after the
// multiplication would give 19. Halves go to the even neighbour: 1.5 becomes 2 and 4.5 becomes 4.
// A rarity outside the enum adds nothing to the base of 10.
TEST(CharacterDataTest, BonusByRarityAndLevel) {
  struct Case {
    Rarity rarity;
    int increment, level, expected;
  } cases[] = {
      {Rarity::Normal, 3, 2, 10 + 6},   {Rarity::Rare, 3, 2, 10 + 8},  // nearest(4.5) = 4
      {Rarity::Rare, 1, 3, 10 + 6},     {Rarity::Rare, 5, 1, 10 + 8},  // nearest(7.5) = 8
      {Rarity::SuperRare, 3, 2, 10 + 12}, {static_cast<Rarity>(7), 3, 2, 10},
  };
  for (const auto& c : cases) {
    PropertySystem::Property property{T::ComboNum, 10, c.increment};
    EXPECT_EQ(property.GetBonusPointByLevel(c.rarity, c.level), c.expected)
        << static_cast<int>(c.rarity) << " " << c.increment << " L" << c.level;
  }
}

TEST(CharacterDataTest, MissingBonusKindIsLoggedAndReadsMinusOne) {
  pf::Log::SetQuiet(true);
  // Emptied first, so the line checked below can only come from this lookup and not from an
  // earlier test.
  pf::Log::ClearCaptured();
  CharacterData data;
  EXPECT_EQ(data.GetBonusPoint(T::BigShootNum, 3), -1);
  ASSERT_FALSE(pf::Log::Captured().empty());
  EXPECT_EQ(pf::Log::Captured().back().text, "no such property with condition : BigShootNum");
}

// A shot without effect earns its own kind alone, even with a bounce, 25 bubbles and a combo. An
// effective shot adds up the kinds it meets: 10 destroyed bubbles bring BigShootNum, and 20 bring
// MegaShootNum on top of it. The combo bonus is multiplied by 0.9 + 0.1 x combo, so combo 1 leaves
// it unchanged. The bare 1 in the last row holds only while ComboNum is first in the list and so
// has the bonus 1.
TEST(CharacterDataTest, ShotBonusAddsTheKindsOfTheShot) {
  const CharacterData data = WithBonuses(Rarity::Normal);
  const int combo = Bit(T::ComboNum);
  struct Case {
    bool effective, bounced, penetrated;
    int destroyed, comboNum, expected;
  } cases[] = {
      {false, true, true, 25, 4, Bit(T::NonEffectiveShootNum)},
      {true, false, false, 9, 1, Bit(T::EffectiveShootNum) + combo},
      {true, true, false, 9, 1, Bit(T::EffectiveShootNum) + Bit(T::EffectiveBounceShootNum) + combo},
      {true, false, true, 10, 1, Bit(T::EffectiveShootNum) + Bit(T::EffectivePenetrateShootNum) + Bit(T::BigShootNum) + combo},
      {true, false, false, 20, 1, Bit(T::EffectiveShootNum) + Bit(T::BigShootNum) + Bit(T::MegaShootNum) + combo},
      // combo 0 is a factor of 0.9, combo 5 of 1.4 (of a bonus of 1: nearest 0.9 = 1, 1.4 = 1)
      {true, false, false, 0, 0, Bit(T::EffectiveShootNum) + 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(data.GetShotBonusPoint(0, c.effective, c.bounced, c.penetrated, c.destroyed, c.comboNum), c.expected)
        << c.effective << c.bounced << c.penetrated << " " << c.destroyed << " combo " << c.comboNum;

  // A bonus of 1 is too small to show the factor, so here the combo bonus is 25 and the other kind
  // is 0, which leaves the combo part as the whole result.
  CharacterData comboOnly;
  comboOnly.propertySystem.properties = {{T::EffectiveShootNum, 0, 0}, {T::ComboNum, 25, 0}};
  EXPECT_EQ(comboOnly.GetShotBonusPoint(0, true, false, false, 0, 5), 35);  // 1.4 x 25
  // 22.5 goes down and 27.5 below goes up, both to the even number; rounding halves up would give
  // 23 here.
  EXPECT_EQ(comboOnly.GetShotBonusPoint(0, true, false, false, 0, 0), 22);  // 0.9 x 25 = 22.5 -> 22
  EXPECT_EQ(comboOnly.GetShotBonusPoint(0, true, false, false, 0, 2), 28);  // 1.1 x 25 = 27.5 -> 28
}

// A miss sets a running combo back to 0, but one that has reached its threshold stays full. The
// updated flag reports a change, so a miss at 0 leaves it false; Passive is the exception, flagged
// while its count stays 0. DestroyBubbleNum and FallingShootNum add the number of bubbles, while
// the other charging kinds add 1 per shot.
TEST(CharacterDataTest, ChargeRules) {
  struct Case {
    T type;
    int threshold, count;
    bool effective, bounced, penetrated;
    int destroyed, falling;
    int expectedCount;
    bool expectedUpdated;
  } cases[] = {
      {T::ComboNum, 5, 3, true, false, false, 3, 0, 4, true},
      {T::ComboNum, 5, 3, false, false, false, 0, 0, 0, true},
      {T::ComboNum, 5, 0, false, false, false, 0, 0, 0, false},
      {T::ComboNum, 5, 5, false, false, false, 0, 0, 5, false},
      {T::EffectiveShootNum, 5, 1, true, false, false, 3, 0, 2, true},
      {T::EffectiveShootNum, 5, 1, false, false, false, 0, 0, 1, false},
      {T::NonEffectiveShootNum, 5, 1, false, false, false, 0, 0, 2, true},
      {T::NonEffectiveShootNum, 5, 1, true, false, false, 3, 0, 1, false},
      {T::DestroyBubbleNum, 30, 25, true, false, false, 12, 0, 37, true},
      {T::DestroyBubbleNum, 30, 25, false, false, false, 0, 0, 25, false},
      {T::Passive, 1, 0, true, true, true, 30, 30, 0, true},
      {T::EffectiveBounceShootNum, 5, 0, true, true, false, 3, 0, 1, true},
      {T::EffectiveBounceShootNum, 5, 0, false, true, false, 0, 0, 0, false},
      {T::EffectivePenetrateShootNum, 5, 0, true, false, true, 3, 0, 1, true},
      {T::EffectivePenetrateShootNum, 5, 0, true, true, false, 3, 0, 0, false},
      {T::FallingShootNum, 10, 2, true, false, false, 3, 4, 6, true},
      {T::FallingShootNum, 10, 2, true, false, false, 3, 0, 2, false},
      {T::BigShootNum, 3, 0, true, false, false, 10, 0, 1, true},
      {T::BigShootNum, 3, 0, true, false, false, 9, 0, 0, false},
      {T::MegaShootNum, 3, 0, true, false, false, 20, 0, 1, true},
      {T::MegaShootNum, 3, 0, false, false, false, 25, 0, 0, false},
  };
  for (const auto& c : cases) {
    SkillCondition condition;
    condition.skillConditionType = c.type;
    // The count is set directly, so each row starts from the state it names without playing the
    // shots that lead there.
    condition.threshold = c.threshold;
    condition.count = c.count;
    condition.UpdateCondition(c.effective, c.bounced, c.penetrated, false, c.destroyed, c.falling);
    SCOPED_TRACE(std::string(EnumName(c.type)) + " at " + std::to_string(c.count));
    EXPECT_EQ(condition.count, c.expectedCount);
    EXPECT_EQ(condition.isUpdated, c.expectedUpdated);
  }
  // The count is not capped at the threshold: 25 + 12 gives 37 of 30, which is complete with a
  // fill ratio of about 1.23. Whatever draws the ratio has to expect values above 1.
  SkillCondition big;
  big.skillConditionType = T::DestroyBubbleNum;
  big.threshold = 30;
  big.count = 25;
  big.UpdateCondition(true, false, false, false, 12, 0);
  EXPECT_TRUE(big.IsComplete());
  EXPECT_FLOAT_EQ(big.FillRatio(), 37.f / 30.f);
}

TEST(CharacterDataTest, SkillNumbersAtSkillLevelThree) {
  // Only the type is set on a fresh skill, so the number depends on nothing but the type and the
  // level.
  auto magic = [](MagicSkillData::MagicSkillType type) {
    MagicSkillData skill;
    skill.magicSkillType = type;
    return skill.GetPropNum(3);
  };
  auto special = [](SpecialBubble::SpecialBubbleType type) {
    SpecialBubbleSkillData skill;
    skill.specialBubbleType = type;
    return skill.GetPropNum(3);
  };
  using M = MagicSkillData::MagicSkillType;
  using S = SpecialBubble::SpecialBubbleType;
  EXPECT_EQ(magic(M::RandomRemoveBubbles), 30);
  EXPECT_EQ(magic(M::ColorChange), 8);
  EXPECT_EQ(magic(M::AddBubble), 3);
  EXPECT_EQ(magic(M::SelectElimination), 4);
  EXPECT_EQ(magic(M::RemoveCovers), 7);
  // A type forced in by a cast still gets a usable number, the same 7 (2 x 3 + 1) that
  // RemoveCovers gives.
  EXPECT_EQ(magic(static_cast<M>(40)), 7);
  EXPECT_EQ(special(S::RowElimination), 7);
  EXPECT_EQ(special(S::Rainbow), 3);
  EXPECT_EQ(special(S::ColorElimination), 8);
  EXPECT_EQ(PassiveSkillData().GetPropNum(3), 7);
}

TEST(CharacterDataTest, InitClearsEveryCountAndRarityStrings) {
  std::string error;
  auto data = CharacterData::FromJson(pf::Json::parse(R"({
    "characterName": "Fox", "rarity": "SuperRare",
    "skillDatas": [{"kind": "MagicSkill", "magicSkillType": "AddBubble",
                    "skillConditions": [{"skillConditionType": "ComboNum", "threshold": 4},
                                        {"skillConditionType": "BigShootNum", "threshold": 2}]},
                   {"kind": "PassiveSkill"}]})"),
                                      error);
  ASSERT_TRUE(data) << error;
  EXPECT_EQ(data->GetRarityString(), "SR");
  ASSERT_EQ(data->skillDatas.size(), 2u);
  EXPECT_EQ(data->skillDatas[0]->GetSkillTypeStr(), "MagicSkill");
  // Filled first, so the zeros below are the work of Init and not the counts the data was loaded
  // with. Two conditions show that Init goes past the first.
  for (auto& condition : data->skillDatas[0]->skillConditions) condition.ForceFill();
  data->Init();
  for (auto& condition : data->skillDatas[0]->skillConditions) {
    EXPECT_EQ(condition.count, 0);
    EXPECT_TRUE(condition.isUpdated);  // Init leaves the flag alone
  }
  // An out-of-range rarity reads as the lowest one, in line with the bonus above, where it adds
  // nothing.
  data->rarity = static_cast<Rarity>(9);
  EXPECT_EQ(data->GetRarityString(), "N");
}

// Each text is well-formed JSON with one fault, so the refusal comes from FromJson and not from
// the parser. An unknown name for a rarity, kind or type is an error here, with no fallback to a
// default.
TEST(CharacterDataTest, MalformedAssetsAreRefused) {
  const char* bad[] = {
      R"({"rarity": "Normal"})",
      R"({"characterName": "Fox", "rarity": "Legendary"})",
      R"({"characterName": "Fox", "skillDatas": [{"kind": "Wizardry"}]})",
      R"({"characterName": "Fox", "skillDatas": [{"kind": "MagicSkill", "magicSkillType": "Fly"}]})",
      R"({"characterName": "Fox", "skillDatas": [{"kind": "PassiveSkill", "skillConditions": [{"threshold": "x"}]}]})",
      R"({"characterName": "Fox", "propertySystem": {"properties": [{"skillConditionType": "Sleep"}]}})",
      R"({"characterName": "Fox", "bonusConditions": ["ComboNum", 99]})",
  };
  for (const char* text : bad) {
    // Declared inside the loop, so a message left by the previous text cannot satisfy the check
    // for this one.
    std::string error;
    EXPECT_FALSE(CharacterData::FromJson(pf::Json::parse(text), error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
