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
  pf::Ref<pf::Transform> levelButtonsHolderT;
  pf::Ref<pf::GameObject> prevWorldButtonObj, nextWorldButtonObj;
  // The map pictures of the shown world; the last child is the world's first map.
  pf::Ref<pf::Transform> levelMapsHolderT;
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
  bool isAutoStartGamePopupShown = false;
  bool isAvatarMoved = false;
  bool isAvatarInstantiated = false;
  Chain onResumeActions;
  bool startCheckStories = false;
  bool isResumedOnce = false;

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

  void Update() override;
};

}  // namespace PellmoraKit
