/*
 * Drives the analytics manager through its calls and checks what an event leaves behind: a counter
 * in PlayerPrefs, a name in the waiting queue, an entry in the local recorder or a post to the
 * back end. Events logged before OnBackendReady wait in the queue, and stepping the runner's
 * frames then moves them on to the recorder. Release mode, the registration date and the open-type
 * prefix are shared state outside the manager, which the tests set before the calls that depend on
 * them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/online_links.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "support/cloud_test.h"

using pf::PlayerPrefs;
using Entry = LocalAnalyticsRecorder::Entry;

namespace {

// The runner is a member, so it already exists when SetUp creates the game object. The recorder
// pointer refers into the manager and is good only as long as the manager lives.
class FirebaseManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // The new store goes in before the manager is created, so counters left by one test cannot
    // reach the next.
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    manager = pf::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
    recorder = &manager->LocalRecorder();
  }
  // Returns every name sent since the manager was made, in sending order. Tests that check several
  // steps therefore note the size first and compare only the tail.
  std::vector<std::string> SentNames() const {
    std::vector<std::string> names;
    for (auto& e : recorder->Events()) names.push_back(e.eventName);
    return names;
  }
  pf::HeadlessRunner runner;
  FirebaseManager* manager = nullptr;
  LocalAnalyticsRecorder* recorder = nullptr;
};

TEST_F(FirebaseManagerTest, CountsAlwaysSendsInReleaseQueuesUntilReady) {
  struct Case {
    bool release, ready, counter;
    int counted;
    size_t sent, queued;
  };
  // The counter follows its own flag alone, so it goes up even outside release and before the back
  // end is ready. Sending needs release and ready together; release without ready queues the name,
  // and without release the event is neither sent nor queued.
  const Case cases[] = {
      {false, false, true, 1, 0, 0}, {false, true, true, 1, 0, 0}, {true, false, true, 1, 0, 1},
      {true, true, true, 1, 1, 0},   {true, true, false, 0, 1, 0}, {false, true, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "release " << c.release << " ready " << c.ready << " counter " << c.counter);
    // All rows log the same name, so a count left by the previous row would add to this one.
    PlayerPrefs::DeleteAll();
    // Each row needs its own manager, because readiness, queue and recorded events would otherwise
    // carry over.
    auto* m = pf::GameObject::Create("fm")->AddComponent<FirebaseManager>();
    auto& r = m->LocalRecorder();
    Values::IsReleaseVersion = c.release;
    if (c.ready) m->OnBackendReady();
    m->Log("open_shop_view", c.counter);
    EXPECT_EQ(PlayerPrefs::GetInt("open_shop_view"), c.counted);
    EXPECT_EQ(r.Events().size(), c.sent);
    EXPECT_EQ(m->eventNamesQueue.size(), c.queued);
    pf::DestroyImmediate(m->gameObject());
  }
}

TEST_F(FirebaseManagerTest, TheQueueKeepsTheNewestThousandAndSendsThemOnePerFrame) {
  // One name more than the queue holds: e0 is dropped from the front and e1 to e1000 stay.
  for (int i = 0; i < 1001; ++i) manager->Log("e" + std::to_string(i), true, "source", "chat");
  ASSERT_EQ(manager->eventNamesQueue.size(), 1000u);
  EXPECT_EQ(manager->eventNamesQueue.front(), "e1");
  manager->OnBackendReady();
  EXPECT_EQ(SentNames(), std::vector<std::string>{"e1"});  // the first at once
  // One event per frame: e1 went out on ready, and two frames add e2 and e3, which makes three.
  runner.Step(2);
  EXPECT_EQ(recorder->Events().size(), 3u);
  // 997 names are left, so 1000 frames empty the queue with three to spare, and those spare frames
  // must send nothing more.
  runner.Step(1000);
  ASSERT_EQ(recorder->Events().size(), 1000u);
  EXPECT_EQ(recorder->Events().back(), (Entry{"e1000", "", ""}));  // queued names lose their parameter
  EXPECT_TRUE(manager->eventNamesQueue.empty());
  EXPECT_EQ(PlayerPrefs::GetInt("e5"), 1);  // counted when logged, not again at the flush
}

TEST_F(FirebaseManagerTest, OneStringParameterWhenBothAreGiven) {
  manager->OnBackendReady();
  manager->Log("AddFriendByViewingProfile", true, "source", "chat");
  // A parameter name without a value is dropped as a whole, so the entry has neither. The counter
  // goes by event name only, hence 2 for the two calls.
  manager->Log("AddFriendByViewingProfile", true, "source", std::nullopt);
  manager->LogGamePlay();
  EXPECT_EQ(recorder->Events()[0], (Entry{"AddFriendByViewingProfile", "source", "chat"}));
  EXPECT_EQ(recorder->Events()[1], (Entry{"AddFriendByViewingProfile", "", ""}));
  EXPECT_EQ(recorder->Events()[2], (Entry{"gameplay", "", ""}));
  EXPECT_EQ(PlayerPrefs::GetInt("AddFriendByViewingProfile"), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("gameplay"), 1);
}

TEST_F(FirebaseManagerTest, NamedEventsComposeTheirNames) {
  manager->OnBackendReady();
  // Registration yesterday: no first-day events.
  Values::SetPrevDateTimeString(Values::REGISTRATION_DATE_STR, "2025-12-31 10:00:00");
  // Only round steps are reported: 1, 9, 10, 30, 90, 100 and 900 pass, while 11, 31, 95, 910 and
  // 1000 send nothing.
  for (int n : {1, 9, 10, 11, 30, 31, 90, 95, 100, 900, 910, 1000}) manager->LogPassedLevelThresholdEvent(n, "passed_level_num", false);
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"passed_level_num_1", "passed_level_num_9", "passed_level_num_10",
                                                   "passed_level_num_30", "passed_level_num_90", "passed_level_num_100",
                                                   "passed_level_num_900"}));
  EXPECT_FALSE(PlayerPrefs::HasKey("passed_level_num_1"));

  // On the registration day (the runner's clock is 2026-01-01 00:00 UTC).
  Values::SetPrevDateTimeString(Values::REGISTRATION_DATE_STR, "2026-01-01 00:00:00");
  size_t before = recorder->Events().size();
  manager->LogPassedLevelThresholdEvent(5, "passed_level_num", false);
  // 12 is not a reported step, so it gets no d1_ event either: the first-day copy comes only along
  // with the plain one.
  manager->LogPassedLevelThresholdEvent(12, "passed_level_num", false);
  std::vector<std::string> names = SentNames();
  EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<long>(before), names.end()),
            (std::vector<std::string>{"passed_level_num_5", "d1_passed_level_num_5"}));

  before = recorder->Events().size();
  // The arguments are the old and the new score, and an event marks a ten that was crossed. 9 to
  // 10 sends level10, 10 to 14 crosses nothing, and 4 to 23 sends only level20, not the level10 it
  // jumped over.
  manager->LogChallengeModeHighScore(9, 10);
  manager->LogChallengeModeHighScore(10, 14);
  manager->LogChallengeModeHighScore(4, 23);
  names = SentNames();
  EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<long>(before), names.end()),
            (std::vector<std::string>{"challenge_mode_level10", "challenge_mode_level20"}));
  EXPECT_EQ(PlayerPrefs::GetInt("challenge_mode_level20"), 1);
}

TEST_F(FirebaseManagerTest, RemoteConfigFallsBackToTheDefault) {
  // The value "x1" is neither a number nor a flag, so reading "bad" takes the same path as a
  // missing key. The defaults differ from what a stored value or a plain zero would give, which
  // shows where each result came from.
  manager->remoteConfig = {{"wait_limit", "15"}, {"flag", "true"}, {"bad", "x1"}};
  EXPECT_EQ(manager->GetRemoteConfigLong("wait_limit", 10), 15);
  EXPECT_EQ(manager->GetRemoteConfigLong("missing", 10), 10);
  EXPECT_TRUE(pf::Log::Contains("[FirebaseManager][GetRemoteConfigLong] catch error: missing"));
  EXPECT_EQ(manager->GetRemoteConfigLong("bad", 7), 7);
  EXPECT_TRUE(manager->GetRemoteConfigBool("flag", false));
  EXPECT_TRUE(manager->GetRemoteConfigBool("bad", true));
  EXPECT_TRUE(pf::Log::Contains("[FirebaseManager][GetRemoteConfigBool] catch error: bad"));
}

TEST_F(FirebaseManagerTest, OffTheMainThreadTheEventGoesOnWithoutItsCounter) {
  manager->OnBackendReady();
  // The join ends the thread before anything is checked, so the test never reads the manager while
  // it is being written. The event has to wait for a main-thread frame: nothing is recorded until
  // the runner steps.
  std::thread([this] { manager->Log("chat_sent", true); }).join();
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "PlayerPrefs related function need to be called in main thread!"));
  EXPECT_TRUE(recorder->Events().empty());
  runner.Step();
  EXPECT_EQ(SentNames(), std::vector<std::string>{"chat_sent"});
  EXPECT_FALSE(PlayerPrefs::HasKey("chat_sent"));
}

TEST_F(FirebaseManagerTest, TheFlushCountsNothingAgain) {
  // One event with a counter and one without go through the queue. A flush that counted again
  // would raise the first to 2 or create a key for the second.
  manager->Log("open_inventory_view", true);
  manager->Log("first_purchase", false);
  manager->OnBackendReady();
  runner.Step(3);
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"open_inventory_view", "first_purchase"}));
  EXPECT_EQ(PlayerPrefs::GetInt("open_inventory_view"), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("first_purchase"));
  EXPECT_TRUE(manager->eventNamesQueue.empty());
}

TEST_F(FirebaseManagerTest, NamedHelpersComposeTheirEvents) {
  manager->OnBackendReady();
  std::string prefix;
  // The hook reads the variable at each call, so a case can switch the prefix on and off around
  // its own call.
  OnlineLinks::Get().openTypePrefix = [&prefix] { return prefix; };
  struct Case {
    const char* name;
    std::function<void()> call;
    std::vector<std::string> sent;
    bool counted;  // the first event's counter
  };
  using V = std::vector<std::string>;
  // Retention day 8 and login days 0 and 8 lie outside the reported days and send nothing. The
  // button case sets a prefix but passes false, so only the price band, the general event and the
  // product's own event go out.
  const Case cases[] = {
      {"retention 14", [&] { manager->LogRetentionEvent(14); }, V{"d14_retention"}, false},
      {"retention 8", [&] { manager->LogRetentionEvent(8); }, V{}, false},
      {"login 7", [&] { manager->LogContinuousLoginEvent(7); }, V{"continuous_login_day_num_7"}, true},
      {"login 0 and 8", [&] { manager->LogContinuousLoginEvent(0), manager->LogContinuousLoginEvent(8); }, V{}, false},
      {"button with the prefix off",
       [&] {
         prefix = "out_of_bubbles_";
         manager->LogIapButtonOnClicked(1.f, "iap_beginner_pack_onclicked", false);
         prefix.clear();
       },
       V{"iap_product_onclicked_low", "iap_product_onclicked", "iap_beginner_pack_onclicked"}, true},
      {"daily clicks send nothing",
       [&] { manager->LogIapStoreOnClickedDailyEvent(), manager->LogIapButtonOnClickedDailyEvent(); }, V{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::DeleteAll();
    size_t before = recorder->Events().size();
    c.call();
    std::vector<std::string> names = SentNames();
    EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<long>(before), names.end()), c.sent);
    // Calling front() on an empty list is undefined, so cases that send nothing skip the counter
    // check.
    if (!c.sent.empty()) {
      EXPECT_EQ(PlayerPrefs::HasKey(c.sent.front()), c.counted);
    }
  }
}

TEST_F(FirebaseManagerTest, TheBackEndDestinationPostsEachEvent) {
  auto transport = std::make_shared<RecordingTransport>();
  pf::cloud::Cloud cloud(transport);
  auto* m = pf::GameObject::Create("fm")->AddComponent<FirebaseManager>();
  // The sink is added before the back end is ready, so it is in place for the first event.
  m->AddSink(std::make_shared<BackendAnalyticsSink>(cloud));
  m->OnBackendReady();
  m->Log("AddFriendByViewingProfile", true, "source", "chat");
  m->LogGamePlay();
  // Posts are awaited by stepping frames until both have arrived. Each event travels in a post of
  // its own, and one without a parameter has no "params" key at all.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return transport->To("/analytics/log").size() == 2; }, 5));
  auto posts = transport->To("/analytics/log");
  EXPECT_EQ(pf::Json::parse(posts[0].body)["events"],
            pf::Json::parse(R"([{"name":"AddFriendByViewingProfile","params":{"source":"chat"}}])"));
  EXPECT_EQ(pf::Json::parse(posts[1].body)["events"], pf::Json::parse(R"([{"name":"gameplay"}])"));
  pf::DestroyImmediate(m->gameObject());
}

}  // namespace

TEST_F(FirebaseManagerTest, PurchaseEventsTakeTheirBandsDaysAndPrefix) {
  manager->OnBackendReady();
  auto sentAfter = [&](size_t before) {
    std::vector<std::string> names = SentNames();
    return std::vector<std::string>(names.begin() + static_cast<long>(before), names.end());
  };
  // A band includes its upper limit: 2.0 is still low and 20.0 still high, while 2.01 is mid and
  // 20.01 super.
  const std::vector<std::pair<float, std::string>> bands = {
      {2.0f, "p_low"}, {2.01f, "p_mid"}, {10.0f, "p_mid"}, {20.0f, "p_high"}, {20.01f, "p_super"}};
  for (const auto& [price, name] : bands) {
    size_t before = recorder->Events().size();
    manager->LogIapProductByPrice("p", price);
    EXPECT_EQ(sentAfter(before), std::vector<std::string>{name}) << price;
  }
  EXPECT_EQ(PlayerPrefs::GetInt("p_mid"), 2);

  // A purchase on day N sends every listed day that is N or later: day 8 leaves d14 and d30, day 0
  // sends all ten and day 31 none.
  const std::vector<std::pair<int, std::vector<std::string>>> days = {
      {0, {"d0_purhcase", "d1_purhcase", "d2_purhcase", "d3_purhcase", "d4_purhcase", "d5_purhcase", "d6_purhcase",
           "d7_purhcase", "d14_purhcase", "d30_purhcase"}},
      {8, {"d14_purhcase", "d30_purhcase"}},
      {31, {}}};
  for (const auto& [day, names] : days) {
    size_t before = recorder->Events().size();
    manager->LogPurchaseDateEvent(day);
    EXPECT_EQ(sentAfter(before), names) << day;
  }
  EXPECT_FALSE(PlayerPrefs::HasKey("d0_purhcase"));

  OnlineLinks::Get().openTypePrefix = [] { return std::string("out_of_bubbles_"); };
  size_t before = recorder->Events().size();
  // The price 4.99 falls in the mid band. The product name equals the general event's name, so
  // that name appears twice in a row, and true adds the prefixed band and product events after
  // them.
  manager->LogIapButtonOnClicked(4.99f, "iap_product_onclicked", true);
  EXPECT_EQ(sentAfter(before), (std::vector<std::string>{"iap_product_onclicked_mid", "iap_product_onclicked",
                                                         "iap_product_onclicked", "out_of_bubbles_iap_product_onclicked_mid",
                                                         "out_of_bubbles_iap_product_onclicked"}));
  before = recorder->Events().size();
  manager->LogIapButtonOnClicked(0.99f, "", true);
  EXPECT_EQ(sentAfter(before), (std::vector<std::string>{"iap_product_onclicked_low", "iap_product_onclicked"}));
}
