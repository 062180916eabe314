// The title screen on its own: the retention report over a fake clock, the start button's scene
// and reports, the version line and the music made once a run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/player_saves.h"
#include "foundation/sound.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/online_saves.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/text.h"
#include "progression/home_screen.h"
#include "ui/screens/transition_manager.h"

namespace {

constexpr int64_t kDayMs = 24 * 3600 * 1000LL;
constexpr int64_t kFirstNoon = 1772366400000LL;  // 2026-03-01 12:00 UTC

class HomeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Values::IsReleaseVersion = true;
    runner.clock().SetNowUnixMillis(kFirstNoon);
    auto* managers = pf::GameObject::Create("Managers");
    managers->AddComponent<TimeManager>();
    analytics = managers->AddComponent<FirebaseManager>();
    analytics->OnBackendReady();
    runner.Step();
  }
  void TearDown() override { Values::IsReleaseVersion = true; }

  // The title as the scene builds it: inactive while its fields are set.
  HomeScreen* MakeTitle(std::function<void(HomeScreen&)> setUp = {}) {
    auto* object = pf::GameObject::Create("Title");
    object->SetActive(false);
    object->AddComponent<ScreenTransition>("LevelScreen");
    auto* screen = object->AddComponent<HomeScreen>();
    if (setUp) setUp(*screen);
    object->SetActive(true);
    runner.Step(2);
    return screen;
  }
  // One start of the title on the given day after the first start, the clock read afresh.
  void StartTitleOnDay(int day) {
    runner.engine().SetPaused(true);
    runner.clock().SetNowUnixMillis(kFirstNoon + day * kDayMs);
    runner.engine().SetPaused(false);
    runner.Step();
    HomeScreen* title = MakeTitle();
    pf::Destroy(title->gameObject());
    runner.Step();
  }
  std::vector<std::string> Sent() const {
    std::vector<std::string> names;
    for (const auto& e : analytics->LocalRecorder().Events()) names.push_back(e.eventName);
    return names;
  }

  pf::HeadlessRunner runner;
  FirebaseManager* analytics = nullptr;
};

// Day 0 is not tracked; each tracked day is reported at its first start and never again, a
// later start the same day (or an untracked day) sends nothing; both dates are written once.
TEST_F(HomeScreenTest, EachTrackedRetentionDayIsReportedOnceOverAFakeClock) {
  struct Start {
    int day;
    std::vector<std::string> sent;
  } starts[] = {{0, {}},  {0, {}},  {1, {"d1_retention"}}, {1, {}},  {3, {"d3_retention"}}, {3, {}},
                {8, {}},  {14, {"d14_retention"}},          {14, {}}, {30, {"d30_retention"}}, {31, {}}};
  std::string registered, retention;
  for (const Start& start : starts) {
    SCOPED_TRACE("a start on day " + std::to_string(start.day));
    const size_t before = Sent().size();
    StartTitleOnDay(start.day);
    const auto all = Sent();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), start.sent);
    if (registered.empty()) {
      registered = Values::GetPrevDateTimeString(Values::REGISTRATION_DATE_STR);
      retention = Values::GetPrevDateTimeString(Values::RETENTION_LOGGED_DATE_STR);
      EXPECT_EQ(registered.substr(0, 10), "2026-03-01");
      EXPECT_EQ(retention.substr(0, 10), "2026-03-01");
    }
    EXPECT_EQ(Values::GetPrevDateTimeString(Values::REGISTRATION_DATE_STR), registered);
    EXPECT_EQ(Values::GetPrevDateTimeString(Values::RETENTION_LOGGED_DATE_STR), retention);
  }
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "registration date : 2026-03-01"));
}

// A fresh install and a player who has not won level 1 go straight into level 1 with the
// game-start report; anyone further on goes to the level map, with no report.
TEST_F(HomeScreenTest, TheStartButtonGoesStraightIntoLevelOneOnlyBeforeTheFirstWin) {
  struct Case {
    const char* name;
    std::optional<int> nextLevel;
    std::string scene;
  } cases[] = {{"fresh install", std::nullopt, "GameScreen"},
               {"level 1 not won", 1, "GameScreen"},
               {"level 1 won", 2, "LevelScreen"},
               {"further on", 37, "LevelScreen"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pf::PlayerPrefs::DeleteAll();
    if (c.nextLevel) ProgressSaves::NextLevel().Set(*c.nextLevel);
    ProgressSaves::LastSelectedLevel().Set(9);
    std::string loaded;
    runner.engine().RegisterScene("GameScreen", [&](pf::Scene&) { loaded = "GameScreen"; });
    runner.engine().RegisterScene("LevelScreen", [&](pf::Scene&) { loaded = "LevelScreen"; });
    runner.engine().RegisterScene("Here", [&](pf::Scene&) {});
    ASSERT_TRUE(runner.engine().LoadSceneNow("Here"));
    const size_t before = Sent().size();
    HomeScreen* title = MakeTitle();
    title->PlayButtonOnClick();
    runner.Step(3);
    EXPECT_EQ(loaded, c.scene);
    EXPECT_EQ(SceneSaves::PreviousScene().Get(), "Here");
    const bool straightIn = c.scene == "GameScreen";
    EXPECT_EQ(ProgressSaves::LastSelectedLevel().Get(), straightIn ? 1 : 9);
    EXPECT_EQ(pf::PlayerPrefs::GetInt("gameplay", 0), straightIn ? 1 : 0);
    const auto all = Sent();
    const bool reported = std::find(all.begin() + static_cast<long>(before), all.end(), "gameplay") != all.end();
    EXPECT_EQ(reported, straightIn);
  }
}

TEST_F(HomeScreenTest, TheVersionLineNamesADebugBuildAndTheCreationResetsTheWorldKeys) {
  for (bool release : {true, false}) {
    SCOPED_TRACE(release ? "release" : "debug");
    Values::IsReleaseVersion = release;
    pf::PlayerPrefs::SetInt(Values::PREV_LEVEL_FAILED_COUNT, 4);
    pf::PlayerPrefs::SetInt(Values::JUST_CHANGE_WORLD, 1);
    pf::Text* label = pf::GameObject::Create("Version")->AddComponent<pf::Text>();
    HomeScreen* title = MakeTitle([label](HomeScreen& s) {
      s.versionText = pf::Ref<pf::Text>(label);
      s.applicationVersion = "1.2.10";
    });
    EXPECT_EQ(label->text, release ? "1.2.10" : "1.2.10Debug");
    EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::PREV_LEVEL_FAILED_COUNT, -1), 0);
    EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::JUST_CHANGE_WORLD, -1), 0);
    pf::Destroy(title->gameObject());
    runner.Step();
  }
}

// The music object outlives the title: the second title of the run makes none.
TEST_F(HomeScreenTest, TheBackgroundMusicIsMadeOnceARun) {
  int made = 0;
  auto setUp = [&made](HomeScreen& s) {
    s.bgMusicTemplate = [&made] {
      ++made;
      pf::GameObject::Create("BackgroundMusic")->AddComponent<PellmoraKit::BackgroundMusic>();
    };
  };
  pf::Destroy(MakeTitle(setUp)->gameObject());
  runner.Step();
  MakeTitle(setUp);
  EXPECT_EQ(made, 1);
  EXPECT_NE(PellmoraKit::BackgroundMusic::Find(), nullptr);
}

}  // namespace
