/*
 * Carries calls from the game to the host app and messages from the host into the game.
 * JavaActivity sends its requests to the activity found by setup or, in stand-alone play, to
 * JavaActivityEmulator, which answers through TamberFunctionCaller::HandleMessage. That method
 * passes the values on to Signals, LifeManager, CoinManager, UtilityManager and the language
 * tables. Between syncs LifeManager counts down by itself and saves its lives and refill time.
 * These objects are looked up when used, and a missing one is passed over.
 */
#include "foundation/host_bridge.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/foundation_links.h"
#include "foundation/foundation_saves.h"
#include "foundation/localization.h"
#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/ui/text.h"

namespace {

int64_t NowMillis() {
  pf::Engine* engine = pf::Engine::Current();
  return engine ? engine->clock().NowUnixMillis() : pf::SystemClock().NowUnixMillis();
}

int LocalOffset(int64_t at) {
  pf::Engine* engine = pf::Engine::Current();
  return engine ? engine->clock().LocalOffsetSeconds(at) : pf::SystemClock().LocalOffsetSeconds(at);
}

JavaActivityEmulator* Emulator() {
  JavaActivityEmulator* emulator = JavaActivityEmulator::Instance();
  if (!emulator) pf::Log::Warning("the host bridge runs stand-alone but no emulator is in the scene");
  return emulator;
}

}  // namespace

// ---- calls to the host ----

void JavaActivity::setup() { mActivityInstance = FoundationLinks::Get().findHostActivity(); }

void JavaActivity::CallHost(const std::string& method, std::vector<std::string> args) {
  // Without an activity from setup the call is lost apart from the warning; nothing queues it for
  // later.
  if (mActivityInstance) mActivityInstance->Call(method, args);
  else pf::Log::Warning("no host activity for " + method);
}

// Stand-alone, the emulator answers in place of the host: runs f on it and answers true.
template <class F>
bool StandAlone(F f) {
  // Answers true in stand-alone play even when the scene has no emulator, so callers do not go on
  // to CallHost; f is then skipped with a warning.
  if (!Signals::isTamberStandAlone()) return false;
  if (JavaActivityEmulator* emulator = Emulator()) f(*emulator);
  return true;
}

void JavaActivity::showAdIfNecessary() {
  // The pause is set before the ad is requested, so that the answering gameResume comes after it
  // and can lift it. The emulator sends that message one second later.
  if (Signals* signals = Signals::Instance()) signals->setPause(true);
  if (!StandAlone([](JavaActivityEmulator& e) { e.showAdIfNecessary(); })) CallHost("showInterstitialAd");
}

// A negative num spends: useCoin(5) arrives here as -5, which the emulator adds to its total
// before sending the new total as setEntries.
void JavaActivity::queryForCoin(int num) {
  if (!StandAlone([num](JavaActivityEmulator& e) { e.DelayedCoinAnswer(num, e.serverDelay); }))
    CallHost("earnEntryFromReward", {std::to_string(num)});
}

void JavaActivity::showRewardedVideo() {
  if (!StandAlone([](JavaActivityEmulator& e) { e.showRewardedVideo(); })) CallHost("showRewardedVideo");
}

void JavaActivity::showRewardedVideoWithType(int type) {
  if (!StandAlone([type](JavaActivityEmulator& e) { e.showRewardedVideoWithType(type); }))
    CallHost("showRewardedVideoWithType", {std::to_string(type)});
}

void JavaActivity::debugLog(const std::string& s) {
  if (!Signals::isTamberStandAlone()) CallHost("sendDebugLogEvent", {s});
}

void JavaActivity::useOneHp() {
  if (!StandAlone([](JavaActivityEmulator& e) { e.useOneHp(); })) CallHost("spendHP", {"1"});
}

void JavaActivity::earnHp(int num) {
  if (!Signals::isTamberStandAlone()) CallHost("earnHP", {std::to_string(num)});
}

void JavaActivity::goToGiftPage() {
  if (Signals::isTamberStandAlone()) {
    pf::Log::Warning("go to gift page!!!");
    return;
  }
  CallHost("switchDeadlineGiftPageFragment");
}

void JavaActivity::LogEvent(const std::string& eventName) {
  if (Signals::isTamberStandAlone()) {
    pf::Log::Info("log " + eventName + " to firebase");
    return;
  }
  CallHost("sendFirebaseLogEvent", {eventName});
}

// ---- the emulator ----

void JavaActivityEmulator::Send(const std::string& message, const std::string& argument) {
  if (TamberFunctionCaller* receiver = TamberFunctionCaller::Instance()) receiver->HandleMessage(message, argument);
  else pf::Log::Warning("no receiver for the host message " + message);
}

void JavaActivityEmulator::Start() {
  // Plays the host's opening messages. The limit goes out before the count, and the time -1 makes
  // LifeManager hide its countdown, as fits a full 60 of 60.
  numCoin = 0;
  numHp = 60;
  Send("setEntries", "0");
  if (isInReviewMode) Send("setReviewMode");
  Send("setCountry", "JP");
  if (isRewardDoubled) Send("setDoubleReward");
  Send("setRewardedVideo");
  Send("setMaxHp", "60");
  Send("setRefillPeriod", "60");
  Send("hpNumSync", "60");
  Send("hpTimeSync", "-1");
  Send("setTestGroup", "0");
}

void JavaActivityEmulator::Update() {
  if (numHp >= 60) return;
  recoverTime -= pf::Time::deltaTime();
  if (recoverTime <= 0) {
    numHp += 1;
    recoverTime = 60;
  }
}

void JavaActivityEmulator::showAdIfNecessary() {
  pf::Log::Info("showAdIfNecessary");
  Invoke([] { Send("gameResume"); }, 1.0f);
}

void JavaActivityEmulator::DelayedCoinAnswer(int i, float seconds) {
  // The emulator may be destroyed during the delay, so the callback holds a Ref and tests it
  // before touching numCoin.
  pf::Ref<JavaActivityEmulator> self(this);
  Invoke(
      [self, i] {
        if (!self) return;
        self->numCoin += i;
        Send("setEntries", std::to_string(self->numCoin));
      },
      seconds);
}

void JavaActivityEmulator::RefillAll() {
  numHp = 60;
  Send("hpNumSync", "60");
  Send("hpTimeSync", "-1");
}

void JavaActivityEmulator::showRewardedVideo() {
  pf::Log::Info("showRewardedVideo");
  RefillAll();
}

void JavaActivityEmulator::showRewardedVideoWithType(int type) {
  pf::Log::Info("ShowRewardedVideo: " + std::to_string(type));
  // Types divisible by ten refill at once: 20 does, 21 does not. The completion message follows
  // half a second later in both cases.
  if (type % 10 == 0) RefillAll();
  Invoke([type] { Send("onRewardedVideoCompleted", std::to_string(type)); }, 0.5f);
}

void JavaActivityEmulator::useOneHp() {
  // The timer restarts only when the count leaves the full 60; a life spent during a running
  // countdown keeps the time already gone. From 60, the first call sends 59 lives and 60 seconds.
  if (numHp == 60) recoverTime = 60;
  numHp -= 1;
  Send("hpNumSync", std::to_string(numHp));
  Send("hpTimeSync", std::to_string(static_cast<int>(std::floor(recoverTime))));
}

// ---- messages from the host ----

int TamberFunctionCaller::ParseNumber(const std::string& text) {
  int value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // The whole text has to be a number that fits an int: "12a", empty text and an overflowing value
  // give 0. "+12" gives 12 because the plus, which from_chars does not take, was skipped above.
  if (ec != std::errc() || ptr != end || begin == end) return 0;
  return value;
}

const std::vector<std::string>& TamberFunctionCaller::AcceptedMessages() {
  // HandleMessage does not consult this list; its chain of tests names the same messages, so a
  // message added to one has to be added to the other.
  static const std::vector<std::string> names = {
      "lifeRecover",       "setRewardedVideo", "clearRewardedVideo", "setDoubleReward",
      "clearDoubleReward", "gamePause",        "gameResume",         "setEntries",
      "updateEntryUI",     "entryEnter",       "hpNumSync",          "hpTimeSync",
      "setMaxHp",          "setRefillPeriod",  "setCountry",         "onRewardedVideoCompleted",
      "onClickGiftPage",   "setTestGroup",     "setReviewMode"};
  return names;
}

// True means the name is known, even when the object it is meant for is absent and nothing
// happened. Text arguments such as "JP" make number 0; setCountry reads the text itself.
bool TamberFunctionCaller::HandleMessage(const std::string& message, const std::string& argument) {
  Signals* signals = Signals::Instance();
  LifeManager* lives = LifeManager::Instance();
  UtilityManager* utility = UtilityManager::Instance();
  CoinManager* coins = CoinManager::Instance();
  const int number = ParseNumber(argument);

  if (message == "lifeRecover" || message == "entryEnter") {
  } else if (message == "setRewardedVideo" || message == "clearRewardedVideo") {
    if (signals) signals->setRewardedVideo(message == "setRewardedVideo");
  } else if (message == "setDoubleReward" || message == "clearDoubleReward") {
    if (signals) signals->setDoubleReward(message == "setDoubleReward");
  } else if (message == "gamePause" || message == "gameResume") {
    if (signals) signals->setPause(message == "gamePause");
  } else if (message == "setEntries") {
    if (coins) coins->setNumCoin(number);
  } else if (message == "updateEntryUI") {
    if (coins) coins->updateCoinPanel();
  } else if (message == "hpNumSync") {
    if (lives) lives->hpNumSync(number);
  } else if (message == "hpTimeSync") {
    if (lives) lives->hpTimeSync(number);
  } else if (message == "setMaxHp") {
    if (lives) lives->setMaxHp(number);
  } else if (message == "setRefillPeriod") {
    if (lives) lives->setRefillPeriod(number);
  } else if (message == "setCountry") {
    if (Localization* table = Localization::Instance()) table->setLanguage(argument == "JP" ? "JP" : "US");
    Translations::SetCurrentLanguage("Japanese");
  } else if (message == "onRewardedVideoCompleted") {
  } else if (message == "onClickGiftPage") {
    if (utility) {
      // The order matters: setNotRookie writes only while tutorialShowing is true, and
      // setTutorial(false) can clear that flag, which would leave the player marked as a rookie.
      utility->setNotRookie();
      utility->setTutorial(false);
    }
  } else if (message == "setTestGroup") {
    if (utility) utility->setTestGroup(number);
  } else if (message == "setReviewMode") {
    if (utility) utility->setReviewMode();
  } else {
    pf::Log::Warning("host message not accepted: " + message);
    return false;
  }
  return true;
}

// ---- mirrors ----

void UtilityManager::Awake() {
  ClaimInstance();
  // A missing entry reads as 0, the same as a finished tutorial, so the first start writes 1. The
  // Exists test keeps a stored 0 on later starts.
  if (!HostBridgeSaves::IsRookie().Exists()) HostBridgeSaves::IsRookie().Set(1);
  setTutorial(false);
}

void UtilityManager::setNotRookie() {
  if (tutorialShowing) HostBridgeSaves::IsRookie().Set(0);
}

void UtilityManager::setTutorial(bool b) {
  // In review mode or with an even testGroup, the canvas and tutorialShowing are left alone
  // whatever b is; group 0, which the emulator sends, takes this branch.
  if (reviewMode || testGroup % 2 == 0) {
    setNotRookie();
    return;
  }
  if (pf::GameObject* canvas = instructionCanvas.Get()) canvas->SetActive(b);
  tutorialShowing = b;
}

void UtilityManager::setReviewMode() {
  reviewMode = true;
  setReviewModeEvent.Invoke(true);
}

bool UtilityManager::isRookie() const { return HostBridgeSaves::IsRookie().Get() == 1; }

void LifeManager::Update() {
  if (numHp >= maxHp) return;
  const int seconds = static_cast<int>(refillCountdown) % 60;
  // Measured against the stored refill moment, not summed from frame times, so time without
  // updates counts too. One life is given per call, so several overdue lives come back over
  // successive frames.
  refillCountdown = static_cast<double>(refillTime - NowMillis()) / 1000.0;
  if (refillCountdown < 1) {
    refillOneHp();
    updatePanel();
  } else if (static_cast<int>(refillCountdown) % 60 != seconds) {
    updatePanel();
  }
}

void LifeManager::refillOneHp() {
  numHp += 1;
  // The next moment is counted from the previous one, not from now, so lateness does not add up; a
  // refillPeriod of 60 moves it on by 60000 ms. At maxHp nothing is left to refill and it stays.
  if (numHp != maxHp) refillTime += static_cast<int64_t>(std::llround(refillPeriod * 1000));
  saveRefillTime();
  HostBridgeSaves::NumLife().Set(numHp);
}

void LifeManager::updatePanel() {
  if (pf::Text* label = txNumLife.Get()) label->text = std::to_string(numHp);
  if (pf::GameObject* panel = countdownPanel.Get()) {
    if (numHp < maxHp) updateCountdownPanel();
    panel->SetActive(numHp < maxHp);
  }
}

void LifeManager::useOneLife() {
  // numHp is not changed here; it follows when an hpNumSync message arrives.
  if (JavaActivity* host = JavaActivity::Instance()) host->useOneHp();
}

void LifeManager::addLife(int n) {
  if (JavaActivity* host = JavaActivity::Instance()) host->earnHp(n);
}

void LifeManager::saveRefillTime() {
  // The offset is taken for the refill moment, not for now, so a daylight saving change in between
  // is allowed for.
  pf::DateTime at = pf::DateTime::FromUnixMillis(refillTime, LocalOffset(refillTime));
  HostBridgeSaves::RecoverYear().Set(at.year);
  HostBridgeSaves::RecoverMonth().Set(at.month);
  HostBridgeSaves::RecoverDay().Set(at.day);
  HostBridgeSaves::RecoverHour().Set(at.hour);
  HostBridgeSaves::RecoverMinute().Set(at.minute);
  HostBridgeSaves::RecoverSecond().Set(at.second);
}

void LifeManager::hpNumSync(int n) {
  numHp = n;
  if (pf::Text* label = txNumLife.Get()) label->text = std::to_string(n);
  HostBridgeSaves::NumLife().Set(n);
}

void LifeManager::hpTimeSync(int n) {
  // A negative time means no refill is running: the panel is hidden, while refillTime and its
  // saved fields keep their last values.
  if (n < 0) {
    if (pf::GameObject* panel = countdownPanel.Get()) panel->SetActive(false);
    return;
  }
  refillCountdown = n;
  refillTime = NowMillis() + static_cast<int64_t>(n) * 1000;
  updateCountdownPanel();
  if (pf::GameObject* panel = countdownPanel.Get()) panel->SetActive(true);
  saveRefillTime();
}

void LifeManager::updateCountdownPanel() {
  pf::Text* label = txCountdown.Get();
  if (!label) return;
  // A negative countdown shows as zero; 125.8 seconds are cut to 125 and print as 02:05.
  const int total = std::max(0, static_cast<int>(refillCountdown));
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", (total / 60) % 60, total % 60);
  label->text = text;
}

void LifeManager::ShowRecoveryUI() {
  Signals* signals = Signals::Instance();
  pf::GameObject* shown = signals && signals->hasRewardedVideo() ? recoveryUI.Get() : noHpUI.Get();
  if (shown) shown->SetActive(true);
}

void CoinManager::useCoin(int n, std::function<void()>) {
  if (JavaActivity* host = JavaActivity::Instance()) host->queryForCoin(-n);
}

void CoinManager::addCoin(int n, std::function<void()> onComplete) {
  pf::Log::Warning("add coin function is called in coin manager");
  if (!ticketEffectPrefab) return;
  pf::GameObject* object = ticketEffectPrefab(gameObject());
  if (!object) return;
  object->transform().SetPosition({0, 0, 0});
  object->transform().SetLocalRotation(0);
  ICoinEffect* effect = nullptr;
  for (auto& component : object->Components())
    if ((effect = dynamic_cast<ICoinEffect*>(component.get()))) break;
  if (!effect) {
    pf::Log::Warning("the coin effect template has no coin effect");
    return;
  }
  effect->SetCoinSprite(gemSprite);
  effect->SetNumber(n);
  pf::Ref<CoinManager> self(this);
  // The coins are requested only when the effect reports its end. If the manager is gone by then,
  // the request is skipped but onComplete still runs.
  effect->SetOnComplete([self, onComplete](int number) {
    if (self) self->askForCoinFromServer(number);
    if (onComplete) onComplete();
  });
}

void CoinManager::askForCoinFromServer(int n) {
  if (JavaActivity* host = JavaActivity::Instance()) host->queryForCoin(n);
}

// ---- components that react ----

void SelfCheckingRewardedVideoObj::Update() {
  timeCount += pf::Time::deltaTime();
  if (timeCount < period) return;
  timeCount = 0;
  Signals* signals = Signals::Instance();
  if (pf::GameObject* mask = maskT.Get()) mask->SetActive(!(signals && signals->hasRewardedVideo()));
}

void ReviewModeSensitiveObject::Start() {
  UtilityManager* utility = UtilityManager::Instance();
  // An object starting after review mode began would miss the event, so the state is read first,
  // and the object then turns itself off without subscribing.
  if (utility && utility->isReviewMode()) {
    gameObject()->SetActive(false);
    return;
  }
  if (!utility) return;
  pf::Ref<ReviewModeSensitiveObject> self(this);
  subscription_ = utility->setReviewModeEvent.Add([self](bool on) {
    if (self) self->ConfigureObj(on);
  });
  subscribed_ = utility;
}

void ReviewModeSensitiveObject::OnDestroy() {
  // subscribed_ is empty when Start did not subscribe or the manager is already gone, and there is
  // then nothing to remove.
  if (UtilityManager* utility = subscribed_.Get()) utility->setReviewModeEvent.Remove(subscription_);
}

void ReviewModeSensitiveObject::ConfigureObj(bool isReviewMode) {
  if (isReviewMode) gameObject()->SetActive(false);
}

void MenuView::LogEvent(const std::string& eventName) {
  if (JavaActivity* host = JavaActivity::Instance()) host->LogEvent(eventName);
  // The story advances even when there is no JavaActivity to log the event.
  FoundationLinks::Get().nextStoryMessage();
}
