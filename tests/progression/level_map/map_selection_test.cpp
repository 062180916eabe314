#include <gtest/gtest.h>

#include "foundation/level_saves.h"
#include "foundation/player_saves.h"
#include "game/board/level_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "progression/level_map/map_fixture.h"
#include "progression/level_map/map_selection_popup.h"

using PellmoraKit::AreaInfoRenderer;
using PellmoraKit::LevelSystem;
using PellmoraKit::MapSelectionPopup;

namespace map_test {
namespace {

class MapSelectionTest : public MapFixture {
 protected:
  // 105 levels, 20 a map, 10 maps a world.
  void SetUp() override {
    MapFixture::SetUp();
    config->MapNumPerWorld = 10;
    levels->levelAnnotations.resize(105);
    levels->mapAreaBackgroundSprites = {"MapAreas/Meadow", "MapAreas/Lake"};
    tiles->tileNameSpritePairs = {{"Blue", "Tiles/Blue"}, {"Stone", "Tiles/NoSuchPicture"}, {"Red", "Tiles/Red"}};
  }
  MapSelectionPopup* Open() {
    MapSelectionPopup* popup =
        screen->OpenPopup<MapSelectionPopup>("Popups/MapSelectionPopup", [this](MapSelectionPopup* p) {
          p->gameConfig = config;
          p->levelSystem = levels;
          p->tileSystem = tiles;
          p->Init();
        });
    runner.Step();
    return popup;
  }

  std::shared_ptr<LevelSystem> levels = std::make_shared<LevelSystem>();
  std::shared_ptr<PellmoraKit::TileSystem> tiles = std::make_shared<PellmoraKit::TileSystem>();
};

// World 0 of 105 levels lists five areas (levels 1-100); levels 101-105 get no row and there is no
// next world. Each area gets the tiles introduced on f < level <= end, from a list out of order.
TEST_F(MapSelectionTest, TheHundredAndFiveLevelExampleListsFiveAreas) {
  levels->tileIntros = {{21, "Red"}, {1, "Blue"}, {101, "Red"}, {20, "Stone"}, {100, "Blue"}, {41, "Red"}, {20, "Red"}};
  ProgressSaves::NextLevel().Set(25);
  MapSelectionPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->titleText->text, "Map 1");
  std::vector<AreaInfoRenderer*> rows = popup->Rows();
  ASSERT_EQ(rows.size(), 5u);
  struct Row {
    int start, end;
    bool available;
    std::vector<std::string> tiles;
    int shownTiles;
  };
  const std::vector<Row> expected = {{1, 20, true, {"Blue", "Stone", "Red"}, 2},
                                     {21, 40, true, {"Red"}, 1},
                                     {41, 60, false, {"Red"}, 1},
                                     {61, 80, false, {}, 0},
                                     {81, 100, false, {"Blue"}, 1}};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i]->startLevelIdx, expected[i].start);
    EXPECT_EQ(rows[i]->endLevelIdx, expected[i].end);
    EXPECT_EQ(rows[i]->isAreaAvailable, expected[i].available);
    EXPECT_EQ(rows[i]->tileNames, expected[i].tiles);
    // A tile without a picture shows nothing.
    EXPECT_EQ(rows[i]->tileDisplayPanel->ChildCount(), expected[i].shownTiles);
    EXPECT_EQ(rows[i]->levelRangeText->text,
              "Level " + std::to_string(expected[i].start) + " - " + std::to_string(expected[i].end));
    // Backgrounds go round the list; a closed area is grey.
    EXPECT_EQ(rows[i]->areaBackgroundImage->sprite, rows[i % 2]->areaBackgroundImage->sprite);
    EXPECT_EQ(rows[i]->areaBackgroundImage->color.r < 1, !expected[i].available);
  }
  EXPECT_FALSE(popup->hasPreviousWorld);
  EXPECT_FALSE(popup->hasNextWorld);
  popup->ToNextWorld();
  EXPECT_EQ(popup->worldIdx, 0);
}

// A world with a next one: the button goes there and back, and the rows are made anew.
TEST_F(MapSelectionTest, TheWorldButtonsMoveOnlyWhereThereIsAWorld) {
  config->MapNumPerWorld = 2;  // worlds of 40 levels: 1-40, 41-80, 81-105
  ProgressSaves::LastSelectedLevel().Set(45);
  MapSelectionPopup* popup = Open();
  EXPECT_EQ(popup->worldIdx, 1);
  EXPECT_TRUE(popup->hasPreviousWorld);
  EXPECT_TRUE(popup->hasNextWorld);
  popup->ToNextWorld();
  EXPECT_EQ(popup->titleText->text, "Map 3");
  ASSERT_EQ(popup->Rows().size(), 1u) << "levels 81-100 fill one area; 101-105 none";
  EXPECT_FALSE(popup->hasNextWorld);
  EXPECT_LT(popup->nextWorldButtonImage->color.r, 1);
  popup->ToNextWorld();
  EXPECT_EQ(popup->worldIdx, 2);
  popup->ToPreviousWorld();
  popup->ToPreviousWorld();
  popup->ToPreviousWorld();
  EXPECT_EQ(popup->worldIdx, 0);
  EXPECT_EQ(popup->Rows().size(), 2u);
}

// Normal stars add what each level stores; the purple total counts 3 for every difficult-mode
// level, whatever stars it stores.
TEST_F(MapSelectionTest, StarTotalsOfAnArea) {
  LevelSaves::Stars(3).Set(1);
  LevelSaves::Stars(7).Set(0);
  LevelSaves::Stars(12).Set(3);
  LevelSaves::DifficultStars(3).Set(1);
  LevelSaves::DifficultStars(7).Set(1);
  LevelSaves::DifficultStars(21).Set(1);  // the next area's
  MapSelectionPopup* popup = Open();
  AreaInfoRenderer* first = popup->Rows().front();
  EXPECT_EQ(first->normalStarNumText->text, "4 / 60");
  EXPECT_EQ(first->purpleStarNumText->text, "6 / 60");
}

// An empty background list leaves the rows without a picture instead of failing.
TEST_F(MapSelectionTest, AnEmptyBackgroundListIsGuarded) {
  levels->mapAreaBackgroundSprites.clear();
  MapSelectionPopup* popup = Open();
  ASSERT_EQ(popup->Rows().size(), 5u);
  for (AreaInfoRenderer* row : popup->Rows()) EXPECT_EQ(row->areaBackgroundImage->sprite, nullptr);
  EXPECT_TRUE(Logged("lists no area backgrounds"));
}

// An open area jumps the map to its first level and closes the popup; a closed one does nothing.
TEST_F(MapSelectionTest, PressingAnAreaJumpsOnlyWhenItIsOpen) {
  ProgressSaves::NextLevel().Set(30);
  MapSelectionPopup* popup = Open();
  std::vector<AreaInfoRenderer*> rows = popup->Rows();
  rows[2]->gameObject()->GetComponent<pf::Button>()->Press();
  EXPECT_TRUE(screen->calls.empty());
  EXPECT_FALSE(popup->IsClosing());
  rows[1]->gameObject()->GetComponent<pf::Button>()->Press();
  EXPECT_EQ(screen->calls, (std::vector<std::string>{"jump 21"}));
  EXPECT_TRUE(popup->IsClosing());
}

}  // namespace
}  // namespace map_test
