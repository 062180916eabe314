#pragma once
// The rules engine of one game: it alone changes the board once a shot has landed.
//
// The road of a shot: the flying bubble stops on a board bubble (HandleMatches) or at the
// ceiling (HandleTopRowMatches) -> it takes the nearest free cell at once and slides there in
// 0.05 s -> touched blockers and boosters act, touched clouds vanish -> three or more connected
// bubbles of its colour pop ring by ring around it, 0.03 s apart, each destroyed 0.03 s after
// its pop (boosters inside set off lists of their own) -> 0.04 s after a list's last pop the
// bubbles no longer hanging from the ceiling fall -> the round ends.
//
// One account per round. Every piece of work a shot sets going (the slide, each pop list with
// its timed steps, each fall, chained boosters, void chains, factory flights) is held in one
// count. The round ends when the count comes back to zero, and only then: the once-per-round
// steps run (the round-end action, timed bombs, factories, timer counts), then CheckGoal, once.
// While the count is above zero the shot is still resolving (IsChainingBoosters), which keeps
// the input locked. A selection that pops nothing still ends its round.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/board/enums.h"
#include "game/board/level.h"
#include "game/board/level_utils.h"
#include "game/rules/game_state.h"
#include "game/rules/rules_links.h"
#include "game/rules/rules_timeline.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/random.h"

class Bubble;
class BlockerBubble;
class BubbleFactory;
class BubblePool;
class ColorBubble;
class FxPool;
class GameScroll;
class SpecialBubble;
class TimedBlockerBubble;

namespace PellmoraKit {

class GameConfiguration;
class LevelInfo;

// How GameLogic::DestroyTiles treats a list.
struct DestroyTilesOptions {
  bool fall = false;              // drop the list instead of popping it
  bool transformVoids = true;     // popped colour bubbles turn the voids around them
  bool forceDestroy = false;      // pop bubbles that cannot be destroyed too; rocks go at once
  bool destroyImmediate = false;  // the short pop steps
  bool simulateExplode = true;    // order the list ring by ring around the last shot first
};

// How GameLogic::DestroyBubble treats one bubble.
struct DestroyBubbleOptions {
  bool transformVoids = true;     // a colour bubble turns the voids around it
  bool isUnusedBubble = false;    // scores as a bubble left in hand
  bool isForceDestroyed = false;  // a rock goes at once instead of cracking to stone
  bool isReplaced = false;        // another bubble takes the cell: the stones beside it are not hit
};

class GameLogic : public pf::Component, public LandingLink {
 public:
  GameLogic();

  // ---- Scene set-up ----
  // Collider radius of a bubble while it flies.
  float bubbleBeamWidth = 0.2f;
  std::shared_ptr<const GameConfiguration> gameConfig;
  GameScreenLink* gameScreen = nullptr;   // not owned
  LauncherLink* playerBubbles = nullptr;  // not owned
  // The bonuses of the animal in play; none without one.
  CharacterBonusLink* currentCharacter = nullptr;  // not owned
  pf::Ref<GameScroll> gameScroll;
  pf::Ref<BubbleFactory> bubbleFactory;
  pf::Ref<BubblePool> bubblePool;
  pf::Ref<FxPool> fxPool;

  // ---- Game ----
  GameState& gameState() { return state; }
  const GameState& gameState() const { return state; }
  bool GameStarted() const { return gameStarted; }
  bool GameWon() const { return gameWon; }
  bool GameLost() const { return gameLost; }

  // Popped and dropped bubbles, collectables and leaves go out on the event bus
  // (EventManager); the game state counts them, goal widgets listen.
  // A bubble of a pop list bursts, leaves the board, or starts to fall (read timeline().Now()
  // for the exact time).
  pf::Event<Bubble*> Popped;
  pf::Event<Bubble*> Destroyed;
  pf::Event<Bubble*> Dropped;

  // ---- The board ----
  Level* level = nullptr;  // not owned
  std::shared_ptr<const LevelInfo> levelInfo;
  float tileWidth = 0, tileHeight = 0, totalWidth = 0, totalHeight = 0;
  std::vector<std::vector<pf::Vec2>>* tilePositions = nullptr;  // the game screen's
  // One leaf per top-row column (empty for levels without leaves); an entry empties when its
  // leaf is released. The game screen's list.
  std::vector<pf::Ref<pf::GameObject>>* leaves = nullptr;

  // ---- The current shot ----
  pf::Ref<Bubble> lastShotBubble;
  pf::Ref<Bubble> lastTouchedBubble;
  bool didBubbleCollideWithTop = false;
  bool isRoundEnded = false;
  // The shot status, cleared after each shot's bookkeeping.
  bool isEffectiveShoot = false;
  bool isBounced = false;
  bool isPenetrated = false;
  int destroyBubbleCount = 0;
  bool isFallingShot = false;
  int fallingBubbleCount = 0;
  int destroyCoverCount = 0;
  int destroyBlockerCount = 0;
  int destroyBoosterCount = 0;
  // Outlive the shot status.
  int comboNum = 0;
  int scoreIncrease = 0;
  int operationNum = 0;
  int bubbleUsage = 0;

  // Colour bubbles made from void bubbles during the current pop, waiting for the void chain.
  std::vector<pf::Ref<Bubble>> newBubbles;
  bool shouldChainVoids = false;
  int voidCounter = 0;
  // The list most recently handed to DestroyTiles (identity only).
  std::vector<Bubble*> currentExplodingBubbles;
  // Runs once at the next round end, then is cleared; several may be chained.
  std::vector<std::function<void()>> onRoundEndAction;
  // Covers that pop with their bubble instead of protecting it.
  std::set<CoverType> weakCoverTypes;

  // ---- Timings ----
  static constexpr double kSlideTime = 0.05;
  static constexpr double kPopStep = 0.03;
  static constexpr double kPopStepImmediate = 0.01;
  static constexpr double kDestroyDelay = 0.03;
  static constexpr double kFallDelay = 0.04;
  static constexpr int kRingLimit = 20;
  // Distances closer than this share of a tile width count as equal.
  static constexpr float kTieTolerance = 1e-4f;
  static constexpr int kVisibleRows = 8;
  static constexpr double kFlyPeriod = 0.5;
  static constexpr double kVoidChainDelay = 0.3;
  static constexpr double kVoidChainEnd = 0.5;

  // ---- Set-up and lifecycle ----
  void SetGameInfo(Level* lvl, std::shared_ptr<const LevelInfo> lvlInfo, float tileW, float tileH, float totalW,
                   float totalH, std::vector<std::vector<pf::Vec2>>* positions,
                   std::vector<pf::Ref<pf::GameObject>>* levelLeaves);
  // Play starts (the goals popup, or 0.3 s after a restart or a challenge continue).
  void StartGame() { gameStarted = true; }
  static constexpr double kStartDelay = 0.3;
  // The colour behind each random-colour goal in this play: the factory's colour for the slot.
  void ResolveRandomGoals();
  // Before every attempt: the game state, the flags, the counts and the pending work.
  void Reset();
  // A shot or a skill begins a new round.
  void OnNewRound();
  ScreenLayoutInfo Layout() const { return {tileWidth, tileHeight, totalWidth, totalHeight}; }

  // ---- The shot ----
  // A flying bubble touched a board bubble.
  void HandleMatches(Bubble* shotColorBubble, Bubble* touchedBubble) override;
  // Snaps the shot into the free cell nearest to it around the touched cell.
  void HandleMatches(Bubble* shotColorBubble, int touchedRow, int touchedColumn);
  // A flying bubble reached the ceiling.
  void HandleTopRowMatches(Bubble* bubble) override;
  float ShotBeamWidth() const override { return bubbleBeamWidth; }
  void OnShotBounced() override { isBounced = true; }
  // Whether a cell has exactly five occupied neighbours.
  static bool IsPenetrationShot(const Level& level, int row, int col);
  // After the slide: touched blockers, boosters and clouds, then the matches.
  void RunPostShootingLogic(Bubble* shotColorBubble);
  // Pops a list ring by ring around the last shot, or drops it.
  void DestroyTiles(std::vector<Bubble*> tiles, DestroyTilesOptions options = {});

  // ---- Popping and dropping ----
  std::vector<Bubble*> SimulatedRingExplodeBubbles(std::vector<Bubble*> bubbles);
  void RingExplodeBubbles(const std::vector<Bubble*>& bubbles, bool transformVoids, bool forceDestroy,
                          bool destroyImmediate);
  void DestroyBubble(Bubble* bubble, DestroyBubbleOptions options = {});
  void DestroyBubbleFalling(Bubble* bubble);
  // Drops the islands that no longer hang from the ceiling (a sticky bubble holds its island).
  void RemoveFloatingBubbles();
  // An animal's elimination is over: islands, scroll and a pending void chain.
  void OnBubbleEliminationEnd(bool shouldChainVoids);

  // ---- The account of pending work ----
  // One more piece of work in flight for this round.
  void HoldWork();
  // One piece done; when none is left the round ends.
  void ReleaseWork();
  int PendingWork() const { return pendingWork; }
  // Waits delay seconds on the rules timeline, then runs the step, held in the account.
  void Schedule(double delay, std::function<void()> step);
  // The shot is still resolving: input stays locked.
  bool IsChainingBoosters() const { return pendingWork > 0; }
  bool IsChainingVoids() const { return chainingVoids; }
  RulesTimeline& timeline() { return rulesTimeline; }

  // ---- The end of a round ----
  // Runs when the round's account comes back to zero: first the once-per-round steps, then
  // (when their own work is done) CheckGoal.
  void OnRoundEnd();
  // The end-of-shot bookkeeping: combo, saved statistics, combo text, shot bonus, and the
  // clearing of the shot status once input is free.
  void PostShootUpdate();
  // Saves the shot's statistics counters (committed preference writes).
  virtual void RecordGameStatistics();
  void RenderShotStatus();
  void ResetShotStatus();
  // Decides win, loss or the next shot. Counted, so that tests can see it runs once a round.
  virtual void CheckGoal();
  int CheckGoalCount() const { return checkGoalCount; }
  bool CheckEmptyLevel() const;
  // The outcome. WinGame goes to the win of the game type.
  virtual void WinGame();
  void MainWinGame();
  void ChallengeWinGame();
  void EventWinGame();
  virtual void LoseGame();
  void EndGame();
  // A developer control: WinGame, except in a release build.
  void DebugWinGame();
  // A new attempt at the level: analytics, the screen resets everything and builds the level
  // again, play starts 0.3 s later.
  void RestartGame();
  // Play goes on with the board as it is and the configuration's extra bubbles.
  void ContinueGame();
  void ContinueEventLevel();
  // The current challenge level is built anew (one continue chance spent).
  void ContinueChallengeLevel();
  // A challenge win waits for the next challenge level; no further round end decides it again.
  bool IsChallengeWinPending() const { return challengeWinPending; }
  // Challenge levels won in this run.
  int completeChallengeNum = 0;
  // Live bubbles in all rows, and in the rows on screen (the bottom row and eight above it).
  int GetRemainedBubbleNumber() const;
  int GetBubbleNumberOnScreen() const;

  // ---- Score ----
  void OnBubbleExploded(Bubble* bubble, bool isFall, bool isUnusedBubble);
  // The character's bonus for one bubble; none without a character.
  virtual int GetBonusPointForDestroyingBubble(bool isFall);
  // The character's bonus for one shot; none without a character.
  virtual int GetShotBonus(int destroyBubbleNum);
  void ShotBonusPoint(int destroyBubbleNum);

  // ---- Blockers, boosters, covers, voids, timed blockers ----
  // True only when the shot has been swallowed (a spike).
  bool ResolveTouchedBlockerBubble(Bubble* shotBubble);
  // True when the shot bubble has been destroyed with a booster's explosion.
  bool ResolveTouchedBoosterBubbles(Bubble* shotBubble);
  void ResolveTouchedClouds(Bubble* shotBubble);
  void CheckPlayTriggerAnimation(BlockerBubble* blockerBubble);
  void RemoveCover(pf::GameObject* bubble, bool isForceRemove);
  void AddCovers(const std::vector<ColorBubble*>& colorBubbles, CoverType coverType);
  void AddCoversInRadius(Bubble* refBubble, int radius, CoverType coverType);
  // The cover-removing skill: covers of the lowest `rows` rows (at least one) go without their
  // bubble penalty.
  void RemoveCovers(int rows);
  // The blocker-removing skills.
  void RemoveBlockers(const std::vector<Bubble*>& blockersToDestroy, bool forceDestroy);
  // The closing step of every skill: once the skill's pops and falls are over its round ends
  // (at once when it set nothing going), then the skill's input lock goes and the bubble in hand
  // can be shot again.
  void CloseSkill();
  bool IsClosingSkill() const { return skillClosing; }
  void DestroyLeaf(int column);
  void DestroyStones(Bubble* bubble);
  std::vector<Bubble*> TransformVoidBubbles(Bubble* bubble);
  void SimulatedChainVoids();
  void TimedBombPass(const std::vector<TimedBlockerBubble*>& timed);
  void FactoryPass(const std::vector<TimedBlockerBubble*>& timed);
  void UpdateTimerPass(const std::vector<TimedBlockerBubble*>& timed);
  void PostInitializedTimedBlockerBubbles();
  std::set<Bubble*> GetBubblesNearSticky(const std::vector<Bubble*>& bubbles) const;
  void ReplaceExistedBubble(Level& lvl, Bubble* target, Bubble* newBubble);

  // ---- Board reading ----
  // The lowest row holding a bubble; -1 for an empty board.
  int GetBottomRowIdx() const;
  // Every bubble of the lowest eight occupied rows, the bottom row first, each from column 0.
  std::vector<Bubble*> GetVisibleBubbles() const;
  // A random subset of k elements in list order (all of them when there are k or fewer).
  template <class T>
  static std::vector<T> SelectSampling(const std::vector<T>& elements, int k);
  // Selections of the skill bubbles.
  std::vector<Bubble*> RowElimination(int column, int row, int n) const;
  std::vector<Bubble*> ColumnElimination(int column, int row, int n) const;
  std::vector<Bubble*> ColorElimination(Bubble* special, Bubble* touched, int n) const;
  std::vector<Bubble*> RainbowElimination(Bubble* shot, int n) const;
  // The colour analysis after a shot and the skill charge; they come with the skills.
  virtual void UpdateColorInfo() {}
  virtual void UpdateSkillReleasedStatus() {}

  void Update() override;

 private:
  Bubble* LastShotBubble() const;
  // The world centre of a cell: the game screen's position when it has one.
  pf::Vec2 CellPosition(int row, int column) const;
  // Distances closer than this are equal (two cells equally far differ by rounding).
  float TieTolerance() const;
  void OnPopListEnd();
  void RemoveFloatingBubblesNow();
  void ChainVoidsStart();
  // Pops the groups of three or more that the bubbles made by voids formed, each bubble once.
  void PopVoidChainGroups();
  void ChainVoidsPop();
  void ChainVoidsEnd();
  void RunSpecialBubble(SpecialBubble* special);
  void FinishSpecialShot(Bubble* shot);
  void PostShootUpdateWait();
  void FinishPostShootUpdate();
  // Flies one object per target from the source, all at once; lands them together. False when
  // nothing flies.
  bool FlyThenLand(Bubble* source, const std::vector<Bubble*>& targets, std::function<pf::GameObject*()> getter,
                   std::function<void(pf::GameObject*, Bubble*)> onFlyEnd);
  // The free cell nearest to the shot when none of the touched cell's neighbours is free.
  std::optional<LevelUtils::EmptyTileInfo> NearestFreeCell(int row, int column, pf::Vec2 from) const;
  void DiscardShot(Bubble* shot);
  void ClearCell(Bubble* bubble);
  // Start of play after a restart or a challenge continue.
  void StartGameLater();

  GameState state;
  RulesTimeline rulesTimeline;
  bool gameStarted = false;
  bool gameWon = false;
  bool gameLost = false;
  bool challengeWinPending = false;
  bool chainingVoids = false;
  int pendingWork = 0;
  int checkGoalCount = 0;
  // The shot's status waits for input to be free before it is cleared.
  bool postShootPending = false;
  // A skill waits for its round to end before input is free.
  bool skillClosing = false;
  // Counts each bubble once a shot (Bubble::countedInShot).
  unsigned shotStamp = 1;
};

template <class T>
std::vector<T> GameLogic::SelectSampling(const std::vector<T>& elements, int k) {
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
