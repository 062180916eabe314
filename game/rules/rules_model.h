#pragma once
// The rules of one game as a plain object: they alone change the board once a shot has landed.
// No engine, no scene, no sound and no screen: a landed shot goes in (what it is, the cell it
// settles in and what it touched; the flight stays with the launcher and the physics in the
// scene), and timed events come out (RulesEvent) for the scene to play.
//
// The road of a shot: it takes its cell at once and slides there in 0.05 s -> touched blockers
// and boosters act, touched clouds vanish -> three or more connected bubbles of its colour pop
// ring by ring around it, 0.03 s apart, each destroyed 0.03 s after its pop (boosters inside set
// off lists of their own) -> 0.04 s after a list's last pop the bubbles no longer hanging from
// the ceiling fall -> the round ends.
//
// One account per round. Every piece of work a shot sets going (the slide, each pop list with
// its timed steps, each fall, chained boosters, void chains, factory flights) is held in one
// count. The round ends when the count comes back to zero, and only then: the once-per-round
// steps run (the round-end actions, timed bombs, factories, timer counts), then CheckGoal, once.
// While the count is above zero the shot is still resolving (IsChainingBoosters), which keeps
// the input locked. A selection that pops nothing still ends its round.
//
// The steps run on the rules timeline: the scene advances it with its clock, a tool or a
// benchmark runs it to its end at once (timeline().RunAll()).
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "game/board/board_model.h"
#include "game/board/game_type.h"
#include "game/board/level_info.h"
#include "game/rules/game_state.h"
#include "game/rules/rules_events.h"
#include "game/rules/rules_timeline.h"
#include "platform/core/random.h"

namespace PellmoraKit {

// How DestroyTiles treats a list.
struct DestroyTilesOptions {
  bool fall = false;              // drop the list instead of popping it
  bool transformVoids = true;     // popped colour bubbles turn the voids around them
  bool forceDestroy = false;      // pop bubbles that cannot be destroyed too; rocks go at once
  bool destroyImmediate = false;  // the short pop steps
  bool simulateExplode = true;    // order the list ring by ring around the last shot first
};

// How DestroyBubble treats one bubble.
struct DestroyBubbleOptions {
  bool transformVoids = true;     // a colour bubble turns the voids around it
  bool isUnusedBubble = false;    // scores as a bubble left in hand
  bool isForceDestroyed = false;  // a rock goes at once instead of cracking to stone
  bool isReplaced = false;        // another bubble takes the cell: the stones beside it are not hit
};

// What the rules ask of the game they run in. Every answer has a default, which is a game of the
// model alone: nothing ever runs out, input is always free, every piece is on screen, no bonus.
class RulesHost {
 public:
  virtual ~RulesHost() = default;
  // Nothing left to shoot: a goal unmet then loses the level.
  virtual bool OutOfBubbles() const { return false; }
  // Input is held (a popup, the scroll): the shot's status waits for it to be free.
  virtual bool InputLocked() const { return false; }
  // Whether the piece is on screen; the colour bomb takes only those.
  virtual bool OnScreen(const Piece& /*piece*/) const { return true; }
  // The animal's bonus for one popped or dropped bubble, and for one shot.
  virtual int BubbleBonus(bool /*isFall*/) { return 0; }
  virtual int ShotBonus(const ShotStatus& /*shot*/, int /*comboNum*/) { return 0; }
  // The kind of game: a challenge win waits for the next level instead of ending the game.
  virtual GameType TypeOfGame() const { return GameType::Main; }
};

// A shot that has stopped: what it is, the cell it settles in and what it touched.
struct Landing {
  Piece shot;  // its kind, colour and number; no id needed
  int row = 0, column = 0;
  // The board piece it stopped on; 0 when it stopped at the ceiling or named none.
  PieceId touched = 0;
  bool ceiling = false;
};

class RulesModel {
 public:
  using Listener = std::function<void(const RulesEvent&)>;

  RulesModel();
  RulesModel(const RulesModel&) = delete;
  RulesModel& operator=(const RulesModel&) = delete;

  // ---- Set-up ----
  RulesHost* host = nullptr;  // not owned; none: a game of the model alone
  // Hears every event as it happens.
  Listener listener;
  // Keeps every event in `events` as well (tools, tests, benchmarks).
  bool recordEvents = false;
  std::vector<RulesEvent> events;
  int defaultBubbleScore = 0;
  int unusedBubbleScore = 0;
  // Covers that pop with their bubble instead of protecting it.
  std::set<CoverType> weakCoverTypes;

  // A new board and the level of its goals; leaves: whether a leaf hangs over each top-row
  // column. The timed blockers on screen count their first round.
  void SetLevel(BoardModel board, std::shared_ptr<const LevelInfo> info, std::vector<bool> leaves = {});
  void SetLeaves(std::vector<bool> leaves) { leafColumns = std::move(leaves); }
  bool HasLeaf(int column) const;
  BoardModel& board() { return grid; }
  const BoardModel& board() const { return grid; }
  const LevelInfo* levelInfo() const { return level.get(); }
  GameState& gameState() { return state; }
  const GameState& gameState() const { return state; }
  RulesTimeline& timeline() { return rulesTimeline; }

  // ---- Game ----
  bool GameStarted() const { return gameStarted; }
  bool GameWon() const { return gameWon; }
  bool GameLost() const { return gameLost; }
  // A challenge win waits for the next challenge level; no further round end decides it again.
  bool IsChallengeWinPending() const { return challengeWinPending; }
  void StartGame() { gameStarted = true; }
  // Play starts kStartDelay later (after a restart or a challenge continue).
  void StartGameLater();
  // Before every attempt: the game state, the flags, the counts and the pending work.
  void Reset();
  // A shot or a skill begins a new round.
  void OnNewRound();
  // Play goes on with the board as it is (a continue after a loss).
  void Continue();
  // The next challenge level is in play: the won one is no longer pending.
  void ResumeAfterChallengeWin();

  // ---- The shot ----
  // The shot takes the cell and its round runs.
  void Land(const Landing& landing);
  // No free cell anywhere: the shot leaves the board and its round ends.
  void Discard(Piece shot);
  // The flying shot turned at a side edge.
  void NoteBounce() { status.bounced = true; }
  // Whether a cell has exactly five occupied neighbours.
  bool IsPenetrationShot(int row, int column) const;

  // ---- Popping and dropping ----
  // Pops a list ring by ring around the last shot, or drops it.
  void DestroyTiles(std::vector<PieceId> tiles, DestroyTilesOptions options = {});
  // One bubble on the board.
  void DestroyBubble(PieceId piece, DestroyBubbleOptions options = {});
  // A bubble that is not on the board (fired from hand at the end of a level); its id.
  PieceId DestroyOffBoard(Piece piece, DestroyBubbleOptions options = {});
  void DestroyBubbleFalling(PieceId piece);
  // Drops the islands that no longer hang from the ceiling (a sticky bubble holds its island).
  void RemoveFloatingBubbles();
  // An animal's elimination is over: islands, scroll and a pending void chain.
  void OnBubbleEliminationEnd(bool shouldChainVoids);

  // ---- Covers, blockers, skills ----
  void RemoveCover(PieceId piece, bool isForceRemove);
  void AddCovers(const std::vector<PieceId>& pieces, CoverType coverType);
  // Covers the colour pieces around a cell (the cell itself first, grown radius - 1 times).
  void AddCoversInRadius(int row, int column, int radius, CoverType coverType);
  // The cover-removing skill: covers of the lowest `rows` rows (at least one) go without their
  // bubble penalty.
  void RemoveCovers(int rows);
  // The blocker-removing skills.
  void RemoveBlockers(const std::vector<PieceId>& blockers, bool forceDestroy);
  // The closing step of every skill: once the skill's pops and falls are over its round ends (at
  // once when it set nothing going).
  void CloseSkill();
  bool IsClosingSkill() const { return skillClosing; }
  // Another piece takes the target's cell whole (cover and all, nothing scored); its id.
  PieceId Replace(PieceId target, Piece piece);

  // ---- The account of pending work ----
  void HoldWork();
  void ReleaseWork();
  int PendingWork() const { return pendingWork; }
  // Waits delay seconds on the timeline, then runs the step, held in the account.
  void Schedule(double delay, std::function<void()> step);
  // The shot is still resolving: input stays locked.
  bool IsChainingBoosters() const { return pendingWork > 0; }
  bool IsChainingVoids() const { return chainingVoids; }

  // ---- The end of a round ----
  void OnRoundEnd();
  // Decides win, loss or the next shot. Counted, so that tests can see it runs once a round.
  void CheckGoal();
  int CheckGoalCount() const { return checkGoalCount; }
  bool CheckEmptyLevel() const { return grid.Empty(); }
  void WinGame(RulesOutcomeReason reason = RulesOutcomeReason::Decided);
  void LoseGame(RulesOutcomeReason reason = RulesOutcomeReason::Decided);

  // ---- The current shot ----
  const ShotStatus& shot() const { return status; }
  // The last shot (its id and its cell when it landed), the centre of the rings; none before the
  // first.
  const Piece& LastShot() const { return lastShot; }
  void SetLastShot(const Piece& piece) { lastShot = piece; }
  PieceId LastTouched() const { return lastTouched; }
  bool DidCollideWithTop() const { return collidedWithTop; }
  // Outlive the shot status.
  int comboNum = 0;
  int scoreIncrease = 0;
  // Runs once at the next round end, then is cleared; several may be chained.
  std::vector<std::function<void()>> onRoundEndAction;

  // ---- Board reading ----
  // The lowest row holding a piece; -1 for an empty board.
  int GetBottomRowIdx() const { return grid.GetGround(); }
  // Every piece of the lowest eight occupied rows, the bottom row first, each from column 0.
  std::vector<PieceId> GetVisibleBubbles() const;
  // Pieces in all rows, and in the rows on screen (the bottom row and eight above it).
  int GetRemainedBubbleNumber() const { return grid.Count(); }
  int GetBubbleNumberOnScreen() const;
  std::vector<PieceId> RowElimination(int column, int row, int n) const;
  std::vector<PieceId> ColumnElimination(int column, int row, int n) const;
  std::vector<PieceId> ColorElimination(PieceId special, PieceId touched, int n) const;
  std::vector<PieceId> RainbowElimination(PieceId shot, int n) const;
  std::set<PieceId> GetBubblesNearSticky(const std::vector<PieceId>& pieces) const;
  // The pieces a board booster's explosion takes when a shot lands next to it or it is popped in
  // a list (the same either way); the list may repeat a piece.
  std::vector<PieceId> BoosterReach(const Piece& booster, const Piece& shot) const;
  // Whether the shot that touched a board booster goes with its explosion (the treasure and the
  // add-bubble booster leave it alone).
  static bool BoosterTakesShot(BoosterBubbleType type);
  // The pieces a bought booster's landing takes, given the piece it touched.
  std::vector<PieceId> BoughtReach(const Piece& booster, PieceId touched) const;
  // A random subset of k elements in list order (all of them when there are k or fewer).
  template <class T>
  static std::vector<T> SelectSampling(const std::vector<T>& elements, int k);

  // ---- Timings ----
  static constexpr double kSlideTime = 0.05;
  static constexpr double kPopStep = 0.03;
  static constexpr double kPopStepImmediate = 0.01;
  static constexpr double kDestroyDelay = 0.03;
  static constexpr double kFallDelay = 0.04;
  static constexpr int kRingLimit = 20;
  static constexpr int kVisibleRows = 8;
  static constexpr double kFlyPeriod = 0.5;
  static constexpr double kVoidChainDelay = 0.3;
  static constexpr double kVoidChainEnd = 0.5;
  static constexpr double kStartDelay = 0.3;

 private:
  RulesEvent Make(RulesEventKind kind, const Piece* piece = nullptr) const;
  void Emit(const RulesEvent& event);
  void Emit(RulesEventKind kind, const Piece* piece = nullptr) { Emit(Make(kind, piece)); }
  void Collect(const Piece& piece);
  void CollectLeaf();
  void ClearCell(const Piece& piece);

  void RunPostShootingLogic(PieceId shot);
  bool ResolveTouchedBlockerBubble(const Piece& shot);
  bool ResolveTouchedBoosterBubbles(const Piece& shot);
  void ResolveTouchedClouds(const Piece& shot);
  void RunSpecialBubble(const Piece& special);
  void FinishSpecialShot(const Piece& shot);
  PieceId LastInTopRow() const;

  std::vector<PieceId> SimulatedRingExplodeBubbles(std::vector<PieceId> pieces) const;
  void RingExplodeBubbles(const std::vector<PieceId>& pieces, bool transformVoids, bool forceDestroy,
                          bool destroyImmediate);
  void OnPopListEnd();
  void DestroyPiece(Piece piece, bool inGrid, DestroyBubbleOptions options);
  void DestroyStones(const Piece& piece);
  std::vector<PieceId> TransformVoidBubbles(const Piece& piece);
  void DestroyLeaf(int column);
  void OnBubbleExploded(const Piece& piece, bool isFall, bool isUnusedBubble);
  void RemoveFloatingBubblesNow();

  void ChainVoidsStart();
  void PopVoidChainGroups();
  void ChainVoidsPop();
  void ChainVoidsEnd();
  void SimulatedChainVoids();

  void PostInitializedTimedBlockerBubbles();
  void TimedBombPass(const std::vector<PieceId>& timed);
  void FactoryPass(const std::vector<PieceId>& timed);
  void UpdateTimerPass(const std::vector<PieceId>& timed);
  void CountRound(Piece& timed, bool reset);

  void EndGame();
  void PostShootUpdate();
  void PostShootUpdateWait();
  void FinishPostShootUpdate();
  void ShotBonusPoint();
  void ResetShotStatus();

  BoardModel grid;
  std::shared_ptr<const LevelInfo> level;
  std::vector<bool> leafColumns;
  GameState state;
  RulesTimeline rulesTimeline;
  ShotStatus status;
  Piece lastShot;
  PieceId lastTouched = 0;
  bool collidedWithTop = false;
  bool gameStarted = false;
  bool gameWon = false;
  bool gameLost = false;
  bool challengeWinPending = false;
  bool isRoundEnded = false;
  bool chainingVoids = false;
  bool shouldChainVoids = false;
  int voidCounter = 0;
  int pendingWork = 0;
  int checkGoalCount = 0;
  // The shot's status waits for input to be free before it is cleared.
  bool postShootPending = false;
  // A skill waits for its round to end before input is free.
  bool skillClosing = false;
  // Colour pieces made from voids during the current pop, waiting for the void chain.
  std::vector<PieceId> newBubbles;
  // The pieces of the list most recently handed to DestroyTiles.
  std::unordered_set<PieceId> currentExplodingBubbles;
  // The pieces marked as being destroyed since the last shot's bookkeeping.
  std::vector<PieceId> markedThisShot;
  // Counts each piece once a shot (Piece::countedInShot).
  unsigned shotStamp = 1;
  int flights = 0;
};

template <class T>
std::vector<T> RulesModel::SelectSampling(const std::vector<T>& elements, int k) {
  const int n = static_cast<int>(elements.size());
  if (k >= n) return elements;
  std::vector<T> out;
  int wanted = k;
  for (int i = 0; i < n && wanted > 0; ++i)
    if (pf::Random::Range(0, n - i) < wanted) {
      out.push_back(elements[static_cast<size_t>(i)]);
      --wanted;
    }
  return out;
}

}  // namespace PellmoraKit
