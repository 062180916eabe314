/*
 * Plays the reveal of drawn characters as a chain of coroutines: zoom into the bushes, shake them,
 * make them glow, burst to white, then show the first result. Init sets the canvas, berry and
 * callbacks before StartGachaAnimation stores the results and starts the chain. From then on
 * currentResultCharacterIdx is the shared state: ShowResult takes and advances it, and the next
 * button reads it to choose between another character, the grid of all results and closing.
 * Skipping stops the coroutines, sets the scene to its state after the opening and goes straight
 * to the first result.
 */
#include "characters/gacha/gacha_animation_view.h"

#include <algorithm>

#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "foundation/sound.h"
#include "characters/character_links.h"
#include "characters/gacha/gacha_panel.h"
#include "characters/roster/character_art.h"
#include "platform/core/log.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"
#include "platform/ui/ui_system.h"
#include "platform/tween/tween.h"
#include "platform/ui/animator.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/animation/animation_manager.h"

namespace {

// Without a canvas, or without a RectTransform on it, this gives 1080 and ScreenHeightOf gives
// 1920, so the animation still has distances to work with.
float ScreenWidthOf(pf::GameObject* canvas) {
  if (canvas)
    if (auto* rt = canvas->GetComponent<pf::RectTransform>()) return rt->size().x;
  return 1080;
}

float ScreenHeightOf(pf::GameObject* canvas) {
  if (canvas)
    if (auto* rt = canvas->GetComponent<pf::RectTransform>()) return rt->size().y;
  return 1920;
}

void Show(pf::GameObject* object, bool show) {
  if (object) object->SetActive(show);
}

// Switches the component's whole game object, not just the component, and ignores an empty
// reference.
template <class C>
void Show(const pf::Ref<C>& component, bool show) {
  if (C* c = component.Get()) c->gameObject()->SetActive(show);
}

// Waits until the tween has run out (or was killed).
pf::Routine WaitFor(pf::Tween tween) {
  while (tween.IsActive()) co_await pf::NextFrame{};
}

}  // namespace

// ---- ZoomInObject ----

void GachaAnimationView::ZoomInObject::Init(float screenWidth, float ratio) {
  if (pf::RectTransform* rt = targetRT.Get()) originalAnchoredPosition = rt->anchoredPosition();
  // Only the sign of targetXDisplace is kept: on a screen 1080 wide it becomes 1296 or -1296, and
  // 0 counts as left. Running Init again therefore gives the same value.
  targetXDisplace = (targetXDisplace > 0 ? 1.f : -1.f) * 1.2f * screenWidth;
  // The camera travel at which the layer's scale reaches ratio. With distance 100 and ratio 5 it
  // is 4 * 100 / 5 = 80, and ZoomIn's scale there is 100 / (100 - 80) = 5. A ratio of 0 or less
  // gives 0, which drops the layer in the first frame.
  clippedDistance = ratio > 0 ? (ratio - 1) * distance / ratio : 0;
}

void GachaAnimationView::ZoomInObject::SetAnchoredPositionDisplacement(float x, float y) {
  if (pf::RectTransform* rt = targetRT.Get()) rt->SetAnchoredPosition(originalAnchoredPosition + pf::Vec2{x, y});
}

// ---- View ----

pf::SpritePtr GachaAnimationView::CharacterPicture(const CharacterData& data) {
  return CharacterArt::Animal(data.characterSprite);
}

// The button is found by position, as the panel's first child, so reordering the children changes
// which one is returned. It is null when the panel is missing or empty.
pf::GameObject* GachaAnimationView::EndGachaButtonObj() const {
  pf::GameObject* panel = characterButtonPanelObj.Get();
  if (!panel || panel->transform().childCount() == 0) return nullptr;
  return panel->transform().GetChild(0)->gameObject();
}

// Uses the assigned PlaySound, then one on the same object, then adds one. The coroutines call
// playSound without a null check and depend on this.
void GachaAnimationView::Awake() {
  if (!playSound) playSound = gameObject()->GetComponent<PellmoraKit::PlaySound>();
  if (!playSound) playSound = gameObject()->AddComponent<PellmoraKit::PlaySound>();
  playSound->Play("ForestAmbient");
}

void GachaAnimationView::OnDestroy() {
  if (PellmoraKit::PlaySound* sound = playSound.Get()) sound->Stop("ForestAmbient");
}

// Any type other than DiamondGacha shows the coin berry. endCallback gets the index of each result
// shown; closeCallback runs from the close button, or from the next button once nothing is left to
// show.
void GachaAnimationView::Init(pf::Transform* canvasT, GachaType gachaType, std::function<void(int)> endCallback,
                              std::function<void()> closeCallback) {
  refCanvasT = canvasT ? canvasT->gameObject() : nullptr;
  endAnimationCallback = std::move(endCallback);
  closeViewCallback = std::move(closeCallback);
  if (pf::UIImage* berry = berryImage.Get())
    berry->SetSprite(gachaType == GachaType::DiamondGacha ? diamondBerry : coinBerry);
}

void GachaAnimationView::StartGachaAnimation(std::vector<std::shared_ptr<CharacterData>> results) {
  characterDatas = std::move(results);
  // One super rare character is enough to colour the opening for the whole draw, and the glow
  // behind every result with it.
  bool superRare = std::any_of(characterDatas.begin(), characterDatas.end(),
                               [](const auto& c) { return c && c->rarity == Rarity::SuperRare; });
  const pf::Color color = superRare ? kSuperRareColor : pf::Color::White();
  if (pf::ParticleEmitter* release = releaseParticleSystem.Get()) {
    release->sprite = superRare ? colorHeartMat : colorStarMat;
    release->startColor = color;
  }
  if (pf::UIImage* shine = shineT.Get()) shine->color = color;
  if (pf::UIImage* glow = characterGlowObj.Get()) glow->color = color;
  Show(skipButtonObj.Get(), !GachaInStory());
  // The handle is kept so that SkipToResult can stop the opening.
  openingRoutine = StartCoroutine(Opening());
}

pf::Routine GachaAnimationView::Opening() {
  const float width = ScreenWidthOf(refCanvasT.Get());
  // Must come before ZoomIn, whose time limit and movement read the clipped distances computed
  // here.
  for (auto& layer : zoomInObjects) layer.Init(width, clippedEnlargeRatio);
  co_await StartCoroutine(ZoomIn());
  co_await StartCoroutine(ShakeBushes());
  // The absorb particles run only while Glow does.
  ActivateEffect(bushAbsorbParticleSystems, true);
  co_await StartCoroutine(Glow());
  ActivateEffect(bushAbsorbParticleSystems, false);
  co_await StartCoroutine(Burst());
  StartResultRoutine(false);
}

// The time the layer with the widest span needs to reach its full sideways displacement. For
// distance 100, clipped distance 80 and speed 10 it is 20 / 10 = 2 seconds. A speed of 0 or less
// gives 0, which avoids the division and ends the zoom at its first check.
float GachaAnimationView::GetLimitTime() const {
  float limit = 0;
  if (cameraZoomInSpeed <= 0) return 0;
  for (const auto& layer : zoomInObjects)
    limit = std::max(limit, (layer.distance - layer.ClippedDistance()) / cameraZoomInSpeed);
  return limit;
}

pf::Routine GachaAnimationView::ZoomIn() {
  moveDistance = 0;
  const float limit = GetLimitTime();
  float elapsed = 0;
  // One flag per layer, cleared once the layer has reached its clipped distance; from then on it
  // stays at its last scale and position.
  std::vector<bool> active(zoomInObjects.size(), true);
  co_await pf::WaitForSeconds{beforeZoomInPeriod};
  playSound->Play("GrassLong");
  for (;;) {
    // Ends when every layer is clipped or the time is up. With no layers none_of is true at once,
    // so the loop ends before its first frame.
    if (std::none_of(active.begin(), active.end(), [](bool a) { return a; }) || elapsed >= limit) break;
    const float dt = pf::Time::deltaTime();
    moveDistance += dt * cameraZoomInSpeed;
    elapsed += dt;
    for (size_t i = 0; i < zoomInObjects.size(); ++i) {
      ZoomInObject& layer = zoomInObjects[i];
      if (!active[i]) continue;
      // This check must come before the scale: for a positive distance the clipped distance is
      // smaller than it, so the divisor below stays above zero.
      if (layer.ClippedDistance() <= moveDistance) {
        active[i] = false;
        continue;
      }
      pf::RectTransform* rt = layer.targetRT.Get();
      if (!rt) continue;
      // Perspective growth: a layer at distance 100 is drawn at double size after 50 units of
      // travel, while a farther one grows more slowly.
      const float scale = layer.distance / (layer.distance - moveDistance);
      rt->transform().SetLocalScale({scale, scale, 1});
      const float span = layer.distance - layer.ClippedDistance();
      layer.SetAnchoredPositionDisplacement(span > 0 ? layer.targetXDisplace * moveDistance / span : 0, 0);
    }
    co_await pf::NextFrame{};
  }
  playSound->Stop("GrassLong");
}

// The animator is held as a reference because it may be destroyed during a wait. Without one the
// waits still run, so two shakes take half a second either way and the timing of the opening
// holds.
pf::Routine GachaAnimationView::ShakeBush(pf::Animator* animator, int shakeTimes) {
  pf::Ref<pf::Animator> ref(animator);
  for (int i = 0; i < shakeTimes; ++i) {
    if (pf::Animator* a = ref.Get()) a->Play("ShakeBush");
    co_await pf::WaitForSeconds{0.25f};
  }
}

pf::Routine GachaAnimationView::ShakeBushes() {
  co_await pf::WaitForSeconds{beforeShakePeriod};
  for (int round = 0; round < 2; ++round) {
    playSound->Play("GrassShort");
    co_await StartCoroutine(ShakeBush(bushAnimator.Get(), 2));
    co_await pf::WaitForSeconds{afterShakePeriod};
  }
}

pf::Routine GachaAnimationView::Glow() {
  playSound->Play("Absorb");
  auto imageOf = [](const pf::Ref<pf::Animator>& animator) -> pf::UIImage* {
    return animator ? animator->gameObject()->GetComponent<pf::UIImage>() : nullptr;
  };
  pf::UIImage* glowBush = imageOf(glowBushAnimator);
  pf::UIImage* bush = imageOf(bushAnimator);
  Show(glowBushAnimator, true);
  SetAlpha(glowBush, 0);
  for (auto& obj : glowBushObjs)
    if (obj) {
      // Alpha goes to 0 before the object is switched on, so the glowing bush does not flash at
      // full strength before its fade.
      SetAlpha(obj.Get(), 0);
      obj->gameObject()->SetActive(true);
      pf::Tweens::Fade(obj.Get(), 1, glowPeriod);
    }
  for (auto& obj : bushObjs)
    if (obj) pf::Tweens::Fade(obj.Get(), 0, glowPeriod);
  if (bush) pf::Tweens::Fade(bush, 0, glowPeriod);
  // One fade stands for all of them, as they share glowPeriod; without that image the same time is
  // simply waited.
  if (glowBush) co_await StartCoroutine(WaitFor(pf::Tweens::Fade(glowBush, 1, glowPeriod)));
  else co_await pf::WaitForSeconds{glowPeriod};
  co_await pf::WaitForSeconds{1};
  // Not awaited, so the plain and the glowing bush shake together; their half second fits in the
  // one second wait below.
  StartCoroutine(ShakeBush(bushAnimator.Get(), 2));
  StartCoroutine(ShakeBush(glowBushAnimator.Get(), 2));
  co_await pf::WaitForSeconds{1};
}

pf::Routine GachaAnimationView::Burst() {
  // Hidden before the burst starts, so the white-out and the change to the first result cannot be
  // interrupted by a skip.
  Show(skipButtonObj.Get(), false);
  playSound->Play("Release");
  ActivateEffect(bushReleaseParticleSystems, true);
  if (pf::ParticleEmitter* release = releaseParticleSystem.Get()) release->Play();
  pf::UIImage* shine = shineT.Get();
  pf::UIImage* mask = whiteMaskImage.Get();
  if (shine) {
    shine->gameObject()->SetActive(true);
    shine->transform().SetLocalScale({0, 0, 1});
  }
  auto sequence = pf::Tweens::Sequence();
  if (shine) sequence.Append(pf::Tweens::Scale(shine->transform(), 8.f, shinePeriod));
  sequence.AppendCallback([mask] {
    if (mask) {
      SetAlpha(mask, 0);
      mask->gameObject()->SetActive(true);
    }
  });
  if (mask) sequence.Append(pf::Tweens::Fade(mask, 1, whiteOutPeriod));
  // The callback may run after the view is gone, so it holds a checked reference instead of this.
  pf::Ref<GachaAnimationView> self(this);
  sequence.AppendCallback([self] {
    if (!self) return;
    // The shine goes once the mask has turned fully white, so its disappearance is not seen. The
    // mask stays on for ShowResult to fade out.
    Show(self->shineT, false);
    ActivateEffect(self->bushReleaseParticleSystems, false);
  });
  sequence.SetTarget(gameObject());
  co_await StartCoroutine(WaitFor(sequence));
}

void GachaAnimationView::StartResultRoutine(bool isSkipped) { resultRoutine = StartCoroutine(ShowResult(isSkipped)); }

// Takes its index and advances the counter before any wait, so a press during the reveal already
// leads to the next character. An index past the results ends the routine without showing
// anything.
pf::Routine GachaAnimationView::ShowResult(bool isSkipped) {
  const int i = currentResultCharacterIdx++;
  if (i < 0 || i >= static_cast<int>(characterDatas.size())) co_return;
  if (i > 0) {
    ResetResult();
  } else {
    // Glow faded the plain bushes out; the first result brings them back and hides the glowing
    // ones and the berry. After a full opening this happens behind the white mask.
    for (auto& obj : bushObjs)
      if (obj) {
        SetAlpha(obj.Get(), 1);
        obj->gameObject()->SetActive(true);
      }
    if (bushAnimator) {
      SetAlpha(bushAnimator->gameObject()->GetComponent<pf::UIImage>(), 1);
      bushAnimator->gameObject()->SetActive(true);
    }
    for (auto& obj : glowBushObjs) Show(obj, false);
    Show(glowBushAnimator, false);
    Show(berryImage, false);
  }
  Show(characterPanelRT, true);
  const CharacterData& data = *characterDatas[static_cast<size_t>(i)];
  InstantiateCharacter(data);
  // The character is already in place, so fading the mask uncovers it. After a skip the mask has
  // been hidden and there is nothing to wait for.
  if (i == 0 && !isSkipped)
    if (pf::UIImage* mask = whiteMaskImage.Get()) {
      co_await StartCoroutine(WaitFor(pf::Tweens::Fade(mask, 0, whiteOutPeriod)));
      mask->gameObject()->SetActive(false);
    }
  playSound->Play("Win");
  if (pf::UIImage* glow = characterGlowObj.Get()) {
    glow->gameObject()->SetActive(true);
    SetAlpha(glow, 0);
    pf::Tweens::Fade(glow, 1, 0.5f);
  }
  if (pf::GameObject* buttons = characterButtonPanelObj.Get()) {
    buttons->SetActive(true);
    StartCoroutine(AnimationManager::IEmergeUI(&buttons->transform(), 0.5f));
  }
  if (pf::Text* name = characterNameText.Get()) {
    name->text = Translations::Translate(data.characterName, data.characterName);
    name->gameObject()->SetActive(true);
    SetAlpha(name, 0);
    pf::Tweens::Fade(name, 1, 0.5f);
  }
  if (pf::Text* rarity = characterRarityText.Get()) {
    rarity->text = data.GetRarityString();
    rarity->gameObject()->SetActive(true);
    SetAlpha(rarity, 0);
    pf::Tweens::Fade(rarity, 1, 0.5f);
    // The rarity shrinks from double to normal size as it fades in. The fade targets the text and
    // the scale its transform, so KillResultTweens has to kill both.
    rarity->transform().SetLocalScale({2, 2, 1});
    pf::Tweens::Scale(rarity->transform(), 1.f, 0.5f);
  }
  if (pf::GameObject* share = socialSharePanel.Get()) {
    share->SetActive(true);
    CharacterLinks::Get().showSharePanel(share, data.characterName);
  }
  // Reports the index once the entrance animations have started, not when they have finished.
  if (endAnimationCallback) endAnimationCallback(i);
}

// Only displays the repeat reward; nothing is added to the player's items here.
void GachaAnimationView::HandleRepeatCharacterResult(BaseScreen*, const GachaPoolInfo::RarityWeight& row) {
  pf::Log::Info("Repeat item " + std::to_string(row.repeatRewardItemId) + ":" + std::to_string(row.repeatRewardAmount));
  if (pf::UIImage* image = itemImage.Get())
    if (auto* manager = ItemManager::Instance()) image->SetSprite(manager->GetItemSpriteById(row.repeatRewardItemId));
  if (pf::Text* text = descriptionText.Get())
    text->text = Translations::Translate("RepeatCharacterDescription", "RepeatCharacterDescription");
  if (pf::Text* text = amountText.Get()) text->text = "X" + std::to_string(row.repeatRewardAmount);
  if (pf::RectTransform* panel = characterPanelRT.Get()) {
    // The lift depends on the room above the panel. With a canvas 1920 high and offsetMax().y at
    // 400, top is 960 - 400 = 560 and the panel glides to y = 196. ResetResult moves it back to 0.
    const float top = static_cast<float>(static_cast<int>(ScreenHeightOf(refCanvasT.Get()) / 2)) - panel->offsetMax().y;
    pf::Tweens::To(
        panel, [panel] { return panel->anchoredPosition().y; },
        [panel](float y) { panel->SetAnchoredPosition({panel->anchoredPosition().x, y}); }, top * 0.35f, 0.5f);
  }
  if (pf::CanvasGroup* group = repeatCharacterPanelCanvasGroup.Get()) {
    group->gameObject()->SetActive(true);
    group->alpha = 0;
    pf::Tweens::Fade(group, 1, 0.5f);
  }
}

void GachaAnimationView::InstantiateCharacter(const CharacterData& data) {
  if (pf::GameObject* holder = characterHolderT.Get()) {
    pf::GameObject* body = pf::CreateUIObject("Character", holder);
    body->GetComponent<pf::RectTransform>()->Stretch();
    auto* image = body->AddComponent<pf::UIImage>();
    image->preserveAspect = true;
    image->raycastTarget = false;
    image->SetSprite(CharacterPicture(data));
    characterObj = body;
  }
  // As the last sibling, the arm holder is drawn over the body just added.
  if (pf::GameObject* armHolder = characterArmHolderT.Get()) armHolder->transform().SetAsLastSibling();
}

// Stopping resultRoutine ends only the coroutine. The tweens it started run on their own, so each
// has to be killed through its target before the next result reuses the same parts.
void GachaAnimationView::KillResultTweens() {
  for (pf::Object* part : std::initializer_list<pf::Object*>{
           characterGlowObj.Get(), characterNameText.Get(), characterRarityText.Get(), characterPanelRT.Get(),
           repeatCharacterPanelCanvasGroup.Get(), whiteMaskImage.Get()})
    if (part) pf::Tweens::Kill(part, true);
  if (pf::Text* rarity = characterRarityText.Get()) pf::Tweens::Kill(rarity->transform(), true);  // the scale
}

void GachaAnimationView::ResetResult() {
  if (pf::RectTransform* panel = characterPanelRT.Get()) {
    // Killed before the position is reset, or a running lift from a repeat result would move the
    // panel away again.
    pf::Tweens::Kill(panel);
    panel->SetAnchoredPosition({0, 0});
  }
  if (pf::CanvasGroup* group = repeatCharacterPanelCanvasGroup.Get()) group->gameObject()->SetActive(false);
  Show(socialSharePanel.Get(), false);
  if (pf::GameObject* body = characterObj.Get()) pf::Destroy(body);
  if (pf::GameObject* arms = characterArmObj.Get()) pf::Destroy(arms);
  characterObj = nullptr;
  characterArmObj = nullptr;
}

// With ten results, presses at index 1 to 9 show the next character, the press at 10 opens the
// grid and a later one closes the view. A single result has no grid, so its first press closes.
void GachaAnimationView::NextResultButtonOnClick() {
  pf::Log::Debug("next result: " + std::to_string(currentResultCharacterIdx) + " of " +
                 std::to_string(characterDatas.size()) + (isTenGachaResultRendered ? ", grid shown" : ""));
  if (currentResultCharacterIdx == 0) return;  // the opening still runs
  if (currentResultCharacterIdx < static_cast<int>(characterDatas.size())) {
    if (resultRoutine) {
      StopCoroutine(resultRoutine);
      KillResultTweens();
    }
    StartResultRoutine(false);
  } else if (characterDatas.size() <= 1 || isTenGachaResultRendered) {
    if (closeViewCallback) closeViewCallback();
  } else {
    if (resultRoutine) StopCoroutine(resultRoutine);
    resultRoutine = StartCoroutine(ShowTenGachaResults());
    // Set as soon as the grid starts, so it is never built twice.
    isTenGachaResultRendered = true;
  }
}

// The buttons stay hidden until the last cell is in. Cells appear 0.2 seconds apart, so ten
// results take two seconds.
pf::Routine GachaAnimationView::ShowTenGachaResults() {
  Show(characterButtonPanelObj.Get(), false);
  ResetResult();
  Show(characterPanelRT, false);
  Show(characterGlowObj, false);
  for (const auto& data : characterDatas) {
    playSound->Play("ReachedGoal");
    if (pf::GameObject* holder = tenGachaCharactersHolderT.Get(); holder && tenGachaCharacterPrefab) {
      pf::GameObject* cell = tenGachaCharacterPrefab(holder);
      // The cell built by tenGachaCharacterPrefab needs a child named "Character" with a UIImage;
      // otherwise it stays without its picture.
      pf::Transform* picture = cell ? cell->transform().Find("Character") : nullptr;
      if (auto* image = picture ? picture->gameObject()->GetComponent<pf::UIImage>() : nullptr)
        if (data) image->SetSprite(CharacterPicture(*data));
    }
    co_await pf::WaitForSeconds{0.2f};
  }
  if (pf::GameObject* buttons = characterButtonPanelObj.Get()) {
    buttons->SetActive(true);
    StartCoroutine(AnimationManager::IEmergeUI(&buttons->transform(), 0.5f));
  }
}

void GachaAnimationView::SkipToResult() {
  Show(skipButtonObj.Get(), false);
  if (openingRoutine) StopCoroutine(openingRoutine);
  // The phases of the opening and the bush shakes run as coroutines of their own, so all of them
  // are stopped, not just the outer one.
  StopAllCoroutines();
  // A phase stopped midway never reaches its own Stop call, such as the one for "GrassLong" at the
  // end of ZoomIn. The forest ambience plays on.
  for (const char* sound : {"Absorb", "Release", "GrassShort", "GrassLong"}) playSound->Stop(sound);
  for (auto& layer : zoomInObjects) Show(layer.targetRT, false);
  if (pf::Animator* bush = bushAnimator.Get()) {
    bush->Play("Idle");
    SetAlpha(bush->gameObject()->GetComponent<pf::UIImage>(), 1);
    bush->gameObject()->SetActive(true);
  }
  for (auto& obj : bushObjs)
    if (obj) {
      SetAlpha(obj.Get(), 1);
      obj->gameObject()->SetActive(true);
    }
  for (auto& obj : glowBushObjs) Show(obj, false);
  Show(glowBushAnimator, false);
  Show(shineT, false);
  Show(whiteMaskImage, false);
  ActivateEffect(bushAbsorbParticleSystems, false);
  ActivateEffect(bushReleaseParticleSystems, false);
  ActivateEffect(berryParticleSystems, false);
  // Starts from the first result however far the opening had got; true tells ShowResult that no
  // white mask needs fading.
  currentResultCharacterIdx = 0;
  StartResultRoutine(true);
}

void GachaAnimationView::CloseViewButtonOnClick() {
  if (closeViewCallback) closeViewCallback();
}

void GachaAnimationView::BerryOnPressed() { ActivateEffect(berryParticleSystems, true); }

void GachaAnimationView::ActivateEffect(const std::vector<pf::Ref<pf::ParticleEmitter>>& systems, bool play) {
  for (const auto& ref : systems)
    if (pf::ParticleEmitter* system = ref.Get()) {
      if (play)
        system->Play();
      else
        system->Stop(true);
    }
}

// Changes only the alpha, so the tint StartGachaAnimation gave the shine and the glow survives the
// fades. Null is accepted, which lets callers pass a GetComponent result directly.
void GachaAnimationView::SetAlpha(pf::Graphic* image, float alpha) {
  if (!image) return;
  pf::Color c = image->color;
  c.a = alpha;
  image->color = c;
}
