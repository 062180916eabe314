// The game context: what hangs from one engine stays with it (owned services, managers, link
// tables, saved values of its data folder), two engines keep theirs apart, and the link check names
// every link left unfilled.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/game_context.h"
#include "foundation/links.h"
#include "foundation/saved_value.h"
#include "foundation/singleton.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"

namespace {

struct Counter {
  int value = 0;
  static inline int destroyed = 0;  // counts across contexts, for the test only
  ~Counter() { ++destroyed; }
};

struct TestManager : Singleton<TestManager> {};

struct TestLinks : LinkTable {
  TestLinks() : LinkTable("TestLinks") {}
  Link<int(int)> doubled{*this, "doubled"};
  Link<void()> ping{*this, "ping"};
};

std::string Folder(const std::string& name) {
  auto folder = std::filesystem::path(pf::PlayerPrefs::DataFolder()) / name;
  std::filesystem::create_directories(folder);
  return folder.string();
}

TEST(GameContextTest, OwnedServicesAndManagersBelongToTheirEngine) {
  pf::Log::SetQuiet(true);
  Counter::destroyed = 0;
  {
    pf::HeadlessRunner a;
    GameContext::Current().Own<Counter>().value = 7;
    auto* managerA = pf::GameObject::Create("m")->AddComponent<TestManager>();
    {
      pf::HeadlessRunner b;
      b.engine().MakeCurrent();
      EXPECT_EQ(GameContext::Current().Own<Counter>().value, 0);  // B's own
      EXPECT_EQ(TestManager::Instance(), nullptr);
      auto* managerB = pf::GameObject::Create("m")->AddComponent<TestManager>();
      EXPECT_EQ(TestManager::Instance(), managerB);
      a.engine().MakeCurrent();
      EXPECT_EQ(GameContext::Current().Own<Counter>().value, 7);
      EXPECT_EQ(TestManager::Instance(), managerA);
    }
    EXPECT_EQ(Counter::destroyed, 1);  // B's went with B
    EXPECT_EQ(TestManager::Instance(), managerA);
  }
  EXPECT_EQ(Counter::destroyed, 2);
  pf::HeadlessRunner fresh;
  EXPECT_EQ(GameContext::Current().Own<Counter>().value, 0);
  EXPECT_EQ(TestManager::Instance(), nullptr);
}

// A scene object in its context: the active one is the service, an inactive one is still listed,
// a destroyed one is gone, and another engine's never shows.
struct TestScreen : pf::Component {
  ContextEntry<TestScreen> entry{this};
};

TEST(GameContextTest, SceneObjectsAreFoundThroughTheirOwnContext) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner a;
  pf::GameObject* hidden = pf::GameObject::Create("hidden");
  auto* inactive = hidden->AddComponent<TestScreen>();
  hidden->SetActive(false);
  auto* shown = pf::GameObject::Create("shown")->AddComponent<TestScreen>();
  EXPECT_EQ(Service<TestScreen>(), shown);
  EXPECT_EQ(ServicesOf<TestScreen>(), (std::vector<TestScreen*>{inactive, shown}));
  {
    pf::HeadlessRunner b;
    b.engine().MakeCurrent();
    EXPECT_EQ(Service<TestScreen>(), nullptr);
    EXPECT_TRUE(ServicesOf<TestScreen>().empty());
    a.engine().MakeCurrent();
  }
  a.engine().MakeCurrent();
  pf::DestroyImmediate(shown->gameObject());
  EXPECT_EQ(Service<TestScreen>(), nullptr);
  EXPECT_EQ(ServicesOf<TestScreen>(), std::vector<TestScreen*>{inactive});
}

// Makes a manager while the engine tears down, after the context has gone.
struct MakesAManagerOnDestroy : pf::Component {
  void OnDestroy() override { pf::GameObject::Create("late")->AddComponent<TestManager>(); }
};

TEST(GameContextTest, AManagerMadeDuringTheTeardownOutlivesItsContextSafely) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  pf::GameObject::Create("m")->AddComponent<TestManager>();
  pf::GameObject::Create("maker")->AddComponent<MakesAManagerOnDestroy>();
}  // under the sanitizer, a manager leaving a freed context fails here

TEST(GameContextTest, TheLinkCheckNamesEveryUnfilledLinkOfADeclaredTable) {
  pf::HeadlessRunner runner;
  GameContext& context = GameContext::Current();
  EXPECT_TRUE(context.MissingLinks().empty());
  TestLinks& links = context.Links<TestLinks>();
  EXPECT_EQ(context.MissingLinks(), (std::vector<std::string>{"TestLinks::doubled", "TestLinks::ping"}));
  EXPECT_EQ(links.doubled(4), 0);  // unfilled: the default
  links.doubled = [](int x) { return 2 * x; };
  EXPECT_EQ(links.doubled(4), 8);
  EXPECT_EQ(context.MissingLinks(), (std::vector<std::string>{"TestLinks::ping"}));
  links.ping = [] {};
  EXPECT_TRUE(context.MissingLinks().empty());
}

TEST(GameContextTest, SavedValuesReadTheirTypeAndDefaultFromTheRunningGamesFolder) {
  pf::Log::SetQuiet(true);
  const SavedValue<int> level{"last_selected_level", 0};
  const SavedValue<bool> flag{"has_rated", false};
  const SavedValue<std::string> name{"nick_name", ""};
  pf::HeadlessRunner a(1, 1.0 / 60, Folder("a"));
  pf::HeadlessRunner b(1, 1.0 / 60, Folder("b"));
  a.engine().MakeCurrent();
  EXPECT_EQ(level.Get(), 0);
  EXPECT_FALSE(flag.Exists());
  level.Set(12);
  flag.Set(true);
  name.Set("Ana");
  EXPECT_EQ(pf::PlayerPrefs::GetInt("has_rated", -1), 1);  // a flag is stored as 1
  b.engine().MakeCurrent();
  EXPECT_EQ(level.Get(), 0);
  EXPECT_FALSE(flag.Get());
  name.Set("Bo");
  a.engine().MakeCurrent();
  EXPECT_EQ(level.Get(), 12);
  EXPECT_TRUE(flag.Get());
  EXPECT_EQ(name.Get(), "Ana");
  flag.Delete();
  EXPECT_FALSE(flag.Exists());
}

TEST(GameContextTest, EachEngineHasItsOwnInputAndRandomNumbers) {
  pf::HeadlessRunner a(5), b(5);
  a.engine().MakeCurrent();
  const int first = pf::Random::Range(0, 1 << 30);
  pf::Input::InjectPointerDown({10, 10});
  b.engine().MakeCurrent();
  EXPECT_EQ(pf::Random::Range(0, 1 << 30), first);  // same seed, its own sequence
  b.Step();
  EXPECT_FALSE(pf::Input::GetMouseButton(0));  // A's press is not B's
  a.Step();
  EXPECT_TRUE(pf::Input::GetMouseButton(0));
}

}  // namespace
