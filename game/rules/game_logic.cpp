/*
 * Stands between the scene and the rules: it turns a stopped shot into a piece and a cell for the
 * rules, and the events they raise into changes on screen. SetGameInfo builds the model from the
 * level's bubbles and has to run before a shot can land. Shots come in through HandleMatches and
 * HandleTopRowMatches, which meet in Snap. Events come back through Play, which updates the
 * pictures, then the player's bubbles, saves and screen, and last the listener. Winning and
 * restarting branch by the type of the game.
 */
#include "game/rules/game_logic.h"

#include <algorithm>
#include <limits>

#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "game/board/bubble.h"
#include "game/board/bubble_factory.h"
#include "game/board/bubble_pools.h"
#include "game/board/color_bubble.h"
#include "game/board/game_configuration.h"
#include "game/board/game_scroll.h"
#include "game/board/level_info.h"
#include "game/board/pieces.h"
#include "game/rules/rules_saves.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace PellmoraKit {

GameLogic::GameLogic() {
  rules.host = this;
  rules.listener = [this](const RulesEvent& e) { Play(e); };
  // The timeline reads 0 as its time while no engine runs, so the rules can be used without one.
  rules.timeline().SetClock([] { return pf::Engine::Current() ? pf::Time::time() : 0.0; });
  boardPictures.timeline = &rules.timeline();
}

void GameLogic::Update() { rules.timeline().Advance(pf::Time::time()); }

// ---------------------------------------------------------------------------------------------
// Set-up and lifecycle

void GameLogic::SyncScene() {
  // Hands the current scene links and scores down as plain pointers and values. Later changes do
  // not reach them by themselves, so this runs again at each set-up, reset and snapped shot.
  rules.defaultBubbleScore = gameConfig ? gameConfig->DefaultBubbleScore : 0;
  rules.unusedBubbleScore = gameConfig ? gameConfig->UnusedBubbleScore : 0;
  boardPictures.level = level;
  boardPictures.factory = bubbleFactory.Get();
  boardPictures.pools = bubblePool.Get();
  boardPictures.fx = fxPool.Get();
  boardPictures.scroll = gameScroll.Get();
  boardPictures.leaves = leaves;
  boardPictures.layout = Layout();
  boardPictures.landing = this;
  // The callback goes through a Ref in case this object is gone when it is called; with no logic
  // or listener the shake takes 0 seconds and the scroll does not wait.
  pf::Ref<GameLogic> self(this);
  boardPictures.shakeLanding = [self](Bubble* shot) {
    GameLogic* logic = self.Get();
    return logic && logic->listener ? logic->listener->ShakeLanding(shot) : 0.f;
  };
}

void GameLogic::SetGameInfo(Level* lvl, std::shared_ptr<const LevelInfo> lvlInfo, float tileW, float tileH,
                            float totalW, float totalH, std::vector<std::vector<pf::Vec2>>* positions,
                            std::vector<pf::Ref<pf::GameObject>>* levelLeaves) {
  level = lvl;
  levelInfo = std::move(lvlInfo);
  tileWidth = tileW;
  tileHeight = tileH;
  totalWidth = totalW;
  totalHeight = totalH;
  tilePositions = positions;
  leaves = levelLeaves;
  // The sizes set above flow into the layout here, so the order matters.
  SyncScene();
  // Comes before SetLevel so that the rules receive goals whose random colours are already fixed.
  ResolveRandomGoals();
  std::vector<std::pair<PieceId, Bubble*>> shown;
  BoardModel board = level ? BoardOf(*level, &shown) : BoardModel();
  // The pictures are linked before the rules get the board, so an event raised from then on finds
  // its bubble.
  boardPictures.Show(shown);
  std::vector<bool> leafColumns;
  if (leaves)
    for (const auto& leaf : *leaves) leafColumns.push_back(static_cast<bool>(leaf));
  rules.SetLevel(std::move(board), levelInfo, std::move(leafColumns));
  UpdateColorInfo();
}

void GameLogic::ResolveRandomGoals() {
  if (!levelInfo) return;
  // The factory's colour order wins when it has one; otherwise the level's own list decides which
  // colour a random goal stands for.
  const std::vector<ColorBubbleType>& order = bubbleFactory && !bubbleFactory->RandomizedColors.empty()
                                                  ? bubbleFactory->RandomizedColors
                                                  : levelInfo->AvailableColors;
  for (const auto& goal : levelInfo->Goals)
    if (auto* random = dynamic_cast<CollectRandomBubblesGoal*>(goal.get())) random->ResolveConcreteType(order);
}

void GameLogic::OnNewRound() {
  // The leaves are the game screen's list: a leaf hung since the board was built counts too.
  if (leaves) {
    std::vector<bool> leafColumns;
    for (const auto& leaf : *leaves) leafColumns.push_back(static_cast<bool>(leaf));
    rules.SetLeaves(std::move(leafColumns));
  }
  rules.OnNewRound();
}

void GameLogic::Reset() {
  bubbleUsage = 0;
  operationNum = 0;
  rules.Reset();
  SyncScene();
  UpdateSkillReleasedStatus();
}

// ---------------------------------------------------------------------------------------------
// Pictures and pieces

PieceId GameLogic::PieceOfBubble(const Bubble* bubble) const {
  if (!bubble) return 0;
  // Row and Column of a bubble may be stale, for example in one that came from a pool, so the
  // piece found at that cell counts only if its picture is this very bubble. 0 means not on the
  // board.
  const Piece* piece = rules.board().At(bubble->Row, bubble->Column);
  return piece && boardPictures.PictureOf(piece->id) == bubble ? piece->id : 0;
}

std::vector<Bubble*> GameLogic::BubblesOf(const std::vector<PieceId>& pieces) const {
  std::vector<Bubble*> out;
  out.reserve(pieces.size());
  for (PieceId id : pieces)
    if (Bubble* b = boardPictures.PictureOf(id)) out.push_back(b);
  return out;
}

std::vector<PieceId> GameLogic::PiecesOf(const std::vector<Bubble*>& bubbles) const {
  std::vector<PieceId> out;
  out.reserve(bubbles.size());
  for (Bubble* b : bubbles)
    if (PieceId id = PieceOfBubble(b)) out.push_back(id);
  return out;
}

std::vector<Bubble*> GameLogic::GetVisibleBubbles() const { return BubblesOf(rules.GetVisibleBubbles()); }

// ---------------------------------------------------------------------------------------------
// The rules' questions

bool GameLogic::OutOfBubbles() const {
  if (!playerBubbles) return false;
  const int left = playerBubbles->NumBubblesLeft();
  // One bubble left still counts as out when it cannot be shot: 0 is out, 1 depends on
  // HasBubblesLeftToShoot, 2 or more is not out.
  return left <= 0 || (left <= 1 && !playerBubbles->HasBubblesLeftToShoot());
}

bool GameLogic::InputLocked() const { return gameScreen && gameScreen->IsInputLocked(); }

bool GameLogic::OnScreen(const Piece& piece) const {
  // Only colour bubbles can count as on screen; a blocker or a piece without a picture gives
  // false.
  auto* color = As<ColorBubble>(boardPictures.PictureOf(piece.id));
  return color && color->Visible();
}

GameType GameLogic::TypeOfGame() const { return gameScreen ? gameScreen->gameType() : GameType::Main; }

int GameLogic::GetBonusPointForDestroyingBubble(bool isFall) {
  if (!currentCharacter) return 0;
  // The falling bonus comes on top: with bonuses of 5 and 3, a fallen bubble brings 8 and another
  // one 5.
  return currentCharacter->DestroyBubbleBonus() + (isFall ? currentCharacter->FallingShootBonus() : 0);
}

int GameLogic::GetShotBonus(int destroyBubbleNum) {
  if (!currentCharacter) return 0;
  const ShotStatus& shot = rules.shot();
  return currentCharacter->ShotBonus(shot.effective, shot.bounced, shot.penetrated, destroyBubbleNum, rules.comboNum);
}

// ---------------------------------------------------------------------------------------------
// Playing the events

void GameLogic::Play(const RulesEvent& e) {
  // Looked up before Apply, because Destroyed, Fell and Discarded make it forget the piece; the
  // signals and the listener below still need the bubble.
  Bubble* picture = boardPictures.PictureOf(e.piece.id);
  switch (e.kind) {
    case RulesEventKind::Destroyed:
      // Raised while the bubble is still where it was, before it goes back to its pool.
      if (picture && !Destroyed.Empty()) Destroyed(picture);
      boardPictures.Apply(e);
      break;
    case RulesEventKind::Popped:
      // Popped and Dropped are raised after the picture has changed, unlike Destroyed, whose
      // handlers need the bubble before it is put away.
      boardPictures.Apply(e);
      if (picture && !Popped.Empty()) Popped(picture);
      break;
    case RulesEventKind::Fell:
      boardPictures.Apply(e);
      if (picture && !Dropped.Empty()) Dropped(picture);
      break;
    default: boardPictures.Apply(e); break;
  }

  switch (e.kind) {
    case RulesEventKind::BubblesChanged:
      if (playerBubbles) playerBubbles->ChangeBubbleNum(e.amount);
      break;
    case RulesEventKind::SkillFilled:
      if (playerBubbles) playerBubbles->FillSkillProgress();
      break;
    case RulesEventKind::SkillReset:
      if (playerBubbles) playerBubbles->ResetSkillProgress();
      break;
    case RulesEventKind::SpecialShotEnded:
      if (playerBubbles) playerBubbles->OnSpecialBubbleShot();
      break;
    // The flag marks a leaf and is tested first; the piece is consulted only without it. One event
    // stands for one unit of progress.
    case RulesEventKind::GoalProgress:
      // The goal widgets count on the event bus.
      if (e.flag)
        EventManager::RaiseEvent(LeavesCollectedEvent{1});
      else if (e.piece.IsColor())
        EventManager::RaiseEvent(BubblesCollectedEvent{e.piece.color, 1});
      else if (e.piece.IsCollectable())
        EventManager::RaiseEvent(CollectablesCollectedEvent{e.piece.collectable, 1});
      break;
    case RulesEventKind::VoidChainStarted:
      if (gameScreen) gameScreen->LockInput(InputLockReason::VoidChain);
      break;
    case RulesEventKind::VoidChainEnded:
      if (gameScreen) gameScreen->UnlockInput(InputLockReason::VoidChain);
      break;
    case RulesEventKind::ShotEnded: RecordGameStatistics(); break;
    case RulesEventKind::ShotCleared:
      UpdateColorInfo();
      UpdateSkillReleasedStatus();
      break;
    case RulesEventKind::RoundEnded:
      // Nothing of the shot is left to wait for; a void chain or a scroll still holds its own lock.
      if (gameScreen) gameScreen->UnlockInput(InputLockReason::Shot);
      break;
    case RulesEventKind::SkillClosed:
      if (gameScreen) gameScreen->UnlockInput(InputLockReason::Skill);
      if (playerBubbles) playerBubbles->AfterSkillReleased();
      break;
    case RulesEventKind::GameOver: OnGameOver(e); break;
    default: break;
  }
  // Comes last, so the listener finds pictures, bubble counts and locks already updated.
  if (listener) listener->OnRulesEvent(e, picture);
}

// ---------------------------------------------------------------------------------------------
// Snapping

void GameLogic::HandleMatches(Bubble* shotColorBubble, Bubble* touchedBubble) {
  // A shot that touched a bubble did not stop at the ceiling, whatever an earlier shot did.
  didBubbleCollideWithTop = false;
  lastShotBubble = shotColorBubble;
  lastTouchedBubble = touchedBubble;
  if (!shotColorBubble || !level) return;
  if (touchedBubble) {
    Snap(shotColorBubble, touchedBubble->Row, touchedBubble->Column, PieceOfBubble(touchedBubble), false);
    return;
  }
  // A contact that names no bubble: the shot rests around the cell nearest to it, and its
  // round runs as any other.
  const pf::Vec2 at = shotColorBubble->transform().position().xy();
  // Occupied cells count as well: the cell found only serves as the centre for Snap, which looks
  // for a free place around it. Of equally near cells the first in reading order wins, and an
  // empty board gives 0, 0.
  const BoardModel& board = rules.board();
  int row = 0, column = 0;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (int r = 0; r < board.Rows; ++r)
    for (int c = 0; c < board.Width(r); ++c)
      if (float d = pf::Vec2::Distance(at, CellPosition(r, c)); d < bestDistance) {
        bestDistance = d;
        row = r;
        column = c;
      }
  Snap(shotColorBubble, row, column, 0, false);
}

void GameLogic::HandleMatches(Bubble* shot, int touchedRow, int touchedColumn) {
  const Piece* touched = rules.board().At(touchedRow, touchedColumn);
  Snap(shot, touchedRow, touchedColumn, touched ? touched->id : 0, false);
}

// Scales with the tile, so that rounding is treated alike on different layouts; the lower bound
// keeps the width factor above zero before a width is set.
float GameLogic::TieTolerance() const { return kTieTolerance * std::max(tileWidth, 1e-3f); }

pf::Vec2 GameLogic::CellPosition(int row, int column) const {
  // The level's table of positions wins; a cell outside it, such as one in a row added later, is
  // computed from the layout.
  if (tilePositions && row >= 0 && row < static_cast<int>(tilePositions->size())) {
    const auto& cells = (*tilePositions)[static_cast<size_t>(row)];
    if (column >= 0 && column < static_cast<int>(cells.size())) return cells[static_cast<size_t>(column)];
  }
  return LevelUtils::CalculatePosition(Layout(), row, column);
}

std::optional<Cell> GameLogic::NearestFreeCell(int row, int column, pf::Vec2 from) const {
  // Breadth first from the touched cell over the cells of rows 0 .. Rows (one row below the
  // board may be added); of the first ring that holds free cells, the one nearest the shot.
  const BoardModel& board = rules.board();
  const int rows = board.Rows;
  const int width = std::max(board.Columns, 1);
  // One row more than the board has, for the row that may be added. Cells are numbered r * width +
  // c: with width 11, row 2 and column 3 give 25.
  std::vector<unsigned char> seen(static_cast<size_t>((rows + 1) * width), 0);
  // Checks and records a cell in one go. A cell enters a ring at most once, which is what ends the
  // search.
  auto mark = [&](int r, int c) {
    if (r < 0 || r > rows || !board.IsValidTile(r, c)) return false;
    auto& s = seen[static_cast<size_t>(r * width + c)];
    if (s) return false;
    s = 1;
    return true;
  };
  std::vector<std::pair<int, int>> ring;
  if (mark(row, column)) ring.emplace_back(row, column);
  while (!ring.empty()) {
    std::optional<Cell> best;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (auto [r, c] : ring) {
      // An occupied cell is no candidate, but the search still spreads through it.
      if (board.At(r, c)) continue;
      float d = pf::Vec2::Distance(LevelUtils::CalculatePosition(Layout(), r, c), from);
      if (d < bestDistance) {
        bestDistance = d;
        best = Cell{r, c};
      }
    }
    // Checked after the whole ring, so the nearest of its free cells wins and not the first met.
    // If the touched cell is itself free, it is the whole first ring and is returned.
    if (best) return best;
    std::vector<std::pair<int, int>> next;
    for (auto [r, c] : ring)
      for (auto [nr, nc] : BoardModel::NeighbourCells(r, c))
        if (mark(nr, nc)) next.emplace_back(nr, nc);
    ring = std::move(next);
  }
  // Reached when the start cell is not valid or the cells reachable from it are all occupied; Snap
  // then discards the shot.
  return std::nullopt;
}

void GameLogic::Snap(Bubble* shot, int touchedRow, int touchedColumn, PieceId touched, bool ceiling) {
  if (!shot || !level) return;
  SyncScene();
  const pf::Vec2 from = shot->transform().position().xy();
  std::optional<Cell> best;
  float bestDistance = std::numeric_limits<float>::infinity();
  // Of equal distances (up to rounding) the earlier candidate wins.
  const float tie = TieTolerance();
  for (const Cell& candidate : rules.board().EmptyNeighbours(touchedRow, touchedColumn)) {
    if (candidate.row < 0) continue;
    float d = pf::Vec2::Distance(LevelUtils::CalculatePosition(Layout(), candidate.row, candidate.column), from);
    // With a tolerance of 0.01, a distance of 0.495 does not replace an earlier 0.500, since it is
    // not below 0.490; 0.480 does.
    if (d < bestDistance - tie) {
      bestDistance = d;
      best = candidate;
    }
  }
  // Happens when the touched cell has no usable free neighbour; the search then widens ring by
  // ring.
  if (!best) best = NearestFreeCell(touchedRow, touchedColumn, from);
  Piece piece = PieceOf(*shot);
  piece.id = rules.board().NewId();
  // The link has to exist before Land or Discard, because the events they raise find the bubble by
  // this id.
  boardPictures.Add(piece.id, shot);
  if (!best) {
    // A shot with nowhere to go is stopped and leaves through the Discarded event, which returns
    // it to its pool.
    shot->ForceStop();
    rules.Discard(piece);
    return;
  }
  rules.Land({piece, best->row, best->column, touched, ceiling});
}

void GameLogic::HandleTopRowMatches(Bubble* bubble) {
  if (!GameStarted()) {
    pf::Log::Info("handle top row matches when game is not even started!!! -> Ignore handling");
    return;
  }
  // A shot already handed over (it touched a bubble in the same step) is not handled twice.
  if (!bubble || !bubble->Shooting()) return;
  bubble->ForceStop();
  didBubbleCollideWithTop = true;
  lastShotBubble = bubble;
  lastTouchedBubble = nullptr;
  if (!level || rules.board().Tiles.empty()) return;
  const pf::Vec2 at = bubble->transform().position().xy();
  int column = 0;
  float bestDistance = std::numeric_limits<float>::infinity();
  // Of equal distances the later (right-hand) column wins. Distances to two cells that are
  // equally far differ in their last bits, so "equal" allows for rounding.
  const float tie = TieTolerance();
  const int count = static_cast<int>(rules.board().Tiles.front().size());
  for (int c = 0; c < count; ++c) {
    float d = pf::Vec2::Distance(at, CellPosition(0, c));
    if (d <= bestDistance + tie) {
      // Keeps the true minimum, so that tolerances do not add up from column to column. With
      // distances 0.500, 0.505 and 0.512 and a tolerance of 0.01, column 1 is chosen; had the best
      // moved to 0.505, the 0.512 would have passed as well.
      bestDistance = std::min(bestDistance, d);
      column = c;
    }
  }
  Snap(bubble, 0, column, 0, true);
}

// ---------------------------------------------------------------------------------------------
// Lists given as pictures

void GameLogic::DestroyTiles(const std::vector<Bubble*>& tiles, DestroyTilesOptions options) {
  rules.DestroyTiles(PiecesOf(tiles), options);
}

void GameLogic::DestroyBubble(Bubble* bubble, DestroyBubbleOptions options) {
  if (!bubble) return;
  if (PieceId id = PieceOfBubble(bubble)) {
    rules.DestroyBubble(id, options);
    return;
  }
  // Not on the board: a bubble fired from hand.
  if (bubble->IsBeingDestroyed || bubble->IsFalling) return;
  Piece piece = PieceOf(*bubble);
  // A fresh id and picture let the Destroyed event find this bubble the way it finds one on the
  // board.
  piece.id = rules.board().NewId();
  boardPictures.Add(piece.id, bubble);
  rules.DestroyOffBoard(piece, options);
}

void GameLogic::RemoveBlockers(const std::vector<Bubble*>& blockersToDestroy, bool forceDestroy) {
  rules.RemoveBlockers(PiecesOf(blockersToDestroy), forceDestroy);
}

// ---------------------------------------------------------------------------------------------
// Statistics

void GameLogic::RecordGameStatistics() {
  const ShotStatus& shot = rules.shot();
  if (shot.effective) {
    RulesSaves::Add(RulesSaves::EffectiveShotNum(), 1);
    if (shot.bounced) RulesSaves::Add(RulesSaves::BouncedEffectiveShotNum(), 1);
    if (shot.penetrated) RulesSaves::Add(RulesSaves::PenetratedShotNum(), 1);
    // The steps overlap: 23 destroyed bubbles count as big and as mega, 12 only as big. A shot
    // that was not effective adds to neither, but its totals below are still saved.
    if (shot.destroyed >= 10) RulesSaves::Add(RulesSaves::BigShotNum(), 1);
    if (shot.destroyed >= 20) RulesSaves::Add(RulesSaves::MegaShotNum(), 1);
  }
  RulesSaves::Add(RulesSaves::DestroyedBlockerNum(), shot.blockers);
  RulesSaves::Add(RulesSaves::DestroyedBoosterNum(), shot.boosters);
  RulesSaves::Add(RulesSaves::DestroyedCoverNum(), shot.covers);
  RulesSaves::Add(RulesSaves::DestroyedBubbleNum(), shot.destroyed);
  RulesSaves::Add(RulesSaves::FallBubbleNum(), shot.fell);
}

// ---------------------------------------------------------------------------------------------
// The end of a game

void GameLogic::OnGameOver(const RulesEvent& e) {
  if (e.outcome == RulesOutcome::Lost) {
    EndGame();
    if (gameScreen) gameScreen->OnLevelLose();
    return;
  }
  // Main and event wins close the game with EndGame; a challenge win does not, since play goes on
  // with another level.
  switch (TypeOfGame()) {
    case GameType::Event: EventWinGame(); break;
    case GameType::Challenge: ChallengeWinGame(); break;
    case GameType::Main:
    case GameType::TimeChallenge: MainWinGame(); break;
  }
}

void GameLogic::EndGame() {
  if (gameScreen) gameScreen->EndStory();
  if (playerBubbles) playerBubbles->OnGameEnded();
}

void GameLogic::MainWinGame() {
  EndGame();
  const int next = ProgressSaves::NextLevel().Get();
  // The program opens level 1 while no level has been chosen.
  const SavedValue<int>& selected = ProgressSaves::LastSelectedLevel();
  const int levelNum = selected.Exists() ? selected.Get() : 1;
  RulesSaves::Add(ProgressSaves::CompletedLevelNum(), 1);
  pf::Log::Warning("bubble usage : " + std::to_string(bubbleUsage));
  if (gameScreen) gameScreen->AttemptMainLevel(levelNum, true, bubbleUsage);
  // Progress moves only when the level just won is the next one: with next 7, winning 7 stores 8,
  // while winning 3 again leaves it at 7. A stored 0 counts as level 1.
  const int nextOrFirst = next == 0 ? 1 : next;
  pf::Log::Warning("Main win game, nextLevel " + std::to_string(nextOrFirst) + ", lastSelectedLevel " +
                   std::to_string(levelNum));
  if (levelNum == nextOrFirst) {
    ProgressSaves::NextLevel().Set(levelNum + 1);
    RulesSaves::UnlockedNextLevel().Set(1);
  } else {
    RulesSaves::UnlockedNextLevel().Set(0);
  }
  if (!gameScreen) return;
  if (!playerBubbles || playerBubbles->NumBubblesLeft() <= 0) {
    gameScreen->OpenWinPopupAsync();
  } else {
    gameScreen->OpenLevelCompletedAnimation();
    playerBubbles->PlayEndOfGameSequence();
  }
}

void GameLogic::ChallengeWinGame() {
  RulesSaves::Add(RulesSaves::CompletedChallengeLevelNum(), 1);
  Values::IncreaseWinInPackage("FinishChallengeDaily");
  if (!gameScreen) return;
  pf::Ref<GameLogic> self(this);
  gameScreen->WinChallengeAsync(
      [self] {
        GameLogic* logic = self.Get();
        if (!logic || !logic->gameScreen) return;
        // Saved before the restart and written back after it, so the count of won levels lasts
        // whatever OnGameRestarted resets.
        const int won = logic->completeChallengeNum + 1;
        logic->gameScreen->OnGameRestarted();
        logic->completeChallengeNum = won;
        logic->gameScreen->InitChallengeLevel();
      },
      [self] {
        if (GameLogic* logic = self.Get()) logic->rules.ResumeAfterChallengeWin();
      });
}

void GameLogic::EventWinGame() {
  EndGame();
  Values::IncreaseWinInPackage("FinishChallengeDaily");
  if (!gameScreen) return;
  gameScreen->PassEventLevel(playerBubbles ? playerBubbles->NumBubblesLeft() : 0);
  gameScreen->OpenWinEventPopupAsync();
}

void GameLogic::DebugWinGame() {
  if (Values::IsReleaseVersion) return;
  WinGame();
}

void GameLogic::RestartGame() {
  if (OrvikStat* stat = OrvikStat::Instance()) stat->SendGameStart();
  const GameType type = TypeOfGame();
  if (FirebaseManager* analytics = FirebaseManager::Instance()) {
    if (type == GameType::Event)
      analytics->Log("event_level_gameplay", true);
    else if (type == GameType::Challenge)
      analytics->Log("challenge_gameplay", true);
    else
      analytics->LogGamePlay();
  }
  Values::IncreaseWinInPackage("GamePlayDaily");
  if (gameScreen) {
    gameScreen->OnGameRestarted();
    gameScreen->InitializeLevel();
  }
  // Asked for only after the screen has set up the level, so the rules start on the new board.
  rules.StartGameLater();
}

void GameLogic::ContinueGame() {
  // The rules go first, so the screen and the player's bubbles resume after the rules have been
  // told to continue.
  rules.Continue();
  if (gameScreen) gameScreen->OnGameContinued();
  if (playerBubbles) playerBubbles->OnGameContinued();
}

void GameLogic::ContinueEventLevel() { ContinueGame(); }

void GameLogic::ContinueChallengeLevel() {
  // Uses up one saved chance. Unlike ContinueGame, which goes on with the game in progress, this
  // sets up the challenge level anew and starts the rules again.
  RulesSaves::Add(RulesSaves::ChallengeContinueChance(), -1);
  if (gameScreen) {
    gameScreen->OnGameRestarted();
    gameScreen->InitChallengeLevel();
    gameScreen->CloseTopCanvas();
  }
  rules.StartGameLater();
}

}  // namespace PellmoraKit
