#pragma once
// The whole game screen scene, headless: built as the program builds it, on the engine's fake
// clock, with saved values in memory. Shots are pressed, dragged and released at world points.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/game_context.h"
#include "foundation/values.h"
#include "game/board/board_effects.h"
#include "game/board/color_bubble.h"
#include "game/board/level.h"
#include "game/rules/game_logic.h"
#include "game/screen/auto_player.h"
#include "game/screen/game_screen.h"
#include "game/screen/screen_services.h"
#include "game/shooting/player_bubbles.h"
#include "game/skills/character_game_logic.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/storage/prefs.h"

namespace screen_test {

using PellmoraKit::GameScreen;

// Services of the game screen made in the running game's context, which keeps them as long as
// the game, and handed to its screen.
template <class Services>
Services& InstallServices() {
  auto& services = GameContext::Current().Own<Services>();
  PellmoraKit::GameScreenServices::Install(&services);
  return services;
}

// Records the stories offered and plays each at once.
struct StoryRecorder : PellmoraKit::GameScreenServices {
  std::vector<std::string> offered;
  bool CheckStartIntroductionStory(const std::string& name, std::function<void()> onFinished) override {
    offered.push_back(name);
    if (onFinished) onFinished();
    return true;
  }
};

class ScreenScene {
 public:
  // The scene the screen goes back to.
  static constexpr const char* kBack = "Boot";

  ScreenScene() {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    BoardSound::SetSink([this](const std::string& name) { sounds.push_back(name); });
    runner.engine().RegisterScene(GameScreen::kSceneName, GameScreen::BuildScene);
    runner.engine().RegisterScene(kBack, [](pf::Scene&) {});
  }

  // Loads the game screen and runs it until play can start (or it has given up).
  void Open(int levelNumber, const std::string& package = "") {
    pf::PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, levelNumber);
    pf::PlayerPrefs::SetString(Values::LAST_SELECTED_PACKAGE, package);
    ASSERT_TRUE(runner.engine().LoadSceneNow(GameScreen::kSceneName));
    for (pf::GameObject* root : runner.engine().activeScene().GetRootGameObjects())
      if (auto* s = root->GetComponent<GameScreen>()) screen = s;
    ASSERT_NE(screen, nullptr);
    runner.StepUntil([&] { return screen->CanPlayerShoot() && Bubbles().IsIdle(); }, 120);
  }

  PellmoraKit::PlayerBubbles& Bubbles() const { return *screen->PlayerBubbles; }
  PellmoraKit::CharacterGameLogic& Logic() const { return *screen->GameLogic; }

  // Waits for a bubble that can be shot; false when the game ended first.
  bool WaitForShot(int maxFrames = 1200) {
    runner.StepUntil(
        [&] {
          return Ended() || (screen->CanPlayerShoot() && Bubbles().IsIdle() && Bubbles().CurrentBubble());
        },
        maxFrames);
    return !Ended() && screen->CanPlayerShoot();
  }
  bool Ended() const { return Logic().GameWon() || Logic().GameLost(); }

  pf::Vec2 Screen(pf::Vec2 world) const { return PellmoraKit::AutoPlayer::ScreenPoint(world); }
  // A press at the world point, a small drag and the release there.
  void Touch(pf::Vec2 world) {
    runner.PointerDown(Screen(world));
    runner.Step();
    runner.PointerMove(Screen(world + pf::Vec2{0, 0.01f}));
    runner.Step();
    runner.PointerUp(Screen(world + pf::Vec2{0, 0.01f}));
    runner.Step();
  }
  // Shoots the bubble in the launcher at a cell chosen for its colour; false when none is left.
  bool ShootChosen(PellmoraKit::AutoPlayer::Aim aim) {
    auto* color = Bubbles().CurrentBubble()->GetComponent<ColorBubble>();
    auto target = PellmoraKit::AutoPlayer::ChooseTarget(*screen->GetLevel(), color ? static_cast<int>(color->Type) : -1,
                                                        aim);
    if (!target) return false;
    Touch(*target);
    return true;
  }
  // Plays shots until the game ends; the number of shots fired.
  int PlayToTheEnd(PellmoraKit::AutoPlayer::Aim aim, int maxShots = 200) {
    int shots = 0;
    while (shots < maxShots && WaitForShot()) {
      if (!ShootChosen(aim)) break;
      ++shots;
    }
    return shots;
  }

  static int Saved(const std::string& key) { return pf::PlayerPrefs::GetInt(key, 0); }

  pf::HeadlessRunner runner;
  GameScreen* screen = nullptr;
  std::vector<std::string> sounds;
};

}  // namespace screen_test
