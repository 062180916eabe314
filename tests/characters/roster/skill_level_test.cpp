// Skill steps: the level limit per rarity, and what raising a skill checks, pays and saves.
#include <gtest/gtest.h>

#include "characters/character_saves.h"
#include "characters/roster/skill_level_system.h"
#include "economy/balances.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "support/temp_dir.h"

using PellmoraKit::Rarity;
using Step = SkillLevelSystem::SkillLevelCondition;

namespace {

// Item id shared by the one catalogue entry, the book constraints of step 1 and the item gaps
// expected below.
constexpr int kBook = 6;

// Steps are counted from 0. Step 3 asks level 35, so the limit of 3 for Normal puts that rarity's
// maximum from 20 to 34. In the same way Rare stops at step 4, which asks 45. For SuperRare no
// step lies beyond the maximum, and the answer is the list's size, 5, one past its last index.
TEST(SkillLevelSystemTest, LimitIsTheFirstStepBeyondTheRaritysMaximumLevel) {
  SkillLevelSystem system;
  // Skill index 1 reads skillLevelCondition2: skills count from 0, the named lists from 1.
  for (int limit : {1, 10, 20, 35, 45}) system.skillLevelCondition2.push_back({limit, 0, {}});
  EXPECT_EQ(system.GetSkillLevelLimit(1, Rarity::Normal), 3);
  EXPECT_EQ(system.GetSkillLevelLimit(1, Rarity::Rare), 4);
  EXPECT_EQ(system.GetSkillLevelLimit(1, Rarity::SuperRare), 5);
  // The lists cover skill indexes 0 to 2, so index 3 gives null, as does step 5 in a list of five.
  // Callers have to test the pointer before reading it.
  EXPECT_EQ(system.GetSkillLevelCondition(3), nullptr);
  EXPECT_EQ(system.GetRequirement(1, 5), nullptr);
  ASSERT_NE(system.GetRequirement(1, 4), nullptr);
  EXPECT_EQ(system.GetRequirement(1, 4)->limitLevel, 45);
}

TEST(SkillLevelSystemTest, AssetRefusesMalformedSteps) {
  std::string error;
  // The first step gives nothing but limitLevel, so the other fields may be left out.
  EXPECT_TRUE(SkillLevelSystem::FromJson(
      pf::Json::parse(R"({"skillLevelCondition1": [{"limitLevel": 1}, {"limitLevel": 15, "coinNum": 500,
          "constraints": [{"kind": "Item", "itemId": 6, "amount": 1}, {"kind": "Coin", "amount": 20}]}]})"),
      error))
      << error;
  // One defect for each text: negative coins, an unknown constraint kind, an Item constraint
  // without its itemId, and a list that is a number. A check that goes missing therefore shows up
  // as its own failing case.
  for (const char* bad : {R"({"skillLevelCondition1": [{"coinNum": -5}]})",
                          R"({"skillLevelCondition2": [{"constraints": [{"kind": "Gem", "amount": 1}]}]})",
                          R"({"skillLevelCondition3": [{"constraints": [{"kind": "Item", "amount": 1}]}]})",
                          R"({"skillLevelCondition1": 4})"}) {
    // Cleared so that the message from the previous text cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(SkillLevelSystem::FromJson(pf::Json::parse(bad), error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// Prepares a one-skill character and a two-step list. The step is looked up by the skill's current
// level: an unsaved skill stands at level 1, so entry 1 is what its first raise costs, and at
// level 2 the list has run out.
class SkillPaymentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    // A new store for each test, so coins and levels saved by an earlier one are not seen.
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = temp.path.string();
    items->itemSystem.items = {Item{kBook, "Book", 1, "", true, 0, ""}};
    // Step 1 asks 100 coins, 50 more coins and 2 + 1 books: 150 coins and 3 books in all.
    system.skillLevelCondition1 = {
        {1, 0, {}},
        {15, 100, {std::make_shared<CoinReward>(50), std::make_shared<ItemReward>(kBook, 2), std::make_shared<ItemReward>(kBook, 1)}}};
    character.characterName = "Tester";
    character.rarity = Rarity::Normal;
    // A single skill, which leaves skill index 1 out of range.
    character.skillDatas.push_back(std::make_shared<PellmoraKit::SkillData>());
  }
  pf::HeadlessRunner runner;
  TempDir temp;
  ItemManager* items = nullptr;
  SkillLevelSystem system;
  PellmoraKit::CharacterData character;
};

// The sums are what count: 120 coins would cover 100 or 50 taken alone, but not 150. The result
// names the first failure in the order level, coins, items, while gaps lists each shortfall of
// coins and items, even when the level has already failed.
TEST_F(SkillPaymentTest, StepIsCheckedAgainstItsSumsAndPaidAsOneChange) {
  struct Case {
    const char* name;
    int level, coins, books;
    bool fill;
    const char* result;
    std::vector<EntityGap> gaps;
    bool raised;
  } cases[] = {
      {"affordable", 20, 150, 3, false, "", {}, true},
      {"coins cover each part but not their sum", 20, 120, 3, false, "CoinNotEnough", {{EntityType::Coin, 0, 30}}, false},
      {"books cover each part but not their sum", 20, 150, 2, false, "ItemNotEnough", {{EntityType::Item, kBook, 1}}, false},
      {"coins and books short", 20, 120, 1, false, "CoinNotEnough",
       {{EntityType::Coin, 0, 30}, {EntityType::Item, kBook, 2}}, false},
      {"level first, even with coins short", 14, 0, 0, false, "LevelNotEnough",
       {{EntityType::Coin, 0, 150}, {EntityType::Item, kBook, 3}}, false},
      {"level short is not filled", 14, 150, 3, true, "LevelNotEnough", {}, false},
      {"shortfall paid in diamonds", 20, 120, 1, true, "CoinNotEnough",
       {{EntityType::Coin, 0, 30}, {EntityType::Item, kBook, 2}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the amounts are set. It also drops the skill level 2 saved by a case that
    // succeeded, so the next one starts from the default of 1 again.
    pf::PlayerPrefs::DeleteAll();
    items->UpdateItemAmount(kBook, c.books);
    pf::PlayerPrefs::SetInt(CoinsSystem::KEY, c.coins);
    CharacterSaves::Level("Tester").Set(c.level);
    auto check = CheckSkillLevelUp(system, character, 0);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->result, c.result);
    EXPECT_EQ(check->gaps, c.gaps);
    // With fill the check still reports CoinNotEnough and its gaps, yet the payment goes through.
    // Fill does not help against a level that is too low.
    EXPECT_EQ(PaySkillLevelUp(system, character, 0, c.fill), c.raised);
    EXPECT_EQ(CharacterSaves::SkillLevel("Tester", 0).Get(), c.raised ? 2 : 1);
    // Paid in full, or (with the fill) down to zero; otherwise untouched.
    EXPECT_EQ(CoinsSystem::Instance().Get(), c.raised ? std::max(0, c.coins - 150) : c.coins);
    EXPECT_EQ(items->GetItemAmount(kBook), c.raised ? std::max(0, c.books - 3) : c.books);
  }
}

TEST_F(SkillPaymentTest, ASkillAtItsMaximumOrMissingHasNoStep) {
  // Level, coins and books are all ample, so the absent step is the one reason left to refuse.
  CharacterSaves::Level("Tester").Set(30);
  pf::PlayerPrefs::SetInt(CoinsSystem::KEY, 1000);
  items->UpdateItemAmount(kBook, 10);
  CharacterSaves::SkillLevel("Tester", 0).Set(2);  // the list has steps 0 and 1 only
  EXPECT_FALSE(CheckSkillLevelUp(system, character, 0));
  EXPECT_FALSE(PaySkillLevelUp(system, character, 0));
  EXPECT_FALSE(CheckSkillLevelUp(system, character, 1));  // the character has one skill
  EXPECT_EQ(CoinsSystem::Instance().Get(), 1000);
  EXPECT_EQ(CharacterSaves::SkillLevel("Tester", 0).Get(), 2);
}

}  // namespace
