// The stories the game asks for on its own: the game screen's opening sequence and the start
// popup's list, each through the real story player of the scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board/level_info.h"
#include "game/popups/game_popups.h"
#include "game/popups/level_start_popups.h"
#include "game/screen/screen_popups.h"
#include "game/screen/screen_scene.h"
#include "game/skills/skill_launcher.h"
#include "progression/level_services.h"
#include "progression/story/story_layer.h"
#include "progression/story/story_manager.h"

namespace {

using PellmoraKit::Message;
using PellmoraKit::Story;
using PellmoraKit::StoryManager;

// The level services of the game, with an event whose current level is main level 3.
struct EventOnLevel3 : PellmoraKit::LevelServices {
  std::shared_ptr<PellmoraKit::LevelInfo> GetCurrentEventLevelInfo() const override {
    return PellmoraKit::FileUtils::LoadLevel("Level3");
  }
};

const std::vector<std::string> kLevelStories = {"Level1Intro",        "SuperAimIntro", "Level3Intro",
                                                "RainbowBubbleIntro", "Level5Intro",   "SkillReleaseIntro"};

// One message per story; its step notes the story's name as it shows.
std::vector<std::string>* g_shown = nullptr;

void AddNotingStories() {
  StoryManager* stories = StoryManager::Instance();
  for (const std::string& name : kLevelStories) {
    Message line;
    line.messageName = name;
    line.eventsBeforeStart.push_back([name] {
      if (g_shown) g_shown->push_back(name);
    });
    stories->AddStory(Story{name, {line}});
  }
}

class OpeningSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_shown = &shown;
    PellmoraKit::GamePopups::RegisterTemplates();
    scene.runner.engine().RegisterScene(PellmoraKit::GameScreen::kSceneName, [](pf::Scene& s) {
      PellmoraKit::GameScreen::BuildScene(s);
      PellmoraKit::StoryLayer::Build();
      AddNotingStories();
    });
    screen_test::InstallServices<EventOnLevel3>();
  }
  void TearDown() override { g_shown = nullptr; }

  // Opens the level and plays whatever it tells: each story's line is passed, a tile card is
  // closed, until nothing more comes for two seconds.
  void PlayOpening(int level, const std::string& package) {
    scene.Open(level, package);
    ASSERT_NE(scene.screen, nullptr);
    for (int quiet = 0; quiet < 120;) {
      scene.runner.Step();
      ++quiet;
      StoryManager* stories = StoryManager::Instance();
      if (stories && stories->GetCurrentMessage()) {
        stories->NextMessage();
        quiet = 0;
      }
      if (auto* card = dynamic_cast<PellmoraKit::ITileDescriptionPopup*>(scene.screen->GetCurrentPopup())) {
        ++tileCards;
        card->Close();
        quiet = 0;
      }
    }
  }

  screen_test::ScreenScene scene;
  std::vector<std::string> shown;
  int tileCards = 0;
};

TEST_F(OpeningSequenceTest, TheLevelsStoriesFollowItsTileAndBoosterAndItsPackage) {
  struct Case {
    int level;
    const char* package;
    bool tileSeen;
    std::vector<std::string> stories;
  } cases[] = {
      {1, "", false, {"Level1Intro"}},                       // nothing to introduce
      {3, "", false, {"SuperAimIntro", "Level3Intro"}},      // the booster's story, then the level's
      {3, "Event", false, {"Level3Intro"}},                  // an event level skips the booster's story
      {5, "", false, {"RainbowBubbleIntro", "Level5Intro"}},  // the tile's card, then both
      {5, "", true, {}},                                     // the tile told before: nothing more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " '" + c.package + "'" + (c.tileSeen ? " tile seen" : ""));
    shown.clear();
    tileCards = 0;
    pf::PlayerPrefs::DeleteAll();
    if (c.tileSeen) Values::SetTriggered("finishIntroStone");
    PlayOpening(c.level, c.package);
    EXPECT_EQ(shown, c.stories);
    EXPECT_FALSE(StoryManager::Instance()->IsInStory());
    // Each story is told once: the same level again tells nothing.
    shown.clear();
    PlayOpening(c.level, c.package);
    EXPECT_EQ(shown, std::vector<std::string>{});
  }
}

// The start popup of a main level offers the first listed story whose level is reached; a package
// level offers none.
TEST_F(OpeningSequenceTest, TheStartPopupOffersTheFirstReachedStoryOfItsList) {
  PlayOpening(1, "");
  shown.clear();
  StoryManager* stories = StoryManager::Instance();
  for (const char* name : {"Far", "Near", "Later"}) {
    Message line;
    line.messageName = name;
    line.eventsBeforeStart.push_back([this, name] { shown.push_back(name); });
    stories->AddStory(Story{name, {line}});
  }
  auto open = [&](auto load) {
    auto* popup = scene.screen->OpenPopup<PellmoraKit::StartGamePopup>(
        PellmoraKit::StartGamePopup::kKey, [&](PellmoraKit::StartGamePopup* p) {
          p->startGameStoryInfos = {{9, "Far"}, {2, "Near"}, {1, "Later"}};
          load(*p);
        });
    ASSERT_NE(popup, nullptr);
    scene.runner.Step(2);
    if (stories->GetCurrentMessage()) stories->NextMessage();
    popup->Close();
    scene.runner.Step(30);
  };
  open([](PellmoraKit::StartGamePopup& p) { p.LoadLevelData(3); });
  EXPECT_EQ(shown, std::vector<std::string>{"Near"});  // "Far" is not reached yet
  open([](PellmoraKit::StartGamePopup& p) { p.LoadLevelData(3); });
  EXPECT_EQ(shown, (std::vector<std::string>{"Near", "Later"}));  // "Near" was told
  open([](PellmoraKit::StartGamePopup& p) { p.LoadLevelData("Weekly", 9); });
  EXPECT_EQ(shown, (std::vector<std::string>{"Near", "Later"}));
}

// The orb's first fill above level 1 tells how to release the skill, once for the install; on
// level 1 it tells nothing.
TEST_F(OpeningSequenceTest, TheFirstFullOrbAboveLevelOneTellsTheSkillReleaseOnce) {
  struct Case {
    int level;
    bool told;
  } cases[] = {{1, false}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    pf::PlayerPrefs::DeleteAll();
    Values::SetTriggered("FinishStoryLevel" + std::to_string(c.level) + "Intro");
    PlayOpening(c.level, "");
    shown.clear();
    PellmoraKit::SkillLauncher* orb = scene.screen->skillLauncher.Get();
    ASSERT_NE(orb, nullptr);
    orb->UpdateProgress(10, 10);
    scene.runner.Step(2);
    EXPECT_EQ(shown, c.told ? std::vector<std::string>{"SkillReleaseIntro"} : std::vector<std::string>{});
    EXPECT_EQ(Values::IsTriggered("skillReleaseIntroOnSkillRenderer"), c.told);
    if (!c.told) continue;
    // Told once: the next level's fill tells nothing.
    StoryManager::Instance()->EndStory();
    PlayOpening(c.level, "");
    shown.clear();
    scene.screen->skillLauncher->UpdateProgress(10, 10);
    scene.runner.Step(2);
    EXPECT_EQ(shown, std::vector<std::string>{});
  }
}

}  // namespace
