#pragma once
// The screen of the scene "GameScreen" and the owner of one played level. It reads which level
// the player chose, loads the level asset, builds the live board and lays it out for the screen,
// places the player's animal at the launcher and lets play begin. During play it is the hub the
// rules engine, the launcher and the HUD reach for the input lock, the board geometry and the
// popups.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/board/game_type.h"
#include "game/board/level.h"
#include "game/board/level_info.h"
#include "game/rules/rules_links.h"
#include "game/screen/hud.h"
#include "online/resource_manager.h"
#include "platform/core/object.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/top_canvas_handler.h"

class BubbleFactory;
class BubblePool;
class CheckForFreeLives;
class FxPool;
class GameScroll;
class ObjectPool;
namespace pf {
class Camera;
class RectTransform;
class Scene;
class Text;
}  // namespace pf

namespace PellmoraKit {

class BonusPointRenderer;
class CharacterData;
class CharacterGameLogic;
class Character;
class SkillLauncher;
class GameConfiguration;
class InputDetector;
class LevelSystem;
class PlayerBubbles;
class Shooter;

class GameScreen : public BaseScreen, public GameScreenLink, public BoosterHost, public ITopCanvasHandler {
 public:
  static constexpr const char* kSceneName = "GameScreen";
  // Where a level ends; without it, the scene left last, else the fallback.
  static constexpr const char* kLevelMapScene = "LevelScreen";
  static constexpr const char* kFallbackScene = "Boot";
  static constexpr const char* kDefaultCharacter = "Fox";
  // Reference canvas, as every screen of the game.
  static constexpr float kCanvasWidth = 1080, kCanvasHeight = 1920;

  // ---- Scene set-up (BuildScene fills them) ----
  std::shared_ptr<LevelSystem> levelSystem;
  std::shared_ptr<GameConfiguration> GameConfig;
  pf::Ref<CharacterGameLogic> GameLogic;
  pf::Ref<::GameScroll> GameScroll;
  pf::Ref<PellmoraKit::Shooter> Shooter;
  pf::Ref<::BubbleFactory> BubbleFactory;
  pf::Ref<::BubblePool> BubblePool;
  pf::Ref<::FxPool> FxPool;
  pf::Ref<ObjectPool> ScoreTextPool;
  pf::Ref<pf::GameObject> ShotStatusHolder;  // where the combo text shows
  pf::Ref<PellmoraKit::GameUi> GameUi;
  pf::Ref<PellmoraKit::LevelGoalsWidget> LevelGoalsWidget;
  pf::Ref<PellmoraKit::PlayerBubbles> PlayerBubbles;
  pf::Ref<InGameBoostersWidget> inGameBoostersWidget;
  pf::Ref<BonusPointRenderer> bonusPointRenderer;
  pf::Ref<pf::RectTransform> topBarRT;
  pf::Ref<pf::GameObject> TopCanvas;
  pf::Ref<pf::GameObject> characterHolderT;
  pf::Ref<pf::Text> levelTitleText;
  // Takes the lives of levels left or lost.
  pf::Ref<CheckForFreeLives> FreeLives;
  int LevelNum = 1;
  int visibleBubbleRowsNum = 0;
  // Conditioned popups offered in order when the player leaves a level (each decides whether it
  // shows); only with a network connection.
  std::vector<PopupPrefab> endGameConditionedPopups;

  // Builds the whole scene: camera, pools, rules engine, launcher, HUD and this screen.
  static void BuildScene(pf::Scene& scene);

  void Awake() override;
  void Start() override;

  // ---- Level set-up ----
  // Picks the game type and loads and builds the chosen level; false (with a log line, an alert
  // and the way back) when the level is missing or unknown.
  bool TryInitializeLevel();
  void InitializeLevel() override { TryInitializeLevel(); }
  void InitChallengeLevel() override;
  void OnGameRestarted() override;
  void NextChallengeLevel();
  void ContinueChallengeLevel();
  bool IsLevelReady() const { return levelReady; }

  // The asset name of the level for a package and a number: the catalogue's name for main levels,
  // package/package+number for other packages ("P" and 3 give "P/P3").
  static std::string PackageLevelName(const std::string& package, int number);
  static GameType GameTypeOfPackage(const std::string& package);
  // The top bar's height in reference pixels on a screen of w x h pixels (170 at least).
  static float TopBarHeight(float w, float h);
  // The camera's half-height that fits a board totalWidth wide, plus 2 %, to the screen's width.
  static float CameraHalfHeight(float totalWidth, float w, float h);

  // ---- The board ----
  Level* GetLevel() const { return level.get(); }
  std::shared_ptr<LevelInfo> GetLevelInfo() const { return levelInfo; }
  const std::vector<std::vector<pf::Vec2>>& TilePositions() const { return tilePositions; }
  const std::vector<pf::Ref<pf::GameObject>>& Leaves() const { return leaves; }
  ScreenLayoutInfo Layout() const { return {tileWidth, tileHeight, totalWidth, totalHeight}; }
  std::shared_ptr<CharacterData> CurrentCharacter() const { return currentCharacter; }
  // The animal's component, and its skill orb (built with the HUD).
  pf::Ref<Character> character;
  pf::Ref<SkillLauncher> skillLauncher;
  // Challenge levels won in this run (the rules engine keeps the count).
  int CompleteChallengeNum() const;
  // The result shown at the end of the level ("" while playing).
  const std::string& ResultText() const { return resultText; }

  // ---- GameScreenLink ----
  void LockInput(InputLockReason reason) override;
  void UnlockInput(InputLockReason reason) override;
  bool IsInputLocked() const override { return GameScreenLink::IsInputLocked(); }
  bool CanPlayerShoot() const override;
  bool HasOpenPopup() const override { return !CurrentPopups.empty(); }
  GameType gameType() const override { return currentGameType; }
  void MoveNeighbours(Bubble* shot, int row, float strength) override;
  float ShakeBubble(Bubble* shot, pf::Vec2 direction, float strength) override;
  void ShowBonusPointAnimation(int points) override;
  void UpdateScore(int score) override;
  void ShowScoreText(pf::Vec3 at, int points) override;
  void ShowComboText(int comboNum) override;
  void ForceCompleteGoals() override;
  void ShineBoosters(bool shine) override;
  void OpenWinPopupAsync() override;
  void OpenLevelCompletedAnimation() override;
  void CloseLevelCompletedAnimation() override;
  void OpenWinEventPopupAsync() override;
  void WinChallengeAsync(std::function<void()> afterWinAnimation, std::function<void()> afterAlert) override;
  void OnLevelLose() override;
  void CloseTopCanvas() override { ShowTopCanvas(false); }
  void OnGameContinued() override;
  void EndStory() override;
  void StartStory(const std::string& story) override;
  void PassEventLevel(int numBubblesLeft) override;
  int GetRemainedEventLevelBubbleNum(int levelBubbles) const override;
  // The shared level statistics (ResourceManager).
  void AttemptMainLevel(int level, bool passed, int bubbleUsage) override;

  // ---- Boosters ----
  bool IsPlayingEndGameSequence() const override;
  bool IsSuperAimEnabled() const override;
  bool IsSpecialBubbleActive() const override;
  void ApplyBooster(InGameBoosterButton& button, PurchasableBoosterBubbleType type) override;
  void OpenBuyBoostersPopup(InGameBoosterButton& button) override;
  void ShowTopCanvas(bool show);
  void HideTopCanvas(bool hide) override { ShowTopCanvas(!hide); }

  // The skill range band over rows above the bottom line (always true).
  bool SetupRangeIndication(pf::Transform& band, int rows);

  // ---- Start and end of a level ----
  // Play begins: the rules engine starts and the input opens (the goals popup calls it).
  void StartPlay();
  // The lose popup of a main or package level, after the continue offer was declined.
  void OpenLosePopupAsync();
  // The end of a challenge run ("Popups/EndChallengePopup") and the loss of an event level
  // ("Popups/LoseEventPopup"): an interstitial is asked for, a life is taken, the popup opens.
  void OpenEndChallengePopupAsync();
  void OpenLoseEventLevelPopupAsync();
  // Leaving the level: the failure count, then nextAction.
  void OnEndGame(std::function<void()> nextAction);
  void BackToPreviousScene();
  void OpenHelpInfoPopup();
  // Won or lost (or the last bubble shot), from then until a continue or a new attempt.
  bool IsLevelDecided() const;
  // The pause button: the input locks and "Popups/PausePopup" opens; nothing once the level is
  // decided.
  void OpenPausePopup();
  // The pause popup's restart: a life is taken and the level starts again.
  void OnPauseMenuRestart();
  // One life taken for leaving a level early.
  void PenalizePlayer() { TakeLife(); }
  // Whether an interstitial is due after level n (the remote "no_ad_until_level" rule).
  static bool CheckPlayInterstitial(int n);
  // The win popup's stars for a score: 3, 2 or 0 (there is no one-star result).
  static int StarsForScore(const LevelInfo& level, int score);

 private:
  void SetupCharacter();
  // The level chosen on the map, or the fallback while none has been chosen.
  static int SelectedLevelOr(int fallback);
  bool LoadLevelNamed(const std::string& name);
  void SetupGame();
  void CreateLevel();
  pf::Routine LeaveNextFrame();
  void RefuseLevel(const std::string& why);
  void OpenGoalsPopup();
  // The tile introduction (once per tile), then the booster and level stories of level n.
  void ShowIntroductions();
  void OfferStories(int n);
  void ShowResult(const std::string& title, const std::string& detail, bool canRetry);
  void CloseResult();
  int StoreMainLevelResult();
  // The won main level's score and shots for its top list.
  void SubmitPassLevelData();
  void OpenWinPopup();
  void OpenLosePopup();
  // Asks the advertisement rules for an interstitial when one is due for level n; next runs after
  // it closes, or at once when none shows.
  void PlayInterstitial(int n, bool applyLevelRule, std::function<void()> next);
  void TakeLife();
  pf::Routine DelayedWinResult();
  pf::Routine DelayedLoseResult();
  pf::Routine DelayedLosePopup();
  pf::Routine DelayedWinChallenge(std::function<void()> afterWinAnimation, std::function<void()> afterAlert);
  pf::Routine DelayedWinEventPopup();
  pf::Routine DelayedContinueOffer(std::string key);
  // The end of a challenge run (challenge) or the loss of an event level.
  pf::Routine DelayedRunEndPopup(bool challenge);
  // Offers the next conditioned popup of the queue; next runs once the queue is empty.
  void PlayOnEndGamePopups(std::shared_ptr<std::vector<PopupPrefab>> queue, size_t at, std::function<void()> next);

  GameType currentGameType = GameType::Main;
  std::shared_ptr<CharacterData> currentCharacter;
  pf::Ref<pf::GameObject> characterObj, armsObj;
  float tileWidth = 1, tileHeight = 1, totalWidth = 0, totalHeight = 0;
  std::unique_ptr<Level> level;
  std::shared_ptr<LevelInfo> levelInfo;
  std::vector<std::vector<pf::Vec2>> tilePositions;
  pf::Ref<pf::GameObject> topLine;
  std::vector<pf::Ref<pf::GameObject>> leaves;
  pf::Ref<pf::GameObject> levelCompletedAnimation;
  pf::Ref<pf::GameObject> resultPanel;
  std::string resultText;
  bool levelReady = false;
  bool leaving = false;
};

}  // namespace PellmoraKit
