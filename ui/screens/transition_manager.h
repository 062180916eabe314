#pragma once
// Scene switches through the loading screen: TransitionManager::LoadLevel puts the loading screen
// over everything, fades it in, loads the scene in the background while the screen shows its
// progress, a tip and running dots, and fades it out once the new scene is there. ScreenTransition
// (placed on screens) remembers the scene being left under "previous_scene" first; CoverLoader
// switches at once, without either.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/singleton.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/render/sprite.h"

namespace pf {
class CanvasGroup;
class Text;
class UIImage;
}  // namespace pf
namespace Orvik::UI {
class ProgressBar;
}

class SceneTransitionController : public pf::Component {
 public:
  static constexpr float kMinSwapPeriod = 0.5f;
  static constexpr float kSwapSeconds = 0.5f;
  static constexpr float kIconSlide = 512;
  static constexpr int kTipCount = 7;

  pf::Ref<pf::UIImage> animalIconImage1, animalIconImage2;
  float swapIconPeriod = 2;
  pf::Ref<pf::Text> tipText;
  pf::Ref<Orvik::UI::ProgressBar> progressBar;
  pf::Ref<pf::CanvasGroup> canvasGroup;
  pf::Ref<pf::Text> loadingText;
  float period = 0.3f;
  std::vector<pf::SpritePtr> characterDatas;
  bool characterDatasFetched = false;
  float timeCounter = 0;
  int dotNum = 1;
  float swapIconTimeCounter = 0;
  bool isPrimaryIcon = true;
  int currentCharacterIdx = -1;
  std::string tipToken;

  // The loading screen of the game: a root object with its own canvas over everything.
  static pf::GameObject* Create();

  void Start() override;
  void Update() override;

  void FadeIn(float duration);
  void FadeOut(float duration, std::function<void()> callback = {});
  void UpdateProgress(float progress);
  // The next released character's picture; null when there is none.
  pf::SpritePtr GetRandomCharacterData();
  void SwapIcon(float duration);

 private:
  void ShowPicture(pf::UIImage* image, pf::SpritePtr picture);
};

class TransitionManager : public Singleton<TransitionManager> {
 public:
  static constexpr float kFadeSeconds = 0.3f;

  // Makes the loading screen; the game's own by default.
  std::function<pf::GameObject*()> screenTransitionPrefab = SceneTransitionController::Create;
  pf::Ref<pf::GameObject> screenTransitionObj;

  void Awake() override;

  // Loads the scene behind the loading screen. duration and fadeColor do not change the loading
  // screen. Ignored (false, with a log line) while another transition runs.
  bool LoadLevel(const std::string& level, float duration = 1, pf::Color fadeColor = pf::Color::Black());
  bool IsTransitioning() const { return static_cast<bool>(screenTransitionObj); }

 private:
  pf::Routine Transition(std::string level, pf::Ref<SceneTransitionController> controller);
  void RemoveLoadingScreen(SceneTransitionController* controller);
};

// Placed on screens: the scene to go to, through the loading screen.
class ScreenTransition : public pf::Component {
 public:
  std::string Scene = "<Insert scene name>";
  float Duration = 1;
  pf::Color Color = pf::Color::Black();

  ScreenTransition() = default;
  explicit ScreenTransition(std::string scene) : Scene(std::move(scene)) {}

  // Stores the active scene's name under "previous_scene", then loads Scene.
  void PerformTransition();
};

// Next to a ScreenTransition: Backspace performs it.
class TransitionTriggerer : public pf::Component {
 public:
  void Update() override;
};

// A direct scene switch: no loading screen, "previous_scene" unchanged.
class CoverLoader : public pf::Component {
 public:
  std::string nextSceneName;
  void PerformTransition();
};
