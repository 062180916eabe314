#pragma once
// The daily leaderboards: a panel of tabs, one list per class (levels completed, the challenge
// record). Each list asks the statistics service once for today's board, shows the leaders, then
// the player's own row when the player is not among them, marks ranks 1 to 5 with medals, shows
// each rank's prize and counts down to the regional midnight at which the board starts over.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "economy/iap_reward.h"
#include "foundation/time_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"
#include "social/leaderboard/leaderboard_reward_system.h"
#include "ui/screens/panel.h"
#include "ui/widgets/dynamic_scroll.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf
class BasicPlayerInfoRenderer;
class RewardPanelRenderer;
class TabSystemController;

using LeaderboardUser = OrvikStat::LeaderBoardData::UserInfo;

// One row of a list.
struct LeaderboardEntryData {
  const LeaderboardRewardSystem* leaderboardRewardSystem = nullptr;
  OrvikStat::LeaderboardClass leaderboardClass = OrvikStat::LeaderboardClass::CompleteLevelNum;
  LeaderboardUser userInfo;
  std::optional<IapPack::IapReward> reward;  // the first reward of the rank's bracket
  bool isCurrentUser = false;
};

// "CompleteLevelNum" or "ChallengeModeRecord": the class's name, also its title's token.
std::string LeaderboardClassName(OrvikStat::LeaderboardClass leaderboardClass);
// "HH:MM:SS" with the whole hours in total (24 or more when the time is that long); a time below
// zero reads as zero.
std::string LeaderboardRemainTimeText(TimeManager::TimeSpan remainTime);
// Opens the prize popup of a class on the running screen; nothing without a screen.
void ShowRankRewardPopup(OrvikStat::LeaderboardClass leaderboardClass, const LeaderboardRewardSystem* table);
// Opens another player's profile on the running screen ("Popups/PlayerProfilePopup").
void ShowPlayerProfile(const std::string& userId, const std::string& fullNickName);

// A row object of the recycling list. Rows are reused, so every field is set on every call.
class LeaderboardEntryRenderer : public dynamicscroll::DynamicScrollObject<LeaderboardEntryData> {
 public:
  pf::Ref<RewardPanelRenderer> rewardPanelRenderer;
  pf::Ref<pf::GameObject> glowObj;  // marks the player's own row
  pf::Ref<pf::UIImage> rankingSlotImage;
  pf::SpritePtr goldMedalSprite, silverMedalSprite, bronzeMedalSprite;
  pf::Ref<pf::Text> rankingText;
  pf::Ref<pf::Text> scoreText;
  pf::Ref<BasicPlayerInfoRenderer> basicPlayerInfoRenderer;  // the player card
  std::function<void()> showRankRewardPopupAction;
  std::string userId;
  std::string fullNickName;

  void UpdateScrollObject(const LeaderboardEntryData& leaderboardEntryData, int index) override;
  void Init(const LeaderboardUser& userInfo, std::function<void()> showRankRewardPopup,
            const std::optional<IapPack::IapReward>& reward, bool isCurrentUser);
  void UserProfileButtonOnClicked();
  void LeaderboardRewardOnClicked();
};

// One list: today's board of one class.
class LeaderBoardRenderer : public Panel {
 public:
  static constexpr float kSpacing = 24;
  static constexpr float kMoveSeconds = 2.0f;
  static constexpr float kPositionSeconds = 0.5f;

  OrvikStat::LeaderboardClass leaderboardClass = OrvikStat::LeaderboardClass::CompleteLevelNum;
  const LeaderboardRewardSystem* leaderboardRewardSystem = nullptr;
  pf::Ref<pf::Text> remainTimeToResetText;
  pf::Ref<dynamicscroll::DynamicScrollRect> verticalScroll;
  pf::TemplateBuilder leaderboardEntryTemplate;  // a row with a LeaderboardEntryRenderer
  std::vector<LeaderboardEntryData> leaderboardEntryDatas;
  int currentUserEntryIdx = -1;
  dynamicscroll::DynamicScroll<LeaderboardEntryData, LeaderboardEntryRenderer> mVerticalDynamicScroll;
  int currentRanking = 0;
  int leaderLimit = 0;
  TimeManager::TaskHandle timeCountingTask;

  // First call only: asks for today's board of the class.
  void Init() override;
  void OnHide() override;
  // Shows the list and starts the countdown when none runs.
  void OnResume() override;

  void ShowRankRewardPopup();
  void ScrollToCurrentUserPosition();
  void ScrollToTop();
  void ScrollToBottom();
  void SetCurrentPlayerPosition(bool fromTop);
  // pos: 1 the top of the list, 0 its bottom.
  void SetScrollVerticleNormalizedPosition(float pos);
  // Nothing received leaves the list empty. A reply without current_user or higher_ranked_user
  // shows no own row (logged).
  void OnLeaderBoardDataReceived(const OrvikStat::LeaderBoardData* leaderBoardData);
  void AddLeaderboardEntryData(std::vector<LeaderboardEntryData>& rows, const LeaderboardUser& leader);
  void Move(int index);
  void RenderRemainTime(TimeManager::TimeSpan remainTime);

  // Where the player's row brings the list (1 the top, 0 the bottom): the bottom for a player below
  // the leaders, else the player's share of the leaders, half a view lower; the top when there
  // are no leaders or no content.
  static float PlayerPosition(int currentRanking, int leaderLimit, float viewportHeight, float contentHeight);

 private:
  pf::Tween positionTween;
};

// The tabs of the leaderboards, one list view each; the host's tab bar calls Init, OnResume and
// OnHide.
class LeaderboardPanel : public Panel {
 public:
  pf::Ref<TabSystemController> tabsystemController;
  // The tabs' panels in tab order; null for a tab whose view has none.
  std::vector<pf::Ref<Panel>> panels;

  void Init() override;
  void OnHide() override;
  void OnResume() override;

 private:
  Panel* CurrentPanel() const;
};

// A compact row of one player (not made by the lists).
class ShortPlayerInfoRenderer : public pf::Component {
 public:
  pf::SpritePtr brightBg, normalBg;  // the own row's background, the others'
  pf::Ref<pf::UIImage> backgroundImg;
  pf::Ref<BasicPlayerInfoRenderer> basicPlayerInfoRenderer;
  pf::Ref<pf::Text> scoreText;
  pf::Ref<pf::Text> rankingText;
  int userId = 0;
  std::string fullNickName;

  void Init(const LeaderboardUser& userInfo, bool isCurrentUser);
  void UserProfileButtonOnClicked();
};
