// On the game screen a story holds the board's input from its start to its end, and its end frees
// only its own hold: a shot that still resolves keeps the input locked.
#include <gtest/gtest.h>

#include "game/popups/game_popups.h"
#include "game/screen/screen_scene.h"
#include "progression/level_services.h"
#include "progression/story/story_layer.h"
#include "progression/story/story_manager.h"

namespace {

using PellmoraKit::Message;
using PellmoraKit::Story;
using PellmoraKit::StoryManager;

class StoryOnGameScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.runner.engine().RegisterScene(PellmoraKit::GameScreen::kSceneName, [](pf::Scene& s) {
      PellmoraKit::GameScreen::BuildScene(s);
      PellmoraKit::StoryLayer::Build();
    });
    screen_test::InstallServices<PellmoraKit::LevelServices>();
    // With the game's popups, as the program has them: play starts once the goals are gone.
    PellmoraKit::GamePopups::RegisterTemplates();
    scene.Open(1);
    ASSERT_NE(scene.screen, nullptr);
    stories = StoryManager::Instance();
    ASSERT_NE(stories, nullptr);
    ASSERT_TRUE(scene.runner.StepUntil([&] { return scene.screen->CanPlayerShoot(); }, 1200));
  }
  const InputLock& Lock() const { return scene.screen->Lock(); }

  screen_test::ScreenScene scene;
  StoryManager* stories = nullptr;
};

TEST_F(StoryOnGameScreenTest, AStoryLocksTheBoardUntilItEndsAndItsEndLeavesAShotsLock) {
  Message line;
  line.messageName = "line";
  stories->AddStory(Story{"Level1Intro", {line}});
  ASSERT_TRUE(PellmoraKit::GameScreenServices::Current().CheckStartIntroductionStory("Level1Intro", {}));
  scene.runner.Step();
  EXPECT_TRUE(Lock().IsLockedBy(InputLockReason::Story));
  EXPECT_FALSE(scene.screen->CanPlayerShoot());
  // The game ends while a shot still resolves: the story goes, the shot's lock stays.
  scene.screen->LockInput(InputLockReason::Shot);
  scene.screen->EndStory();
  EXPECT_FALSE(stories->IsInStory());
  EXPECT_FALSE(Lock().IsLockedBy(InputLockReason::Story));
  EXPECT_TRUE(Lock().IsLockedBy(InputLockReason::Shot));
  scene.screen->UnlockInput(InputLockReason::Shot);
  EXPECT_TRUE(scene.screen->CanPlayerShoot());
}

TEST_F(StoryOnGameScreenTest, AStoryWhoseControlIsMissingFreesTheBoardAgain) {
  Message press;
  press.triggerType = Message::TriggerType::ButtonClick;
  stories->AddStory(Story{"Guide", {press}});
  stories->StartStory("Guide");
  scene.runner.Step(2);
  EXPECT_FALSE(stories->IsInStory());
  EXPECT_FALSE(stories->maskObj->activeSelf());
  EXPECT_FALSE(Lock().IsLocked());
  EXPECT_TRUE(scene.screen->CanPlayerShoot());
}

TEST_F(StoryOnGameScreenTest, ALateLockHoldsTheBoardATenthOfASecondAfterTheStart) {
  Message line;
  line.messageName = "line";
  stories->AddStory(Story{"Tip", {line}});
  stories->SetUnlockTilNextStory(true);
  stories->StartStory("Tip");
  scene.runner.Step();
  EXPECT_FALSE(Lock().IsLockedBy(InputLockReason::Story));
  scene.runner.StepSeconds(StoryManager::kLateInputLockSeconds + 0.05);
  EXPECT_TRUE(Lock().IsLockedBy(InputLockReason::Story));
  stories->NextMessage();
  EXPECT_FALSE(Lock().IsLockedBy(InputLockReason::Story));
}

}  // namespace
