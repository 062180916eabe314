/*
 * Follows a scene change from the request to the removal of the loading screen, with small
 * registered scenes on a headless runner. A request creates the loading screen at once, fades it
 * in over the old scene, loads the new one and finally removes the screen; until then the manager
 * refuses further requests. The tests look for the loading screen among the live objects, where
 * null means that none is showing. Waits are bounded by a number of steps, so a stuck transition
 * fails instead of hanging.
 */
#include "ui/screens/transition_manager.h"

#include <gtest/gtest.h>

#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "ui/art/art.h"
#include "ui/screens/screen_links.h"
#include "ui/widgets/progress_bar.h"

namespace {

using pf::PlayerPrefs;

class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    // Only these two names can be loaded, which is what makes the unknown scene test fail its
    // load.
    for (const char* name : {"LevelScreen", "GameScreen"})
      runner.engine().RegisterScene(name, [](pf::Scene&) { pf::GameObject::Create("Content"); });
    runner.engine().LoadSceneNow("LevelScreen");
    manager = pf::GameObject::Create("Managers")->AddComponent<TransitionManager>();
    runner.Step();
  }
  // Looks the screen up anew on each call, since a pointer kept from earlier dangles once the
  // transition has removed it.
  SceneTransitionController* LoadingScreen() const {
    return pf::GameObject::FindObjectOfType<SceneTransitionController>();
  }
  std::string ActiveScene() { return runner.engine().activeScene().name(); }

  pf::HeadlessRunner runner;
  TransitionManager* manager = nullptr;
};

TEST_F(TransitionTest, ScreenTransitionRemembersTheSceneAndLoadsBehindTheLoadingScreen) {
  auto* button = pf::GameObject::Create("Play")->AddComponent<ScreenTransition>("GameScreen");
  button->PerformTransition();
  // Saved at the moment of the request, because the active scene's name is different once the load
  // has run.
  EXPECT_EQ(PlayerPrefs::GetString(Values::PREVIOUS_SCENE), "LevelScreen");
  SceneTransitionController* loading = LoadingScreen();
  ASSERT_NE(loading, nullptr);
  // The loading screen has to outlive the scene it covers, or it would vanish in the middle of the
  // change.
  EXPECT_TRUE(loading->gameObject()->IsKeptAcrossLoads());

  // A second request while this one runs is ignored.
  EXPECT_FALSE(manager->LoadLevel("LevelScreen"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "is ignored"));

  // Fully faded in before the load starts; the old scene is still there.
  runner.StepSeconds(TransitionManager::kFadeSeconds - 0.05);
  EXPECT_EQ(ActiveScene(), "LevelScreen");
  EXPECT_GT(loading->canvasGroup->alpha, 0.7f);

  ASSERT_TRUE(runner.StepUntil([&] { return ActiveScene() == "GameScreen"; }, 120));
  ASSERT_TRUE(runner.StepUntil([&] { return LoadingScreen() == nullptr; }, 120));
  EXPECT_TRUE(pf::Log::Contains("scene GameScreen is loaded"));
  EXPECT_FALSE(manager->IsTransitioning());
  EXPECT_EQ(TransitionManager::Instance(), manager);  // the manager survived the load
  // Sixty more steps give a request that was queued instead of dropped the time to show itself.
  runner.Step(60);
  EXPECT_EQ(ActiveScene(), "GameScreen");  // the ignored request never ran

  // A direct switch leaves the remembered scene alone.
  CoverLoader* cover = pf::GameObject::Create("Cover")->AddComponent<CoverLoader>();
  cover->nextSceneName = "LevelScreen";
  cover->PerformTransition();
  runner.Step();
  EXPECT_EQ(ActiveScene(), "LevelScreen");
  // The scene just left was GameScreen, so a direct switch that saved it would have changed this
  // value.
  EXPECT_EQ(PlayerPrefs::GetString(Values::PREVIOUS_SCENE), "LevelScreen");
  EXPECT_EQ(LoadingScreen(), nullptr);
}

TEST_F(TransitionTest, ProgressReachesTheEndAndTheDotsCycle) {
  ASSERT_TRUE(manager->LoadLevel("GameScreen", 1, pf::Color::Black()));
  SceneTransitionController* loading = LoadingScreen();
  ASSERT_NE(loading, nullptr);
  runner.Step();
  EXPECT_EQ(loading->progressBar->maximum, 100);
  EXPECT_EQ(loading->progressBar->current, 0);
  EXPECT_FALSE(loading->tipToken.empty());
  // Shortened so that each 0.1 second step below moves the dots on by one.
  loading->period = 0.1f;
  std::vector<int> dots;
  for (int i = 0; i < 4; ++i) {
    runner.StepSeconds(0.1);
    dots.push_back(loading->dotNum);
  }
  // The count runs from 1 to 3 and wraps: starting at 1, four periods give 2, 3, 1, 2. The text
  // then ends in two dots.
  EXPECT_EQ(dots, (std::vector<int>{2, 3, 1, 2}));
  EXPECT_EQ(loading->loadingText->text.substr(loading->loadingText->text.size() - 2), "..");
  ASSERT_TRUE(runner.StepUntil([&] { return ActiveScene() == "GameScreen"; }, 120));
  // One step lets the bar take up the finished load. The pointer is still valid because the screen
  // is kept across loads and has not been removed yet.
  runner.Step();
  EXPECT_FLOAT_EQ(loading->progressBar->current, 100);
}

TEST_F(TransitionTest, AnUnknownSceneKeepsTheCurrentOneAndRemovesTheLoadingScreen) {
  // The request itself is accepted; the missing scene shows up later, when the load is tried, and
  // is reported in the log.
  ASSERT_TRUE(manager->LoadLevel("NoSuchScene"));
  ASSERT_TRUE(runner.StepUntil([&] { return LoadingScreen() == nullptr; }, 120));
  EXPECT_EQ(ActiveScene(), "LevelScreen");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "NoSuchScene"));
  // The manager takes the next request.
  EXPECT_TRUE(manager->LoadLevel("GameScreen"));
  EXPECT_TRUE(runner.StepUntil([&] { return ActiveScene() == "GameScreen"; }, 120));
}

TEST_F(TransitionTest, BackspacePerformsTheScreensTransition) {
  pf::GameObject* screen = pf::GameObject::Create("Screen");
  screen->AddComponent<ScreenTransition>("GameScreen");
  screen->AddComponent<TransitionTriggerer>();
  // A step without a key press shows that the triggerer starts nothing by itself.
  runner.Step();
  EXPECT_EQ(LoadingScreen(), nullptr);
  // The key press takes effect in the following step, so the loading screen is looked for after
  // it.
  runner.Key(pf::KeyCode::Backspace);
  runner.Step();
  EXPECT_NE(LoadingScreen(), nullptr);
  EXPECT_TRUE(runner.StepUntil([&] { return ActiveScene() == "GameScreen"; }, 120));
}

TEST_F(TransitionTest, CharacterPicturesTakeTurnsAndNoneShowsNoPicture) {
  manager->LoadLevel("GameScreen");
  SceneTransitionController* bare = LoadingScreen();
  runner.Step();
  EXPECT_FALSE(bare->animalIconImage1->gameObject()->activeSelf());
  bare->SwapIcon(0.5f);  // nothing to show, nothing breaks
  EXPECT_FALSE(bare->animalIconImage2->gameObject()->activeSelf());
  // The first transition must be over before the next request, which would otherwise be ignored.
  // From here on, bare no longer points to a live screen.
  ASSERT_TRUE(runner.StepUntil([&] { return LoadingScreen() == nullptr; }, 200));

  std::vector<pf::SpritePtr> pictures{Art::BubbleSprite(0), Art::BubbleSprite(1), Art::BubbleSprite(2)};
  // Set before the request, so that the new loading screen finds the pictures when it starts.
  ScreenLinks::Get().releasedCharacterPictures = [&] { return pictures; };
  manager->LoadLevel("LevelScreen");
  SceneTransitionController* loading = LoadingScreen();
  runner.Step();
  EXPECT_TRUE(loading->animalIconImage1->gameObject()->activeSelf());
  // The starting picture is not fixed, so the later checks are worked out from it: after 2 comes
  // (2 + 1) % 3 = 0.
  const int first = loading->currentCharacterIdx;
  EXPECT_EQ(loading->animalIconImage1->sprite, pictures[static_cast<size_t>(first)]);
  loading->SwapIcon(0.5f);
  EXPECT_EQ(loading->currentCharacterIdx, (first + 1) % 3);
  EXPECT_EQ(loading->animalIconImage2->sprite, pictures[static_cast<size_t>((first + 1) % 3)]);
  // The two images take turns. The first swap fills the second image and so clears this flag.
  EXPECT_FALSE(loading->isPrimaryIcon);
}

}  // namespace
