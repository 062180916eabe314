// The rules on the largest shipped board (Level10, 20 rows of 10). One whole shot resolution in
// the scene: the snap, the touched neighbours, the match, the pops ring by ring, the falling
// islands and the round end with its bookkeeping, the bubbles on screen following the board;
// the same shot on the rules' model alone; and a whole level played from the model alone, each
// shot's landing chosen from the model. The rules timeline runs to its end at once, so the
// figures are the CPU the rules spend on a shot, without the frames it is spread over in play.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "foundation/object_pool.h"
#include "foundation/values.h"
#include "game/board/board_effects.h"
#include "game/board/bubble_factory.h"
#include "game/board/bubble_pools.h"
#include "game/board/bubble_templates.h"
#include "game/board/color_bubble.h"
#include "game/board/game_configuration.h"
#include "game/board/level_info.h"
#include "game/board/level_utils.h"
#include "game/board/pieces.h"
#include "game/rules/game_logic.h"
#include "game/rules/rules_model.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"

namespace {

using namespace PellmoraKit;

// The rules engine without its saved statistics, to tell the rules' own work from the store's.
class UnsavedLogic : public GameLogic {
 public:
  void RecordGameStatistics() override {}
};

struct Scene {
  // The level played: Level10 unless another is given.
  explicit Scene(bool saveStatistics = true, std::shared_ptr<LevelInfo> played = nullptr) : runner(7) {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    auto* pools = pf::GameObject::Create("Pools");
    bubblePool = pools->AddComponent<BubblePool>();
    fxPool = pools->AddComponent<FxPool>();
    FillBubblePools(*bubblePool, *fxPool, 1.0f);
    auto* screen = pf::GameObject::Create("GameScreen");
    logic = saveStatistics ? screen->AddComponent<GameLogic>() : screen->AddComponent<UnsavedLogic>();
    factory = screen->AddComponent<BubbleFactory>();
    factory->GameLogic = logic;
    factory->BubblePool = bubblePool;
    auto config = std::make_shared<GameConfiguration>();
    config->DefaultBubbleScore = 10;
    logic->gameConfig = config;
    logic->bubblePool = bubblePool;
    logic->fxPool = fxPool;
    logic->bubbleFactory = factory;
    info = played ? played : FileUtils::LoadLevel("Level10");
    layout = ScreenLayoutInfo::ForBoard(1, 1, info->Rows, info->Columns);
    factory->PreLevelInitialize(*info);
  }

  // The board as the level file has it, bubbles taken back from their pools (the fallen ones
  // too, which in play go back 2 s later), after a frame as play would have between shots.
  void Build() {
    if (level)
      for (auto& row : level->Tiles)
        for (auto& slot : row)
          if (Bubble* b = slot.Get()) ReturnToPool(b->gameObject());
    for (auto& ref : fallen)
      if (Bubble* b = ref.Get(); b && b->gameObject()->activeSelf()) ReturnToPool(b->gameObject());
    fallen.clear();
    // Effects go back after a second of play.
    for (auto* pool : fxPool->gameObject()->GetComponentsInChildren<ObjectPool>()) pool->Reset();
    runner.Step(1);
    level = std::make_unique<Level>(factory->CreateLevel(*info, layout));
    logic->Reset();
    logic->SetGameInfo(level.get(), info, layout.TileWidth, layout.TileHeight, layout.TotalWidth, layout.TotalHeight,
                       nullptr, nullptr);
    logic->StartGame();
  }
  static void ReturnToPool(pf::GameObject* object) {
    auto* marker = object->GetComponent<PooledObject>();
    if (marker && marker->Pool) marker->Pool->ReturnObject(object);
  }

  pf::HeadlessRunner runner;
  BubblePool* bubblePool = nullptr;
  FxPool* fxPool = nullptr;
  GameLogic* logic = nullptr;
  BubbleFactory* factory = nullptr;
  std::shared_ptr<LevelInfo> info;
  ScreenLayoutInfo layout;
  std::unique_ptr<Level> level;
  std::vector<pf::Ref<Bubble>> fallen;
};

// A free cell next to the board and a colour: the one joining the largest group, or the first
// joining a group of the wanted size.
struct Aim {
  int row = 0, column = 0;
  ColorBubbleType color = ColorBubbleType::Red;
};
Aim ChooseShot(const Level& level, size_t wanted) {
  Aim best;
  size_t bestGroup = 0;
  for (int r = 0; r <= level.Rows; ++r)
    for (int c = 0; c < level.Width(r); ++c) {
      if (level.GetTile(r, c)) continue;
      for (auto [nr, nc] : LevelUtils::NeighbourCells(r, c)) {
        auto* n = dynamic_cast<ColorBubble*>(level.GetTile(nr, nc));
        if (!n) continue;
        size_t group = LevelUtils::GetMatches(level, n).size();
        if (wanted ? group == wanted && bestGroup != wanted : group > bestGroup) {
          bestGroup = group;
          best = {r, c, n->Type};
        }
      }
    }
  return best;
}

// Times the shot at `aim`, on the board built afresh before each one (outside the timing); the
// counts are the last shot's.
struct ShotCounts {
  int popped = 0, dropped = 0;
};
ShotCounts TimeShots(benchmark::State& state, Scene& scene, const Aim& aim) {
  ShotCounts counts;
  scene.logic->Destroyed += [&](Bubble*) { ++counts.popped; };
  scene.logic->Dropped += [&](Bubble* b) {
    ++counts.dropped;
    scene.fallen.emplace_back(b);
  };
  for (auto _ : state) {
    state.PauseTiming();
    scene.Build();
    counts = {};
    auto* shot = scene.factory->CreateColorBubble(aim.color)->GetComponent<Bubble>();
    const pf::Vec2 at = LevelUtils::CalculatePosition(scene.layout, aim.row, aim.column);
    shot->transform().SetPosition({at.x, at.y, 0});
    Bubble* touched = nullptr;
    for (auto [r, c] : LevelUtils::NeighbourCells(aim.row, aim.column))
      if ((touched = scene.level->GetTile(r, c))) break;
    state.ResumeTiming();

    scene.logic->OnNewRound();
    scene.logic->HandleMatches(shot, touched);
    scene.logic->timeline().RunAll();
    benchmark::DoNotOptimize(scene.logic->CheckGoalCount());
  }
  return counts;
}

// range(0): the size of the group the shot joins, 0 for the largest on the board; range(1): 1
// when the shot's statistics are saved, as in play.
void BM_ShotResolutionOnLargestBoard(benchmark::State& state) {
  Scene scene(state.range(1) != 0);
  scene.Build();
  const Aim aim = ChooseShot(*scene.level, static_cast<size_t>(state.range(0)));
  const auto [popped, dropped] = TimeShots(state, scene, aim);
  state.counters["popped"] = popped;
  state.counters["dropped"] = dropped;
}
// A shot joining a group of three (five pop, with a second group it touches), and the shot
// that joins the board's largest group (35 pop and an island falls).
BENCHMARK(BM_ShotResolutionOnLargestBoard)
    ->ArgNames({"group", "saved"})
    ->Args({3, 1})
    ->Args({3, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// The model alone: no engine, no scene, no bubble objects.

// The largest shipped level, its random cells in the level's own colour order.
struct ModelLevel {
  ModelLevel() {
    pf::Log::SetQuiet(true);
    info = FileUtils::LoadLevel("Level10");
  }
  BoardModel Board() const { return BoardOfLevel(*info, info->AvailableColors); }
  std::shared_ptr<LevelInfo> info;
};

// The launcher's count as the model sees it: the level's bubbles, one per shot, and what the
// rules give or take.
struct CountingHost : RulesHost {
  int left = 0;
  int events = 0;
  bool OutOfBubbles() const override { return left <= 0; }
};

// The attachable cell joining the largest group of the colour (the first of equal ones), and the
// piece it rests against; none when the board has no free cell next to it.
struct ModelAim {
  int row = 0, column = 0;
  PieceId touched = 0;
  size_t group = 0;
  bool found = false;
};
ModelAim ChooseLanding(const BoardModel& board, ColorBubbleType color) {
  ModelAim best;
  for (int r = 0; r <= board.Rows; ++r)
    for (int c = 0; c < board.Width(r); ++c) {
      if (board.At(r, c)) continue;
      PieceId touched = 0;
      std::vector<PieceId> group;
      for (auto [nr, nc] : BoardModel::NeighbourCells(r, c)) {
        const Piece* n = board.At(nr, nc);
        if (!n) continue;
        if (!touched) touched = n->id;
        if (!n->IsColor() || n->color != color) continue;
        for (PieceId id : board.Matches(*n))
          if (std::find(group.begin(), group.end(), id) == group.end()) group.push_back(id);
      }
      // A cell touching nothing holds only at the ceiling.
      if (!touched && r != 0) continue;
      if (!best.found || group.size() > best.group) best = {r, c, touched, group.size(), true};
    }
  return best;
}

// range(0): 1 when a listener hears every event, as the scene's does.
void BM_LevelPlayedFromTheModel(benchmark::State& state) {
  const ModelLevel level;
  int shots = 0, levels = 0, won = 0;
  for (auto _ : state) {
    pf::Random::Seed(11);
    CountingHost host;
    host.left = level.info->NumBubbles;
    RulesModel model;
    model.host = &host;
    model.defaultBubbleScore = 10;
    if (state.range(0))
      model.listener = [&host](const RulesEvent& e) {
        ++host.events;
        if (e.kind == RulesEventKind::BubblesChanged) host.left += e.amount;
      };
    model.SetLevel(level.Board(), level.info);
    model.StartGame();
    double seconds = 0;
    while (model.GameStarted() && host.left > 0) {
      std::vector<ColorBubbleType> colors;
      for (const auto& row : model.board().Tiles)
        for (const Piece& p : row)
          if (p.id && p.IsColor() && std::find(colors.begin(), colors.end(), p.color) == colors.end())
            colors.push_back(p.color);
      if (colors.empty()) break;
      const ColorBubbleType color = colors[static_cast<size_t>(pf::Random::Range(0, static_cast<int>(colors.size())))];
      const ModelAim aim = ChooseLanding(model.board(), color);
      if (!aim.found) break;
      --host.left;
      const auto start = std::chrono::steady_clock::now();
      model.OnNewRound();
      model.Land({Piece::Color(color), aim.row, aim.column, aim.touched, aim.touched == 0});
      model.timeline().RunAll();
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ++shots;
    }
    state.SetIterationTime(seconds);
    ++levels;
    won += model.GameWon() ? 1 : 0;
  }
  state.counters["shots_per_level"] = static_cast<double>(shots) / std::max(levels, 1);
  state.counters["won"] = static_cast<double>(won) / std::max(levels, 1);
  // The time of one shot: the level's time over its shots.
  state.counters["per_shot"] = benchmark::Counter(shots, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LevelPlayedFromTheModel)
    ->ArgName("listener")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The shots of BM_ShotResolutionOnLargestBoard on the model alone: the rules' own share of it.
void BM_ShotResolutionOnLargestBoardModel(benchmark::State& state) {
  const ModelLevel level;
  Scene scene(false);
  scene.Build();
  const Aim aim = ChooseShot(*scene.level, static_cast<size_t>(state.range(0)));
  // The same board as the scene's, its random cells in the scene's colour order.
  const BoardModel board = BoardOf(*scene.level);
  PieceId touched = 0;
  for (auto [r, c] : BoardModel::NeighbourCells(aim.row, aim.column))
    if (const Piece* p = board.At(r, c)) {
      touched = p->id;
      break;
    }
  int popped = 0, dropped = 0;
  std::unique_ptr<RulesModel> model;
  for (auto _ : state) {
    state.PauseTiming();
    // The last shot's model goes, and the next is made, outside the timing.
    model = std::make_unique<RulesModel>();
    model->defaultBubbleScore = 10;
    model->listener = [&](const RulesEvent& e) {
      popped += e.kind == RulesEventKind::Destroyed;
      dropped += e.kind == RulesEventKind::Fell;
    };
    model->SetLevel(board, level.info);
    model->StartGame();
    popped = dropped = 0;
    state.ResumeTiming();

    model->OnNewRound();
    model->Land({Piece::Color(aim.color), aim.row, aim.column, touched, false});
    model->timeline().RunAll();
    benchmark::DoNotOptimize(model->CheckGoalCount());
  }
  state.counters["popped"] = popped;
  state.counters["dropped"] = dropped;
}
BENCHMARK(BM_ShotResolutionOnLargestBoardModel)->ArgName("group")->Arg(3)->Arg(0)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Growth: the same shots on square boards of n rows by n columns, every cell held (95, 390, 1,580
// and 6,360 cells for n = 10, 20, 40, 80). What a shot costs should follow what it pops, not
// what the board holds.

enum GrowthShot { kWholeBoard = 0, kThreePop = 1 };

// Level10's goals and supply on an n by n board. kWholeBoard: one colour, so that a shot pops
// every cell; kThreePop: no two neighbours share a colour, but for a red pair in the bottom row.
std::shared_ptr<LevelInfo> SquareLevel(int n, GrowthShot shot) {
  pf::Log::SetQuiet(true);
  auto info = std::make_shared<LevelInfo>(*FileUtils::LoadLevel("Level10"));
  info->Rows = info->Columns = n;
  info->Tiles.clear();
  const char* names[] = {"Blue", "Green", "Yellow", "Purple"};
  std::vector<std::vector<int>> colors(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) {
    const int width = info->RowWidth(r);
    auto& row = colors[static_cast<size_t>(r)];
    row.assign(static_cast<size_t>(width), 0);
    std::string text;
    for (int c = 0; c < width; ++c) {
      // The cells before this one are coloured: take the first colour none of them shares.
      bool used[4] = {};
      for (auto [nr, nc] : BoardModel::NeighbourCells(r, c))
        if (nr >= 0 && nr < r + (nc < c ? 1 : 0) && nc >= 0 && nc < static_cast<int>(colors[static_cast<size_t>(nr)].size()))
          used[colors[static_cast<size_t>(nr)][static_cast<size_t>(nc)]] = true;
      int pick = 0;
      while (used[pick]) ++pick;
      row[static_cast<size_t>(c)] = pick;
      const bool pair = r == n - 1 && c < 2;
      text += shot == kWholeBoard ? "Blue" : pair ? "Red" : names[pick];
      text += ' ';
    }
    std::string error;
    info->Tiles.push_back(*ParseLevelRow(text, error));
  }
  info->NumBubbles = 1000;
  return info;
}

int CellsOf(const LevelInfo& info) { return info.GetTotalBubbleNum(); }

// The board's size and what popped, with the time of the shot over the cells on the board.
void CountCells(benchmark::State& state, int cells, int popped) {
  state.counters["cells"] = cells;
  state.counters["popped"] = popped;
  state.counters["per_cell"] =
      benchmark::Counter(static_cast<double>(cells) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// range(0): n; range(1): the shot (GrowthShot). The scene, statistics not saved.
void BM_ShotGrowth(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto shotKind = static_cast<GrowthShot>(state.range(1));
  Scene scene(false, SquareLevel(n, shotKind));
  scene.Build();
  const Aim aim = ChooseShot(*scene.level, shotKind == kThreePop ? 2 : 0);
  const auto [popped, dropped] = TimeShots(state, scene, aim);
  CountCells(state, CellsOf(*scene.info), popped);
  state.counters["dropped"] = dropped;
}
BENCHMARK(BM_ShotGrowth)
    ->ArgNames({"n", "shot"})
    ->ArgsProduct({{10, 20, 40, 80}, {kWholeBoard, kThreePop}})
    ->Unit(benchmark::kMicrosecond);

// The same shots on the model alone.
void BM_ShotGrowthModel(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto shotKind = static_cast<GrowthShot>(state.range(1));
  Scene scene(false, SquareLevel(n, shotKind));
  scene.Build();
  const Aim aim = ChooseShot(*scene.level, shotKind == kThreePop ? 2 : 0);
  const BoardModel board = BoardOf(*scene.level);
  PieceId touched = 0;
  for (auto [r, c] : BoardModel::NeighbourCells(aim.row, aim.column))
    if (const Piece* p = board.At(r, c)) {
      touched = p->id;
      break;
    }
  int popped = 0;
  std::unique_ptr<RulesModel> model;
  for (auto _ : state) {
    state.PauseTiming();
    model = std::make_unique<RulesModel>();
    model->defaultBubbleScore = 10;
    model->listener = [&](const RulesEvent& e) { popped += e.kind == RulesEventKind::Destroyed; };
    model->SetLevel(board, scene.info);
    model->StartGame();
    popped = 0;
    state.ResumeTiming();

    model->OnNewRound();
    model->Land({Piece::Color(aim.color), aim.row, aim.column, touched, false});
    model->timeline().RunAll();
    benchmark::DoNotOptimize(model->CheckGoalCount());
  }
  CountCells(state, CellsOf(*scene.info), popped);
}
BENCHMARK(BM_ShotGrowthModel)
    ->ArgNames({"n", "shot"})
    ->ArgsProduct({{10, 20, 40, 80}, {kWholeBoard, kThreePop}})
    ->Unit(benchmark::kMicrosecond);

// One saved statistics counter (a read and a committed write of the preference store, here in
// memory): each shot's bookkeeping makes one per counter that changed.
void BM_SavedCounterIncrease(benchmark::State& state) {
  pf::Log::SetQuiet(true);
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  for (auto _ : state) benchmark::DoNotOptimize(Values::IncreaseEntry(Values::DESTROYED_BUBBLE_NUM, 3));
}
BENCHMARK(BM_SavedCounterIncrease)->Unit(benchmark::kMicrosecond);

}  // namespace
