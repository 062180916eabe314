// Level choice and set-up: the layout rules, a level that cannot be set up, the input lock, the
// introductions, the booster buttons and the floating scores on the real screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/object_pool.h"
#include "game/board/level_info.h"
#include "game/screen/effects.h"
#include "game/screen/screen_services.h"
#include "game/shooting/shooter.h"
#include "platform/ui/text.h"
#include "tests/game/screen/screen_scene.h"
#include "ui/screens/popup.h"

namespace {

using namespace screen_test;
using PellmoraKit::GameScreen;

TEST(GameScreenLayoutTest, TopBarCameraAndPackageRules) {
  EXPECT_FLOAT_EQ(GameScreen::TopBarHeight(1080, 1920), 170);
  EXPECT_FLOAT_EQ(GameScreen::TopBarHeight(1080, 2400), 320);
  EXPECT_FLOAT_EQ(GameScreen::TopBarHeight(540, 960), 170);
  EXPECT_FLOAT_EQ(GameScreen::TopBarHeight(1080, 1600), 170);  // never lower
  EXPECT_FLOAT_EQ(GameScreen::CameraHalfHeight(9.1f, 1080, 1920), 9.1f * 1.02f * (1920.f / 1080.f) * 0.5f);
  EXPECT_EQ(GameScreen::PackageLevelName("P", 3), "P/P3");
  struct Case {
    const char* package;
    GameType type;
  } cases[] = {{"", GameType::Main}, {"Challenge", GameType::Challenge}, {"Event", GameType::Event},
               {"Spring", GameType::TimeChallenge}};
  for (const auto& c : cases) EXPECT_EQ(GameScreen::GameTypeOfPackage(c.package), c.type) << c.package;
}

TEST(GameScreenSetupTest, BoardIsLaidOutFromTheLevelAsset) {
  ScreenScene scene;
  pf::PlayerPrefs::DeleteKey(Values::LAST_SELECTED_LEVEL);
  ASSERT_TRUE(scene.runner.engine().LoadSceneNow(GameScreen::kSceneName));
  for (pf::GameObject* root : scene.runner.engine().activeScene().GetRootGameObjects())
    if (auto* s = root->GetComponent<GameScreen>()) scene.screen = s;
  scene.runner.Step(3);
  // No level saved: the screen's own number, 1.
  ASSERT_TRUE(scene.screen->IsLevelReady());
  auto info = scene.screen->GetLevelInfo();
  EXPECT_EQ(info->Number, 1);
  EXPECT_EQ(scene.screen->gameType(), GameType::Main);
  const auto& positions = scene.screen->TilePositions();
  ASSERT_EQ(static_cast<int>(positions.size()), info->Rows);
  const auto layout = scene.screen->Layout();
  EXPECT_FLOAT_EQ(layout.TotalWidth, layout.TileWidth * static_cast<float>(info->Columns) * 0.91f);
  for (int r = 0; r < info->Rows; ++r) {
    ASSERT_EQ(static_cast<int>(positions[static_cast<size_t>(r)].size()), info->Columns - r % 2) << r;
    // Odd rows are shifted by half a bubble; rows step 0.85 of a bubble down.
    EXPECT_NEAR(positions[static_cast<size_t>(r)][0].x - positions[0][0].x, r % 2 ? 0.5f * layout.TileWidth : 0, 1e-4);
    EXPECT_NEAR(positions[0][0].y - positions[static_cast<size_t>(r)][0].y, 0.85f * layout.TileHeight * r, 1e-4);
  }
  // The board fills the screen's width plus 2 %.
  pf::Camera* camera = pf::Camera::main();
  EXPECT_NEAR(camera->orthographicSize() * 2 * camera->aspect(), layout.TotalWidth * 1.02f, 1e-3);
  // Level 1 has no leaves goal: no leaves.
  EXPECT_TRUE(scene.screen->Leaves().empty());
  EXPECT_TRUE(scene.screen->CanPlayerShoot());
  EXPECT_EQ(scene.Bubbles().NumBubblesLeft(), info->NumBubbles);
}

// A level that cannot be set up is never read: one log line, an alert, and back to the scene the
// player came from once the alert closes.
TEST(GameScreenSetupTest, MissingOrUnknownLevelsAreRefused) {
  struct Case {
    const char* what;
    int number;
    const char* package;
    const char* logged;
  } cases[] = {
      {"a number past the catalogue", 9999, "", "not in the level catalogue"},
      {"a package without that level", 4, "Nowhere", "Levels/Nowhere/Nowhere4"},
      {"an event package without a running event", 1, "Event", "no event runs"},
      {"a challenge without challenge levels", 1, "Challenge", "challenge catalogue has no level"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenScene scene;
    pf::PlayerPrefs::SetString(Values::PREVIOUS_SCENE, ScreenScene::kBack);
    scene.Open(c.number, c.package);
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "The level is not set up"));
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, c.logged));
    EXPECT_FALSE(scene.screen->IsLevelReady());
    EXPECT_EQ(scene.screen->GetLevel(), nullptr);
    EXPECT_EQ(scene.Bubbles().NumBubblesLeft(), 0);
    EXPECT_FALSE(scene.screen->CanPlayerShoot());
    ASSERT_TRUE(scene.runner.StepUntil([&] { return scene.screen->GetCurrentPopup() != nullptr; }, 60));
    scene.screen->GetCurrentPopup()->Close();
    ASSERT_TRUE(scene.runner.StepUntil(
        [&] { return scene.runner.engine().activeScene().name() == ScreenScene::kBack; }, 120));
  }
}

// A challenge run sets up one level per call: past the last level it ends the run instead of
// looping.
TEST(GameScreenSetupTest, ChallengeRunLoadsOneLevelPerStepAndEndsAfterTheLast) {
  struct TwoChallenges : PellmoraKit::GameScreenServices {
    std::string GetChallengeLevelName(int index) const override {
      return index >= 1 && index <= 2 ? "Challenge" + std::to_string(index) : "";
    }
    int ChallengeLevelCount() const override { return 2; }
  };
  ScreenScene scene;
  InstallServices<TwoChallenges>();
  pf::PlayerPrefs::SetString(Values::PREVIOUS_SCENE, ScreenScene::kBack);
  scene.Open(1, "Challenge");
  ASSERT_TRUE(scene.screen->IsLevelReady());
  EXPECT_EQ(scene.screen->gameType(), GameType::Challenge);
  EXPECT_FALSE(scene.screen->inGameBoostersWidget->gameObject()->activeSelf());
  const auto first = scene.screen->GetLevelInfo();
  // A win moves the run on to the next challenge level, counted once.
  for (int shots = 0; shots < 60 && scene.screen->GetLevelInfo() == first && scene.WaitForShot(); ++shots)
    ASSERT_TRUE(scene.ShootChosen(PellmoraKit::AutoPlayer::Aim::Match));
  ASSERT_TRUE(scene.runner.StepUntil([&] { return scene.screen->GetLevelInfo() != first; }, 600));
  EXPECT_EQ(scene.screen->CompleteChallengeNum(), 1);
  EXPECT_EQ(ScreenScene::Saved(Values::COMPLETED_CHALLENGE_LEVEL_NUM), 1);
  EXPECT_TRUE(scene.screen->IsLevelReady());
  scene.screen->OnGameRestarted();
  scene.screen->NextChallengeLevel();  // both won: the run ends with an alert, then its result
  EXPECT_EQ(scene.screen->CompleteChallengeNum(), 2);
  ASSERT_TRUE(scene.runner.StepUntil([&] { return scene.screen->GetCurrentPopup() != nullptr; }, 60));
  scene.screen->GetCurrentPopup()->Close();
  EXPECT_TRUE(scene.runner.StepUntil([&] { return !scene.screen->ResultText().empty(); }, 120));
  EXPECT_EQ(scene.runner.engine().activeScene().name(), PellmoraKit::GameScreen::kSceneName);
}

TEST(GameScreenSetupTest, InputLockHoldsWhileAnyReasonOrPopupHoldsIt) {
  ScreenScene scene;
  scene.Open(1);
  GameScreen& screen = *scene.screen;
  ASSERT_TRUE(screen.CanPlayerShoot());
  screen.LockInput(InputLockReason::Popup);
  screen.LockInput(InputLockReason::Scroll);
  screen.UnlockInput(InputLockReason::Popup);  // the pause ends; the scroll still holds it
  EXPECT_FALSE(screen.CanPlayerShoot());
  screen.UnlockInput(InputLockReason::Scroll);
  EXPECT_TRUE(screen.CanPlayerShoot());
  // A shot still chaining keeps its lock when asked to unlock.
  screen.LockInput(InputLockReason::Shot);
  scene.Logic().HoldWork();
  screen.UnlockInput(InputLockReason::Shot);
  EXPECT_TRUE(screen.IsInputLocked());
  scene.Logic().ReleaseWork();
  screen.UnlockInput(InputLockReason::Shot);
  scene.runner.Step(2);
  // Any open popup keeps the launcher still, even with the lock free.
  screen.ShowAlertString("hello");
  ASSERT_TRUE(scene.runner.StepUntil([&] { return screen.HasOpenPopup(); }, 60));
  EXPECT_FALSE(screen.IsInputLocked());
  EXPECT_FALSE(screen.CanPlayerShoot());
}

}  // namespace

namespace {

TEST(GameScreenSetupTest, IntroductionsAfterSetUpFollowTheTileAndBoosterOfTheLevel) {
  struct Case {
    int level;
    bool tileSeen;
    std::vector<std::string> stories;
  } cases[] = {
      {1, false, {"Level1Intro"}},                          // nothing to introduce
      {3, false, {"SuperAimIntro", "Level3Intro"}},         // a booster, no tile
      {5, false, {"RainbowBubbleIntro", "Level5Intro"}},    // the tile first, then both stories
      {5, true, {}},                                        // tile already introduced: nothing more
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + (c.tileSeen ? ", tile seen" : ""));
    ScreenScene scene;
    screen_test::StoryRecorder& stories = InstallServices<screen_test::StoryRecorder>();
    if (c.tileSeen) Values::SetTriggered("finishIntroStone");
    scene.Open(c.level);
    EXPECT_EQ(stories.offered, c.stories);
    if (c.level == 5) {
      EXPECT_TRUE(Values::IsTriggered("finishIntroStone"));
    }
  }
}

}  // namespace

namespace {

using PellmoraKit::PurchasableBoosterBubbleType;

TEST(GameScreenSetupTest, BoosterButtonsActOnTheLauncherOrOpenThePurchase) {
  ScreenScene scene;
  scene.Open(9);  // every booster is introduced by level 9
  ASSERT_TRUE(scene.screen->IsLevelReady());
  auto& buttons = scene.screen->inGameBoostersWidget->buttons;
  for (auto& button : buttons) EXPECT_TRUE(button->isAvailable);

  buttons[0]->OnButtonPressed();  // super aim: the longer aim line, no bubble
  EXPECT_TRUE(scene.screen->Shooter->IsSuperAimEnabled());
  EXPECT_FALSE(scene.Bubbles().IsSpecialBubbleActive());
  buttons[0]->OnButtonPressed();  // already on: nothing spent
  EXPECT_EQ(PellmoraKit::BoosterStock::Get(PurchasableBoosterBubbleType::SuperAim), 1);

  buttons[2]->OnButtonPressed();  // a horizontal bomb goes in front of the launcher
  EXPECT_TRUE(scene.Bubbles().IsSpecialBubbleActive());
  EXPECT_NE(scene.Bubbles().CurrentBubble(), scene.Bubbles().PrimaryBubble());
  EXPECT_EQ(PellmoraKit::BoosterStock::Get(PurchasableBoosterBubbleType::HorizontalBomb), 1);

  // None left of a type: the purchase popup opens over the top canvas.
  PellmoraKit::BoosterStock::Set(PurchasableBoosterBubbleType::CircleBomb, 0);
  buttons[3]->OnButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return scene.screen->HasOpenPopup(); }, 60));
  EXPECT_NE(dynamic_cast<PellmoraKit::BuyBoostersPopup*>(scene.screen->GetCurrentPopup()), nullptr);
  scene.runner.Step();
  EXPECT_TRUE(scene.screen->TopCanvas->activeSelf());
  EXPECT_FALSE(scene.screen->CanPlayerShoot());
  scene.screen->GetCurrentPopup()->Close();
  scene.runner.StepSeconds(0.7);
  EXPECT_FALSE(scene.screen->TopCanvas->activeSelf());
}

}  // namespace

namespace {

TEST(GameScreenSetupTest, FloatingScoresFadeAndGoBackToTheirPool) {
  ScreenScene scene;
  scene.Open(1);
  ObjectPool* pool = scene.screen->ScoreTextPool.Get();
  ASSERT_NE(pool, nullptr);
  const size_t idle = pool->IdleCount();
  scene.screen->ShowScoreText({0, 3, 0}, 25);  // over the board, clear of the combo text
  scene.screen->ShowComboText(3);
  EXPECT_EQ(pool->IdleCount(), idle - 2);
  auto texts = pool->FindAllInstances([](pf::GameObject*) { return true; });
  ASSERT_EQ(texts.size(), 2u);
  std::vector<std::string> shown;
  for (auto* t : texts) shown.push_back(t->GetComponent<PellmoraKit::ScoreText>()->scoreText->text);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"25", "Combo 3"}));
  scene.runner.StepSeconds(0.9);
  EXPECT_EQ(pool->IdleCount(), idle - 2);
  scene.runner.StepSeconds(0.4);  // 1 s shown, 0.2 s fading
  EXPECT_EQ(pool->IdleCount(), idle);
}

}  // namespace
