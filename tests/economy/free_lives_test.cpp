/*
 * Drives the lives countdown on a simulated clock and checks what it leaves in the preferences,
 * where the number of lives and the moment of the next one are kept. Creating the component
 * catches up on time already passed, so tests store their starting state first and create it
 * afterwards. From there lives change through losing one, a countdown ending, a refill or quitting
 * a level. The later tests move the device clock against the time really passed and check that
 * frame lengths don't distort the count.
 */
#include <gtest/gtest.h>

#include "economy/balances.h"
#include "economy/check_for_free_lives.h"
#include "economy/item_manager.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "online/pending_level_stats.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "support/temp_dir.h"

using pf::PlayerPrefs;

namespace {

class FreeLivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>()->dataFolder = temp.path.string();
  }
  int64_t Now() { return runner.clock().NowUnixMillis(); }
  // A negative number puts the moment in the past, as if the life had come due while the player
  // was away.
  void StoreDue(int64_t secondsFromNow) {
    PlayerPrefs::SetString("next_life_time", CheckForFreeLives::EncodeMoment(Now() + secondsFromNow * 1000));
  }
  // The listener is added once the component exists, so changes made while it is being created are
  // not in the recorded list.
  CheckForFreeLives* Make() {
    auto* lives = pf::GameObject::Create("Lives")->AddComponent<CheckForFreeLives>();
    lives->onCountdownFinished.Add([this](int n) { finished.push_back(n); });
    return lives;
  }
  // Declared before the runner and so destroyed after it: the folder given to the item manager is
  // held until the runner is gone.
  TempDir temp;
  pf::HeadlessRunner runner{1, 0.25};
  std::vector<int> finished;
};

TEST_F(FreeLivesTest, NextLifeMomentIsStoredAsALocalDateValue) {
  // Pinning the exact text catches a change of format that the round trip below would miss if
  // encoder and decoder changed together.
  EXPECT_EQ(CheckForFreeLives::EncodeMoment(0), "-8602016068854775808");
  auto back = CheckForFreeLives::DecodeMoment(CheckForFreeLives::EncodeMoment(1767225600123));
  ASSERT_TRUE(back);
  // The 123 at the end shows that the milliseconds survive, not just whole seconds.
  EXPECT_EQ(*back, 1767225600123);
  EXPECT_FALSE(CheckForFreeLives::DecodeMoment("soon"));
  EXPECT_FALSE(CheckForFreeLives::DecodeMoment("12"));  // no time zone mark
}

TEST_F(FreeLivesTest, LosingALifeStartsTheCountdownAndItsEndAddsOne) {
  auto* lives = Make();
  EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), 5);  // first start
  EXPECT_FALSE(lives->isRunningCountdown);

  lives->RemoveLife();
  EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), 4);
  EXPECT_TRUE(lives->isRunningCountdown);
  EXPECT_EQ(lives->timeSpan, 1800);
  // No frame has run since the life was lost, so the simulated clock stands still and the moment
  // can be compared exactly.
  EXPECT_EQ(CheckForFreeLives::DecodeMoment(PlayerPrefs::GetString("next_life_time")), Now() + 1800 * 1000);

  lives->StopCountdown();
  finished.clear();
  // The full period is shortened too, because a countdown that follows an added life starts from
  // it. That is the 3 expected at the end of the test.
  BalanceConfig::Current().TimeToNextLife = 3;
  lives->StartCountdown(3);
  runner.StepSeconds(3.1);
  EXPECT_EQ(finished, (std::vector<int>{4, 5}));  // the countdown ends, then the life fills up
  EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), 5);
  EXPECT_FALSE(lives->isRunningCountdown);

  // A countdown of 0 s still ends.
  PlayerPrefs::SetInt("num_lives", 3);
  lives->StartCountdown(0);
  runner.StepSeconds(1.1);
  EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), 4);
  EXPECT_TRUE(lives->isRunningCountdown);  // the next life is on its way
  EXPECT_EQ(lives->timeSpan, 3);
}

TEST_F(FreeLivesTest, LivesEarnedWhileAwayAreAddedInRhythm) {
  // Due times and remaining times are in seconds. The remaining time is compared only where a
  // countdown should run. In the third row 100000 / 1800 + 1 gives 56 lives, which the maximum
  // cuts to 5.
  struct Case {
    int lives;
    int64_t dueFromNow;
    int livesAfter;
    bool running;
    double remaining;
  };
  const Case cases[] = {
      {2, -4000, 5, false, 0},    // 4000 / 1800 + 1 = 3 lives: full
      {2, -1000, 3, true, 800},   // one life, the next in 1800 - 1000 s
      {2, -100000, 5, false, 0},  // never above the maximum
      {2, 100, 2, true, 100},     // still to come
      {5, -4000, 5, false, 0},    // full: untouched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lives << " lives, due " << c.dueFromNow);
    PlayerPrefs::SetInt("num_lives", c.lives);
    StoreDue(c.dueFromNow);
    auto* lives = Make();
    EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), c.livesAfter);
    EXPECT_EQ(lives->isRunningCountdown, c.running);
    if (c.running) {
      EXPECT_EQ(lives->timeSpan, c.remaining);
    }
    // Removed at once, so that this row's countdown can't touch the preferences the next row sets
    // up.
    pf::DestroyImmediate(lives->gameObject());
  }
}

TEST_F(FreeLivesTest, AnUnreadableNextLifeMomentCountsAsMissing) {
  PlayerPrefs::SetInt("num_lives", 3);
  PlayerPrefs::SetString("next_life_time", "tomorrow");
  auto* lives = Make();
  // Below the maximum but with no usable moment, nothing is added and no countdown starts until
  // another life is lost.
  EXPECT_FALSE(lives->isRunningCountdown);
  EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), 3);
  // The next life lost writes a fresh moment and counts down from the full time.
  lives->RemoveLife();
  EXPECT_EQ(lives->timeSpan, BalanceConfig::Current().TimeToNextLife);
  EXPECT_TRUE(CheckForFreeLives::DecodeMoment(PlayerPrefs::GetString("next_life_time")));
}

TEST_F(FreeLivesTest, ARefillFillsToTheMostTakesThePriceAndStopsTheCountdown) {
  const int cost = BalanceConfig::Current().LivesRefillCost;
  // One coin short is the nearest amount that must still be refused.
  PlayerPrefs::SetInt("num_coins", cost - 1);
  auto* lives = Make();
  lives->RemoveLife();
  lives->RemoveLife();
  ASSERT_TRUE(lives->isRunningCountdown);
  // Short of the price: no lives, no coins taken.
  EXPECT_FALSE(lives->RefillLives());
  EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), BalanceConfig::Current().MaxLives - 2);
  EXPECT_EQ(PlayerPrefs::GetInt("num_coins"), cost - 1);
  EXPECT_TRUE(lives->isRunningCountdown);

  PlayerPrefs::SetInt("num_coins", 20);
  finished.clear();
  EXPECT_TRUE(lives->RefillLives());
  EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), BalanceConfig::Current().MaxLives);
  EXPECT_EQ(PlayerPrefs::GetInt("num_coins"), 20 - BalanceConfig::Current().LivesRefillCost);
  EXPECT_FALSE(lives->isRunningCountdown);
  // Two lives were missing, yet the refill reports once, with the final number.
  EXPECT_EQ(finished, std::vector<int>{BalanceConfig::Current().MaxLives});
  // At the most, a later catch-up changes nothing.
  runner.clock().Advance(5 * 3600);
  // Five hours would bring ten lives at 1800 s each, so an addition above the maximum would show
  // here.
  lives->CheckLives();
  EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), BalanceConfig::Current().MaxLives);
}

TEST_F(FreeLivesTest, QuittingDuringALevelCostsALifeAndReportsTheAttemptLost) {
  pf::GameObject::Create("resources")->AddComponent<ResourceManager>();
  PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, 7);
  auto* lives = Make();
  lives->OnApplicationQuit();  // on the map: nothing
  EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), 5);
  EXPECT_TRUE(PendingLevelStats::Load().Empty());
  EXPECT_FALSE(Values::IsTriggered(Values::GetLevelAttemptedEntryName(7)));

  // An object of this name is what tells a level in play from the map. The quit now goes through
  // the engine, which also shows that the component is told of it.
  pf::GameObject::Create("GameScreen");
  runner.engine().Quit();
  EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), 4);
  EXPECT_TRUE(lives->isRunningCountdown);
  // The stored level's attempt, lost, waits for the back-end (none here).
  EXPECT_TRUE(Values::IsTriggered(Values::GetLevelAttemptedEntryName(7)));
  // This entry is set even though the attempt was lost.
  EXPECT_TRUE(Values::IsTriggered(Values::GetLevelFirstPassRewardClaimedEntryName(7)));
  const PendingLevelStats::Queue queue = PendingLevelStats::Load();
  ASSERT_EQ(queue.stats.size(), 1u);
  EXPECT_EQ(queue.stats[0].node, "level_stat/level_7");
  EXPECT_EQ(queue.stats[0].change.counts.total_attempt_num, 1);
  EXPECT_EQ(queue.stats[0].change.counts.total_pass_num, 0);
}

struct LivesStep {
  int deviceHours;  // the device clock on return, in hours from the first start
  int livesOnReturn;
  bool thenLosesAll;
};
struct LivesMoveCase {
  const char* name;
  bool backEndAnswers;  // the back-end is reachable and gives the real time
  std::vector<LivesStep> steps;
};

// All lives lost, the player leaves the game, sets the device clock and comes back.
TEST_F(FreeLivesTest, LivesComeWithTheTimeThatReallyPassedWhateverTheDeviceClock) {
  BalanceConfig::Current().MaxLives = 5;
  BalanceConfig::Current().TimeToNextLife = 1800;
  const int64_t start = 1772000000000LL;
  // In the first row three hours are 10800 / 1800 = 6 periods, enough to fill all five lives.
  // Going back keeps them, and after losing them the same three hours bring none, because they
  // were already counted.
  const LivesMoveCase cases[] = {
      // Offline a clock moved on counts once; back and on again counts nothing more.
      {"three hours ahead, back to lose them all, ahead again", false, {{3, 5, false}, {0, 5, true}, {3, 0, false}}},
      {"a day back, then forward again", false, {{-24, 0, false}, {0, 0, false}}},
      {"three hours ahead with the back-end reachable", true, {{3, 0, false}, {0, 0, false}}},
  };
  TimeManager::ServerTimeAnswer pending;
  // The request is only kept here, so the test decides when the back-end replies.
  FoundationLinks::Get().serverTimeRequest = [&](TimeManager::ServerTimeAnswer answer) { pending = std::move(answer); };
  for (const LivesMoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::DeleteAll();
    runner.clock().SetNowUnixMillis(start);
    // The monotonic clock is not set back between rows, so each row measures from its own start.
    const double startMono = runner.clock().MonotonicSeconds();
    // The back-end's clock runs with the frames, whatever the device shows.
    auto answer = [&] {
      runner.Step();
      if (!c.backEndAnswers) return;
      ASSERT_TRUE(pending);
      // Taken out and cleared before the call, so that a new request made during the reply is
      // kept, and an old one can't be answered twice.
      auto reply = std::move(pending);
      pending = nullptr;
      reply(start + static_cast<int64_t>((runner.clock().MonotonicSeconds() - startMono) * 1000));
      runner.Step();
    };
    auto* clock = pf::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
    clock->useSystemTime = !c.backEndAnswers;
    auto* lives = Make();
    answer();
    auto loseAll = [&] {
      while (LivesSystem::Instance().Get() > 0) lives->RemoveLife();
    };
    loseAll();
    for (const LivesStep& step : c.steps) {
      SCOPED_TRACE(step.deviceHours);
      // The clock changes while the game is paused, as when a player leaves it, and resuming makes
      // the component look at the time again. Each step's hours count from the first start, not
      // from the step before.
      runner.engine().SetPaused(true);
      runner.clock().SetNowUnixMillis(start + step.deviceHours * 3600LL * 1000);
      runner.engine().SetPaused(false);
      answer();
      EXPECT_EQ(LivesSystem::Instance().Get(), step.livesOnReturn);
      if (step.livesOnReturn < 5) {
        // The next life is due within its own period, not a moved clock's.
        EXPECT_TRUE(lives->isRunningCountdown);
        // Only a few frames really pass, so the wait stays just under a full period. Trusting a
        // clock set back a day would leave far more than 1800 s.
        EXPECT_GT(lives->timeSpan, 1700);
        EXPECT_LE(lives->timeSpan, 1800);
      }
      if (step.thenLosesAll) loseAll();
    }
    pf::Destroy(lives->gameObject());
    pf::Destroy(clock->gameObject());
    runner.Step();
  }
}

// Four frames make 1.25 s. If the extra 0.25 s were dropped at each second, 16 frames would count
// 4 seconds instead of 5.
TEST(FreeLivesCountdownTest, TheExcessOfEachSecondCarriesOver) {
  pf::Log::SetQuiet(true);
  PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  pf::HeadlessRunner runner{1, 0.3125};  // frames that don't divide a second
  PlayerPrefs::SetInt("num_lives", 2);
  auto* lives = pf::GameObject::Create("Lives")->AddComponent<CheckForFreeLives>();
  lives->StartCountdown(100);
  runner.Step(16);  // 5 s
  EXPECT_EQ(lives->timeSpan, 95);
  runner.Step(32);  // 15 s
  EXPECT_EQ(lives->timeSpan, 85);
  // 48 frames are exactly 15 s, and 0.3125 has an exact binary form, so the leftover can be
  // compared with zero without a tolerance.
  EXPECT_EQ(lives->accTime, 0);
}

}  // namespace
