// The title's Play button opens the game screen on the saved level, and the game screen knows
// the way back.
#include <gtest/gtest.h>

#include "app/scenes.h"
#include "foundation/values.h"
#include "game/screen/game_screen.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/camera.h"
#include "platform/storage/prefs.h"

namespace {

TEST(ScenesTest, PlayOnTheTitleOpensTheGameScreenOnTheSavedLevel) {
  pf::Log::SetQuiet(true);
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  pf::PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, 2);
  pf::HeadlessRunner runner;
  app::RegisterScenes(runner.engine());
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kBootScene));
  runner.Step(2);
  // The Play button's middle: half across, 19 % up the screen.
  pf::Camera* camera = pf::Camera::main();
  ASSERT_NE(camera, nullptr);
  runner.Tap({camera->pixelWidth() * 0.5f, camera->pixelHeight() * 0.19f});
  ASSERT_TRUE(runner.StepUntil([&] { return runner.engine().activeScene().name() == app::kGameScene; }, 30));
  runner.Step(3);
  PellmoraKit::GameScreen* screen = nullptr;
  for (pf::GameObject* root : runner.engine().activeScene().GetRootGameObjects())
    if (auto* s = root->GetComponent<PellmoraKit::GameScreen>()) screen = s;
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->IsLevelReady());
  EXPECT_EQ(screen->GetLevelInfo()->Number, 2);
  EXPECT_EQ(pf::PlayerPrefs::GetString(Values::PREVIOUS_SCENE, ""), app::kBootScene);
}

}  // namespace
