/*
 * Draws goals as rows with progress and a button, and pays their rewards. GoalRow::Init stores the
 * entry and calls UpateProgress, which picks the row's look and binds the button to GetReward or
 * ContinuePlay; GetReward ends in GrantReward, where reward and claim flag are saved together. Two
 * panels build such rows: one for the daily quests, redrawn after a claim, and one for the
 * beginner missions, shown one day at a time. A goal's name is also the key of its claim flag, so
 * it has to be present and unique.
 */
#include "economy/daily/goal_rows.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>

#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "foundation/sound.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "economy/ui/reward_views.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/tabs.h"

namespace {

void SetText(const pf::Ref<pf::Text>& text, const std::string& value) {
  if (pf::Text* t = text.Get()) t->text = value;
}

void LogCounted(const std::string& name) {
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(name, true);
}

}  // namespace

// ---- GoalRow ----

template <class Base>
bool GoalRow<Base>::Init(const Entry& entry, bool useWin, bool useTranslation,
                                    std::function<void()> callback, std::function<int()> winCount) {
  // Replaced even by an empty counter, so a redraw that wants to keep the old one must pass it
  // again, as UpdateQuestStatus does.
  getWinCount = std::move(winCount);
  useWinEntry = useWin;
  // An empty callback keeps the earlier one. UpdateQuestStatus relies on this: it redraws the rows
  // from inside a row's callback, which must not be replaced while it runs.
  if (callback) getRewardCallback = std::move(callback);
  // The reward's own picture (an item goal shows its item, not the first of the catalogue).
  ItemManager* items = ItemManager::Instance();
  for (auto& icon : rewardIconImages)
    if (pf::UIImage* image = icon.Get()) image->SetSprite(items ? items->GetEntitySprite(entry.entityType, entry.itemId, entry.rewardAmount, "") : nullptr);
  achievementEntry = entry;
  if (pf::UIImage* image = achievementImage.Get())
    if (EconomyLinks::Get().spriteResolver && !entry.achievementSprite.empty())
      image->SetSprite(EconomyLinks::Get().spriteResolver(entry.achievementSprite));
  SetText(titleText, useTranslation ? entry.GetLocalizedName() : entry.achievementName);
  SetText(rewardText, std::to_string(entry.rewardAmount));
  if (pf::GameObject* panel = proficiencyDisplayPanel.Get()) {
    panel->SetActive(entry.proficiencyNum != 0);
    SetText(proficiencyText, std::to_string(entry.proficiencyNum));
  }
  SetText(descriptionText, useTranslation ? entry.GetLocalizedDescription() : entry.achievementDescription);
  return UpateProgress();
}

template <class Base>
void GoalRow<Base>::SetButtonAction(void (GoalRow::*action)()) {
  pf::Button* button = rewardButton.Get();
  if (!button) return;
  // Without clearing, each redraw would add another action to the same tap.
  button->onClick.Clear();
  button->onClick.Add([self = pf::Ref<GoalRow>(this), action] {
    if (GoalRow* row = self.Get()) (row->*action)();
  });
}

template <class Base>
bool GoalRow<Base>::UpateProgress() {
  // The result says whether the goal is complete, claimed or not, so callers that count open
  // rewards check IsClaimed as well.
  int progress = CurrentProgress();
  const int threshold = achievementEntry.threshold;
  const bool complete = IsComplete(progress);
  if (complete) {
    if (pf::UIImage* image = claimButtonImage.Get()) image->SetSprite(finishedButtonSprite);
    SetText(claimText, Translations::Translate("Claim", "Claim"));
    if (achievementEntry.IsClaimed()) {
      RenderRewardAvailable(false);
    } else {
      RenderRewardAvailable(true);
      SetButtonAction(&GoalRow::GetReward);
    }
    // Caps the label: a progress of 7 against a threshold of 5 reads "5 / 5".
    progress = threshold;
  } else {
    // A recycled row may still show the look of the goal it showed before.
    RenderRewardAvailable(true);
    // Has to follow the call above, which switches the indicator on together with clearing the
    // claimed look.
    if (pf::GameObject* indicator = rewardIndicatorObj.Get()) indicator->SetActive(false);
    SetButtonAction(&GoalRow::ContinuePlay);
    if (pf::UIImage* image = claimButtonImage.Get()) image->SetSprite(unfinishedButtonSprite);
    SetText(claimText, Translations::Translate("ContinuePlay", "ContinuePlay"));
  }
  SetText(progressText, std::to_string(progress) + " / " + std::to_string(threshold));
  // A progress of 3 out of 4 fills 0.75. A threshold of 0 or less shows a full bar and avoids the
  // division.
  if (pf::UIImage* fill = progressContentImg.Get())
    fill->fillAmount = threshold > 0 ? std::clamp(static_cast<float>(progress) / threshold, 0.f, 1.f) : 1.f;
  return complete;
}

template <class Base>
void GoalRow<Base>::RenderRewardAvailable(bool available) {
  if (pf::GameObject* mask = maskObj.Get()) mask->SetActive(!available);
  if (pf::GameObject* sign = completeSignObj.Get()) sign->SetActive(!available);
  if (pf::GameObject* indicator = rewardIndicatorObj.Get()) indicator->SetActive(available);
}

template <class Base>
void GoalRow<Base>::GrantReward(int amount) {
  // Only a complete, unclaimed goal pays: the button may still carry this action from an
  // earlier drawing.
  if (achievementEntry.IsClaimed()) return;
  if (!IsComplete(CurrentProgress())) return;
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("no item manager: the reward of " + achievementEntry.achievementName + " is not granted");
    return;
  }
  // The reward, its claim flag and the owner's bookkeeping in one change: a kill can neither pay
  // a goal twice nor mark it claimed unpaid.
  EconomyChange claimed = claimBookkeeping;
  // Added to a copy, so the owner's claimBookkeeping stays unchanged and a new try after a refusal
  // does not carry the flag twice.
  claimed.prefSets.emplace_back(achievementEntry.achievementName, 1);
  const IapPack::IapReward reward(achievementEntry.entityType, achievementEntry.itemId, amount);
  if (!items->GetIapRewards({reward}, claimed)) {
    pf::Log::Error("the reward of " + achievementEntry.achievementName + " is refused; the goal stays claimable");
    return;
  }
  PellmoraKit::SoundPlayer::PlaySoundFx("Coin");
  RenderRewardAvailable(false);
  // The owner's callback comes last because it may redraw this row, as the daily quests panel
  // does.
  OnRewardGranted(reward);
  if (getRewardCallback) getRewardCallback();
}

template <class Base>
void GoalRow<Base>::GetReward() { GrantReward(achievementEntry.rewardAmount); }

template <class Base>
void GoalRow<Base>::ContinuePlay() {
  if (!achievementEntry.IsClaimed()) achievementEntry.OpenJumpLink();
}

// A counter given to Init takes precedence over the entry's own progress.
template <class Base>
int GoalRow<Base>::CurrentProgress() const {
  return getWinCount ? getWinCount() : achievementEntry.Progress(useWinEntry);
}

// The template's members are defined in this source file, so a row with another base needs its own
// instantiation here, or it will not link.
template class GoalRow<pf::Component>;
template class GoalRow<dynamicscroll::DynamicScrollObject<AchievementEntryData>>;

void DynamicAchievementEntryRenderer::UpdateScrollObject(const AchievementEntryData& data, int index) {
  dynamicscroll::DynamicScrollObject<AchievementEntryData>::UpdateScrollObject(data, index);
  // The empty counter drops one left from an earlier use of the row, so progress comes from the
  // new entry.
  Init(data.achievementEntry, data.useWinEntry, true, data.getRewardCallback, {});
}

// ---- DailyQuestEntryRenderer ----

bool DailyQuestEntryRenderer::Init(const Entry& entry, bool useWin, bool useTranslation,
                                   std::function<void()> callback, std::function<int()> winCount) {
  if (pf::GameObject* vip = vipIndicatorObj.Get()) vip->SetActive(Values::IsTriggered(Values::IS_MID_SUBSCRIPTION));
  return AchievementEntryRenderer::Init(entry, useWin, useTranslation, std::move(callback), std::move(winCount));
}

void DailyQuestEntryRenderer::GetReward() {
  // The subscription is read at the moment of the claim, not when the row was drawn. The product
  // is formed in 64 bits and capped: 1,500,000,000 doubled is 3,000,000,000 and pays 2,147,483,647
  // instead of overflowing.
  const int factor = Values::IsTriggered(Values::IS_MID_SUBSCRIPTION) ? 2 : 1;
  const int64_t amount = int64_t{achievementEntry.rewardAmount} * factor;
  GrantReward(static_cast<int>(std::min<int64_t>(amount, INT32_MAX)));
}

// Receives the amount that was paid, so a doubled reward is also shown doubled.
void DailyQuestEntryRenderer::OnRewardGranted(const IapPack::IapReward& reward) {
  // The daily view's reward popup, with what the claim gave.
  BaseScreen* screen = nullptr;
  if (auto* popup = GetComponentInParent<Popup>()) screen = popup->ParentScreen.Get();
  if (!screen) screen = BaseScreen::Current();
  if (!screen) return;
  ItemManager* items = ItemManager::Instance();
  const std::string text = Translations::Translate("ChallengeRewardObtainedDescription", "ChallengeRewardObtainedDescription");
  pf::SpritePtr sprite = items ? items->GetEntitySprite(reward) : nullptr;
  screen->OpenPopup<ObtainItemPopup>("Popups/ObtainItemPopup", [text, sprite, amount = reward.amount](ObtainItemPopup* popup) {
    popup->Init(text, sprite, amount);
  });
}

// ---- DailyQuestsPanel ----

int DailyQuestsPanel::Init(std::function<void()> getRewardCallback, bool /*isCountingReward*/) {
  // Rows are built even for a counting run, because the count comes from their Init. A quest whose
  // row cannot be made is not counted.
  try {
    hostCallback = std::move(getRewardCallback);
    pf::GameObject* holder = dailyQuestsHolderT.Get();
    if (holder)
      if (auto* rt = holder->GetComponent<pf::RectTransform>()) rt->SetAnchoredPosition({0, 0});
    // The old rows go first, or a second Init would show the quests twice.
    for (auto& row : achievementEntryRenderers)
      if (row) pf::Destroy(row->gameObject());
    achievementEntryRenderers.clear();
    shown = dailyQuestSystem ? dailyQuestSystem->GetDailyQuests() : std::vector<AchievementView::AchievementEntry>{};
    int count = 0;
    pf::Ref<DailyQuestsPanel> self(this);
    for (const auto& quest : shown) {
      // Without a name the claim could not be saved. The exception reaches DailyView::Init, which
      // counts the tab as 0.
      if (quest.achievementName.empty()) throw std::runtime_error("null quests");
      pf::GameObject* made = dailyQuestEntryPrefab && holder ? dailyQuestEntryPrefab(holder) : nullptr;
      auto* row = made ? made->GetComponent<AchievementEntryRenderer>() : nullptr;
      if (!row) continue;
      achievementEntryRenderers.emplace_back(row);
      // A claim counts as a finished daily quest in the same change as its reward.
      row->claimBookkeeping = EconomyChange{};
      row->claimBookkeeping.prefAdds.emplace_back(Values::WinNameInPackage("FinishDailyQuests"), 1);
      const bool complete = row->Init(quest, true, true, [self] {
        if (DailyQuestsPanel* panel = self.Get()) panel->OnQuestClaimed();
      }, {});
      if (complete && !quest.IsClaimed()) ++count;
    }
    return count;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("unknown error : ") + e.what());
  }
}

// The host lowers its badges first, then the rows are redrawn: the claim has raised the
// "FinishDailyQuests" count, and a quest measured by it may now be complete.
void DailyQuestsPanel::OnQuestClaimed() {
  LogCounted("get_daily_reward");
  if (hostCallback) hostCallback();
  UpdateQuestStatus();
}

int DailyQuestsPanel::UpdateQuestStatus() {
  int count = 0;
  for (size_t i = 0; i < achievementEntryRenderers.size(); ++i) {
    AchievementEntryRenderer* row = achievementEntryRenderers[i].Get();
    if (!row) continue;
    // A copy, because Init assigns to the row's own achievementEntry while reading its argument.
    const auto quest = row->achievementEntry;
    if (row->Init(quest, true, true, {}, row->getWinCount) && !quest.IsClaimed()) ++count;
  }
  return count;
}

// ---- BeginnerMissionPanel ----

int BeginnerMissionPanel::Init(std::function<void()> callback, bool isCountingReward) {
  getRewardCallback = std::move(callback);
  TimeManager* tm = TimeManager::Instance();
  const int age = tm ? tm->GetDateDifferenceWithPreviousEntry(Values::REGISTRATION_DATE_STR) : TimeManager::kNotReady;
  Orvik::UI::TabSystem* days = tabSystem.Get();
  int count = 0;
  // Covers the longer of the two lists, so tabs without missions still get their lock state.
  const size_t dayCount = std::max(beginnerMissions.size(), days ? days->tabs.size() : size_t{0});
  for (size_t i = 0; i < dayCount; ++i) {
    // Day i opens i days after registration: at age 2 the days 0, 1 and 2 are open and day 3 is
    // locked.
    const bool locked = age < static_cast<int>(i);
    if (days && i < days->tabs.size())
      if (auto* lockable = dynamic_cast<LockTabButtonController*>(days->tabs[i].Get())) lockable->Init(locked);
    if (locked || i >= beginnerMissions.size()) continue;
    // Missions of all open days count, not just those of the day on show. Progress gets false
    // here, as the rows do in RenderMissions, so the badge and the rows agree.
    for (const auto& mission : beginnerMissions[i].missions)
      if (!mission.IsClaimed() && mission.Progress(false) >= mission.threshold) ++count;
  }
  // Counting stops before the listener and the rows, which a copy that is never shown does not
  // need.
  if (isCountingReward) return count;
  if (days) {
    // A second Init would otherwise leave two listeners, and a tab change would build the rows
    // twice.
    if (listener) days->onTabIndexChanged.Remove(listener);
    listener = days->onTabIndexChanged.Add([self = pf::Ref<BeginnerMissionPanel>(this)](int day) {
      if (BeginnerMissionPanel* panel = self.Get()) panel->RenderMissions(day);
    });
  }
  RenderMissions(0);
  return count;
}

// Replaces the rows of the day shown before. A bad index is logged and leaves the present rows in
// place, since the check comes before the clearing.
void BeginnerMissionPanel::RenderMissions(int dayIdx) {
  if (dayIdx < 0 || dayIdx >= static_cast<int>(beginnerMissions.size())) {
    pf::Log::Error("day idx is out of range!!!");
    return;
  }
  pf::GameObject* holder = missionEntriesHolderT.Get();
  if (!holder) return;
  holder->ForEachChild([](pf::GameObject* child) { pf::Destroy(child); });
  pf::Ref<BeginnerMissionPanel> self(this);
  for (const auto& mission : beginnerMissions[static_cast<size_t>(dayIdx)].missions) {
    pf::GameObject* made = missionEntryPrefab ? missionEntryPrefab(holder) : nullptr;
    auto* row = made ? made->GetComponent<AchievementEntryRenderer>() : nullptr;
    if (!row) continue;
    row->Init(mission, false, true, [self] {
      // The callback is looked up at the time of the claim, so a later Init's callback is the one
      // used; the event is logged even if the panel is gone.
      BeginnerMissionPanel* panel = self.Get();
      if (panel && panel->getRewardCallback) panel->getRewardCallback();
      LogCounted("get_beginner_mission_reward");
    }, {});
  }
}

// Removes the listener from a tab system that may outlive the panel; 0 stands for no listener.
void BeginnerMissionPanel::OnDestroy() {
  if (Orvik::UI::TabSystem* days = tabSystem.Get(); days && listener) days->onTabIndexChanged.Remove(listener);
  listener = 0;
}
