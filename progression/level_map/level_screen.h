#pragma once
// The level map: the game's main menu. One world at a time as a vertical scroll of maps with a
// button per level, the avatar on the current level, locks between maps, a roulette button on each
// map, offer and daily buttons, and a five-tab bar (shop, roster, map, gacha, profile). Each time the
// map becomes the visible panel, or its last popup closes, it runs a chain of start-up checks, one
// popup at a time.
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "online/resource_manager.h"
#include "platform/render/sprite.h"
#include "ui/screens/base_screen.h"
#include "progression/level_map/level_map_host.h"
#include "ui/screens/top_canvas_handler.h"

namespace pf {
class RectTransform;
class ScrollRect;
class Transform;
}  // namespace pf

namespace Orvik::UI {
class PanelGroup;
class TabGroup;
}  // namespace Orvik::UI

class PiggyBankButton;
class DailyViewButtonRenderer;

namespace PellmoraKit {

class GameConfiguration;
class LevelSystem;
class LevelButton;
class LevelAvatar;
class RouletteButtonRenderer;

// A transform that reads as empty once its object is destroyed.
class TransformRef {
 public:
  TransformRef() = default;
  TransformRef(pf::Transform* t) : object_(t ? t->gameObject() : nullptr) {}
  pf::Transform* Get() const {
    pf::GameObject* o = object_.Get();
    return o ? &o->transform() : nullptr;
  }
  pf::Transform* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  pf::Ref<pf::GameObject> object_;
};

// A link placed on an announcement or another view: where to go, with text arguments.
class LevelScreenLinkComponent : public pf::Component {
 public:
  struct ArgKeyValuePair {
    std::string key;
    std::string value;
  };
  LevelScreenLink link = LevelScreenLink::LevelScreenTab;
  std::vector<ArgKeyValuePair> argKeyValuePairs;
  // Key to value; keys are unique (a repeated key keeps its first value).
  std::map<std::string, std::string> GetArgs() const;
};

// An item shown in the avatar's think bubble while it stands on a level.
struct LevelAvatarIndication {
  int level = 0;
  std::function<pf::GameObject*(pf::Transform* parent)> thinkItemTemplate;
};

// An offer button of the map and when it shows.
struct SpecialOfferButtonRendering {
  enum class ShowConditionType { OneTimeBuying = 0, TimePeriod = 1 };
  pf::Ref<pf::GameObject> specialOfferButtonObj;
  int levelIdx = 0;
  ShowConditionType showConditionType = ShowConditionType::TimePeriod;
  bool availableWhenEntryIsTriggered = false;
  std::string entryName;
};

class LevelScreen : public BaseScreen, public ITopCanvasHandler, public LevelMapHost {
 public:
  static constexpr const char* kSceneName = "LevelScreen";
  // Tab and panel indices of the bar.
  static constexpr int kShopTab = 0, kCharacterTab = 1, kMapTab = 2, kGachaTab = 3, kProfileTab = 4;

  // A step of a resume chain: gets the continuation and calls it once (maybe later, when a popup
  // it opened closes) or never, which ends the chain.
  using Step = std::function<void(std::function<void()> next)>;
  using Chain = std::queue<Step>;

  // Set when the scene is built.
  std::vector<LevelAvatarIndication> levelAvatarIndications;
  pf::Ref<Orvik::UI::PanelGroup> panelGroup;
  pf::Ref<Orvik::UI::TabGroup> tabGroup;
  pf::Ref<PiggyBankButton> piggyBankButton;
  pf::SpritePtr normalModeStarSprite, difficultStarSprite;
  std::vector<SpecialOfferButtonRendering> specialOfferButtonRenderings;
  std::function<pf::GameObject*(pf::Transform* parent)> dailyViewTemplate;
  std::shared_ptr<GameConfiguration> gameConfig;
  std::shared_ptr<LevelSystem> levelSystem;
  pf::Ref<pf::GameObject> topCanvasObj;
  TransformRef levelButtonsHolderT;
  pf::Ref<pf::GameObject> prevWorldButtonObj, nextWorldButtonObj;
  // The map pictures of the shown world; the last child is the world's first map.
  TransformRef levelMapsHolderT;
  std::function<pf::GameObject*(pf::Transform* parent)> mapLockTemplate;
  std::vector<pf::Ref<pf::GameObject>> maplockObjs;
  std::vector<pf::Ref<RouletteButtonRenderer>> rouletteButtons;
  pf::Ref<pf::ScrollRect> scrollRect;
  pf::Ref<pf::RectTransform> scrollView;
  std::function<pf::GameObject*(pf::Transform* parent)> avatarTemplate;
  std::function<pf::GameObject*(pf::Transform* parent)> uiGlowTemplate;
  pf::Ref<DailyViewButtonRenderer> dailyViewButtonRenderer;

  int worldIdx = 0;
  int startLevelIdxInCurrentWorld = 0;
  pf::Ref<pf::GameObject> avatar;
  int currentLevelIdx = 0;
  pf::Vec3 targetOffset{-1.1f, 0.1f, 0};
  int targetLevelIdx = 0;
  std::queue<std::string> storyNameQueue;
  // The story of the player's first start; "finish_intro" is set once it starts.
  static constexpr const char* kIntroStory = "Intro";
  bool isAutoStartGamePopupShown = false;
  bool isAvatarMoved = false;
  bool isAvatarInstantiated = false;
  Chain onResumeActions;
  bool startCheckStories = false;
  bool isResumedOnce = false;

  // What the scene connects from above this folder; each may stay unset (its step then goes on).
  // The compensation after an update: shows and grants it, then calls its continuation.
  std::function<void(BaseScreen& screen, std::function<void()> next)> compensationCheck;
  // Opens a tab's place while the map stands without its tab frame.
  std::function<void(int tab)> openTabWithoutFrame;
  // The debug data record's text and its statistics' text.
  std::function<std::pair<std::string, std::string>()> debugPlayerData;

  // Canvas units of one unit of targetOffset.
  static constexpr float kOffsetUnits = 100;
  // Seconds of the avatar's walk: the wait, then the move.
  static constexpr float kWalkWaitSeconds = 0.5f, kWalkSeconds = 0.8f;
  // Canvas units the map moves per frame while an arrow key is held.
  static constexpr float kKeyScrollUnits = 24;
  // The story a link plays waits this long.
  static constexpr float kLinkStoryDelaySeconds = 0.7f;
  // How long a glow stays behind an offer button.
  static constexpr float kShineSeconds = 1;

  // Panel operations.
  void Init() override;
  void OnHide() override;
  void OnResume() override;
  void ScreenOnResume() override;
  void HideTopCanvas(bool hide) override;

  // The running level map, or null.
  static LevelScreen* Find() { return dynamic_cast<LevelScreen*>(BaseScreen::Current()); }

  // Map.
  void JumpToLevel(int levelIdx) override;
  void ToPreviousWorld();
  void ToNextWorld();
  void GoToNextLevel() override;
  void GoToTargetLevelIdx();
  void RenderDailyViewButton();
  pf::GameObject* GetMapLockObj(int mapIdx) const;
  LevelButton* GetLevelButtonByLevelIndex(int levelIndex) const;
  void SetScrollPosition(LevelButton* currentButton, bool allowScrollBackward);
  void SetScrollPosition();
  void SetLastSelectedScrollPosition();
  void MoveScrollAndAvatar(std::function<void()> next);
  void MoveAvatar(LevelButton* previous, LevelButton* target, std::function<void()> next);
  void CheckAvatarIndication();
  void CheckOpenMainStartGamePopup(std::function<void()> next);
  // The world of a level (from 1), counted from 0; world 0 for 0.
  int WorldOf(int levelIdx) const;
  int LevelsPerWorld() const;
  int WorldCount() const;
  // The world's last level button when the level has none, with a warning.
  LevelButton* CurrentOrLastButton(int levelIdx);

  // Resume chains.
  void ActionsBeforeGame();
  void CheckActions(std::shared_ptr<Chain> actions, std::function<void()> callback);
  void CheckSubscriptionRewards(std::function<void()> next);
  void CheckAnnouncement(std::function<void()> next);
  void CheckRemoteAnnouncements(std::function<void()> next);
  void CheckEventsProgress(std::function<void()> next);
  void CheckShowRoulette(std::function<void()> next);
  void CheckConditionedPopups(std::function<void()> next);
  void CheckEventAnnouncementPopup(std::function<void()> next);
  void CheckStory(std::function<void()> next);
  void CheckNewlyReleasedCharacterInfo(std::function<void()> next);
  void CheckPlayStories(std::function<void()> next);
  void CheckPopupLikeUsPopup(std::function<void()> next);
  void CheckAutoOpenStartGamePopup(std::function<void()> next);
  void CheckPopupQuestionnairePopup(std::function<void()> next);
  void CheckOpenEventLevelTab(std::function<void()> next);
  void PlayStoryFromQueue(std::function<void()> next);
  void CheckConditionedPopupsInQueue(std::shared_ptr<std::queue<std::string>> names, bool isFromHomeScreen,
                                     std::function<void()> next);
  void CheckSubscriptionReward(bool conditionValue, const std::string& entryName, int diamondAmount,
                               const std::string& descriptionToken, std::function<void()> next);
  // The first chain's steps, by whether the scene was reloaded for another world.
  Chain FirstChain(bool justChangedWorld);
  // A step's popup: opens "Popups/" + name; next runs when it closes, or at once when no such
  // template is registered.
  template <class T = Popup>
  void OpenStepPopup(const std::string& name, std::function<void(T*)> onOpened, std::function<void()> next,
                     bool checkWifi = false);
  void AfterUserRateTheGame();
  bool IsDailySubscriptionRewardAvailable() const;
  bool LikeUsPopupCondition() const;
  bool ShowQuestionnaireCondition(bool promptOnce) const;

  // Navigation and links.
  void OpenLink(LevelScreenLink link, const std::map<std::string, std::string>* args = nullptr) override;
  void ToShopTab();
  void ToCharacterTab();
  void ToLevelScreen();
  void ToGachaTab();
  void ToProfileTab();
  void ShineButton(const std::string& buttonObjName);
  void UpdateSpecialOfferButtonDisplay();
  // Whether an offer button shows at that next level.
  static bool IsOfferShown(const SpecialOfferButtonRendering& offer, int nextLevel);
  // Opens "Popups/" + name and calls its Init when it has one.
  void OpenNamedPopup(const std::string& name, bool checkWifi);
  // Closes every popup without the resume checks and selects the tab.
  void ToTab(int tab);
  void ShowBeginnerPackPopup();
  void ShowPiggyBankPopup();
  void ShowDailyViewPopup();
  void ShowInventoryPopup();
  void ShowShopPopup();
  void ShowChallengeLevelPopup();
  void ShowQuestionnairePopup();
  void ShowMapSelectionPopup();
  void ShowSmallMonthCardPopup();
  void ShowMidMonthCardPopup();
  void ShowNoticePopup();
  void ShowMailboxPopup();
  void ShowAreaPackPopup() override;
  void ShowPlayerInfoPopup();
  void ShowGoldenWeekEventPopup();

  // The developer keys of this frame (not in a release build); true when one acted.
  bool CheckDeveloperKeys();
  // The map follows the arrow and page keys.
  void CheckKeyboardScroll();
  // Whether the map is the panel shown (always without a panel group).
  bool IsMapCurrentPanel() const;
  // Plays a linked story after a short wait.
  void PlayLinkedStory(const std::string& name);

  void Update() override;

  // The map's scene objects in the canvas: scroll view, map pictures, one button per level of a
  // world, world buttons, the avatar template. The screen; its Init runs when it starts.
  static LevelScreen* Build(pf::GameObject* canvasObject, std::shared_ptr<GameConfiguration> gameConfig,
                            std::shared_ptr<LevelSystem> levelSystem);
  void Start() override;

 private:
  void SetDefaultValues();
  void SetupLevelWorld();
  void InitLevelMaps(int startMapIdx);
  void StartChain(Chain chain);
  pf::Routine PlayStoriesNextFrame(std::function<void()> next);
  pf::Routine WaitForAvatarThenHandOver(std::function<void()> next);
  pf::Routine ShowGlow(pf::Ref<pf::GameObject> glow);
  pf::Routine PlayStoryLater(std::string name);
  pf::Routine LoadRemoteAnnouncements(std::function<void()> next);
  // The avatar's place on a button.
  pf::Vec3 AvatarSpot(LevelButton* button) const;
  pf::RoutineHandle handOverRoutine;
};

template <class T>
void LevelScreen::OpenStepPopup(const std::string& name, std::function<void(T*)> onOpened,
                                std::function<void()> next, bool checkWifi) {
  OpenPopup<T>(std::string(kPopupPrefix) + name, std::move(onOpened), next, {}, checkWifi, next);
}

}  // namespace PellmoraKit
