#pragma once
// The daily view: the level map's popup of daily rewards in tabs (the weekly login track, the daily
// quests, the beginner missions). Opening it, or counting its rewards, first runs the new-day
// check, which resets the daily counters and flags once per local day and the weekly login track
// once per week. The sum of the tabs' claimable rewards is saved as the daily-view button's badge.
#include <functional>
#include <string>
#include <vector>

#include "economy/daily/reward_panel.h"
#include "economy/entity_type.h"
#include "economy/iap_reward.h"
#include "economy/item_manager.h"
#include "economy/ui/reward_views.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/sprite.h"
#include "ui/screens/conditioned_popup.h"

namespace pf {
class Text;
class UIImage;
class Transform;
}  // namespace pf
namespace Orvik::UI {
class RewardedProgressBar;
}
class AchievementSystem;
class TabSystemController;
class IRewardIndicator;
class BaseScreen;

namespace DailyKeys {
// Flags of the login track that are not registered in Values.
inline const std::string IsDailyRewardClaimed = "IsDailyRewardClaimed";
inline const std::string IsDailyRouletteClaimed = "IsDailyRouletteClaimed";
}  // namespace DailyKeys

// Monday 0 ... Sunday 6.
int WeekdayIndex(const pf::DateTime& t);

// A day cell of the login track.
class DailyLoginRewardPanelRenderer : public RewardPanelRenderer {
 public:
  static constexpr float kClaimSeconds = 0.5f;
  static constexpr float kClaimStartScale = 2.5f;

  std::function<void()> rewardOnClickAction;
  pf::Ref<pf::GameObject> completeSignT;  // the claimed mark
  pf::Ref<pf::GameObject> uiGlowObj;     // shown while claimable
  bool isAvailable = false;

  void Init(pf::SpritePtr sprite, const std::string& text, bool isClaimed, bool available,
            std::function<void()> callback, int item);
  // When available: the claimed mark drops in from 2.5 times its size over 0.5 s, then "Bump",
  // the glow goes and the callback runs. isAvailable stays set.
  void RewardOnClick();

 private:
  pf::Routine ClaimAnimation();
};

class DailyLoginPanel : public pf::Component, public IRewardPanel {
 public:
  struct DailyReward {
    std::string sprite;  // art key; the reward's own icon when empty
    EntityType entityType = EntityType::Coin;
    int id = 0;
    int rewardNum = 0;
    pf::Ref<DailyLoginRewardPanelRenderer> dailyLoginRewardPanelRenderer;
  };
  static constexpr int kDaysInWeek = 7;

  std::vector<DailyReward> dailyRewards;  // Monday first
  pf::Ref<pf::GameObject> claimButtonObj;
  pf::Ref<pf::GameObject> claimButtonMaskObj;
  pf::Ref<pf::Text> claimButtonText;
  std::function<void()> getRewardCallback;
  pf::Ref<Orvik::UI::RewardedProgressBar> rewardedProgressBar;  // the weekly bar
  int currentDayIdx = 0;

  int Init(std::function<void()> callback, bool isCountingReward) override;
  bool IsDailyRewardAvailable() const;
  // Taps today's cell when it is claimable.
  bool AutoClaimLoginReward();
  void ClaimButtonOnClick(bool isAvailable, int dayIdx);
  void InitProgressBar();
  void SetClaimButtonStatus(bool isRewardClaimed);
  // Once a day: counts consecutive claim days (0...6, wrapping) and opens the next day's claim.
  int CheckContinuousLoginDayNum();
  // Grants a weekly bar reward with `claimed` (its flag) in one change; false when refused.
  bool GetCumulativeDailyLoginReward(const IapPack::IapReward& reward, const EconomyChange& claimed);

 private:
  void PlayCoin();
};

class DailyView : public ConditionedPopup {
 public:
  static constexpr const char* kTemplateKey = "Popups/DailyView";
  static constexpr float kAutoClaimLockSeconds = 0.6f;

  pf::Ref<DailyLoginPanel> dailyLoginPanel;
  pf::Ref<TabSystemController> tabSystemController;
  // The daily quests whose claim flags the new-day check clears (the quest tab's catalogue).
  const AchievementSystem* dailyQuestSystem = nullptr;
  bool autoClaimLoginReward = false;
  bool IsAutoClaimingLoginReward = false;
  bool isLocked = false;

  int Init() { return Init(false, false); }
  int Init(bool ignoreLog, bool isCountingRewards);
  // A new day resets the daily counters and flags and the live event's quests
  // (DailyLinks::resetEventQuestProgress).
  void CheckNewDate();
  pf::GameObject* GetTabButton(int tabIdx) const;
  // Redraws the level map's daily-view button (DailyLinks::renderDailyViewButton).
  void Close() override;

  // The level map's counting run: builds the template inactive, counts, destroys it; the badge
  // total, or 0 without a template.
  static int CountRewards();

 private:
  pf::Routine AutoClaim(std::function<bool()> claimRewardAction, float lockPeriod);
};

// The badge of the level map's daily-view button.
class DailyViewButtonRenderer : public pf::Component {
 public:
  pf::Ref<IRewardIndicator> rewardIndicator;
  void Init(int rewardCount);
  void Init();  // the saved "daily_reward_count"
};
