// The steps stories run on the game screen: the look-ups of the top popup, the hand at a popup's
// close button, the guided coin grants, the level check and the shot indication.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "economy/balances.h"
#include "economy/economy_saves.h"
#include "economy/item_manager.h"
#include "foundation/player_saves.h"
#include "game/popups/game_popups.h"
#include "game/popups/level_start_popups.h"
#include "game/screen/screen_scene.h"
#include "game/shooting/shooter.h"
#include "platform/ui/control_copy.h"
#include "platform/ui/rect_transform.h"
#include "progression/level_services.h"
#include "progression/story/story_layer.h"
#include "progression/story/story_manager.h"
#include "progression/story/story_steps.h"
#include "progression/story/tutorial_indicator.h"
#include "support/kill_child.h"
#include "support/temp_dir.h"
#include "ui/popups/alert_popup.h"

namespace {

using PellmoraKit::Message;
using PellmoraKit::Story;
using PellmoraKit::StoryManager;
using PellmoraKit::StorySteps;

// Wraps one step as a message that runs it on showing. With the default trigger the tests move on
// by calling NextMessage, so no tap or guard is involved.
Message Step(std::function<void()> step, Message::TriggerType trigger = Message::TriggerType::Other) {
  Message m;
  m.messageName = "step";
  m.triggerType = trigger;
  m.eventsBeforeStart.push_back(std::move(step));
  return m;
}

class StoryStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PellmoraKit::GamePopups::RegisterTemplates();
    // The builder runs when the scene opens, so it has to be registered before Open. It adds the
    // story layer to the same scene, which is why the manager can be fetched right after.
    scene.runner.engine().RegisterScene(PellmoraKit::GameScreen::kSceneName, [](pf::Scene& s) {
      PellmoraKit::GameScreen::BuildScene(s);
      PellmoraKit::StoryLayer::Build();
    });
    screen_test::InstallServices<PellmoraKit::LevelServices>();
    // Marks the opening story of level 1 as told. Otherwise it could start by itself and get in
    // the way of the stories played here.
    pf::PlayerPrefs::SetInt("FinishStoryLevel1Intro", 1);
    scene.Open(1);
    ASSERT_NE(scene.screen, nullptr);
    stories = StoryManager::Instance();
    ASSERT_NE(stories, nullptr);
  }

  void Play(const std::string& name, std::vector<Message> messages) {
    stories->AddStory(Story{name, std::move(messages)});
    stories->StartStory(name);
    // A start waits for the end of the frame. After this step the first message is showing and its
    // steps have run.
    scene.runner.Step();
  }
  void TapAt(pf::Vec2 screen) {
    scene.runner.Tap(screen);
    scene.runner.Step(2);
  }
  // Looks for the text anywhere in the lines captured so far, so a line logged earlier in the same
  // test also counts.
  static bool Logged(const std::string& part) {
    for (const auto& line : pf::Log::Captured())
      if (line.text.find(part) != std::string::npos) return true;
    return false;
  }
  // Children of the holder that are not copies are passed over; null means that no control has
  // been copied yet.
  pf::ControlCopy* FirstCopy() const {
    auto children = stories->tempButtonsHolder->Children();
    for (pf::GameObject* child : children)
      if (auto* copy = child->GetComponent<pf::ControlCopy>()) return copy;
    return nullptr;
  }

  screen_test::ScreenScene scene;
  StoryManager* stories = nullptr;
};

TEST_F(StoryStepsTest, ThePopupLookUpsRunOnATopPopupOfTheirTypeAndLogOtherwise) {
  int ran = 0;
  // The generic parameter lets one counter serve every popup type tried below.
  auto count = [&](auto&) { ++ran; };
  // No popup is open yet, so the operation is skipped and the failed look-up is logged.
  StorySteps::OperationOnPopup<AlertPopup>(count);
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(Logged("cannot cast current popup as type AlertPopup"));
  scene.screen->ShowAlertString("hello");
  scene.runner.Step();
  // The alert on top is a popup of another type, so the look-up has to refuse it just as it does
  // when there is none.
  StorySteps::OperationOnPopup<PellmoraKit::StartGamePopup>(count);
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(Logged("cannot cast current popup as type PellmoraKit::StartGamePopup"));
  StorySteps::OperationOnPopup<AlertPopup>(count);
  EXPECT_EQ(ran, 1);
  // The delayed form waits on the story's message: not before the delay, once after it.
  Play("Wait", {Step([] {})});
  StorySteps::DelayOperationOnPopup<AlertPopup>(count, 0.5f);
  // With a delay of 0.5 s the operation must not have run after 0.4 s and must have run after 0.4
  // + 0.2 = 0.6 s.
  scene.runner.StepSeconds(0.4);
  EXPECT_EQ(ran, 1);
  scene.runner.StepSeconds(0.2);
  EXPECT_EQ(ran, 2);
  // Off the level map the tab look-up only logs.
  StorySteps::ActionAfterGetCurrentTabPanelInLevelScreen<Panel>([&](Panel&) { ++ran; });
  EXPECT_EQ(ran, 2);
  EXPECT_TRUE(Logged("Not in level screen, abort!"));
}

TEST_F(StoryStepsTest, TheHandWaitsForTheNewPopupThenItsCloseButtonsCopyClosesItAndMovesOn) {
  // The message expects a button press but names no control, which by itself would end the story.
  // The step takes over the placing of the copy, so the story goes on while it waits for a popup.
  Play("Close", {Step([] { StorySteps::IndicateCloseButton(true); }, Message::TriggerType::ButtonClick),
                 Step([] {})});
  EXPECT_TRUE(stories->IsInStory()) << "the step placed its own copy: no default one is asked for";
  // No popup is open during this time, so the step has to keep waiting.
  scene.runner.StepSeconds(0.2);
  scene.screen->ShowAlertString("hello");
  // The popup is there, but the copy is held back for a moment longer and appears only during the
  // next 0.15 s.
  scene.runner.StepSeconds(0.2);
  EXPECT_EQ(FirstCopy(), nullptr) << "0.26 s after the popup opened";
  scene.runner.StepSeconds(0.15);
  pf::ControlCopy* copy = FirstCopy();
  ASSERT_NE(copy, nullptr);
  Popup* alert = scene.screen->GetCurrentPopup();
  ASSERT_NE(alert, nullptr);
  // The copy must stand for the close button of this very popup, since a press on it is passed on
  // to its source.
  EXPECT_EQ(copy->source(), alert->GetCloseButton());
  EXPECT_TRUE(stories->tutorialIndicator->gameObject()->activeSelf());
  TapAt(copy->GetComponent<pf::RectTransform>()->screenRect().Center());
  EXPECT_EQ(stories->MessageIndex(), 1);
  // The popup needs some frames to close after the press, so the list is checked only after 30 of
  // them.
  scene.runner.Step(30);
  EXPECT_TRUE(scene.screen->CurrentPopups.empty()) << "the press ran the close button's own handler";
}

TEST_F(StoryStepsTest, TheLevelCheckEndsTheStoryOnlyWhenThePlayerIsElsewhere) {
  for (int next : {4, 5}) {
    // The progress is stored before the story starts, because the step compares it as soon as the
    // message shows.
    ProgressSaves::NextLevel().Set(next);
    Play("Check", {Step([] { StorySteps::CheckMatchLevelProgress(4); })});
    EXPECT_EQ(stories->IsInStory(), next == 4) << "next level " << next;
    // For 5 the story has already ended by its own step, so this call also has to cope with no
    // story playing.
    stories->EndStory();
  }
}

TEST_F(StoryStepsTest, TheShotIndicationAimsTheLineAtTheSweepingHandUntilTheMessageEnds) {
  PellmoraKit::Shooter* shooter = scene.screen->Shooter.Get();
  ASSERT_NE(shooter, nullptr);
  Play("Aim", {Step([] { StorySteps::ShowShootIndication(); }), Step([] { StorySteps::StopShootIndication(); })});
  scene.runner.Step(2);
  EXPECT_FALSE(shooter->DotsHidden());
  std::vector<float> xs;
  // The samples lie half a sweep apart, at 0, 0.5, 1 and 1.5 sweeps. Samples a whole sweep apart
  // could catch the hand at the same place each time and show no motion.
  for (int i = 0; i < 4; ++i) {
    xs.push_back(shooter->ShootDir().x);
    scene.runner.StepSeconds(StorySteps::kShootSweepSeconds * 0.5);
  }
  const auto [lo, hi] = std::minmax_element(xs.begin(), xs.end());
  EXPECT_GT(*hi - *lo, 0.2f) << "the line sweeps with the hand";
  stories->NextMessage();
  EXPECT_TRUE(shooter->DotsHidden());
  // The direction is read right after the message ended and compared exactly a second later, so
  // even a small leftover movement would fail the test.
  const pf::Vec2 held = shooter->ShootDir();
  scene.runner.StepSeconds(1);
  EXPECT_EQ(shooter->ShootDir().x, held.x) << "nothing steers the line once the message ended";
}

// Guided coins: a story's grant pays once, the replay through a link pays nothing, another
// message of the story pays its own.
TEST_F(StoryStepsTest, GuidedCoinsArePaidOncePerStoryAndMessageAlsoWhenReplayed) {
  if (!ItemManager::Instance()) pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  ItemManager* items = ItemManager::Instance();
  // The player may already own coins, so the sums below are counted from this amount.
  const int start = items->GetCoinNum();
  struct Case {
    const char* label;
    std::vector<int> grants;  // one message per grant
    int paid;
  } cases[] = {
      {"first play", {300}, 300},
      {"replayed by a link", {300}, 0},
      {"a second grant step of the story", {300, 3000}, 3000},
  };
  // The running total after each case is 300, then 300 again, then 3300. In the last case the 300
  // belongs to the first message, which was paid before, so only the 3000 of the second is added.
  int total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<Message> messages;
    for (int coins : c.grants) messages.push_back(Step([coins] { StorySteps::GrantGuidedCoins(coins); }));
    // Every case uses the same story name, because the payment is remembered by story and message.
    // The old story is removed so that the name leads to the messages of this case.
    stories->stories.clear();
    Play("Gacha", messages);
    // Play has already shown the first message, so one call is made for each further grant: none
    // for {300} and one for {300, 3000}.
    for (size_t i = 1; i < c.grants.size(); ++i) stories->NextMessage();
    stories->EndStory();
    total += c.paid;
    EXPECT_EQ(items->GetCoinNum(), start + total);
  }
}

TEST(GuidedCoinsKillTest, AKillDuringTheGrantLeavesTheCoinsAndTheirFlagBothOrNeither) {
  TempDir dir;
  // Captured by reference, so the folder follows the loop below; -1 is the round that is measured
  // without a kill.
  int round = -1;
  // Each round over its own files, as the program starts.
  auto folder = [&] { return dir / ("round" + std::to_string(round)); };
  // The key joins the story name and the index of the message, here the first one.
  const std::string key = "guidedCoinsGacha_0";
  // Acts as a program start over the files of the current round. An interrupted change is finished
  // before the new manager exists, so the coins it reports already include the outcome of a grant
  // that was cut off.
  auto startGame = [&]() -> ItemManager* {
    std::filesystem::create_directories(folder());
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(folder() + "/prefs.db"));
    ItemManager::FinishInterruptedChange(folder());
    // The previous manager is destroyed at once, so it is not still around when the new one is
    // created.
    if (ItemManager* old = ItemManager::Instance()) pf::DestroyImmediate(old->gameObject());
    auto* items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = folder();
    return items;
  };
  pf::HeadlessRunner runner;
  pf::Log::SetQuiet(true);
  StoryManager* stories = nullptr;
  // Brings the game to a known state, 1000 coins and the first message of the story showing, so
  // that only the grant itself falls into the timed part.
  auto setup = [&] {
    startGame();
    pf::PlayerPrefs::SetInt(CoinsSystem::KEY, 1000);
    stories = PellmoraKit::StoryLayer::Build();
    Message hold;
    hold.triggerType = Message::TriggerType::Other;
    stories->AddStory(Story{"Gacha", {hold}});
    stories->StartStory("Gacha");
    runner.Step();
  };
  auto work = [&] { StorySteps::GrantGuidedCoins(3000); };
  // With -1 the work is left to run to its end, and the time it took sets the scale for the kills
  // below.
  const KilledChild whole = KillChildDuring(setup, work, -1);
  ASSERT_TRUE(whole.finished);
  int paid = 0;
  // Spread from the start of the grant to well past its end, densest at the start: a loaded
  // machine runs the killed children slower than the measured whole.
  for (round = 0; round < 30; ++round) {
    // The square packs the kills towards the start: round 0 is at 0, round 10 at a third of the
    // measured time, round 17 at 0.96 of it and round 29 at 2.8 times it.
    const long long at = whole.workMicros * round * round / 300;
    const KilledChild killed = KillChildDuring(setup, work, at);
    ASSERT_TRUE(killed.ready);
    // The result is read after a fresh start over the files, so it shows what was stored and
    // recovered, not what was in memory.
    ItemManager* items = startGame();
    // The grant is complete at 1000 + 3000 = 4000. Any amount other than that or the old 1000
    // would be a partial write.
    const bool coins = items->GetCoinNum() == 4000;
    const bool flag = pf::PlayerPrefs::GetInt(key, 0) == 1;
    EXPECT_TRUE(coins || items->GetCoinNum() == 1000) << "round " << round << ": " << items->GetCoinNum();
    EXPECT_EQ(coins, flag) << "round " << round << " killed at " << at;
    paid += coins;
  }
  // If every kill came before the grant took effect, all rounds would agree on "neither". At least
  // one paid round is needed for the comparison to mean something.
  EXPECT_GT(paid, 0);
  // Replaces the store of the last round, so the preferences no longer use a file under dir when
  // it goes out of scope.
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
}

}  // namespace
