/*
 * Checks the bridge between the game and its host, with an emulator in the host's place. Calls go
 * out through JavaActivity and answers come back as named text messages to the caller, which
 * passes them on to the managers that mirror lives, coins, country, video and tutorial state. All
 * parts sit on one object, and the first step lets the emulator send its opening messages, so each
 * test begins with filled mirrors. Delays are checked from both sides: shortly before a result is
 * due and shortly after.
 */
#include "foundation/host_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/localization.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace {

using pf::PlayerPrefs;
using Messages = std::vector<std::pair<std::string, std::string>>;

// Records every host message before handling it.
class RecordingCaller : public TamberFunctionCaller {
 public:
  Messages received;
  // Records first and passes on second, so refused messages show up in the list as well.
  bool HandleMessage(const std::string& message, const std::string& argument) override {
    received.emplace_back(message, argument);
    return TamberFunctionCaller::HandleMessage(message, argument);
  }
};

// A coin effect whose flight takes one second.
class FlyingNumber : public pf::Component, public ICoinEffect {
 public:
  int number = 0;
  pf::SpritePtr sprite;
  void SetCoinSprite(pf::SpritePtr s) override { sprite = std::move(s); }
  void SetNumber(int n) override { number = n; }
  void SetOnComplete(std::function<void(int)> done) override {
    // The number is read when the flight ends, not when the callback is set, so SetNumber may be
    // called after SetOnComplete.
    Invoke([this, done] { done(number); }, 1.0f);
  }
};

// The runner uses seed 1 and frames of 0.125 s. That fraction is exact in binary, so the waits in
// the tests are whole numbers of frames with no rounding drift: 1.375 s is 11 frames.
class HostBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
    pf::GameObject* bridge = pf::GameObject::Create("Bridge");
    signals = bridge->AddComponent<Signals>();
    bridge->AddComponent<JavaActivity>();
    emulator = bridge->AddComponent<JavaActivityEmulator>();
    // The recording class stands in for the plain caller and must be there before the first step,
    // or the opening messages would go unrecorded.
    caller = bridge->AddComponent<RecordingCaller>();
    utility = bridge->AddComponent<UtilityManager>();
    lives = bridge->AddComponent<LifeManager>();
    coins = bridge->AddComponent<CoinManager>();
    table = bridge->AddComponent<Localization>();
    // The life manager writes to these objects when lives are synced, which first happens in the
    // step below, so they have to be set before it.
    lives->countdownPanel = pf::CreateUIObject("Countdown");
    lives->txCountdown = pf::CreateUIObject("CountdownText")->AddComponent<pf::Text>();
    lives->txNumLife = pf::CreateUIObject("Lives")->AddComponent<pf::Text>();
    utility->instructionCanvas = pf::CreateUIObject("Tutorial");
    utility->instructionCanvas->SetActive(false);  // as the creation step left it
    runner.Step();  // the emulator's start
  }
  std::string Countdown() const { return lives->txCountdown->text; }

  pf::HeadlessRunner runner{1, 0.125};
  Signals* signals = nullptr;
  JavaActivityEmulator* emulator = nullptr;
  RecordingCaller* caller = nullptr;
  UtilityManager* utility = nullptr;
  LifeManager* lives = nullptr;
  CoinManager* coins = nullptr;
  Localization* table = nullptr;
};

TEST_F(HostBridgeTest, StandAloneStartFillsTheMirrors) {
  // The order counts as well as the content. The time of -1 means that no refill is running, which
  // is why the countdown panel is hidden below.
  const Messages expected = {{"setEntries", "0"},  {"setCountry", "JP"},      {"setRewardedVideo", ""},
                             {"setMaxHp", "60"},   {"setRefillPeriod", "60"}, {"hpNumSync", "60"},
                             {"hpTimeSync", "-1"}, {"setTestGroup", "0"}};
  EXPECT_EQ(caller->received, expected);
  EXPECT_EQ(lives->getNumLife(), 60);
  EXPECT_EQ(lives->getMaxLives(), 60);
  EXPECT_FALSE(lives->countdownPanel->activeSelf());
  EXPECT_EQ(coins->numCoin, 0);
  EXPECT_TRUE(signals->hasRewardedVideo());
  EXPECT_FALSE(signals->isDoubleRewardPeroid());
  EXPECT_EQ(table->getLanguage(), "JP");
  // SetUp chose English; the opening setCountry message with JP has replaced it.
  EXPECT_EQ(Translations::CurrentLanguage(), "Japanese");
  EXPECT_EQ(utility->getGroup(), 0);
  utility->setTutorial(true);  // an even group never shows the tutorial
  EXPECT_FALSE(utility->instructionCanvas->activeSelf());
  EXPECT_FALSE(utility->isTutorialShowing());
}

TEST_F(HostBridgeTest, AUsedLifeCountsDownAndComesBackByTheManagersClock) {
  // The count drops in the game and in the emulator within the same call, and the 60 second refill
  // period starts at 01:00.
  lives->useOneLife();
  EXPECT_EQ(lives->getNumLife(), 59);
  EXPECT_EQ(emulator->numHp, 59);
  EXPECT_EQ(Countdown(), "01:00");
  EXPECT_TRUE(lives->countdownPanel->activeSelf());
  runner.StepSeconds(30);
  EXPECT_EQ(Countdown(), "00:30");
  // Together with the 30 seconds above this makes 60.25, two frames past the end of the refill
  // period.
  runner.StepSeconds(30.25);
  EXPECT_EQ(lives->getNumLife(), 60);
  EXPECT_FALSE(lives->countdownPanel->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetInt("NUMLIFE"), 60);
  EXPECT_EQ(emulator->numHp, 60) << "the emulator refills on its own clock too";
}

TEST_F(HostBridgeTest, CoinsArriveAfterTheFlightAndTheServerDelay) {
  // The factory gives the effect a flight of exactly one second, so that what remains of the wait
  // is the server delay.
  coins->ticketEffectPrefab = [](pf::GameObject* parent) {
    pf::GameObject* o = pf::GameObject::Create("Number", parent);
    o->AddComponent<FlyingNumber>();
    return o;
  };
  coins->addCoin(10);
  // The flight has been over for 0.375 s and the coins are still not counted; at 1.625 s in all
  // they are. The delay lies between the two.
  runner.StepSeconds(1.375);
  EXPECT_EQ(coins->numCoin, 0);
  runner.StepSeconds(0.25);
  EXPECT_EQ(coins->numCoin, 10);

  coins->useCoin(4);
  // Spending has no flight, so the wait for the server alone is enough: 10 - 4 = 6.
  runner.StepSeconds(0.625);
  EXPECT_EQ(coins->numCoin, 6);
  EXPECT_TRUE(coins->IsMoneyEnough(6));
  EXPECT_FALSE(coins->IsMoneyEnough(7));
}

TEST_F(HostBridgeTest, RewardedVideosRefillOnlyForWholeTensAndReportCompletion) {
  for (int type : {20, 25}) {
    SCOPED_TRACE(type);
    lives->useOneLife();
    // Emptied in each round, so that the last entry checked below belongs to this video.
    caller->received.clear();
    JavaActivity::Instance()->showRewardedVideoWithType(type);
    // The refill comes with the call, before any completion message: type 20 brings 59 back to 60,
    // while type 25 leaves 59.
    EXPECT_EQ(lives->getNumLife(), type == 20 ? 60 : 59);
    runner.StepSeconds(0.375);
    // The list may still be empty here, and back() on an empty vector is undefined, so that is
    // tested first.
    EXPECT_TRUE(caller->received.empty() || caller->received.back().first != "onRewardedVideoCompleted");
    runner.StepSeconds(0.25);
    ASSERT_FALSE(caller->received.empty());
    EXPECT_EQ(caller->received.back(), (std::pair<std::string, std::string>{"onRewardedVideoCompleted",
                                                                             std::to_string(type)}));
    emulator->showRewardedVideo();
  }

  // The pause starts within the call and is lifted by itself once the emulated ad has run.
  JavaActivity::Instance()->showAdIfNecessary();
  EXPECT_TRUE(signals->isPause());
  runner.StepSeconds(1.125);
  EXPECT_FALSE(signals->isPause());
}

TEST_F(HostBridgeTest, MessagesAreTakenOnlyFromTheListWithNumbersOrZero) {
  struct Case {
    const char* text;
    int value;
  };
  // The whole text must be a number that fits an int. A leading sign is accepted, but a leading
  // space, a trailing letter or a value too large, such as 99999999999, gives 0 and not a partial
  // result.
  for (Case c : {Case{"12", 12}, Case{"-1", -1}, Case{"+7", 7}, Case{"abc", 0}, Case{"", 0}, Case{"3x", 0},
                 Case{" 4", 0}, Case{"99999999999", 0}})
    EXPECT_EQ(TamberFunctionCaller::ParseNumber(c.text), c.value) << '"' << c.text << '"';

  EXPECT_FALSE(caller->HandleMessage("spendAllCoins", "1000"));
  // Names are matched exactly, including case: setEntries is on the list, SetEntries is not.
  EXPECT_FALSE(caller->HandleMessage("SetEntries", "5"));
  EXPECT_EQ(coins->numCoin, 0);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "host message not accepted: spendAllCoins"));

  for (const char* country : {"JP", "US", "FR", ""}) {
    EXPECT_TRUE(caller->HandleMessage("setCountry", country));
    // The table knows two languages: JP for Japan and US for every other country tried here, even
    // an empty one. The translations keep the Japanese they took at the start.
    EXPECT_EQ(table->getLanguage(), std::string(country) == "JP" ? "JP" : "US") << country;
    EXPECT_EQ(Translations::CurrentLanguage(), "Japanese");
  }

  // A countdown that is not a number counts as 0: the next frame refills one life.
  caller->HandleMessage("hpNumSync", "58");
  caller->HandleMessage("hpTimeSync", "soon");
  EXPECT_EQ(Countdown(), "00:00");
  runner.Step();
  EXPECT_EQ(lives->getNumLife(), 59);
}

TEST_F(HostBridgeTest, TutorialAndReviewModeFollowTheHost) {
  pf::GameObject* sensitive = pf::CreateUIObject("OnlyOutsideReview");
  sensitive->AddComponent<ReviewModeSensitiveObject>();
  pf::GameObject* masked = pf::CreateUIObject("VideoButton");
  auto* checker = masked->AddComponent<SelfCheckingRewardedVideoObj>();
  checker->maskT = pf::CreateUIObject("Mask", masked);
  runner.Step();
  EXPECT_TRUE(PlayerPrefs::GetInt("ISROOKIE") == 1 && utility->isRookie());

  // Group 1 is odd, so the tutorial may show; with the group 0 sent at the start the same call
  // does nothing.
  caller->HandleMessage("setTestGroup", "1");
  utility->setTutorial(true);
  EXPECT_TRUE(utility->instructionCanvas->activeSelf());
  // Opening the gift page ends the tutorial and the rookie state together.
  caller->HandleMessage("onClickGiftPage", "");
  EXPECT_FALSE(utility->instructionCanvas->activeSelf());
  EXPECT_FALSE(utility->isRookie());

  caller->HandleMessage("clearRewardedVideo", "");
  // The button looks for a video at intervals and is not told of the change, so the mask follows
  // only after some frames.
  runner.StepSeconds(0.375);
  EXPECT_TRUE(checker->maskT->activeSelf());
  caller->HandleMessage("setRewardedVideo", "");
  runner.StepSeconds(0.375);
  EXPECT_FALSE(checker->maskT->activeSelf());

  EXPECT_TRUE(sensitive->activeSelf());
  caller->HandleMessage("setReviewMode", "");
  EXPECT_TRUE(utility->isReviewMode());
  // Checked without a step: the object must be hidden by the message itself.
  EXPECT_FALSE(sensitive->activeSelf());
}

}  // namespace
