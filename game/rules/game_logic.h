#pragma once
// The rules of one game in its scene. The rules themselves are a plain object (RulesModel): this
// component hands them each landed shot (a flight reports where it stopped and the snap picks the
// free cell), runs their timeline on the engine's clock and plays what they say: the bubble
// objects follow the board model (BoardPictures), the launcher gains and loses bubbles, input
// locks and unlocks, the end of a level goes to the game screen, and every event goes on to the
// listener (the game screen's sounds, HUD and effects). The board model, not the bubbles, is
// what the rules read.
//
// Bubbles given to its calls (a skill's targets, a bubble fired from hand) are pictures: the
// rules act on the pieces they show.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/board/enums.h"
#include "game/board/level.h"
#include "game/board/level_utils.h"
#include "game/rules/board_pictures.h"
#include "game/rules/game_state.h"
#include "game/rules/rules_links.h"
#include "game/rules/rules_model.h"
#include "game/rules/rules_timeline.h"
#include "platform/core/event.h"
#include "platform/core/object.h"

class Bubble;
class BubbleFactory;
class BubblePool;
class FxPool;
class GameScroll;

namespace PellmoraKit {

class GameConfiguration;
class LevelInfo;

class GameLogic : public pf::Component, public LandingLink, protected RulesHost {
 public:
  GameLogic();

  // ---- Scene set-up ----
  // Collider radius of a bubble while it flies.
  float bubbleBeamWidth = 0.2f;
  std::shared_ptr<const GameConfiguration> gameConfig;
  GameScreenLink* gameScreen = nullptr;   // not owned
  LauncherLink* playerBubbles = nullptr;  // not owned
  // Plays the events after the pictures (the game screen's RulesPlayer); none in a bare scene.
  SceneLink<RulesListener> listener;
  // The bonuses of the animal in play; none without one.
  CharacterBonusLink* currentCharacter = nullptr;  // not owned
  pf::Ref<GameScroll> gameScroll;
  pf::Ref<BubbleFactory> bubbleFactory;
  pf::Ref<BubblePool> bubblePool;
  pf::Ref<FxPool> fxPool;

  // ---- The rules ----
  RulesModel& model() { return rules; }
  const RulesModel& model() const { return rules; }
  BoardPictures& pictures() { return boardPictures; }
  // The piece a bubble of the board shows; 0 for a bubble that is not on the board.
  PieceId PieceOfBubble(const Bubble* bubble) const;
  Bubble* BubbleOf(PieceId piece) const { return boardPictures.PictureOf(piece); }

  // ---- Game ----
  GameState& gameState() { return rules.gameState(); }
  const GameState& gameState() const { return rules.gameState(); }
  bool GameStarted() const { return rules.GameStarted(); }
  bool GameWon() const { return rules.GameWon(); }
  bool GameLost() const { return rules.GameLost(); }

  // A bubble of a pop list bursts, leaves the board, or starts to fall (read timeline().Now()
  // for the exact time).
  pf::Event<Bubble*> Popped;
  pf::Event<Bubble*> Destroyed;
  pf::Event<Bubble*> Dropped;

  // ---- The board (its pictures; the rules read the model) ----
  Level* level = nullptr;  // not owned
  std::shared_ptr<const LevelInfo> levelInfo;
  float tileWidth = 0, tileHeight = 0, totalWidth = 0, totalHeight = 0;
  std::vector<std::vector<pf::Vec2>>* tilePositions = nullptr;  // the game screen's
  // One leaf per top-row column (empty for levels without leaves); an entry empties when its
  // leaf is released. The game screen's list.
  std::vector<pf::Ref<pf::GameObject>>* leaves = nullptr;

  // ---- The current shot ----
  // How the last flight stopped: its bubble and the board bubble it touched.
  pf::Ref<Bubble> lastShotBubble;
  pf::Ref<Bubble> lastTouchedBubble;
  bool didBubbleCollideWithTop = false;
  // The shots and skills of this attempt, and the bubbles it used.
  int operationNum = 0;
  int bubbleUsage = 0;

  // ---- Timings ----
  static constexpr double kSlideTime = RulesModel::kSlideTime;
  static constexpr double kStartDelay = RulesModel::kStartDelay;
  static constexpr int kVisibleRows = RulesModel::kVisibleRows;
  // Distances closer than this share of a tile width count as equal.
  static constexpr float kTieTolerance = 1e-4f;

  // ---- Set-up and lifecycle ----
  // The board of a level: its bubbles become the pictures of a new board model.
  void SetGameInfo(Level* lvl, std::shared_ptr<const LevelInfo> lvlInfo, float tileW, float tileH, float totalW,
                   float totalH, std::vector<std::vector<pf::Vec2>>* positions,
                   std::vector<pf::Ref<pf::GameObject>>* levelLeaves);
  // Play starts (the goals popup, or 0.3 s after a restart or a challenge continue).
  void StartGame() { rules.StartGame(); }
  // The colour behind each random-colour goal in this play: the factory's colour for the slot.
  void ResolveRandomGoals();
  // Before every attempt: the game state, the flags, the counts and the pending work.
  void Reset();
  // A shot or a skill begins a new round; the rules take the leaves hanging now.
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
  void OnShotBounced() override { rules.NoteBounce(); }

  // ---- Popping and dropping (the rules' steps, given pictures) ----
  void DestroyTiles(const std::vector<Bubble*>& tiles, DestroyTilesOptions options = {});
  // A bubble of the board, or one fired from hand (isUnusedBubble).
  void DestroyBubble(Bubble* bubble, DestroyBubbleOptions options = {});
  void RemoveFloatingBubbles() { rules.RemoveFloatingBubbles(); }
  // An animal's elimination is over: islands, scroll and a pending void chain.
  void OnBubbleEliminationEnd(bool shouldChainVoids) { rules.OnBubbleEliminationEnd(shouldChainVoids); }

  // ---- The account of pending work ----
  void HoldWork() { rules.HoldWork(); }
  void ReleaseWork() { rules.ReleaseWork(); }
  int PendingWork() const { return rules.PendingWork(); }
  void Schedule(double delay, std::function<void()> step) { rules.Schedule(delay, std::move(step)); }
  bool IsChainingBoosters() const { return rules.IsChainingBoosters(); }
  bool IsChainingVoids() const { return rules.IsChainingVoids(); }
  RulesTimeline& timeline() { return rules.timeline(); }

  // ---- The end of a round and of a game ----
  void CheckGoal() { rules.CheckGoal(); }
  int CheckGoalCount() const { return rules.CheckGoalCount(); }
  bool CheckEmptyLevel() const { return rules.CheckEmptyLevel(); }
  // Saves the shot's statistics counters (committed preference writes), at the end of each shot.
  virtual void RecordGameStatistics();
  // The outcome, decided from outside the rules.
  void WinGame() { rules.WinGame(); }
  void LoseGame() { rules.LoseGame(); }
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
  bool IsChallengeWinPending() const { return rules.IsChallengeWinPending(); }
  // Challenge levels won in this run.
  int completeChallengeNum = 0;
  // Live bubbles in all rows, and in the rows on screen (the bottom row and eight above it).
  int GetRemainedBubbleNumber() const { return rules.GetRemainedBubbleNumber(); }
  int GetBubbleNumberOnScreen() const { return rules.GetBubbleNumberOnScreen(); }

  // ---- Score ----
  // The character's bonus for one bubble; none without a character.
  virtual int GetBonusPointForDestroyingBubble(bool isFall);
  // The character's bonus for one shot; none without a character.
  virtual int GetShotBonus(int destroyBubbleNum);

  // ---- Skills ----
  // The cover-removing skill: covers of the lowest `rows` rows (at least one) go without their
  // bubble penalty.
  void RemoveCovers(int rows) { rules.RemoveCovers(rows); }
  // The blocker-removing skills.
  void RemoveBlockers(const std::vector<Bubble*>& blockersToDestroy, bool forceDestroy);
  // The closing step of every skill: once the skill's pops and falls are over its round ends
  // (at once when it set nothing going), then the skill's input lock goes and the bubble in hand
  // can be shot again.
  void CloseSkill() { rules.CloseSkill(); }
  bool IsClosingSkill() const { return rules.IsClosingSkill(); }

  // ---- Board reading ----
  // The lowest row holding a bubble; -1 for an empty board.
  int GetBottomRowIdx() const { return rules.GetBottomRowIdx(); }
  // Every bubble of the lowest eight occupied rows, the bottom row first, each from column 0.
  std::vector<Bubble*> GetVisibleBubbles() const;
  // The pictures of pieces, in order, leaving out those without one; and back.
  std::vector<Bubble*> BubblesOf(const std::vector<PieceId>& pieces) const;
  std::vector<PieceId> PiecesOf(const std::vector<Bubble*>& bubbles) const;
  // The colour analysis after a shot and the skill charge; they come with the skills.
  virtual void UpdateColorInfo() {}
  virtual void UpdateSkillReleasedStatus() {}

  void Update() override;

 protected:
  // ---- RulesHost ----
  bool OutOfBubbles() const override;
  bool InputLocked() const override;
  bool OnScreen(const Piece& piece) const override;
  int BubbleBonus(bool isFall) override { return GetBonusPointForDestroyingBubble(isFall); }
  int ShotBonus(const ShotStatus& shot, int /*comboNum*/) override { return GetShotBonus(shot.destroyed); }
  GameType TypeOfGame() const override;

 private:
  // One event: the pictures, the scene's own steps, then the listener.
  void Play(const RulesEvent& event);
  void OnGameOver(const RulesEvent& event);
  void MainWinGame();
  void ChallengeWinGame();
  void EventWinGame();
  // What the scene does when a game ends, won or lost (not a challenge win).
  void EndGame();
  // The world centre of a cell: the game screen's position when it has one.
  pf::Vec2 CellPosition(int row, int column) const;
  // Distances closer than this are equal (two cells equally far differ by rounding).
  float TieTolerance() const;
  // The free cell nearest to the shot when none of the touched cell's neighbours is free.
  std::optional<Cell> NearestFreeCell(int row, int column, pf::Vec2 from) const;
  void Snap(Bubble* shot, int touchedRow, int touchedColumn, PieceId touched, bool ceiling);
  void SyncScene();

  RulesModel rules;
  BoardPictures boardPictures;
};

}  // namespace PellmoraKit
