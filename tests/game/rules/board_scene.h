#pragma once
// A headless game scene for rules tests: a board built from a board text with the game's own
// bubble templates as the pictures of the rules' board, the rules in the scene, the factory and
// the scroll, a screen that keeps the input lock and a launcher that counts bubbles. Shots are
// fired straight into a free cell and the round runs on the engine's fake clock; the rules'
// events are kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/board/board_effects.h"
#include "game/board/board_text.h"
#include "game/board/bubble.h"
#include "game/board/bubble_factory.h"
#include "game/board/bubble_pools.h"
#include "game/board/bubble_templates.h"
#include "game/board/color_bubble.h"
#include "game/board/game_configuration.h"
#include "game/board/game_scroll.h"
#include "game/board/level_utils.h"
#include "game/rules/game_logic.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"

namespace rules_test {

using PellmoraKit::ColorBubbleType;

// Keeps the input lock as the game screen does and counts the outcomes.
struct TestScreen : PellmoraKit::GameScreenLink {
  int wins = 0, losses = 0;
  GameType type = GameType::Main;

  bool locked() const { return IsInputLocked(); }
  GameType gameType() const override { return type; }
  void OpenWinPopupAsync() override { ++wins; }
  void OpenLevelCompletedAnimation() override { ++wins; }
  void OpenWinEventPopupAsync() override { ++wins; }
  void OnLevelLose() override { ++losses; }
};

struct TestLauncher : PellmoraKit::LauncherLink {
  pf::Ref<Bubble> last;
  int left = 30;
  bool loaded = true;

  Bubble* LastShotBubble() const override { return last.Get(); }
  int NumBubblesLeft() const override { return left; }
  bool HasBubblesLeftToShoot() const override { return loaded; }
  void ChangeBubbleNum(int delta) override { left += delta; }
  void FillSkillProgress() override { ++skillFills; }
  void ResetSkillProgress() override { ++skillResets; }
  void AfterSkillReleased() override { ++skillsClosed; }
  void OnSpecialBubbleShot() override { ++specialShots; }
  void UpdateAvailableColors(std::vector<ColorBubbleType> colors) override { availableColors = std::move(colors); }
  int skillFills = 0, skillResets = 0, skillsClosed = 0, specialShots = 0;
  std::vector<ColorBubbleType> availableColors;
};

inline std::shared_ptr<PellmoraKit::GameConfiguration> TestConfiguration() {
  auto config = std::make_shared<PellmoraKit::GameConfiguration>();
  config->DefaultBubbleScore = 10;
  config->UnusedBubbleScore = 50;
  return config;
}

// Logic is the rules engine the scene runs (a subclass of GameLogic).
template <class Logic = PellmoraKit::GameLogic>
class BasicBoardScene {
 public:
  static constexpr float kTile = 1.0f;

  explicit BasicBoardScene(uint64_t seed = 1) : runner(seed, 1.0 / 60.0) {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    auto* poolObject = pf::GameObject::Create("Pools");
    pools = poolObject->AddComponent<BubblePool>();
    fx = poolObject->AddComponent<FxPool>();
    FillBubblePools(*pools, *fx, kTile);
    auto* screenObject = pf::GameObject::Create("GameScreen");
    logic = screenObject->AddComponent<Logic>();
    factory = screenObject->AddComponent<BubbleFactory>();
    scroll = screenObject->AddComponent<GameScroll>();
    factory->GameLogic = logic;
    factory->BubblePool = pools;
    scroll->gameScreen = &screen;
    logic->gameConfig = TestConfiguration();
    logic->gameScreen = &screen;
    logic->playerBubbles = &launcher;
    logic->gameScroll = scroll;
    logic->bubbleFactory = factory;
    logic->bubblePool = pools;
    logic->fxPool = fx;
    logic->model().recordEvents = true;
  }

  // Builds the board of a board text (or of a level) and starts the game.
  void Load(std::string_view text) {
    std::string error;
    auto parsed = PellmoraKit::LevelInfoFromText(text, &error);
    ASSERT_TRUE(parsed) << error;
    Load(std::make_shared<PellmoraKit::LevelInfo>(std::move(*parsed)));
  }
  void Load(std::shared_ptr<PellmoraKit::LevelInfo> levelInfo) {
    info = std::move(levelInfo);
    layout = ScreenLayoutInfo::ForBoard(kTile, kTile, info->Rows, info->Columns);
    factory->PreLevelInitialize(*info);
    level = std::make_unique<Level>(factory->CreateLevel(*info, layout));
    factory->PostLevelInitialize(*level);
    positions.assign(static_cast<size_t>(info->Rows), {});
    for (int r = 0; r < info->Rows; ++r)
      for (int c = 0; c < level->Width(r); ++c)
        positions[static_cast<size_t>(r)].push_back(LevelUtils::CalculatePosition(layout, r, c));
    logic->SetGameInfo(level.get(), info, layout.TileWidth, layout.TileHeight, layout.TotalWidth, layout.TotalHeight,
                       &positions, &leaves);
    scroll->SetGameInfo(level.get(), kTile, &positions, topLine.Get(), &leaves,
                        visibleRows > 0 ? visibleRows : info->VisibleRowNumber);
    logic->StartGame();
    runner.StepUntil([&] { return !screen.locked(); }, 120);
  }

  // A colour bubble taken from its pool and placed where it flies in from.
  Bubble* MakeShot(ColorBubbleType color, pf::Vec2 at) {
    auto* shot = factory->CreateColorBubble(color)->GetComponent<Bubble>();
    shot->transform().SetPosition({at.x, at.y, 0});
    return shot;
  }
  pf::Vec2 Cell(int row, int column) const { return LevelUtils::CalculatePosition(layout, row, column); }

  // The shot touches the board bubble at (row, column) from the point `from`.
  Bubble* ShootFrom(ColorBubbleType color, int touchedRow, int touchedColumn, pf::Vec2 from) {
    Bubble* touched = level->GetTile(touchedRow, touchedColumn);
    EXPECT_NE(touched, nullptr) << "no bubble to touch at " << touchedRow << "," << touchedColumn;
    Bubble* shot = MakeShot(color, from);
    Fire(shot);
    logic->HandleMatches(shot, touched);
    return shot;
  }
  // The shot comes to rest exactly on the free cell (row, column), touching a neighbour.
  Bubble* ShootInto(ColorBubbleType color, int row, int column) {
    Bubble* touched = nullptr;
    for (auto [r, c] : LevelUtils::NeighbourCells(row, column))
      if ((touched = level->GetTile(r, c))) break;
    Bubble* shot = MakeShot(color, Cell(row, column));
    Fire(shot);
    if (touched) {
      logic->HandleMatches(shot, touched);
    } else {
      shot->Shoot({0, 1});
      logic->HandleTopRowMatches(shot);
    }
    return shot;
  }
  void Fire(Bubble* shot) {
    logic->OnNewRound();
    launcher.last = shot;
    launcher.ChangeBubbleNum(-1);
    screen.LockInput(InputLockReason::Shot);
  }
  // Steps the fake clock until the round has ended and input is free again.
  bool Settle(int maxFrames = 600) {
    return runner.StepUntil([&] { return logic->PendingWork() == 0 && !screen.locked(); }, maxFrames);
  }
  std::string Board() const { return LevelToText(*level); }
  // The rules' piece in a cell (the test fails without one).
  PellmoraKit::Piece& PieceAt(int row, int column) {
    PellmoraKit::Piece* piece = logic->model().board().At(row, column);
    if (!piece) ADD_FAILURE() << "no piece at " << row << "," << column;
    static PellmoraKit::Piece none;
    return piece ? *piece : none;
  }
  // The events of the rules of one kind, in order.
  std::vector<PellmoraKit::RulesEvent> Events(PellmoraKit::RulesEventKind kind) const {
    std::vector<PellmoraKit::RulesEvent> out;
    for (const auto& e : logic->model().events)
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  // The combo counts the rules announced.
  std::vector<int> Combos() const {
    std::vector<int> out;
    for (const auto& e : Events(PellmoraKit::RulesEventKind::Combo)) out.push_back(e.amount);
    return out;
  }

  pf::HeadlessRunner runner;
  BubblePool* pools = nullptr;
  FxPool* fx = nullptr;
  Logic* logic = nullptr;
  BubbleFactory* factory = nullptr;
  GameScroll* scroll = nullptr;
  TestScreen screen;
  TestLauncher launcher;
  std::shared_ptr<PellmoraKit::LevelInfo> info;
  ScreenLayoutInfo layout;
  std::unique_ptr<Level> level;
  std::vector<std::vector<pf::Vec2>> positions;
  std::vector<pf::Ref<pf::GameObject>> leaves;
  // Set before Load: the ceiling line and the rows the scroll keeps in view.
  pf::Ref<pf::GameObject> topLine;
  int visibleRows = 0;
};

using BoardScene = BasicBoardScene<>;

// A board text as LevelToText writes it: blank lines dropped, cells one space apart.
inline std::string Trim(std::string_view text) {
  std::string out, line;
  auto flush = [&] {
    if (line.empty()) return;
    if (!out.empty()) out += '\n';
    out += line;
    line.clear();
  };
  bool gap = false;
  for (char ch : text) {
    if (ch == '\n') {
      flush();
      gap = false;
    } else if (ch == ' ' || ch == '\t') {
      gap = !line.empty();
    } else {
      if (gap) line += ' ';
      gap = false;
      line += ch;
    }
  }
  flush();
  return out;
}

}  // namespace rules_test
