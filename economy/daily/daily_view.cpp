/*
 * Runs the daily rewards popup: detects a new day, fills the tabs, pays the login reward and keeps
 * the saved badge total. DailyView::Init calls CheckNewDate first, so the panels read flags that
 * are already reset, then sums the panels' counts and saves the sum. A tap on a login cell plays
 * its animation and ends in ClaimButtonOnClick, which hands the reward and its claim flags to
 * ItemManager as one change and then lowers the badges. The parts share their state through saved
 * values whose names end in a day index, so a counting copy and the visible popup work on the same
 * data.
 */
#include "economy/daily/daily_view.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "economy/daily/achievement_view.h"
#include "economy/daily/daily_links.h"
#include "economy/daily/daily_saves.h"
#include "economy/daily/flag_reward_bar.h"
#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "economy/time_limited.h"
#include "economy/ui/rewarded_progress_bar.h"
#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/sound.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/tabs.h"

namespace {

// Indexes start at 0, so Thursday's flag is the base name followed by "3". Claims and the weekly
// reset both build their names here and must keep doing so.
std::string DayFlag(const std::string& base, int i) { return base + std::to_string(i); }

// The screen that shows what a panel grants: its popup's screen, else the scene's.
BaseScreen* ScreenOf(const pf::Component* component) {
  if (auto* popup = component->GetComponentInParent<Popup>())
    if (BaseScreen* screen = popup->ParentScreen.Get()) return screen;
  if (auto* screen = component->GetComponentInParent<BaseScreen>()) return screen;
  return BaseScreen::Current();
}

// Opens nothing when no screen is found; the callers have already granted the reward by then, so
// only the message is lost.
void ShowObtained(const pf::Component* from, const std::string& token, pf::SpritePtr sprite, int amount) {
  BaseScreen* screen = ScreenOf(from);
  if (!screen) return;
  const std::string text = Translations::Translate(token, token);
  screen->OpenPopup<ObtainItemPopup>("Popups/ObtainItemPopup", [text, sprite, amount](ObtainItemPopup* popup) {
    popup->Init(text, sprite, amount);
  });
}

// Days since a date entry on the game clock; not ready without a clock.
int DaysSince(const std::string& entry) {
  TimeManager* tm = TimeManager::Instance();
  return tm ? tm->GetDateDifferenceWithPreviousEntry(entry) : TimeManager::kNotReady;
}

pf::DateTime Now() {
  if (TimeManager* tm = TimeManager::Instance()) return tm->GetCurrentTimeInstant();
  return pf::DateTime::FromUnixMillis(0);
}

void StoreNow(const std::string& entry) {
  if (TimeManager* tm = TimeManager::Instance())
    tm->SetCurrentDateOnEntry(entry);
  else
    Values::SetPrevDateTimeString(entry, TimeManager::FormatDate(Now()));
}

void LogEvent(const std::string& name) {
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(name, true);
}

}  // namespace

// DayOfWeek has Sunday as 0, so adding 6 modulo 7 moves the start to Monday: Sunday gives (0 + 6)
// % 7 = 6, Monday (1 + 6) % 7 = 0.
int WeekdayIndex(const pf::DateTime& t) { return (t.DayOfWeek() + 6) % 7; }

// ---- DailyLoginRewardPanelRenderer ----

void DailyLoginRewardPanelRenderer::Init(pf::SpritePtr sprite, const std::string& text, bool isClaimed,
                                         bool available, std::function<void()> callback, int item) {
  if (pf::GameObject* glow = uiGlowObj.Get()) glow->SetActive(available);
  rewardOnClickAction = std::move(callback);
  itemId = item;
  isAvailable = available;
  if (pf::GameObject* mask = maskObj.Get()) mask->SetActive(isClaimed);
  if (pf::GameObject* sign = completeSignT.Get()) {
    sign->SetActive(isClaimed);
    // A cell drawn again may still have the scale of an interrupted claim animation.
    sign->transform().SetLocalScale({1, 1, 1});
  }
  if (pf::UIImage* image = rewardImg.Get()) image->SetSprite(std::move(sprite));
  if (pf::Text* label = rewardText.Get()) label->text = text;
}

// The reward is paid when the animation ends, not at the tap. Further taps start it again, and the
// flag check in ClaimButtonOnClick stops them from paying.
void DailyLoginRewardPanelRenderer::RewardOnClick() {
  if (!isAvailable) return;
  StartCoroutine(ClaimAnimation());
}

pf::Routine DailyLoginRewardPanelRenderer::ClaimAnimation() {
  if (pf::GameObject* sign = completeSignT.Get()) {
    sign->SetActive(true);
    for (float t = 0; t < kClaimSeconds; t += pf::Time::deltaTime()) {
      // Shrinks linearly: halfway, at 0.25 s, the scale is 2.5 - 1.5 * 0.5 = 1.75.
      const float s = kClaimStartScale + (1 - kClaimStartScale) * (t / kClaimSeconds);
      // Fetched anew in every pass, because the mark may be destroyed while the routine waits.
      if (pf::GameObject* live = completeSignT.Get()) live->transform().SetLocalScale({s, s, 1});
      co_await pf::WaitForEndOfFrame{};
    }
    if (pf::GameObject* live = completeSignT.Get()) live->transform().SetLocalScale({1, 1, 1});
  } else {
    co_await pf::WaitForSeconds{kClaimSeconds};
  }
  PellmoraKit::SoundPlayer::PlaySoundFx("Bump");
  if (pf::GameObject* glow = uiGlowObj.Get()) glow->SetActive(false);
  if (rewardOnClickAction) rewardOnClickAction();
}

// ---- DailyLoginPanel ----

int DailyLoginPanel::Init(std::function<void()> callback, bool isCountingReward) {
  // A failure is rethrown with context; DailyView::Init logs it and counts this tab as 0.
  try {
    getRewardCallback = std::move(callback);
    if (!isCountingReward) InitProgressBar();
    currentDayIdx = WeekdayIndex(Now());
    // Must come before the claimed flag is read below: on a new day this call clears it, and the
    // old value would report nothing to claim.
    CheckContinuousLoginDayNum();
    const bool claimedToday = Values::IsTriggered(DailyKeys::IsDailyRewardClaimed);
    ItemManager* items = ItemManager::Instance();
    for (size_t i = 0; i < dailyRewards.size(); ++i) {
      const int day = static_cast<int>(i);
      const DailyReward& reward = dailyRewards[i];
      const bool claimed = Values::IsTriggered(DayFlag(Values::DAILY_LOGIN_REWARD, day));
      // A missed day stays closed, since the index has to match today's weekday.
      const bool available = day == currentDayIdx && !claimed;
      DailyLoginRewardPanelRenderer* cell = reward.dailyLoginRewardPanelRenderer.Get();
      if (!cell) continue;
      pf::SpritePtr sprite = items ? items->GetEntitySprite(reward.entityType, reward.id, reward.rewardNum, "") : nullptr;
      if (!reward.sprite.empty())
        if (auto own = EconomyLinks::Get().spriteResolver(reward.sprite)) sprite = own;
      // The callback holds a Ref because the panel may be gone when the animation ends. It keeps
      // `available` as it was when drawn, so ClaimButtonOnClick has to read the saved flag again.
      pf::Ref<DailyLoginPanel> self(this);
      cell->Init(sprite, "X" + std::to_string(reward.rewardNum), claimed, available,
                 [self, available, day] {
                   if (DailyLoginPanel* panel = self.Get()) panel->ClaimButtonOnClick(available, day);
                 },
                 -1);
    }
    SetClaimButtonStatus(claimedToday);
    // The track counts as one reward at most; open rewards of the weekly bar are not included.
    return claimedToday ? 0 : 1;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("unknown error when init daily login panel : ") + e.what());
  }
}

// Needs Init to have set the day index and the cells. The saved flag is checked too, because
// isAvailable stays set after a claim.
bool DailyLoginPanel::IsDailyRewardAvailable() const {
  if (currentDayIdx < 0 || currentDayIdx >= static_cast<int>(dailyRewards.size())) return false;
  const auto* cell = dailyRewards[static_cast<size_t>(currentDayIdx)].dailyLoginRewardPanelRenderer.Get();
  return cell && cell->isAvailable && !Values::IsTriggered(DayFlag(Values::DAILY_LOGIN_REWARD, currentDayIdx));
}

bool DailyLoginPanel::AutoClaimLoginReward() {
  if (!IsDailyRewardAvailable()) return false;
  // Uses the cell's own tap, so an automatic claim passes the same checks as a manual one. The
  // true below means the claim has started, not that it has been paid.
  dailyRewards[static_cast<size_t>(currentDayIdx)].dailyLoginRewardPanelRenderer->RewardOnClick();
  return true;
}

void DailyLoginPanel::ClaimButtonOnClick(bool isAvailable, int dayIdx) {
  pf::Log::Info("claim button on click, isAvail " + std::string(isAvailable ? "True" : "False") + ", dayIdx " +
                std::to_string(dayIdx));
  const std::string dayFlag = DayFlag(Values::DAILY_LOGIN_REWARD, dayIdx);
  // A second tap on a claimed cell (it keeps reporting available) changes nothing, the badges
  // included: they go down once, after a claim that grants.
  if (Values::IsTriggered(dayFlag) || !isAvailable) return;
  if (dayIdx < 0 || dayIdx >= static_cast<int>(dailyRewards.size())) return;
  const DailyReward& reward = dailyRewards[static_cast<size_t>(dayIdx)];
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("no item manager: the login reward of day " + std::to_string(dayIdx) + " is not granted");
    return;
  }
  // The reward with everything that says it was claimed, in one change: a kill leaves the day
  // either paid and claimed or open.
  EconomyChange claimed;
  // The day flag closes this cell until the weekly reset; the other flag marks the claim button as
  // used until CheckContinuousLoginDayNum sees a later day.
  claimed.prefSets = {{dayFlag, 1}, {DailyKeys::IsDailyRewardClaimed, 1}};
  claimed.prefAdds = {{ProgressSaves::WeeklyCumulativeLoginNum().key(), 1}};
  // CheckContinuousLoginDayNum measures from this date. It is part of the change, not a separate
  // StoreNow, so a paid claim cannot be left without its date.
  claimed.textSets = {{Values::LAST_LOGIN_REWARD_CLAIMED_DATE_STR + "_prev_date_time", TimeManager::FormatDate(Now())}};
  if (!items->GetIapRewards({IapPack::IapReward(reward.entityType, reward.id, reward.rewardNum)}, claimed)) {
    pf::Log::Error("the login reward of day " + std::to_string(dayIdx) + " is refused; the day stays open");
    return;
  }
  // Runs after the grant because it reads the weekly count that the grant raises: a third claim
  // fills the bar to 3 of 7.
  InitProgressBar();
  PlayCoin();
  ShowObtained(this, "ChallengeRewardObtainedDescription",
               items->GetEntitySprite(reward.entityType, reward.id, reward.rewardNum, ""), reward.rewardNum);
  if (auto* cell = reward.dailyLoginRewardPanelRenderer.Get())
    if (pf::GameObject* mask = cell->maskObj.Get()) mask->SetActive(true);
  SetClaimButtonStatus(true);
  // Lowers the saved total here, because the callback DailyView gives this panel lowers just the
  // tab's own badge.
  Values::DecreaseEntryName(DailySaves::DailyRewardCount().key());
  if (getRewardCallback) getRewardCallback();
}

void DailyLoginPanel::InitProgressBar() {
  const int n = ProgressSaves::WeeklyCumulativeLoginNum().Get();
  pf::Log::Info("Init progress bar with cum login num : " + std::to_string(n));
  Orvik::UI::RewardedProgressBar* bar = rewardedProgressBar.Get();
  if (!bar) return;
  pf::Ref<DailyLoginPanel> self(this);
  // The weekly reset clears the flags under this prefix together with the count. If the panel is
  // gone, the grant answers false and nothing is paid or flagged.
  InitFlagRewardBar(*bar, n, Values::DAILY_LOGIN_PROGRESS_REWARD,
                    [self](const IapPack::IapReward& reward, const EconomyChange& claimed) {
                      DailyLoginPanel* panel = self.Get();
                      return panel && panel->GetCumulativeDailyLoginReward(reward, claimed);
                    });
  bar->InitWithFillFromZero(static_cast<float>(n), kDaysInWeek, 0);
}

void DailyLoginPanel::SetClaimButtonStatus(bool isRewardClaimed) {
  if (pf::GameObject* mask = claimButtonMaskObj.Get()) mask->SetActive(isRewardClaimed);
  if (pf::Text* text = claimButtonText.Get()) text->text = Translations::Translate("Claim", "Claim");
}

// The checked flag makes later calls return the saved count until it is cleared. Otherwise the gap
// since the last claim decides: 1 day raises the count, a longer gap sets it to 0, and a gap of 0
// changes nothing. A count of 3 becomes 4 after one day and 0 after two; a count of 6 wraps to 0
// after one day.
int DailyLoginPanel::CheckContinuousLoginDayNum() {
  const SavedValue<int>& days = DailySaves::ContinuousLoginDays();
  if (Values::IsTriggered(Values::IS_CONT_LOGIN_CHECKED)) return days.Get();
  Values::SetTriggered(Values::IS_CONT_LOGIN_CHECKED);
  const int g = Values::HasPrevDateString(Values::LAST_LOGIN_REWARD_CLAIMED_DATE_STR)
                    ? DaysSince(Values::LAST_LOGIN_REWARD_CLAIMED_DATE_STR)
                    : (TimeManager::Instance() && TimeManager::Instance()->isTimeInitialized ? TimeManager::kMissing
                                                                                             : TimeManager::kNotReady);
  int c = days.Get();
  pf::Log::Warning("Check cont login day num");
  pf::Log::Warning("cont login day num : " + std::to_string(c));
  pf::Log::Warning("date diff from last login reward claimed date : " + std::to_string(g));
  if (g > 0) {
    Values::SetTriggered(DailyKeys::IsDailyRewardClaimed, 0);
    Values::SetTriggered(DailyKeys::IsDailyRouletteClaimed, 0);
    c = g == 1 ? (c + 1) % kDaysInWeek : 0;
    days.Set(c);
    if (c >= 1 && c <= 7) LogEvent("continuous_login_day_num_" + std::to_string(c));
    pf::Log::Warning("cont login day num is set to be : " + std::to_string(c));
  }
  return c;
}

// `claimed` carries the bar reward's flag, so a refusal leaves it unset. No badge is lowered,
// because Init's count leaves bar rewards out.
bool DailyLoginPanel::GetCumulativeDailyLoginReward(const IapPack::IapReward& reward, const EconomyChange& claimed) {
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("no item manager: the weekly bar reward is not granted");
    return false;
  }
  if (!items->GetIapRewards({reward}, claimed)) {
    pf::Log::Error("the weekly bar reward " + reward.ToString() + " is refused; it stays claimable");
    return false;
  }
  PlayCoin();
  ShowObtained(this, "ChallengeRewardObtainedDescription", items->GetEntitySprite(reward), reward.amount);
  return true;
}

void DailyLoginPanel::PlayCoin() {
  if (auto* sound = GetComponent<PellmoraKit::PlaySound>()) sound->Play("Coin");
}

// ---- DailyView ----

int DailyView::Init(bool ignoreLog, bool isCountingRewards) {
  if (!ignoreLog) LogEvent("open_daily_view");
  CheckNewDate();
  int sum = 0;
  TabSystemController* tabs = tabSystemController.Get();
  if (tabs) {
    for (TabSystemController::Tab& tab : tabs->tabs) {
      IRewardPanel* panel = tab.tabViewObj ? tab.tabViewObj->GetComponent<IRewardPanel>() : nullptr;
      TabButtonController* button = tab.tabButton.Get();
      auto* counting = dynamic_cast<InfoSwitchTabButtonController*>(button);
      if (!panel) {
        if (counting) counting->Init(0);
        continue;
      }
      // An expired tab is hidden before its panel is initialised, so it adds nothing to the sum.
      if (auto* limited = button ? button->GetComponent<TimeLimitedComponent>() : nullptr; limited && limited->IsExpired()) {
        button->gameObject()->SetActive(false);
        tab.tabViewObj->SetActive(false);
        continue;
      }
      // The login tab lowers the saved badge itself, once per grant; the other tabs leave it to us.
      const bool lowersSavedCount = dynamic_cast<DailyLoginPanel*>(panel) != nullptr;
      pf::Ref<InfoSwitchTabButtonController> badge(counting);
      // May run when the popup is already gone, so it reaches the badge through a Ref and the
      // saved total by its key.
      std::function<void()> callback = [badge, lowersSavedCount] {
        if (InfoSwitchTabButtonController* b = badge.Get()) b->DecreaseCount();
        if (!lowersSavedCount) Values::DecreaseEntryName(DailySaves::DailyRewardCount().key());
      };
      int count = 0;
      try {
        count = panel->Init(std::move(callback), isCountingRewards);
      } catch (const std::exception& e) {
        pf::Log::Error(e.what());
      }
      if (counting) counting->Init(count);
      sum += count;
    }
    tabs->Init({}, {}, 0);
  }
  DailySaves::DailyRewardCount().Set(sum);
  // A counting run must not pay anything, and its copy is destroyed before a routine could finish.
  if (autoClaimLoginReward && !isCountingRewards) {
    if (DailyLoginPanel* login = dailyLoginPanel.Get()) {
      if (login->IsDailyRewardAvailable()) {
        pf::Ref<DailyLoginPanel> ref(login);
        StartCoroutine(AutoClaim([ref] { return ref && ref->AutoClaimLoginReward(); }, kAutoClaimLockSeconds));
      }
    } else {
      pf::Log::Error("no daily login panel is found!");
    }
  }
  return sum;
}

// The stored date and the gap are read before the entry is overwritten at the end; storing first
// would make the gap 0 and skip the resets. A second call on the same day therefore resets
// nothing.
void DailyView::CheckNewDate() {
  const std::string& entry = Values::LAST_LOGIN_DATE_STR;
  const std::string text = Values::GetPrevDateTimeString(entry);
  int w = 0;
  if (auto last = TimeManager::ParseDate(text)) {
    w = WeekdayIndex(*last);
  } else {
    // The first run has nothing stored; anything else stored here is damaged.
    if (text.empty())
      pf::Log::Info("first daily check: the last-login date starts now");
    else
      pf::Log::Error("When parsing date time " + text + " : not a date \"" + TimeManager::kDateFormat + "\"");
    // Starts the entry at the current date, so a first run or a damaged date is not taken for a
    // new day.
    StoreNow(entry);
  }
  const int d = DaysSince(entry);
  if (d > 0) {
    Values::IncreaseEntry(Values::LOGIN_DAY_NUM);
    pf::Log::Error("It's a new date and daily entries are about to be reset");
    for (const auto& name : Values::DailyEntryNames) Values::ResetWinInPackage(name);
    if (dailyQuestSystem)
      for (const auto& quest : dailyQuestSystem->requirements) Values::SetTriggered(quest.achievementName, 0);
    for (const auto& flag : Values::DailyTriggerNames) Values::SetTriggered(flag, 0);
    DailyLinks::Get().resetEventQuestProgress();
  }
  // The week that held the last recorded day is over.
  if (d > 0 && w + d >= 7) {
    // w + d counts days from the Monday of the last recorded week. Last seen on Friday (4) and
    // back 3 days later gives 7, a new week; last seen on Monday (0) and back 6 days later gives
    // 6, still the same week.
    for (int i = 0; i < DailyLoginPanel::kDaysInWeek; ++i) {
      Values::SetTriggered(DayFlag(Values::DAILY_LOGIN_REWARD, i), 0);
      Values::SetTriggered(DayFlag(Values::DAILY_LOGIN_PROGRESS_REWARD, i), 0);
    }
    ProgressSaves::WeeklyCumulativeLoginNum().Set(0);
  }
  StoreNow(entry);
}

// Callers must expect null: for a bad index, a missing button or an expired tab.
pf::GameObject* DailyView::GetTabButton(int tabIdx) const {
  TabSystemController* tabs = tabSystemController.Get();
  if (!tabs || tabIdx < 0 || tabIdx >= static_cast<int>(tabs->tabs.size())) {
    pf::Log::Warning("tabIdx " + std::to_string(tabIdx) + " out of range");
    return nullptr;
  }
  TabButtonController* button = tabs->tabs[static_cast<size_t>(tabIdx)].tabButton.Get();
  if (!button) return nullptr;
  if (auto* limited = button->GetComponent<TimeLimitedComponent>(); limited && limited->IsExpired()) {
    pf::Log::Warning("panel is expired!!!");
    return nullptr;
  }
  return button->gameObject();
}

// Ignored while AutoClaim holds the lock, so the popup cannot be closed before the claim has run.
void DailyView::Close() {
  if (isLocked) return;
  DailyLinks::Get().renderDailyViewButton(ParentScreen.Get());
  Popup::Close();
}

// The claim starts after 0.26 + 0.5 = 0.76 s and its animation ends near 1.26 s. With a lockPeriod
// of 0.6 the lock opens at about 1.36 s, so that period has to stay longer than kClaimSeconds.
pf::Routine DailyView::AutoClaim(std::function<bool()> claimRewardAction, float lockPeriod) {
  IsAutoClaimingLoginReward = true;
  isLocked = true;
  if (TabSystemController* tabs = tabSystemController.Get()) tabs->isLocked = true;
  co_await pf::WaitForSeconds{0.26f};
  PellmoraKit::SoundPlayer::PlaySoundFx("LevelUp");
  co_await pf::WaitForSeconds{0.5f};
  if (claimRewardAction) claimRewardAction();
  co_await pf::WaitForSeconds{lockPeriod};
  isLocked = false;
  if (TabSystemController* tabs = tabSystemController.Get()) tabs->isLocked = false;
  IsAutoClaimingLoginReward = false;
}

// The inactive holder keeps the copy from showing, and destroying it removes the copy too. Init
// still runs the new-day check and saves the badge total, so this call changes saved data.
int DailyView::CountRewards() {
  PopupPrefab prefab = PopupPrefab::FromKey(kTemplateKey);
  if (!prefab) return 0;
  pf::GameObject* holder = pf::GameObject::Create("DailyViewCount");
  holder->SetActive(false);
  int count = 0;
  if (pf::GameObject* made = prefab.Instantiate(holder))
    if (auto* view = made->GetComponent<DailyView>()) count = view->Init(true, true);
  pf::Destroy(holder);
  return count;
}

// ---- DailyViewButtonRenderer ----

void DailyViewButtonRenderer::Init(int rewardCount) {
  if (IRewardIndicator* indicator = rewardIndicator.Get()) indicator->Init(rewardCount);
}

void DailyViewButtonRenderer::Init() { Init(DailySaves::DailyRewardCount().Get()); }
