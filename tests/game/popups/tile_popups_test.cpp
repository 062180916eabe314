// The tiles explained: the distinct tiles a level's row lists, the description popup in its
// single and paging forms, an icon's tap, and the game screen's first-time introduction of a
// level's new tile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/localization.h"
#include "foundation/values.h"
#include "game/board/level_info.h"
#include "game/board/level_system.h"
#include "game/popups/game_popups.h"
#include "game/popups/tile_popups.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "tests/game/popups/board_rows.h"
#include "tests/game/screen/screen_scene.h"
#include "tests/ui/popups/screen_test_util.h"

namespace {

using PellmoraKit::LevelInfo;
using PellmoraKit::TileDescriptionPopup;
using PellmoraKit::TileDisplayPanel;
using PellmoraKit::TileRenderer;
using PellmoraKit::TileSystem;

// Templates are registered in pf::Resources, outside the scene objects, so a test that registers
// them takes each key out again at its end and later tests start without them.
void UnregisterGamePopups() {
  for (const std::string& key : PellmoraKit::GamePopups::TemplateKeys()) pf::Resources::UnregisterTemplate(key);
}

// A plain or random colour adds no name of its own, only its cover's, while other tiles add their
// own. In the first case MinusOne gives MinusSign, Blue+Ice gives Ice, the second row brings
// nothing new, and Stone comes last. Order matters, since the vectors are compared whole.
TEST(TileRowTest, ALevelListsEachSpecialTileOnceInTheOrderFirstMet) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::string> names;
  } cases[] = {
      {"minus covers under one name, then ice",
       {"Red+MinusOne Blue Blue+Ice", "Green+MinusThree Red+Ice", "Blue+MinusTwo Stone Red"},
       {"MinusSign", "Ice", "Stone"}},
      {"plain colours only", {"Red Blue Green", "Blue . Red"}, {}},
      {"random colours contribute their covers, other tiles their names",
       {"Random1 . Bomb Random2+Cloud", "Fish Bomb Random3+Cloud"},
       {"Bomb", "Cloud", "Fish"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TileDisplayPanel::DistinctTileNames(BoardOfRows(c.rows)), c.names);
  }
}

// Covers both Init forms: one works the names out from a level and looks their pictures up in the
// tile table, the other takes names and pictures side by side.
TEST(TileRowTest, TheRowShowsThePicturesOfTheTableAndKeepsIconsWithout) {
  screens_test::ScreenFixture f;
  TileSystem tiles;
  tiles.tileNameSpritePairs = {{"Ice", "Cover/Ice"}, {"MinusSign", "Cover/MinusOne"}};
  pf::GameObject* holder = pf::CreateUIObject("Row", f.canvas->gameObject());
  auto* row = holder->AddComponent<TileDisplayPanel>();
  // Read left to right, the row gives Ice from the first cover, Stone itself, and MinusSign for
  // MinusTwo. The picture is looked up under that shared name, so the table needs a MinusSign
  // entry.
  row->Init(tiles, BoardOfRows({"Red+Ice Stone Red+MinusTwo"}));
  auto icons = row->Icons();
  ASSERT_EQ(icons.size(), 3u);
  EXPECT_EQ(icons[0]->tileName, "Ice");
  EXPECT_EQ(icons[1]->tileName, "Stone");
  EXPECT_EQ(icons[2]->tileName, "MinusSign");
  EXPECT_NE(icons[0]->tileImage->sprite, nullptr);
  EXPECT_EQ(icons[1]->tileImage->sprite, nullptr);  // not in the table
  // Fewer pictures than names: the icons past them have none, and it is said.
  pf::Log::ClearCaptured();
  // Two names against one picture: Bomb takes the null entry and Fish, at index 1, lies past the
  // end of the picture list.
  row->Init({"Bomb", "Fish"}, {nullptr});
  ASSERT_EQ(row->Icons().size(), 5u);  // earlier icons stay
  EXPECT_EQ(row->Icons()[4]->tileName, "Fish");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "have no picture"));
}

// The screen fixture is a member, so it is built before SetUp registers the templates and outlives
// TearDown, which removes them.
class TileDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override { PellmoraKit::GamePopups::RegisterTemplates(); }
  void TearDown() override { UnregisterGamePopups(); }

  // The cast gives null when the current popup is of another type, so tests check the result
  // before using it.
  TileDescriptionPopup* Front() { return dynamic_cast<TileDescriptionPopup*>(f.screen->GetCurrentPopup()); }
  // Steps one frame after opening and then returns whatever popup is in front, so a failed opening
  // shows up as null in the caller's assertion.
  TileDescriptionPopup* Open() {
    f.screen->OpenPopup<TileDescriptionPopup>(TileDescriptionPopup::kKey);
    f.runner.Step();
    return Front();
  }
  static bool Shown(const pf::Ref<pf::GameObject>& button) { return button->activeSelf(); }

  screens_test::ScreenFixture f;
};

TEST_F(TileDescriptionTest, TheSingleFormShowsPictureNameAndDescriptionWithoutPaging) {
  TileDescriptionPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  popup->Init("Stone");
  EXPECT_EQ(popup->tileNameText->text, "Stone");
  EXPECT_EQ(popup->tileDescriptionText->text, Translations::Translate("StoneDescription"));
  // The comparison above would also hold if both texts were empty, so this makes sure that a
  // description exists.
  EXPECT_FALSE(popup->tileDescriptionText->text.empty());
  EXPECT_NE(popup->tileImage->sprite, nullptr);
  EXPECT_FALSE(Shown(popup->prevButtonObj));
  EXPECT_FALSE(Shown(popup->nextButtonObj));
  // A name the table lacks: logged, the card keeps what it showed.
  pf::Log::ClearCaptured();
  popup->Init("Nothing");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "sprite not found!"));
  EXPECT_EQ(popup->tileNameText->text, "Stone");
}

// The index goes 1, 2, stays 2, then 1, 0, and stays 0. A button is hidden when no name lies on
// its side.
TEST_F(TileDescriptionTest, PagingWalksTheNamesAndStopsAtBothEnds) {
  TileDescriptionPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  const std::vector<std::string> names = {"Stone", "Ice", "Bomb"};
  popup->Init(names, "Ice");
  EXPECT_EQ(popup->tileIdx, 1);
  EXPECT_TRUE(Shown(popup->prevButtonObj));
  EXPECT_TRUE(Shown(popup->nextButtonObj));
  popup->NextButtonOnClicked();
  EXPECT_EQ(popup->tileNameText->text, "Bomb");
  EXPECT_FALSE(Shown(popup->nextButtonObj));
  popup->NextButtonOnClicked();  // past the last: nothing changes
  EXPECT_EQ(popup->tileIdx, 2);
  EXPECT_EQ(popup->ShownName(), "Bomb");
  popup->PrevButtonOnClicked();
  popup->PrevButtonOnClicked();
  EXPECT_EQ(popup->ShownName(), "Stone");
  EXPECT_EQ(popup->tileNameText->text, "Stone");
  EXPECT_FALSE(Shown(popup->prevButtonObj));
  EXPECT_TRUE(Shown(popup->nextButtonObj));
  popup->PrevButtonOnClicked();  // before the first: nothing changes
  EXPECT_EQ(popup->tileIdx, 0);

  // A name missing from the names: logged, no way back, the next page is the first name.
  pf::Log::ClearCaptured();
  // With the index at -1, one step forward gives 0, which is why Next leads to Stone.
  popup->Init(names, "Fish");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "should be contained in tileNames Stone,Ice,Bomb"));
  EXPECT_EQ(popup->tileIdx, -1);
  EXPECT_FALSE(Shown(popup->prevButtonObj));
  EXPECT_TRUE(Shown(popup->nextButtonObj));
  popup->NextButtonOnClicked();
  EXPECT_EQ(popup->ShownName(), "Stone");
}

TEST_F(TileDescriptionTest, AnIconOfARowOpensItsTileWithTheRowToPageThrough) {
  pf::GameObject* holder = pf::CreateUIObject("Row", f.canvas->gameObject());
  auto* row = holder->AddComponent<TileDisplayPanel>();
  row->Init({"Stone", "Ice"}, {nullptr, nullptr});
  // Calls the tap handler directly, without a pointer event. The icon hands over the names of its
  // whole row, so the card opens at index 1 with Stone behind it.
  row->Icons()[1]->TileOnClicked();
  f.runner.Step();
  ASSERT_NE(Front(), nullptr);
  EXPECT_EQ(Front()->ShownName(), "Ice");
  EXPECT_EQ(Front()->tileNames, (std::vector<std::string>{"Stone", "Ice"}));
  EXPECT_TRUE(Shown(Front()->prevButtonObj));
  Front()->Close();
  // Gives the closed card time to go, so that Front() below finds the newly opened one.
  f.runner.StepSeconds(1);
  // An icon made alone opens the single form.
  pf::GameObject* alone = pf::CreateUIObject("Icon", f.canvas->gameObject());
  auto* icon = alone->AddComponent<TileRenderer>();
  // The empty list of names is what makes the tap open the card without paging.
  icon->Init("Bomb", nullptr, {});
  icon->TileOnClicked();
  f.runner.Step();
  ASSERT_NE(Front(), nullptr);
  EXPECT_EQ(Front()->ShownName(), "Bomb");
  EXPECT_TRUE(Front()->tileNames.empty());
  EXPECT_FALSE(Shown(Front()->nextButtonObj));
}

TEST(TileIntroductionTest, ANewTileIsIntroducedOnceBeforeTheLevelsStories) {
  screen_test::ScreenScene scene;
  PellmoraKit::GamePopups::RegisterTemplates();
  // The card's title is compared with an English word below, so the language is fixed first.
  Translations::SetCurrentLanguage("English");
  screen_test::StoryRecorder& stories = screen_test::InstallServices<screen_test::StoryRecorder>();
  // Looks the popup up afresh on each call, so no pointer to a closed card is kept between steps.
  auto front = [&] { return dynamic_cast<TileDescriptionPopup*>(scene.screen->GetCurrentPopup()); };

  // Level 5 introduces the stone: its card opens after the goals, alone, before any story.
  scene.Open(5);
  ASSERT_TRUE(scene.runner.StepUntil([&] { return front() != nullptr; }, 300));
  EXPECT_EQ(front()->ShownName(), "Stone");
  EXPECT_EQ(front()->tileNameText->text, "Stone");
  EXPECT_FALSE(front()->nextButtonObj->activeSelf());
  EXPECT_FALSE(front()->prevButtonObj->activeSelf());
  // The flag is already set while the card is still open; it does not wait for the player to close
  // it.
  EXPECT_TRUE(Values::IsTriggered("finishIntroStone"));
  EXPECT_TRUE(stories.offered.empty());
  EXPECT_FALSE(scene.screen->CanPlayerShoot());
  front()->Close();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return scene.screen->CanPlayerShoot(); }, 120));
  // Closing the card lets the level go on: both stories are offered, in this order, by the time
  // the player can shoot.
  EXPECT_EQ(stories.offered, (std::vector<std::string>{"RainbowBubbleIntro", "Level5Intro"}));

  // The level again: no card, and nothing else after it.
  stories.offered.clear();
  scene.Open(5);
  // Here the wait has to run out: finishIntroStone is still set from the first opening, so no card
  // may appear at any step.
  EXPECT_FALSE(scene.runner.StepUntil([&] { return front() != nullptr; }, 240));
  EXPECT_TRUE(scene.screen->CanPlayerShoot());
  // The list was cleared before the level was opened again, so an entry here could only come from
  // the second opening.
  EXPECT_TRUE(stories.offered.empty());
  // This test does not use the fixture above, so it removes the templates itself.
  UnregisterGamePopups();
}

}  // namespace
