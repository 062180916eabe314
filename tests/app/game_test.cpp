// The composition root: every link of the game is connected, a link left out is named in the line
// the program stops with, and the connections reach the real parts (the scene's story player, the
// boot scenes' build list).
#include "app/game.h"

#include <gtest/gtest.h>

#include "app/boot_scenes.h"
#include "app/scenes.h"
#include "foundation/host_bridge.h"
#include "foundation/links.h"
#include "game/screen/screen_services.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui_system.h"
#include "progression/story/story_layer.h"
#include "progression/story/story_manager.h"
#include "start/account/orvik_stat_initializer.h"
#include "ui/screens/view_manager.h"

namespace {

// The runner is a member, so each test builds the game in its own engine's context. The
// preferences are reached through static calls, so they get a fresh store here instead.
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  }
  pf::HeadlessRunner runner;
};

TEST_F(GameTest, EveryDeclaredLinkIsConnected) {
  GameContext& context = GameContext::Of(runner.engine());
  // Declaring the tables first shows that links are reported as missing before BuildGame runs.
  // Without this check the empty list below could also mean that nothing had been declared.
  app::DeclareLinkTables(context);
  EXPECT_FALSE(context.MissingLinks().empty()) << "a declared table starts unconnected";
  EXPECT_EQ(app::BuildGame(runner.engine(), {}), std::vector<std::string>{});
}

struct SpareLinks : LinkTable {
  SpareLinks() : LinkTable("SpareLinks") {}
  // The link registers itself with its table on construction. The missing-link report joins both
  // names, which gives "SpareLinks::open".
  Link<void()> open{*this, "open"};
};

TEST_F(GameTest, ALinkLeftOutIsNamedInTheStartUpLine) {
  // The game's own links must be complete first, so that the spare link is the one name left in
  // the line below.
  ASSERT_EQ(app::UnfilledLinksLine(app::BuildGame(runner.engine(), {})), "");
  GameContext::Of(runner.engine()).Links<SpareLinks>();
  EXPECT_EQ(app::UnfilledLinksLine(GameContext::Of(runner.engine()).MissingLinks()),
            "the game can't start, a link is not connected: SpareLinks::open");
}

TEST_F(GameTest, TheHostMenuAndTheViewStackFollowTheScenesStory) {
  ASSERT_TRUE(app::BuildGame(runner.engine(), {}).empty());
  PellmoraKit::StoryManager* stories = PellmoraKit::StoryLayer::Build();
  PellmoraKit::Story tour{"LinkTour", {}};
  // Three messages leave "three" still to come after the tap has moved "one" to "two". The story
  // therefore ends below because the view closes, not because its messages ran out.
  for (const char* line : {"one", "two", "three"}) tour.messages.push_back({.messageName = line});
  stories->AddStory(tour);
  stories->StartStory("LinkTour");
  runner.Step();
  // The host menu's event moves the story on.
  pf::GameObject::Create("Menu")->AddComponent<MenuView>()->LogEvent("tap");
  ASSERT_NE(stories->GetCurrentMessage(), nullptr);
  EXPECT_EQ(stories->GetCurrentMessage()->messageName, "two");
  // A view closed during the story ends it.
  auto* views = pf::GameObject::Create("Views")->AddComponent<Orvik::View::ViewManager>();
  auto* view = pf::CreateUIObject("View")->AddComponent<Orvik::View::View>();
  views->defaultViews = {view};
  runner.Step();
  views->CloseView();
  EXPECT_FALSE(stories->IsInStory());
  EXPECT_EQ(stories->GetCurrentMessage(), nullptr);
}

TEST_F(GameTest, TheBootHolderLoadsTheSceneOfItsBuildIndex) {
  ASSERT_TRUE(app::BuildGame(runner.engine(), {}).empty());
  auto* holder = pf::GameObject::Create("Holder");
  // The holder stays inactive until loadSceneIndex is set, so the component can't wake with its
  // default index.
  holder->SetActive(false);
  holder->AddComponent<OrvikHolder>()->loadSceneIndex = 1;
  holder->SetActive(true);
  ASSERT_TRUE(runner.StepUntil([&] { return runner.engine().activeScene().name() == app::kHomeScene; }, 10));
}

}  // namespace
