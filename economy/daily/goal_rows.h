#pragma once
// The row of every goal list (achievements, daily quests, beginner missions, event quests), and the
// daily view's two goal tabs: the daily quests and the beginner missions by day.
#include <functional>
#include <string>
#include <vector>

#include "economy/daily/achievement_view.h"
#include "economy/daily/reward_panel.h"
#include "economy/iap_reward.h"
#include "economy/item_manager.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"
#include "ui/widgets/dynamic_scroll.h"

namespace pf {
class Text;
class UIImage;
class Button;
class Transform;
}  // namespace pf
namespace Orvik::UI {
class TabSystem;
}

// The row's parts and behaviour, on any component base (a plain row, a recycled list row).
template <class Base>
class GoalRow : public Base {
 public:
  using Entry = AchievementView::AchievementEntry;

  pf::Ref<pf::Text> claimText;
  pf::Ref<pf::UIImage> claimButtonImage;
  pf::SpritePtr finishedButtonSprite, unfinishedButtonSprite;
  pf::Ref<pf::GameObject> maskObj;
  std::vector<pf::Ref<pf::UIImage>> rewardIconImages;
  pf::Ref<pf::Button> rewardButton;
  pf::Ref<pf::UIImage> achievementImage;
  pf::Ref<pf::GameObject> completeSignObj;
  pf::Ref<pf::GameObject> rewardIndicatorObj;
  pf::Ref<pf::Text> titleText, descriptionText, rewardText;
  pf::Ref<pf::GameObject> proficiencyDisplayPanel;
  pf::Ref<pf::Text> proficiencyText;
  pf::Ref<pf::UIImage> progressContentImg;
  pf::Ref<pf::Text> progressText;
  Entry achievementEntry;
  bool useWinEntry = false;
  std::function<void()> getRewardCallback;
  std::function<int()> getWinCount;  // optional: replaces the saved counter
  // Written with the reward and the claim flag in one change (the owner's count of claims).
  EconomyChange claimBookkeeping;

  // Draws the row; a callback of none keeps the previous one. Answers whether the goal is complete.
  virtual bool Init(const Entry& entry, bool useWin, bool useTranslation, std::function<void()> callback,
                    std::function<int()> winCount);
  bool UpateProgress();
  void RenderRewardAvailable(bool available);
  // Grants once: the reward and the claim flag in one change, the row shown claimed, then the
  // callback. A refused reward leaves the goal claimable.
  virtual void GetReward();
  void ContinuePlay();

 protected:
  virtual bool IsComplete(int progress) const { return achievementEntry.IsCompleted(progress); }
  int CurrentProgress() const;
  void GrantReward(int amount);
  // After a granted claim, before the callback.
  virtual void OnRewardGranted(const IapPack::IapReward& /*reward*/) {}
  void SetButtonAction(void (GoalRow::*action)());
};

// One entry of the recycled achievement list.
struct AchievementEntryData {
  AchievementView::AchievementEntry achievementEntry;
  std::function<void()> getRewardCallback;
  bool useWinEntry = false;
  AchievementEntryData(AchievementView::AchievementEntry entry, bool useWin, std::function<void()> callback)
      : achievementEntry(std::move(entry)), getRewardCallback(std::move(callback)), useWinEntry(useWin) {}
};

class AchievementEntryRenderer : public GoalRow<pf::Component> {};

// A recycled row: filled by the list, complete only when the counter reaches the threshold.
class DynamicAchievementEntryRenderer : public GoalRow<dynamicscroll::DynamicScrollObject<AchievementEntryData>> {
 public:
  void UpdateScrollObject(const AchievementEntryData& data, int index) override;

 protected:
  bool IsComplete(int progress) const override { return progress >= achievementEntry.threshold; }
};

// A daily-quest row: subscribers get double the reward (the row shows the single amount).
class DailyQuestEntryRenderer : public AchievementEntryRenderer {
 public:
  pf::Ref<pf::GameObject> vipIndicatorObj;
  bool Init(const Entry& entry, bool useWin, bool useTranslation, std::function<void()> callback,
            std::function<int()> winCount) override;
  using AchievementEntryRenderer::Init;
  void GetReward() override;

 protected:
  // The reward popup ("Popups/ObtainItemPopup") with what the claim gave.
  void OnRewardGranted(const IapPack::IapReward& reward) override;
};

class DailyQuestsPanel : public pf::Component, public IRewardPanel {
 public:
  const AchievementSystem* dailyQuestSystem = nullptr;
  pf::TemplateBuilder dailyQuestEntryPrefab;  // a row with an AchievementEntryRenderer
  pf::Ref<pf::GameObject> dailyQuestsHolderT;
  std::vector<pf::Ref<AchievementEntryRenderer>> achievementEntryRenderers;

  int Init(std::function<void()> getRewardCallback, bool isCountingReward) override;
  int UpdateQuestStatus();

 private:
  std::function<void()> hostCallback;
  std::vector<AchievementView::AchievementEntry> shown;
  void OnQuestClaimed();
};

class BeginnerMissionPanel : public pf::Component, public IRewardPanel {
 public:
  struct BeginnerMissionInDay {
    std::vector<AchievementView::AchievementEntry> missions;
  };

  std::vector<BeginnerMissionInDay> beginnerMissions;
  pf::Ref<Orvik::UI::TabSystem> tabSystem;  // one tab per day
  pf::TemplateBuilder missionEntryPrefab;
  pf::Ref<pf::GameObject> missionEntriesHolderT;
  std::function<void()> getRewardCallback;

  int Init(std::function<void()> callback, bool isCountingReward) override;
  void RenderMissions(int dayIdx);
  void OnDestroy() override;

 private:
  pf::EventHandlerId listener = 0;
};
