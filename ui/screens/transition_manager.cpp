/*
 * Builds the loading screen and switches scenes behind it. LoadLevel creates the screen, marks it
 * to survive scene loads and starts the Transition coroutine, which fades it in, loads the scene,
 * feeds progress to the bar and has the screen faded out and destroyed. Meanwhile the screen's own
 * Update animates the dots and swaps two pictures. The reference to the current screen doubles as
 * the busy flag, so it must be set before the coroutine starts and cleared only after the
 * fade-out. The small components at the end are the entry points placed on screens.
 */
#include "ui/screens/transition_manager.h"

#include <algorithm>

#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/screens/screen_links.h"
#include "ui/widgets/progress_bar.h"

namespace {

constexpr int kLoadingScreenSortingOrder = 30000;

// A child covering the parent's rectangle between the anchors (fractions of the parent).
pf::GameObject* Band(pf::GameObject* parent, const std::string& name, pf::Vec2 anchorMin, pf::Vec2 anchorMax) {
  // With a zero size delta the rectangle is exactly the anchor span, so it follows the parent at
  // any resolution.
  pf::GameObject* o = pf::CreateUIObject(name, parent);
  auto* rt = o->GetComponent<pf::RectTransform>();
  rt->SetAnchors(anchorMin, anchorMax);
  rt->SetSizeDelta({0, 0});
  rt->SetAnchoredPosition({0, 0});
  return o;
}

pf::Text* Label(pf::GameObject* o, float size, pf::Color color, bool bold) {
  auto* t = o->AddComponent<pf::Text>();
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  t->alignment = pf::TextAnchor::MiddleCenter;
  t->raycastTarget = false;
  return t;
}

}  // namespace

// ---- Loading screen ----

pf::GameObject* SceneTransitionController::Create() {
  pf::GameObject* root = pf::CreateUIObject("ScreenTransition");
  auto* canvas = root->AddComponent<pf::Canvas>();
  canvas->referenceResolution = {1080, 1920};
  canvas->sortingOrder = kLoadingScreenSortingOrder;
  auto* group = root->AddComponent<pf::CanvasGroup>();
  // Starts invisible; FadeIn raises the alpha once the transition begins.
  group->alpha = 0;

  // The backdrop blocks touches on the scene below while loading.
  pf::GameObject* back = Band(root, "Backdrop", {0, 0}, {1, 1});
  back->AddComponent<pf::UIImage>()->color = {0.10f, 0.13f, 0.30f, 1};
  // Brighter upwards: opaque bands, each a little over the next so no seam shows.
  constexpr int kBands = 32;
  for (int i = 0; i < kBands; ++i) {
    // Band 0 spans 0 to 0.04125 and takes the darkest colour; band 31 starts at 0.96875, and its
    // upper edge, 1.01, is cut to 1.
    const float from = static_cast<float>(i) / kBands, to = std::min(1.f, static_cast<float>(i + 1) / kBands + 0.01f);
    Band(root, "Glow", {0, from}, {1, to})->AddComponent<pf::UIImage>()->color =
        pf::Color::Lerp({0.10f, 0.13f, 0.30f, 1}, {0.28f, 0.52f, 0.82f, 1}, from);
  }
  Label(Band(root, "Title", {0, 0.78f}, {1, 0.9f}), 150, {1, 0.93f, 0.55f, 1}, true)->text = "Pellmora";

  pf::GameObject* icons = Band(root, "Icons", {0.3f, 0.5f}, {0.7f, 0.72f});
  // Both pictures fill the same rectangle; SwapIcon moves them sideways so that one replaces the
  // other.
  auto* icon1 = Band(icons, "AnimalIcon1", {0, 0}, {1, 1})->AddComponent<pf::UIImage>();
  auto* icon2 = Band(icons, "AnimalIcon2", {0, 0}, {1, 1})->AddComponent<pf::UIImage>();
  icon1->preserveAspect = icon2->preserveAspect = true;

  pf::GameObject* card = Band(root, "TipCard", {0.08f, 0.3f}, {0.92f, 0.42f});
  Art::SliceImage(*card->AddComponent<pf::UIImage>(), "UI/Panel", 1.8f);
  auto* tip = Label(Band(card, "Tip", {0.08f, 0.1f}, {0.92f, 0.9f}), 40, {0.35f, 0.22f, 0.12f, 1}, false);

  pf::GameObject* barBack = Band(root, "ProgressBar", {0.12f, 0.2f}, {0.88f, 0.225f});
  barBack->AddComponent<pf::UIImage>()->color = {0, 0, 0, 0.35f};
  pf::GameObject* fillObject = Band(barBack, "Fill", {0, 0}, {1, 1});
  auto* fill = fillObject->AddComponent<pf::UIImage>();
  fill->color = {1, 0.82f, 0.3f, 1};
  fill->type = pf::ImageType::Filled;
  fill->fillMethod = pf::FillMethod::Horizontal;
  fill->fillAmount = 0;
  auto* bar = barBack->AddComponent<Orvik::UI::ProgressBar>();
  bar->mask = fill;
  bar->fill = fill;

  auto* loading = Label(Band(root, "LoadingText", {0.1f, 0.12f}, {0.9f, 0.18f}), 56, pf::Color::White(), true);

  auto* controller = root->AddComponent<SceneTransitionController>();
  controller->animalIconImage1 = icon1;
  controller->animalIconImage2 = icon2;
  controller->tipText = tip;
  controller->progressBar = bar;
  controller->canvasGroup = group;
  controller->loadingText = loading;
  return root;
}

void SceneTransitionController::Start() {
  timeCounter = 0;
  dotNum = 1;
  // The bar works on a 0 to 100 scale, which is why Transition multiplies the load progress by
  // 100.
  if (progressBar) progressBar->Init(0, 100, 0);
  isPrimaryIcon = true;
  ShowPicture(animalIconImage1.Get(), GetRandomCharacterData());
  // The second picture stays inactive until the first swap gives it a sprite.
  ShowPicture(animalIconImage2.Get(), nullptr);

  // The upper bound of Range is exclusive, so the tokens run from TransitionTip1 to
  // TransitionTip7. A token without a translation leaves the tip empty.
  tipToken = "TransitionTip" + std::to_string(pf::Random::Range(1, kTipCount + 1));
  const std::string tip = Translations::Find(tipToken).value_or("");
  pf::Log::Debug("tip token " + tipToken + ", localized term " + tip);
  if (tipText) tipText->text = tip;
  if (loadingText) loadingText->text = Translations::Translate("Loading", "Loading") + ".";
}

void SceneTransitionController::Update() {
  const float dt = pf::Time::deltaTime();
  swapIconTimeCounter += dt;
  // The lower limit equals the length of the slide (0.5 s), so a very small swapIconPeriod cannot
  // start a swap while the last one is still moving.
  if (swapIconTimeCounter >= std::max(kMinSwapPeriod, swapIconPeriod)) {
    swapIconTimeCounter = 0;
    SwapIcon(kSwapSeconds);
  }
  timeCounter += dt;
  if (timeCounter >= period) {
    timeCounter = 0;
    // Cycles 1, 2, 3, 1: 2 % 3 + 1 is 3, and 3 % 3 + 1 is 1 again. The count stays at least 1, so
    // a dot is always shown.
    dotNum = dotNum % 3 + 1;
  }
  if (loadingText) loadingText->text = Translations::Translate("Loading", "Loading") + std::string(dotNum, '.');
}

void SceneTransitionController::FadeIn(float duration) {
  if (!canvasGroup) return;
  canvasGroup->alpha = 0;
  pf::Tweens::Fade(canvasGroup.Get(), 1.f, duration);
}

void SceneTransitionController::FadeOut(float duration, std::function<void()> callback) {
  // With nothing to fade, the callback still runs, at once, because the caller relies on it to
  // destroy the screen.
  if (!canvasGroup) {
    if (callback) callback();
    return;
  }
  // A fade-in that is still running would pull the alpha the other way, so it is stopped first.
  pf::Tweens::Kill(canvasGroup.Get());
  auto tween = pf::Tweens::Fade(canvasGroup.Get(), 0.f, duration);
  if (callback) tween.OnComplete(std::move(callback));
}

void SceneTransitionController::UpdateProgress(float progress) {
  if (progressBar) progressBar->UpdateProgress(progress);
}

// The first call picks a random start and later calls step through the list in order, wrapping
// round: with four pictures and a start of 2 the indices are 2, 3, 0, 1. The list is requested
// once; the flag, not the list's size, records that, so an empty result is not requested again.
pf::SpritePtr SceneTransitionController::GetRandomCharacterData() {
  if (!characterDatasFetched) {
    characterDatasFetched = true;
    characterDatas = ScreenLinks::Get().releasedCharacterPictures();
  }
  if (characterDatas.empty()) return nullptr;
  const int count = static_cast<int>(characterDatas.size());
  currentCharacterIdx = currentCharacterIdx < 0 ? pf::Random::Range(0, count) : (currentCharacterIdx + 1) % count;
  return characterDatas[static_cast<size_t>(currentCharacterIdx)];
}

void SceneTransitionController::ShowPicture(pf::UIImage* image, pf::SpritePtr picture) {
  if (!image) return;
  // No released character: no picture rather than an empty frame.
  image->gameObject()->SetActive(picture != nullptr);
  image->SetSprite(std::move(picture));
}

// Slides the shown picture from the centre to -512 while the other one, given the next sprite,
// comes in from 512 to the centre. Only x changes. Without a picture to show, it returns before
// anything moves.
void SceneTransitionController::SwapIcon(float duration) {
  pf::UIImage* shown = (isPrimaryIcon ? animalIconImage1 : animalIconImage2).Get();
  pf::UIImage* next = (isPrimaryIcon ? animalIconImage2 : animalIconImage1).Get();
  if (!shown || !next) return;
  pf::SpritePtr picture = GetRandomCharacterData();
  if (!picture) return;
  ShowPicture(next, picture);
  pf::Transform& out = shown->transform();
  pf::Transform& in = next->transform();
  out.SetLocalPosition({0, out.localPosition().y, out.localPosition().z});
  pf::Tweens::LocalMoveX(out, -kIconSlide, duration);
  in.SetLocalPosition({kIconSlide, in.localPosition().y, in.localPosition().z});
  pf::Tweens::LocalMoveX(in, 0, duration);
  // The incoming image now counts as the shown one, so the next swap sends it out.
  isPrimaryIcon = !isPrimaryIcon;
}

// ---- TransitionManager ----

void TransitionManager::Awake() { KeepAcrossLoadsOrDestroy("TransitionManager"); }

// True from the normal path means only that the transition has started; whether the scene exists
// is checked later, in the coroutine. The fallback without a controller returns the result of the
// direct load.
bool TransitionManager::LoadLevel(const std::string& level, float /*duration*/, pf::Color /*fadeColor*/) {
  if (IsTransitioning()) {
    pf::Log::Warning("a transition to " + level + " is ignored: another one is under way");
    return false;
  }
  pf::GameObject* screen = screenTransitionPrefab ? screenTransitionPrefab() : nullptr;
  auto* controller = screen ? screen->GetComponent<SceneTransitionController>() : nullptr;
  if (!controller) {
    pf::Log::Error("the loading screen has no SceneTransitionController; loading " + level + " directly");
    if (screen) pf::Destroy(screen);
    return pf::SceneManager::LoadScene(level);
  }
  // From here on IsTransitioning is true and further calls are refused, until the fade-out has
  // finished.
  screenTransitionObj = screen;
  // The screen belongs to the scene being left and would be destroyed with it halfway through the
  // transition.
  pf::DontDestroyOnLoad(screen);
  screen->transform().SetAsLastSibling();
  StartCoroutine(Transition(level, controller));
  return true;
}

void TransitionManager::RemoveLoadingScreen(SceneTransitionController* controller) {
  pf::Ref<pf::GameObject> screen = screenTransitionObj;
  // The callback runs after the fade, when the manager or the screen may already be gone, so it
  // holds checked references instead of raw pointers. The busy flag is cleared only if it still
  // refers to this screen.
  pf::Ref<TransitionManager> self(this);
  controller->FadeOut(kFadeSeconds, [self, screen] {
    if (screen) pf::Destroy(screen.Get());
    if (self && self->screenTransitionObj == screen) self->screenTransitionObj = nullptr;
  });
}

// The level name is taken by value because the coroutine goes on after the caller's string may
// have gone.
pf::Routine TransitionManager::Transition(std::string level, pf::Ref<SceneTransitionController> controller) {
  controller->FadeIn(kFadeSeconds);
  co_await pf::WaitForSeconds{kFadeSeconds};
  // The screen can be destroyed during any wait, so the reference is tested again after each one.
  if (!controller) co_return;
  if (!pf::SceneManager::Has(level)) {
    pf::Log::Error("there is no scene " + level + "; the current scene stays");
    RemoveLoadingScreen(controller.Get());
    co_return;
  }
  std::shared_ptr<pf::AsyncOperation> load = pf::SceneManager::LoadSceneAsync(level);
  // A null operation skips the loop. If the screen disappears, the loop still waits for the load
  // to end.
  while (load && !load->isDone) {
    if (controller) controller->UpdateProgress(load->progress * 100);
    co_await pf::NextFrame{};
  }
  if (!controller) co_return;
  // The loop ends as soon as isDone is set, before that last progress value has been shown, so it
  // is passed on here.
  controller->UpdateProgress(load ? load->progress * 100 : 100);
  pf::Log::Info("scene " + level + " is loaded");
  RemoveLoadingScreen(controller.Get());
}

// ---- Screen components ----

void ScreenTransition::PerformTransition() {
  // Read before the load starts, while the scene being left is still the active one.
  SceneSaves::PreviousScene().Set(pf::SceneManager::GetActiveScene().name());
  TransitionManager* manager = TransitionManager::Instance();
  if (!manager) {
    pf::Log::Error("no TransitionManager in the loaded scenes; " + Scene + " is loaded directly");
    pf::SceneManager::LoadScene(Scene);
    return;
  }
  manager->LoadLevel(Scene, Duration, Color);
}

void TransitionTriggerer::Update() {
  if (!pf::Input::GetKeyDown(pf::KeyCode::Backspace)) return;
  if (auto* transition = GetComponent<ScreenTransition>()) transition->PerformTransition();
}

void CoverLoader::PerformTransition() { pf::SceneManager::LoadScene(nextSceneName); }
