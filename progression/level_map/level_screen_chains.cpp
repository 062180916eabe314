// The level map's resume chains and their steps.
#include <string>

#include "characters/roster/character_registry.h"
#include "characters/roster/character_views.h"
#include "economy/balances.h"
#include "economy/daily/daily_view.h"
#include "economy/item_manager.h"
#include "economy/shop/piggy_bank.h"
#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "game/board/game_configuration.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "platform/ui/scroll_rect.h"
#include "progression/level_map/level_screen.h"
#include "progression/announcement_popup.h"
#include "progression/level_map/map_saves.h"
#include "progression/level_map/rate_us_popup.h"
#include "progression/level_map/roulette_popup.h"
#include "progression/events/event_data_manager.h"
#include "progression/events/event_saves.h"
#include "progression/story/story_manager.h"
#include "ui/screens/conditioned_popup.h"
#include "ui/screens/self_initable.h"
#include "ui/screens/tabs.h"

namespace PellmoraKit {

namespace {

// Both names are compared with the text SceneSaves stores for the previous scene, so they must
// match it letter for letter or the home and game branches below never apply.
constexpr const char* kHomeScene = "HomeScreen";
constexpr const char* kGameScene = "GameScreen";

// A key that was never saved reads as 0 and so counts as not set.
bool IsSet(const std::string& key) { return pf::PlayerPrefs::GetInt(key, 0) > 0; }
bool FromHomeScreen() { return SceneSaves::PreviousScene().Get() == kHomeScene; }
std::string Tr(const std::string& token) { return Translations::Translate(token, token); }

// The step holds only a weak reference. If the screen is gone when the step comes up, nothing runs
// and next is not called, so the chain ends there.
LevelScreen::Step StepOf(LevelScreen* screen, void (LevelScreen::*op)(std::function<void()>)) {
  return [self = pf::Ref<LevelScreen>(screen), op](std::function<void()> next) {
    if (LevelScreen* s = self.Get()) (s->*op)(std::move(next));
  };
}

// Asks a conditioned template whether it may show now, on a copy that is put away.
bool TemplateAccepts(const PopupPrefab& prefab, bool isFromHomeScreen) {
  if (!prefab) return false;
  // The condition lives on a component, so an instance is needed to ask it. The probe is destroyed
  // whether the answer is yes or no, and a template without a ConditionedPopup counts as a
  // refusal.
  pf::GameObject* probe = prefab.Instantiate(nullptr);
  auto* conditioned = probe ? probe->GetComponent<ConditionedPopup>() : nullptr;
  const bool accepted = conditioned && conditioned->CheckPopupCondition(isFromHomeScreen);
  if (probe) pf::Destroy(probe);
  return accepted;
}

}  // namespace

// Runs one step and hands it a continuation that calls this method again on the same queue. With A
// and B queued, A is popped and run, its continuation finds only B, and B's continuation finds the
// queue empty and calls callback. A step that never calls its continuation leaves the rest unrun.
void LevelScreen::CheckActions(std::shared_ptr<Chain> actions, std::function<void()> callback) {
  if (!actions) return;
  if (actions->empty()) {
    if (callback) callback();
    return;
  }
  // The step leaves the queue before it runs, because it may call its continuation at once. If it
  // were still at the front, that nested call would run it again.
  Step step = std::move(actions->front());
  actions->pop();
  // A step goes on once: a second call of its continuation is ignored.
  auto went = std::make_shared<bool>(false);
  step([self = pf::Ref<LevelScreen>(this), actions, callback, went] {
    if (*went) return;
    *went = true;
    if (LevelScreen* s = self.Get()) s->CheckActions(actions, callback);
  });
}

// The chain moves to the heap because steps can finish long after this call returns; the
// continuations share ownership of it.
void LevelScreen::StartChain(Chain chain) { CheckActions(std::make_shared<Chain>(std::move(chain)), {}); }

void LevelScreen::OnResume() {
  Panel::OnResume();
  isAvatarInstantiated = false;
  if (pf::ScrollRect* scroll = scrollRect.Get()) scroll->vertical = false;
  SetScrollPosition();
  UpdateSpecialOfferButtonDisplay();
  // The first resume runs the long opening chain. Later ones only move the avatar and offer the
  // start popup. The flag is set after this branch so that the first pass still sees it false.
  if (!isResumedOnce) {
    ActionsBeforeGame();
  } else {
    Chain chain;
    // The move has to come first: the second step waits for isAvatarMoved before it opens
    // anything.
    chain.push(StepOf(this, &LevelScreen::MoveScrollAndAvatar));
    chain.push(StepOf(this, &LevelScreen::CheckAutoOpenStartGamePopup));
    StartChain(std::move(chain));
  }
  isResumedOnce = true;
}

// While this flag is set, CheckAutoOpenStartGamePopup stops its chain. Clearing it on hide lets
// the next resume offer the start popup again.
void LevelScreen::OnHide() { isAutoStartGamePopupShown = false; }

// Puts the built-in steps first and onResumeActions after them. With two resume actions, a world
// switch gives 3 + 2 = 5 steps and an ordinary first resume 9 + 2 = 11.
LevelScreen::Chain LevelScreen::FirstChain(bool justChangedWorld) {
  using Op = void (LevelScreen::*)(std::function<void()>);
  static constexpr Op kAfterWorldSwitch[] = {&LevelScreen::CheckEventsProgress, &LevelScreen::CheckShowRoulette,
                                             &LevelScreen::CheckStory};
  static constexpr Op kLong[] = {&LevelScreen::CheckSubscriptionRewards,      &LevelScreen::CheckAnnouncement,
                                 &LevelScreen::CheckRemoteAnnouncements,      &LevelScreen::CheckEventsProgress,
                                 &LevelScreen::CheckShowRoulette,             &LevelScreen::CheckConditionedPopups,
                                 &LevelScreen::CheckEventAnnouncementPopup,   &LevelScreen::CheckStory,
                                 &LevelScreen::CheckNewlyReleasedCharacterInfo};
  Chain chain;
  if (justChangedWorld)
    for (Op op : kAfterWorldSwitch) chain.push(StepOf(this, op));
  else
    for (Op op : kLong) chain.push(StepOf(this, op));
  // A queue can only be walked by popping, so a copy is drained and the member stays full for
  // ScreenOnResume.
  for (Chain rest = onResumeActions; !rest.empty(); rest.pop()) chain.push(rest.front());
  return chain;
}

void LevelScreen::ActionsBeforeGame() {
  StartChain(FirstChain(Values::IsTriggered(Values::JUST_CHANGE_WORLD)));
  // Cleared only after StartChain returns. Steps that finish at once still run with the flag set,
  // while those continued later from a popup find it cleared.
  Values::SetTriggered(Values::JUST_CHANGE_WORLD, 0);
}

void LevelScreen::ScreenOnResume() {
  if (PiggyBankButton* piggy = piggyBankButton.Get()) piggy->Init();
  if (IsMapCurrentPanel()) {
    // CheckPlayStories sets startCheckStories. Until then a resume goes no further than the piggy
    // bank button, so onResumeActions is not started a second time beside the opening chain.
    if (!startCheckStories) {
      pf::Log::Info("onResume is blocked since not startCheckStories");
      return;
    }
    UpdateSpecialOfferButtonDisplay();
    // Passed by value, so the chain consumes a copy and the same actions can run again on the next
    // resume.
    StartChain(onResumeActions);
    return;
  }
  Orvik::UI::PanelGroup* group = panelGroup.Get();
  // Away from the map, only the profile panel is told about the resume; with another tab in front
  // nothing more happens.
  if (Panel* panel = group ? group->GetCurrentPanel() : nullptr; panel && group->currentPanelIdx == kProfileTab)
    panel->OnResume();
}

bool LevelScreen::IsMapCurrentPanel() const {
  Orvik::UI::PanelGroup* group = panelGroup.Get();
  // Without a panel group the map stands alone and counts as the current panel.
  return !group || group->GetCurrentPanel() == this;
}

// ---- Steps ----

bool LevelScreen::IsDailySubscriptionRewardAvailable() const {
  return IsSet(Values::IS_SMALL_SUBSCRIPTION) && !IsSet(Values::IS_SMALL_SUBSCRIPTION_DAILY_DIAMOND_CLAIMED);
}

// The amount is given once and used for both the popup text and the claim, so the two cannot
// differ.
void LevelScreen::CheckSubscriptionRewards(std::function<void()> next) {
  CheckSubscriptionReward(IsDailySubscriptionRewardAvailable(), Values::IS_SMALL_SUBSCRIPTION_DAILY_DIAMOND_CLAIMED,
                          10, "SubscriptionDailyRewardDescription", std::move(next));
}

// A false condition passes straight to next. Otherwise the popup opens first and the reward is
// added only when it closes, not when it is shown.
void LevelScreen::CheckSubscriptionReward(bool conditionValue, const std::string& entryName, int diamondAmount,
                                          const std::string& descriptionToken, std::function<void()> next) {
  if (!conditionValue) {
    if (next) next();
    return;
  }
  std::string text = Tr(descriptionToken);
  // The 5 is the length of "$prop". With an amount of 10, "Get $prop now" becomes "Get 10 now".
  // Only the first placeholder is replaced, and a text without one is left as it is.
  if (size_t at = text.find("$prop"); at != std::string::npos) text.replace(at, 5, std::to_string(diamondAmount));
  OpenStepPopup<IAlertPopup>(
      "SubscriptionRewardPopup",
      [text, entryName, diamondAmount](IAlertPopup* alert) {
        alert->SetText(text);
        alert->HideCloseButton(true);
        // The diamonds and the flag that says they were claimed, in one change.
        alert->OnClose.Add([entryName, diamondAmount] {
          // Read again at closing time, so a second close event does not add the diamonds twice.
          if (IsSet(entryName)) return;
          EconomyChange claim;
          claim.prefAdds.emplace_back(DiamondsSystem::KEY, diamondAmount);
          claim.prefSets.emplace_back(entryName, 1);
          // Without an ItemManager nothing is committed, so the entry stays unset and the reward
          // can be offered again.
          if (ItemManager* items = ItemManager::Instance()) items->Commit(claim);
        });
      },
      std::move(next));
}

void LevelScreen::CheckAnnouncement(std::function<void()> next) {
  // When compensationCheck is set it takes over next, and the chain goes on only if it calls it.
  if (compensationCheck) return compensationCheck(*this, std::move(next));
  if (next) next();
}

void LevelScreen::CheckRemoteAnnouncements(std::function<void()> next) {
  RemoteAnnouncements::Check(*this, FromHomeScreen(), std::move(next));
}

void LevelScreen::CheckEventsProgress(std::function<void()> next) {
  const int previous = pf::PlayerPrefs::GetInt("piggy_bank_previous_level_progressWin", 0);
  const int current = pf::PlayerPrefs::GetInt("piggy_bank_level_progressWin", 0);
  // The popup opens only when progress has grown: 3 before and 5 now opens it, 5 and 5 skips it.
  // Missing keys read as 0 and 0, which also skips it.
  if (previous >= current) {
    if (next) next();
    return;
  }
  OpenStepPopup<PiggyBankPopup>("PiggyBankPopup", [](PiggyBankPopup* p) { p->Init(); }, std::move(next), true);
}

// Offers the roulette only when the last selected level is the one just before the next level.
// With level 10 selected and 11 next, a button activated at 10 matches; replaying level 7 with 11
// next does not, since 8 is not 11. A level whose roulette was already spun is skipped.
void LevelScreen::CheckShowRoulette(std::function<void()> next) {
  const int s = ProgressSaves::LastSelectedLevel().Get();
  RouletteButtonRenderer* renderer = nullptr;
  if (ProgressSaves::NextLevel().Get() == s + 1)
    for (const pf::Ref<RouletteButtonRenderer>& r : rouletteButtons)
      if (r && r->activatedLevelIdx == s) renderer = r.Get();
  if (!renderer || MapSaves::RouletteSpun(s).Get() > 0) {
    if (next) next();
    return;
  }
  OpenStepPopup<RoulettePopup>(
      "RoulettePopup",
      [s, button = pf::Ref<RouletteButtonRenderer>(renderer)](RoulettePopup* p) {
        p->Init(Tr("AreaSpin"), "AreaRouletteInfo", true, false);
        // The spun flag goes with the prize.
        p->claimChange.prefSets.emplace_back(MapSaves::RouletteSpun(s).key(), 1);
        // Runs Init again with the button's own indices so that it is redrawn after the prize. The
        // reference is weak because the button may be gone by then.
        p->getRewardCallback.Add([button](int) {
          if (RouletteButtonRenderer* b = button.Get()) b->Init(b->rouletteIdx, b->activatedLevelIdx);
        });
      },
      std::move(next));
}

void LevelScreen::CheckConditionedPopups(std::function<void()> next) {
  auto names = std::make_shared<std::queue<std::string>>();
  for (const char* name : {"BeginnerPackPopup", "RoulettePopup", "DailyView"}) names->push(name);
  CheckConditionedPopupsInQueue(names, FromHomeScreen(), std::move(next));
}

// Opens the first popup whose template accepts and leaves the remaining names in the shared queue.
// If BeginnerPackPopup refuses and RoulettePopup accepts, the queue holds only DailyView when the
// roulette opens, and rest takes up from there. Once the names run out, next is called.
void LevelScreen::CheckConditionedPopupsInQueue(std::shared_ptr<std::queue<std::string>> names, bool isFromHomeScreen,
                                                std::function<void()> next) {
  ResourceManager* resources = ResourceManager::Instance();
  while (resources && !names->empty()) {
    const std::string name = names->front();
    names->pop();
    if (!TemplateAccepts(resources->GetPopupPrefabByName(name), isFromHomeScreen)) continue;
    auto rest = [self = pf::Ref<LevelScreen>(this), names, isFromHomeScreen, next] {
      if (LevelScreen* s = self.Get()) s->CheckConditionedPopupsInQueue(names, isFromHomeScreen, next);
    };
    // rest is passed twice, as the follow-up and as the fallback, so the remaining names are still
    // tried when this popup cannot be opened.
    OpenPopup<Popup>(
        name,
        [](Popup* popup) {
          if (auto* self = dynamic_cast<ISelfInitable*>(popup)) self->Init();
          else if (auto* daily = dynamic_cast<DailyView*>(popup)) daily->Init();
        },
        rest, {}, false, rest);
    return;
  }
  if (next) next();
}

// The shown flag is keyed by the start date, so each new date is announced afresh. Outside the
// waiting time, or without a manager, the date is empty and the step passes on.
void LevelScreen::CheckEventAnnouncementPopup(std::function<void()> next) {
  EventDataManager* events = EventDataManager::Instance();
  const std::string date = events && events->IsWaitingForEventStart()
                               ? EventCalendar::DateText(events->GetNextEventStartTime())
                               : "";
  if (date.empty() || EventSaves::AnnouncementShown(date).Get() > 0) {
    if (next) next();
    return;
  }
  // Offline the announcement waits for the next start; the chain goes on once the alert closes.
  if (!ScreenServices::InternetReachable()) {
    OpenNetworkErrorAlert(std::move(next));
    return;
  }
  // Marked shown once it opens: a build without the popup announces nothing and marks nothing.
  OpenStepPopup<Popup>(
      "EventAnnouncementPopup",
      [date](Popup*) {
        EventSaves::AnnouncementShown(date).Set(1);
        if (EventDataManager* manager = EventDataManager::Instance()) manager->isNewEvent = false;
      },
      std::move(next));
}

// Opens nothing: it only rebuilds the queue that PlayStoryFromQueue reads later. Starting from an
// empty queue keeps a repeated call from doubling the names.
void LevelScreen::CheckStory(std::function<void()> next) {
  storyNameQueue = {};
  if (!IsSet("finish_intro")) storyNameQueue.push(kIntroStory);
  // For next level 12 this queues "BeforeLevel12Intro", whether or not such a story exists;
  // PlayStoryFromQueue drops unknown names.
  storyNameQueue.push("BeforeLevel" + std::to_string(ProgressSaves::NextLevel().Get()) + "Intro");
  if (next) next();
}

void LevelScreen::CheckNewlyReleasedCharacterInfo(std::function<void()> next) {
  // The registry is asked only on arrival from the home screen.
  CharacterDataPtr character = FromHomeScreen() ? CharacterRegistry::Instance().GetNewlyReleasedCharacterData() : nullptr;
  if (!character) {
    if (next) next();
    return;
  }
  OpenStepPopup<CharacterInfoView>("CharacterNewlyIntroPopup", [character](CharacterInfoView* v) { v->Init(character); },
                                   std::move(next));
}

void LevelScreen::CheckPlayStories(std::function<void()> next) {
  startCheckStories = true;
  StartCoroutine(PlayStoriesNextFrame(std::move(next)));
}

pf::Routine LevelScreen::PlayStoriesNextFrame(std::function<void()> next) {
  // Waiting until the end of the frame lets popups opened during this frame be counted by the
  // check below. If one is open, neither the story nor next runs, and the queued names stay.
  co_await pf::WaitForEndOfFrame{};
  if (!CurrentPopups.empty()) {
    pf::Log::Warning("Story is blocked since there are popups on top");
    co_return;
  }
  PlayStoryFromQueue(std::move(next));
}

// Starts at most one story. Unknown names and those that refuse to start are dropped and the next
// is tried; names behind a started story stay queued. next is called only when nothing started,
// and not while another story is playing.
void LevelScreen::PlayStoryFromQueue(std::function<void()> next) {
  StoryManager* stories = StoryManager::Instance();
  if (stories && stories->IsInStory()) return;
  while (!storyNameQueue.empty()) {
    const std::string name = storyNameQueue.front();
    storyNameQueue.pop();
    if (!stories || !stories->HasStory(name)) {
      pf::Log::Info("storyName : " + name + " doesn't exist, continue looping");
      continue;
    }
    if (stories->CheckStartIntroductionStory(name, {})) {
      // Set once its first message shows: a kill before that tells the Intro again.
      if (name == kIntroStory)
        stories->WhenShown(name, [] { Values::TriggerActionIfAbsence("finish_intro", {}); });
      pf::Log::Info("story is started successfully, return");
      return;
    }
  }
  if (next) next();
}

bool LevelScreen::LikeUsPopupCondition() const {
  // Strictly above 11, so the earliest next level that qualifies is 12.
  return !FromHomeScreen() && ProgressSaves::NextLevel().Get() > 11;
}

void LevelScreen::CheckPopupLikeUsPopup(std::function<void()> next) {
  // Matches part of the object name, so a prefix or suffix does not hide an open popup. Finding
  // one stops the chain here.
  for (const pf::Ref<pf::GameObject>& popup : CurrentPopups)
    if (popup && popup->Name().find("LikeUsPopup") != std::string::npos) {
      pf::Log::Error("Return since rate us popup is already shown");
      return;
    }
  if (!IsSet(Values::HAS_RATED) && !IsSet(Values::SKIP_RATED) && LikeUsPopupCondition()) {
    pf::Ref<LevelScreen> self(this);
    OpenStepPopup<Popup>(
        "LikeUsPopup",
        [self](Popup* popup) {
          if (auto* rateUs = dynamic_cast<RateUsPopup*>(popup))
            rateUs->rateUsReturnCallback = [self] {
              if (self) self->AfterUserRateTheGame();
            };
        },
        std::move(next));
    return;
  }
  if (next) next();
}

// The reward and its alert use the same configured type and amount, so the text matches what was
// given. Without a manager or configuration only the log line is written.
void LevelScreen::AfterUserRateTheGame() {
  ItemManager* items = ItemManager::Instance();
  if (items && gameConfig) {
    items->GetEntityReward(gameConfig->RateUsRewardEntityType, gameConfig->RateUsRewardAmount, 0, "");
    ShowAlertString(
        items->GetEntityAlertString(gameConfig->RateUsRewardEntityType, gameConfig->RateUsRewardAmount, 0, ""));
  }
  pf::Log::Info("User has already rate this game and go back to the screen");
}

void LevelScreen::CheckAutoOpenStartGamePopup(std::function<void()> next) {
  // A repeated call ends here without calling next; OnHide resets the flag.
  if (isAutoStartGamePopupShown) {
    pf::Log::Info("auto start game popup is already shown before, return");
    return;
  }
  isAutoStartGamePopupShown = true;
  // A wait left over from an earlier resume is stopped, so two hand-overs cannot both open a
  // popup.
  if (handOverRoutine) StopCoroutine(handOverRoutine);
  handOverRoutine = StartCoroutine(WaitForAvatarThenHandOver(std::move(next)));
}

pf::Routine LevelScreen::WaitForAvatarThenHandOver(std::function<void()> next) {
  // The saved scene and package are read after this wait, so the choice below uses their values at
  // hand-over time.
  co_await pf::WaitUntil{[this] { return isAvatarMoved; }};
  const std::string previous = SceneSaves::PreviousScene().Get();
  const std::string package = ProgressSaves::LastSelectedPackage().Get();
  const bool fromGame = previous == kGameScene;
  pf::Log::Info("auto open start game popup! previous scene " + previous + ", isFromGameScreen " +
                (fromGame ? "True" : "False") + ", lastSelectedPackage " + package);
  EventDataManager* events = EventDataManager::Instance();
  const bool duringEvent = events && events->IsDuringEvent();
  // Home during an event leads to the event tab, as does returning from an "Event" level. Home
  // without an event, or returning from another package, leads to the main start popup.
  if ((previous == kHomeScene && duringEvent) || (fromGame && package == "Event"))
    CheckOpenEventLevelTab(std::move(next));
  else
    CheckOpenMainStartGamePopup(std::move(next));
}

void LevelScreen::CheckOpenEventLevelTab(std::function<void()> next) {
  pf::Log::Info("check open event level tab");
  EventDataManager* events = EventDataManager::Instance();
  if (events && events->IsDuringEvent()) {
    // Without an event popup in this build the main start popup is offered instead.
    auto fallBack = [self = pf::Ref<LevelScreen>(this), next] {
      if (LevelScreen* s = self.Get()) s->CheckOpenMainStartGamePopup(next);
    };
    // With a popup already open nothing is opened and the chain stops. next is handed on only
    // through the fallback.
    if (CurrentPopups.empty()) OpenPopup<Popup>(std::string(kPopupPrefix) + "EventPopup", {}, {}, {}, false, fallBack);
    return;
  }
  if (next) next();
}

// A next level of exactly 100 qualifies. promptOnce adds the demand that the player was not
// prompted before; passing false leaves that out.
bool LevelScreen::ShowQuestionnaireCondition(bool promptOnce) const {
  return FromHomeScreen() && Translations::CurrentLanguage() == "Japanese" &&
         ProgressSaves::NextLevel().Get() >= 100 && !IsSet("has_go_questionnaire") &&
         (!promptOnce || !IsSet("has_prompt_questionnaire"));
}

void LevelScreen::CheckPopupQuestionnairePopup(std::function<void()> next) {
  for (const pf::Ref<pf::GameObject>& popup : CurrentPopups)
    if (popup && popup->Name().find("QuestionnairePopup") != std::string::npos) return;
  if (ShowQuestionnaireCondition(true)) {
    // Set before opening, so the automatic prompt is used up even if the popup does not appear.
    Values::SetTriggered("has_prompt_questionnaire");
    OpenStepPopup<Popup>("QuestionnairePopup", {}, std::move(next));
    return;
  }
  if (next) next();
}

}  // namespace PellmoraKit
