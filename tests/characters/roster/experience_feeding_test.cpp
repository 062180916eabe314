// Feeding experience items: single feeds, one-click feeding, and what the detail panel saves.
#include <gtest/gtest.h>

#include "characters/character_saves.h"
#include "characters/roster/experience_feeding.h"
#include "economy/item_manager.h"
#include "economy/ui/inventory.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/text.h"
#include "support/temp_dir.h"

using PellmoraKit::Rarity;

namespace {

// Every level needs 100.
ExperienceSystem Flat() {
  // With both level terms at zero and no rounding loss, sums can be done by hand: 50 progress plus
  // 260 is 310, which is three levels and 10 left over.
  ExperienceSystem system;
  system.quadraticTerm = 0;
  system.linearTerm = 0;
  system.constantTerm = 100;
  system.rounding = 1;
  return system;
}

TEST(ExperienceFeedingTest, OneItemRaisesLevelsUpToTheMaximum) {
  // Levels are written as level and progress within it. "gained" counts the levels raised, while
  // "fed" says whether the item was accepted at all; a feed of 99 is accepted but raises nothing.
  struct Case {
    Rarity rarity;
    LevelProgress from;
    int gain;
    LevelProgress after;
    int gained;
    bool fed;
  } cases[] = {
      {Rarity::Normal, {1, 0}, 99, {1, 99}, 0, true},
      {Rarity::Normal, {1, 40}, 60, {2, 0}, 1, true},        // exactly the step: the level is raised
      {Rarity::Normal, {1, 50}, 260, {4, 10}, 3, true},
      {Rarity::Normal, {29, 0}, 250, {30, 150}, 1, true},    // past the maximum: the rest stays as progress
      {Rarity::Normal, {30, 5}, 100, {30, 5}, 0, false},     // at the maximum nothing is fed
      {Rarity::Rare, {39, 0}, 100, {40, 0}, 1, true},
      {Rarity::SuperRare, {50, 0}, 100, {50, 0}, 0, false},
  };
  // The same rules run against the maximum of each rarity: Normal stops at 30, Rare at 40 and
  // SuperRare at 50. Going from 29 with 250 spends 100 on the last level and keeps 150.
  for (const auto& c : cases) {
    const FeedResult r = FeedExperience(Flat(), c.rarity, c.from, c.gain);
    EXPECT_EQ(r.after, c.after) << c.from.level << "+" << c.gain << " -> " << r.after.level << "/" << r.after.progress;
    EXPECT_EQ(r.levelsGained, c.gained) << c.from.level << "+" << c.gain;
    EXPECT_EQ(r.fed, c.fed) << c.from.level << "+" << c.gain;
  }
}

// Kinds are used in the order given, and the plan stops at the item that reaches the maximum. From
// level 27 with 30 progress 270 is missing, so three items of 100 are used and 30 is left over;
// the second kind is not touched.
TEST(ExperienceFeedingTest, OneClickUsesOnlyWhatTheMaximumNeeds) {
  using Used = std::vector<std::pair<int, int>>;
  // Each stock is an id, the amount owned and the experience of one item; each used pair is an id
  // and an amount. Kinds of which nothing is used do not appear in the list.
  struct Case {
    const char* name;
    LevelProgress from;
    std::vector<FeedStock> stocks;
    LevelProgress after;
    int gained;
    Used used;
  } cases[] = {
      {"exact total stays below the level", {1, 40}, {{0, 1, 60}}, {1, 100}, 0, {{0, 1}}},
      {"nine to twenty-one", {9, 0}, {{0, 25, 50}}, {21, 50}, 12, {{0, 25}}},
      {"first kind reaches the maximum", {27, 30}, {{0, 10, 100}, {1, 5, 300}}, {30, 30}, 3, {{0, 3}}},
      {"second kind finishes it", {28, 0}, {{0, 1, 100}, {1, 5, 300}}, {30, 100}, 2, {{0, 1}, {1, 1}}},
      {"nothing owned", {5, 7}, {{0, 0, 100}}, {5, 7}, 0, {}},
      {"several kinds below the maximum", {1, 0}, {{0, 2, 30}, {1, 1, 50}}, {2, 10}, 1, {{0, 2}, {1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Unlike a single feed, a total that just meets a step does not raise the level: 40 plus 60
    // stays at level 1 with progress 100. One point more is needed, as with 60 plus 50, which
    // gives level 2 with 10.
    const OneClickResult r = PlanOneClick(Flat(), Rarity::Normal, c.from, c.stocks);
    EXPECT_EQ(r.after, c.after) << r.after.level << "/" << r.after.progress;
    EXPECT_EQ(r.levelsGained, c.gained);
    EXPECT_EQ(r.used, c.used);
  }
}

// Joins a real item manager, a strip of two slots and the experience panel. A feed can then be
// followed from the tapped slot through the item count to the saved level, the daily counter and
// the level-up action.
class FeedingPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::GameObject::Create("Firebase")->AddComponent<FirebaseManager>();
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = temp.path.string();
    items->itemSystem.items = {Item{0, "Cookie", 100, "", true, 0, ""}, Item{1, "Cake", 300, "", true, 1, ""}};
    items->AddItem(0, 5);
    items->AddItem(1, 4);
    pf::GameObject* strip = pf::GameObject::Create("Strip");
    // One child for each of the two item ids, made before the inventory is added to the strip.
    for (int i = 0; i < 2; ++i) pf::GameObject::Create("Slot", strip);
    inventory = strip->AddComponent<ConsumableInventory>();
    // The position is the slot and the value is the item id, so Slot(0) feeds 100 and Slot(1)
    // feeds 300.
    inventory->consumableItemIds = {0, 1};
    panel = pf::GameObject::Create("Panel")->AddComponent<AddExperiencePanel>();
    // The panel keeps a pointer to the fixture's own curve, so every level costs 100 in these
    // tests too.
    panel->experienceSystem = &system;
    panel->consumableInventory = inventory;
    data = std::make_shared<PellmoraKit::CharacterData>();
    data->characterName = "Tester";
    data->rarity = Rarity::Normal;
    // Counts calls of the action, not levels. That difference is what tells the panel from its
    // popup twin further down.
    panel->SetLevelUpAction([this] { ++levelUps; });
    panel->Init(data);
  }
  // A wrong index throws here instead of reading past the slots.
  ConsumableItemController& Slot(int i) { return *inventory->consumableItemControllers.at(i); }

  pf::HeadlessRunner runner;
  TempDir temp;
  ExperienceSystem system = Flat();
  ItemManager* items = nullptr;
  ConsumableInventory* inventory = nullptr;
  AddExperiencePanel* panel = nullptr;
  CharacterDataPtr data;
  int levelUps = 0;
};

TEST_F(FeedingPanelTest, ATapTakesTheItemAndSavesTheLevelTogether) {
  Slot(1).UseItem();  // 300: level 1 -> 4
  EXPECT_EQ(items->GetItemAmount(1), 3);
  EXPECT_EQ(CharacterSaves::Level("Tester").Get(), 4);
  EXPECT_EQ(CharacterSaves::LevelProgress("Tester").Get(), 0);
  // Three levels from one item add 3 to the daily counter, yet the level-up action runs once for
  // the whole feed.
  EXPECT_EQ(Values::GetWinInPackage("LevelUpCharacterDaily"), 3);
  EXPECT_EQ(levelUps, 1);
  Slot(0).UseItem();
  EXPECT_EQ(CharacterSaves::Level("Tester").Get(), 5);
  EXPECT_EQ(levelUps, 2);
  // A direct feed (the tutorial's) takes its item the same way.
  panel->AddExperienceByItemId(0);
  EXPECT_EQ(items->GetItemAmount(0), 3);
  EXPECT_EQ(CharacterSaves::Level("Tester").Get(), 6);
}

// Reaches the maximum with one item and then tries every way of feeding again: both slots, the
// direct call and one click. Items, progress and the action count must all stay as they were.
TEST_F(FeedingPanelTest, AtTheMaximumNothingIsConsumed) {
  CharacterSaves::Level("Tester").Set(29);
  CharacterSaves::LevelProgress("Tester").Set(50);
  Slot(1).UseItem();  // 350: to 30, 250 kept
  EXPECT_EQ(CharacterSaves::Level("Tester").Get(), 30);
  EXPECT_EQ(CharacterSaves::LevelProgress("Tester").Get(), 250);
  EXPECT_EQ(items->GetItemAmount(1), 3);
  Slot(1).UseItem();
  Slot(0).UseItem();
  panel->AddExperienceByItemId(0);
  panel->OneClickUpgradeOnClick();
  EXPECT_EQ(items->GetItemAmount(0), 5);
  EXPECT_EQ(items->GetItemAmount(1), 3);
  EXPECT_EQ(CharacterSaves::LevelProgress("Tester").Get(), 250);
  EXPECT_EQ(levelUps, 1);
  EXPECT_EQ(pf::PlayerPrefs::GetInt("one_click_upgrade_level"), 1);  // logged even when nothing is fed
}

TEST_F(FeedingPanelTest, OneClickSavesItemsLevelsAndMilestonesOnce) {
  // Starting at 9 makes one click pass levels 10 and 20 and end short of 30, so milestones that
  // are jumped over are covered as well as one not reached.
  CharacterSaves::Level("Tester").Set(9);
  panel->OneClickUpgradeOnClick();  // 5 x 100 + 4 x 300 = 1700: 9 -> 26
  EXPECT_EQ(CharacterSaves::Level("Tester").Get(), 25);
  EXPECT_EQ(CharacterSaves::LevelProgress("Tester").Get(), 100);  // the exact hit stays below level 26
  EXPECT_EQ(items->GetItemAmount(0), 0);
  EXPECT_EQ(items->GetItemAmount(1), 0);
  // From 9 to 25 is 16 levels, all counted although they came from a single click.
  EXPECT_EQ(Values::GetWinInPackage("LevelUpCharacterDaily"), 16);
  EXPECT_EQ(pf::PlayerPrefs::GetInt("character_level_10"), 1);
  EXPECT_EQ(pf::PlayerPrefs::GetInt("character_level_20"), 1);
  EXPECT_EQ(pf::PlayerPrefs::GetInt("character_level_30"), 0);
  // The action runs once per click, however many levels and items went into it.
  EXPECT_EQ(levelUps, 1);
}

}  // namespace

namespace {

// The popup twin feeds by the same rules; it reports, sounds and acts once per level gained,
// leaves the daily counter alone and shows the level without its maximum.
struct TwinCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  bool twin;
  bool oneClick;
  // Expected calls of the level-up action: one per feed for the panel, one per level for the twin.
  int levelUps;
  int daily;
  const char* levelText;
};
// Takes the ready panel from the first base and the case from the second, so every case starts
// with the same stock.
class FeedingTwinTest : public FeedingPanelTest, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(FeedingTwinTest, ActsOnEveryLevelAndLeavesTheDailyCounterOnlyAsTheTwin) {
  const TwinCase& c = GetParam();
  pf::Text* level = pf::GameObject::Create("Level")->AddComponent<pf::Text>();
  panel->levelText = level;
  panel->popupTwin = c.twin;
  // SetUp has already run Init without a label and as the plain panel. Running it again lets the
  // panel start over with both settings in place; the level-up action set earlier stays.
  panel->Init(data);
  if (c.oneClick) {
    // Saved after Init on purpose or not, the feed must still start from 9: the result of 25 shows
    // that the level is read from the save at the click.
    CharacterSaves::Level("Tester").Set(9);
    panel->OneClickUpgradeOnClick();  // 1700: 9 -> 25
  } else {
    Slot(1).UseItem();  // 300: 1 -> 4
  }
  EXPECT_EQ(levelUps, c.levelUps);
  EXPECT_EQ(Values::GetWinInPackage("LevelUpCharacterDaily"), c.daily);
  EXPECT_EQ(level->text, c.levelText);
  // Milestones are logged by panel and twin alike. A tap ends at level 4 and reaches neither.
  EXPECT_EQ(pf::PlayerPrefs::GetInt("character_level_10"), c.oneClick ? 1 : 0);
  EXPECT_EQ(pf::PlayerPrefs::GetInt("character_level_20"), c.oneClick ? 1 : 0);
}

// Each feed is run once as the panel and once as the twin. The levels come out the same, while the
// counts trade places: a tap gives 1 action and 3 daily for the panel, but 3 actions and 0 daily
// for the twin.
INSTANTIATE_TEST_SUITE_P(Feeds, FeedingTwinTest,
                         ::testing::Values(TwinCase{"PanelTap", false, false, 1, 3, "Lv 4 / 30"},
                                           TwinCase{"TwinTap", true, false, 3, 0, "Lv 4"},
                                           TwinCase{"PanelOneClick", false, true, 1, 16, "Lv 25 / 30"},
                                           TwinCase{"TwinOneClick", true, true, 16, 0, "Lv 25"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
