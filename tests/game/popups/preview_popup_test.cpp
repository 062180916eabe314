// The level in miniature: the sizes and places of its pictures from the panel's width, the
// data form's colours, covers and leaves, the live form's scroll to the lowest row, and the event
// start popup's preview button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/localization.h"
#include "game/board/bubble_pools.h"
#include "game/board/color_bubble.h"
#include "game/board/level.h"
#include "game/board/level_goal.h"
#include "game/board/level_info.h"
#include "game/board/level_system.h"
#include "game/popups/game_popups.h"
#include "game/popups/level_start_popups.h"
#include "game/popups/preview_popup.h"
#include "game/popups/tile_popups.h"
#include "platform/core/log.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tests/game/popups/board_rows.h"
#include "tests/game/screen/screen_scene.h"
#include "tests/ui/popups/screen_test_util.h"

namespace {

using PellmoraKit::ColorBubbleType;
using PellmoraKit::LevelInfo;
using PellmoraKit::PreviewPanel;
using PellmoraKit::PreviewPopup;
using PellmoraKit::TileSystem;

constexpr float kEps = 2e-3f;

TileSystem Table() {
  TileSystem tiles;
  tiles.tileNameSpritePairs = {{"Red", "Bubble/Red"},       {"Blue", "Bubble/Blue"},     {"Random3", "Bubble/Random"},
                               {"Stone", "Blocker/Stone"},  {"MinusTwo", "Cover/MinusTwo"}, {"Ice", "Cover/Ice"},
                               {"LeafUI", "Collectable/Leaf"}};
  return tiles;
}

pf::RectTransform* Rect(pf::GameObject* object) { return object->GetComponent<pf::RectTransform>(); }

// A scroll view 500 wide and 490 high with its content and the viewable-area band.
struct PanelFixture {
  PanelFixture() {
    screens_test::ScreenFixture::Quiet();
    pf::GameObject* view = pf::CreateUIObject("ScrollView");
    Rect(view)->SetSizeDelta({500, 490});
    pf::GameObject* content = pf::CreateUIObject("Content", view);
    Rect(content)->SetAnchors({0.5f, 1}, {0.5f, 1});
    Rect(content)->SetPivot({0.5f, 1});
    Rect(content)->SetSizeDelta({500, 490});
    pf::GameObject* area = pf::CreateUIObject("ViewableArea", content);
    Rect(area)->SetAnchors({0, 1}, {1, 1});
    Rect(area)->SetPivot({0.5f, 1});
    Rect(area)->SetSizeDelta({0, 0});
    panel = view->AddComponent<PreviewPanel>();
    panel->scrollViewRT = Rect(view);
    panel->levelPreviewPanelRT = Rect(content);
    panel->viewableAreaRT = Rect(area);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (pf::GameObject* o : panel->Pictures()) names.push_back(o->Name());
    return names;
  }
  pf::Vec2 At(size_t picture) const { return Rect(panel->Pictures()[picture])->anchoredPosition(); }

  pf::HeadlessRunner runner;
  PreviewPanel* panel = nullptr;
};

TEST(PreviewPanelTest, TwelveRowsOnAPanel500WideTakeTheirSizesFromTheWidth) {
  PanelFixture f;
  std::vector<std::string> rows(12, "Red Blue . Red Blue . Red Blue . Red");
  for (size_t i = 1; i < rows.size(); i += 2) rows[i] = "Red . Blue . Red . Blue . Red";
  f.panel->Init(Table(), BoardOfRows(rows));
  const PreviewPanel::Geometry& g = f.panel->LastGeometry();
  EXPECT_NEAR(g.tile, 50, kEps);
  EXPECT_NEAR(g.rowStep, 36.806, kEps);
  EXPECT_NEAR(g.topSpace, 195.418, kEps);
  const float extra = 490 - 195.418f - 8 * 36.806f;
  EXPECT_NEAR(g.extra, extra, kEps);
  pf::RectTransform* content = f.panel->levelPreviewPanelRT.Get();
  EXPECT_NEAR(content->rect().height, 195.418f + extra + 447.367f, kEps);
  EXPECT_NEAR(content->rect().width, 500, kEps);
  EXPECT_NEAR(content->anchoredPosition().y, 3 * 36.806f, kEps);
  // The band over the eight rows a screen shows, just below the top space.
  pf::RectTransform* area = f.panel->viewableAreaRT.Get();
  EXPECT_NEAR(area->rect().height, 50 * 7.0621777f * 0.85f, kEps);
  EXPECT_NEAR(area->rect().width, 500, kEps);
  EXPECT_NEAR(area->anchoredPosition().y, -195.418f, kEps);

  // Row 0, column 0 and row 1, column 2 (odd rows half a cell right), each a tile square.
  const auto pictures = f.panel->Pictures();
  ASSERT_FALSE(pictures.empty());
  EXPECT_NEAR(f.At(0).x, 0.5f * 50 * 0.91f, kEps);
  EXPECT_NEAR(f.At(0).y, -(0.5f * 50 * 0.85f + 195.418f), kEps);
  EXPECT_NEAR(Rect(pictures[0])->rect().width, 50, kEps);
  const size_t row1col2 = 7 + 1;  // row 0 holds seven pictures; row 1's second is at column 2
  EXPECT_NEAR(f.At(row1col2).x, 3.0f * 50 * 0.91f, kEps);
  EXPECT_NEAR(f.At(row1col2).y, -((0.8660254f + 0.5f) * 50 * 0.85f + 195.418f), kEps);
  // The top bar comes last, a band W wide above the first row.
  pf::GameObject* bar = pictures.back();
  EXPECT_EQ(bar->Name(), "TopBar");
  EXPECT_NEAR(Rect(bar)->rect().width, 500, kEps);
  EXPECT_NEAR(Rect(bar)->rect().height, 500 * 2 / 85.f, kEps);
  EXPECT_NEAR(Rect(bar)->anchoredPosition().y, -(195.418f - 500 * 2 / 85.f), kEps);
}

TEST(PreviewPanelTest, TheDataFormResolvesColoursDrawsCoversAboveAndLeavesOnlyForALeafGoal) {
  struct Case {
    const char* what;
    bool leafGoal;
    std::vector<std::string> names;
  } cases[] = {
      {"no leaf goal", false, {"Blue", "Random3", "Red", "MinusTwo", "Stone", "TopBar"}},
      {"a leaf goal", true, {"Blue", "Random3", "Red", "MinusTwo", "Stone", "TopBar", "Leaf", "Leaf", "Leaf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PanelFixture f;
    // Random2 is the second colour; Random3 has none of two and keeps its own name; a cover
    // follows its bubble; a cell the table lacks is skipped with an error.
    LevelInfo level = BoardOfRows({"Random2 Random3 Red+MinusTwo", "Stone Fish"});
    level.AvailableColors = {ColorBubbleType::Red, ColorBubbleType::Blue};
    if (c.leafGoal) level.Goals.push_back(std::make_shared<PellmoraKit::CollectLeavesGoal>());
    pf::Log::ClearCaptured();
    f.panel->Init(Table(), level);
    EXPECT_EQ(f.Names(), c.names);
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Random3 has idx out of range of available colors"));
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "cannot recognize tile name Fish"));
    // The cover lies on its bubble's cell.
    EXPECT_NEAR(f.At(3).x, f.At(2).x, kEps);
    EXPECT_NEAR(f.At(3).y, f.At(2).y, kEps);
    if (c.leafGoal) {
      // One tile above the first row, over each of its cells.
      EXPECT_NEAR(f.At(6).x, f.At(0).x, kEps);
      EXPECT_NEAR(f.At(6).y, f.At(0).y + 50, kEps);
    }
  }
}

TEST(PreviewPanelTest, TheLiveFormScrollsToTheLowestRowHoldingABubble) {
  PanelFixture f;
  const float r = 50 * 0.8660254f * 0.85f;
  // An empty board: b = -1.
  Level empty(12, 10);
  EXPECT_EQ(PreviewPanel::GetBottomRowIdx(empty), -1);
  f.panel->Init(Table(), empty, {});
  EXPECT_NEAR(f.panel->levelPreviewPanelRT->anchoredPosition().y, -8 * r, kEps);
  EXPECT_NEAR(f.panel->levelPreviewPanelRT->anchoredPosition().y, -294.449f, kEps);

  // Bubbles in rows 0 and 11; an iced red one is drawn with its cover, leaves where they hang.
  PanelFixture live;
  Level board(12, 10);
  auto put = [&](int row, int column, ColorBubbleType type, PellmoraKit::CoverType cover) {
    pf::GameObject* o = pf::GameObject::Create("Bubble");
    auto* bubble = o->AddComponent<ColorBubble>();
    bubble->Type = type;
    bubble->CoverType = cover;
    ASSERT_TRUE(board.SetTile(row, column, bubble));
  };
  put(0, 1, ColorBubbleType::Red, PellmoraKit::CoverType::Ice);
  put(11, 8, ColorBubbleType::Blue, PellmoraKit::CoverType::None);
  EXPECT_EQ(PreviewPanel::GetBottomRowIdx(board), 11);
  live.panel->Init(Table(), board, {false, true});
  EXPECT_NEAR(live.panel->levelPreviewPanelRT->anchoredPosition().y, 3 * r + r * (11 - 10), kEps);
  EXPECT_EQ(live.Names(), (std::vector<std::string>{"Red", "Ice", "Blue", "TopBar", "Leaf"}));
  EXPECT_NEAR(live.At(2).x, (8 + 0.5f + 0.5f) * 50 * 0.91f, kEps);
}

// An event level's start popup: its tile row, and its preview button opens the miniature.
struct OneEventLevel : PellmoraKit::GameScreenServices {
  std::shared_ptr<LevelInfo> level = PellmoraKit::FileUtils::LoadLevel("Level7");
  std::shared_ptr<LevelInfo> GetCurrentEventLevelInfo() const override { return level; }
};

TEST(PreviewPopupTest, TheEventStartPopupsPreviewButtonOpensTheLevelInMiniature) {
  screens_test::ScreenFixture f;
  PellmoraKit::GamePopups::RegisterTemplates();
  OneEventLevel& event = screen_test::InstallServices<OneEventLevel>();
  ASSERT_NE(event.level, nullptr);
  auto* start = f.screen->OpenPopup<PellmoraKit::StartEventGamePopup>(PellmoraKit::StartEventGamePopup::kKey);
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(start->LoadEventLevel(false));
  f.runner.StepSeconds(0.5);
  const std::vector<std::string> tiles = PellmoraKit::TileDisplayPanel::DistinctTileNames(*event.level);
  ASSERT_FALSE(tiles.empty());
  ASSERT_EQ(start->tileDisplayPanel->Icons().size(), tiles.size());

  // A tap on the button, as the player makes it.
  pf::Transform* button = start->transform().Find("PreviewButton");
  ASSERT_NE(button, nullptr);
  const pf::Rect at = Rect(button->gameObject())->screenRect();
  const pf::Vec2 centre{at.x + at.width / 2, at.y + at.height / 2};
  f.runner.PointerDown(centre);
  f.runner.Step();
  f.runner.PointerUp(centre);
  f.runner.Step();
  auto* preview = dynamic_cast<PreviewPopup*>(f.screen->GetCurrentPopup());
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->previewTitleText->text, start->levelText->text);
  EXPECT_NE(preview->previewTitleText->text.find("1-1"), std::string::npos) << preview->previewTitleText->text;
  ASSERT_EQ(preview->tileDisplayPanel->Icons().size(), tiles.size());
  for (size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_EQ(preview->tileDisplayPanel->Icons()[i]->tileName, tiles[i]);
    EXPECT_NE(preview->tileDisplayPanel->Icons()[i]->tileImage->sprite, nullptr) << tiles[i];
  }
  // Every cell of the level is drawn, with the top bar.
  EXPECT_GE(preview->previewPanel->Pictures().size(), static_cast<size_t>(event.level->GetTotalBubbleNum() + 1));
  for (const std::string& key : PellmoraKit::GamePopups::TemplateKeys()) pf::Resources::UnregisterTemplate(key);
}

// The game screen's help button: the level's tiles and its live board in miniature, the board's
// bubbles out of view while the help is open.
TEST(PreviewPopupTest, TheGameScreensHelpButtonShowsTheLevelsTilesAndItsLiveBoard) {
  screen_test::ScreenScene scene;
  PellmoraKit::GamePopups::RegisterTemplates();
  scene.Open(13);  // special tiles, none introduced here
  ASSERT_TRUE(scene.runner.StepUntil([&] { return scene.screen->CanPlayerShoot(); }, 300));
  const std::vector<std::string> tiles = PellmoraKit::TileDisplayPanel::DistinctTileNames(*scene.screen->GetLevelInfo());
  ASSERT_FALSE(tiles.empty());
  int bubbles = 0;
  for (int r = 0; r < scene.screen->GetLevel()->Rows; ++r)
    for (int c = 0; c < scene.screen->GetLevel()->Width(r); ++c) bubbles += scene.screen->GetLevel()->GetTile(r, c) ? 1 : 0;

  pf::GameObject* button = pf::GameObject::Find("HelpButton");
  ASSERT_NE(button, nullptr);
  const pf::Rect at = Rect(button)->screenRect();
  const pf::Vec2 centre{at.x + at.width / 2, at.y + at.height / 2};
  scene.runner.PointerDown(centre);
  scene.runner.Step();
  scene.runner.PointerUp(centre);
  scene.runner.Step();
  auto* help = dynamic_cast<PellmoraKit::HelpInfoPopup*>(scene.screen->GetCurrentPopup());
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(help->tileDisplayPanel->Icons().size(), tiles.size());
  for (size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(help->tileDisplayPanel->Icons()[i]->tileName, tiles[i]);
  // A picture per live bubble (covers and leaves add more), then the top bar.
  EXPECT_GE(help->previewPanel->Pictures().size(), static_cast<size_t>(bubbles + 1));
  EXPECT_FLOAT_EQ(scene.screen->BubblePool->transform().position().y, 1000);
  EXPECT_EQ(scene.Bubbles().NumBubblesLeft(), scene.screen->GetLevelInfo()->NumBubbles);  // the tap shot nothing
  help->Close();
  EXPECT_FLOAT_EQ(scene.screen->BubblePool->transform().position().y, 0);
  for (const std::string& key : PellmoraKit::GamePopups::TemplateKeys()) pf::Resources::UnregisterTemplate(key);
}

}  // namespace
