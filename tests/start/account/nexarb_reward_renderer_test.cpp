// The hub play-time widget on the fake clock: play time counts only in the window after a shot,
// a period completes after rewardPeriod seconds of it, and completed periods are kept until a
// report really goes out.
#include <gtest/gtest.h>

#include "start/account/nexarb_reward_renderer.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "support/cloud_test.h"

namespace {

class NexarbRewardRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::Network::SetForced(true);
    OrvikStat* stat = OrvikStat::Instance();
    stat->SetCloud(std::make_shared<pf::cloud::Cloud>(transport));
    stat->country = OrvikStat::Country::US;
    stat->uid = "uid=42:token";
    stat->NexarbSetting = OrvikStat::NexarbHubSetting{true, 60, 10, "abcdefgh", 2, 5};
    widget = pf::GameObject::Create("Nexarb")->AddComponent<NexarbRewardRenderer>();
    widget->onRewardSessionCompletedEvent.Add([this](int gems) { completed.push_back(gems); });
    widget->onSendRewardLogFailureEvent.Add([this] { ++failures; });
  }
  void TearDown() override { pf::Network::SetForced(std::nullopt); }
  // Steps the seconds, shooting at the given times (seconds from now).
  void Play(double seconds, const std::vector<double>& shots) {
    size_t next = 0;
    for (double t = 0; t < seconds - 1e-9; t += runner.frameSeconds()) {
      while (next < shots.size() && shots[next] <= t + 1e-9) {
        widget->OnActiveActionTriggered();
        ++next;
      }
      runner.Step();
    }
  }
  pf::HeadlessRunner runner;
  std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
  NexarbRewardRenderer* widget = nullptr;
  std::vector<int> completed;
  int failures = 0;
};

TEST_F(NexarbRewardRendererTest, TheHubSettingStartsTheWidgetAndOnlyActivePlayCounts) {
  ASSERT_TRUE(widget->isInitialized);
  EXPECT_FLOAT_EQ(widget->timeoutPeriod, 5);
  EXPECT_FLOAT_EQ(widget->rewardPeriod, 60);
  widget->syncPeriod = 1000;
  widget->syncTimeCount = 1000;
  std::vector<double> everyFour;
  for (double t = 0; t < 64; t += 4) everyFour.push_back(t);
  Play(59.5, everyFour);
  EXPECT_TRUE(completed.empty());
  Play(1, {0.5});
  EXPECT_EQ(completed, std::vector<int>{10});
  EXPECT_EQ(widget->completeSessionsCount, 1);

  // A gap of 6 s between two shots counts only its first 5 s, and counting stops meanwhile.
  widget->rewardTimeCount = 0;
  Play(5.5, {0});
  EXPECT_FALSE(widget->isCounting);
  EXPECT_NEAR(widget->rewardTimeCount, 5, 0.05);
  Play(1, {0.5});
  EXPECT_TRUE(widget->isCounting);
  EXPECT_NEAR(widget->rewardTimeCount, 5.5, 0.05);
}

TEST_F(NexarbRewardRendererTest, PeriodsAreKeptUntilAReportGoesOut) {
  widget->completeSessionsCount = 2;
  pf::Network::SetForced(false);
  widget->SendRewardLog();
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(widget->completeSessionsCount, 2);

  // A window that does not fit the serial code: nothing is sent and the count stays.
  pf::Network::SetForced(true);
  OrvikStat::Instance()->NexarbSetting->end = 9;
  widget->SendRewardLog();
  EXPECT_EQ(widget->completeSessionsCount, 2);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "serial code window out of range: start 2, end 9, length 8"));
  EXPECT_FALSE(pf::Log::Contains("abcdefgh"));

  OrvikStat::Instance()->NexarbSetting->end = 5;
  widget->SendRewardLog();
  EXPECT_EQ(widget->completeSessionsCount, 0);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return transport->To("/add_time_played").size() == 1; }, 5));
  EXPECT_NE(transport->To("/add_time_played")[0].body.find("second=20"), std::string::npos);
}

TEST_F(NexarbRewardRendererTest, WithoutAHubUserTheWidgetHidesItself) {
  OrvikStat::Instance()->NexarbSetting.reset();
  auto* hidden = pf::GameObject::Create("Hidden")->AddComponent<NexarbRewardRenderer>();
  EXPECT_FALSE(hidden->gameObject()->activeSelf());
  EXPECT_FALSE(hidden->isInitialized);
}

}  // namespace
