/*
 * Runs the short animations of the game screen, some by counting time in Update, others as
 * coroutines or tweens. Floating texts and the bonus banner share one list of standing labels per
 * game context: a label sets its text and place first, then calls Appear, which compares screen
 * boxes and makes overlapped older labels give way, and Leave takes it off the list again. Score
 * texts are pooled, so OnEnable has to undo what the last fade left behind. The coin reports its
 * number when its object is destroyed, not when it arrives.
 */
#include "game/screen/effects.h"

#include <algorithm>
#include <cmath>

#include "foundation/game_context.h"
#include "foundation/localization.h"
#include "foundation/object_pool.h"
#include "game/board/board_effects.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/tween/tween.h"
#include "platform/ui/animator.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/animation/animation_manager.h"

namespace PellmoraKit {

// ---------------------------------------------------------------------------------------------
// Labels over the board

namespace {

// The labels shown now in the running game, oldest first.
struct Labels {
  std::vector<pf::Ref<pf::Component>> standing;
};
std::vector<pf::Ref<pf::Component>>& StandingLabels() { return GameContext::Current().Own<Labels>().standing; }

bool Overlaps(const pf::Rect& a, const pf::Rect& b) {
  return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width && b.x < a.x + a.width &&
         a.y < b.y + b.height && b.y < a.y + a.height;
}

// The screen box of the glyphs of a centred text.
pf::Rect GlyphBox(pf::Text& text) {
  auto* rt = text.GetComponent<pf::RectTransform>();
  if (!rt || text.text.empty()) return {};
  const pf::Rect screen = rt->worldRect();
  const pf::Rect local = rt->rect();
  // Layout sizes are in the text's own units; k turns them into screen pixels. A rect 300 wide
  // that covers 150 pixels gives k = 0.5. A rect without width keeps k at 1 rather than dividing
  // by zero.
  const float k = local.width > 0 ? screen.width / local.width : 1;
  const pf::Vec2 size = text.GetLayout().size * k;
  return {screen.x + (screen.width - size.x) / 2, screen.y + (screen.height - size.y) / 2, size.x, size.y};
}

pf::Rect Union(const pf::Rect& a, const pf::Rect& b) {
  // An empty box means nothing is shown, so the other one is returned unchanged; merging it would
  // stretch the result towards the origin.
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

}  // namespace

void BoardLabel::Appear(pf::Component* self) {
  auto& labels = StandingLabels();
  // A label shown again is taken out first, so it neither sends itself away nor stands twice, and
  // it goes back in as the newest. Dead references are dropped on the way.
  std::erase_if(labels, [self](const pf::Ref<pf::Component>& ref) { return !ref || ref.Get() == self; });
  auto* label = dynamic_cast<BoardLabel*>(self);
  if (!label) return;
  const pf::Rect box = label->CoveredBox();
  // Giving way may hide a label, which then leaves the list: go over a copy.
  const std::vector<pf::Ref<pf::Component>> older = labels;
  for (const auto& ref : older) {
    auto* other = dynamic_cast<BoardLabel*>(ref.Get());
    if (other && other->IsStanding() && Overlaps(box, other->CoveredBox())) other->GiveWay();
  }
  labels.emplace_back(self);
}

void BoardLabel::Leave(pf::Component* self) {
  std::erase_if(StandingLabels(), [self](const pf::Ref<pf::Component>& ref) { return !ref || ref.Get() == self; });
}

// ---------------------------------------------------------------------------------------------
// Floating score

void ScoreText::SetBoth(const std::string& text, float scale) {
  for (auto* t : {scoreText.Get(), scoreTextBorder.Get()}) {
    if (!t) continue;
    t->text = text;
    t->transform().SetLocalScale({scale, scale, 0});
  }
  // Appear measures the glyphs at once, so text and scale are set before it; shown makes
  // IsStanding true for the labels that come later.
  shown = true;
  Appear(this);
}

void ScoreText::Initialize(int score, bool isBonus) {
  if (isBonus)
    SetBoth(Translations::Translate("Bonus", "Bonus") + "\n+" + std::to_string(score), 2);
  else
    SetBoth(std::to_string(score), 1);
}

void ScoreText::Initialize(const std::string& msg, float scale) { SetBoth(msg, scale); }

void ScoreText::OnEnable() {
  accTime = 0;
  fading = false;
  // A text from the pool may carry a running fade or an alpha of 0 from its last use; both are
  // cleared before it shows again.
  for (auto* t : {scoreText.Get(), scoreTextBorder.Get()})
    if (t) {
      pf::Tweens::Kill(t);
      AnimationManager::SetAlpha(t, 1);
    }
}

void ScoreText::OnDisable() {
  shown = false;
  Leave(this);
}

pf::Rect ScoreText::CoveredBox() {
  pf::Rect box;
  for (auto* t : {scoreText.Get(), scoreTextBorder.Get()})
    if (t) box = Union(box, GlyphBox(*t));
  return box;
}

void ScoreText::Update() {
  if (fading) return;
  accTime += pf::Time::deltaTime();
  if (accTime < textDuration) return;
  StartFade();
}

void ScoreText::StartFade() {
  // The timer and GiveWay can both ask for the fade; a second call must not start another one,
  // which would hand the object back twice.
  if (fading) return;
  accTime = 0;
  fading = true;
  if (auto* face = scoreText.Get()) pf::Tweens::Fade(face, 0, fadeDuration);
  // The object may be gone when the tween ends, hence the reference. With a border the object goes
  // back when the border's fade completes; one that came from no pool is destroyed instead.
  pf::Ref<pf::GameObject> self(gameObject());
  auto back = [self] {
    pf::GameObject* object = self.Get();
    if (!object) return;
    auto* pooled = object->GetComponent<PooledObject>();
    if (pooled && pooled->Pool)
      pooled->Pool->ReturnObject(object);
    else
      pf::Destroy(object);
  };
  if (auto* border = scoreTextBorder.Get())
    pf::Tweens::Fade(border, 0, fadeDuration).OnComplete(back);
  else
    back();
}

// ---------------------------------------------------------------------------------------------
// Bonus banner

const std::string& BonusPointRenderer::TitleFor(int p) const {
  // The limits themselves belong to the lower title: 2500 is great, 2501 is perfect, and 1200 is
  // still nice.
  if (p > 2500) return perfectTitle;
  if (p > 1200) return greatTitle;
  return niceTitle;
}

void BonusPointRenderer::Setup(int p) {
  if (auto* title = bonusTitleText.Get()) title->text = TitleFor(p);
  // 1250 becomes four digits: the first four children show 1, 2, 5 and 0 and the rest are switched
  // off. Zero or less shows no digit.
  const std::string digits = p > 0 ? std::to_string(p) : std::string{};
  pf::GameObject* holder = numbersHolderT.Get();
  if (!holder) return;
  const int n = holder->transform().childCount();
  for (int i = 0; i < n; ++i) {
    pf::GameObject* child = holder->transform().GetChild(i)->gameObject();
    const bool shown = i < static_cast<int>(digits.size());
    child->SetActive(shown);
    if (shown)
      if (auto* text = child->GetComponent<pf::Text>()) text->text = std::string(1, digits[static_cast<size_t>(i)]);
  }
}

// A banner shown again while it shows starts its time anew.
void BonusPointRenderer::ShowBonusPointAnimation(int bonusPoint) {
  // Without the stop, the earlier routine would reach its Hide and close the new banner too soon.
  StopCoroutine(showing);
  showing = StartCoroutine(Show(bonusPoint));
}

pf::Routine BonusPointRenderer::Show(int bonusPoint) {
  Setup(bonusPoint);
  if (auto* panel = bonusPanelObj.Get()) panel->SetActive(true);
  // Comes after the panel is switched on: CoveredBox is empty for a hidden panel, and then no
  // older label would give way.
  Appear(this);
  co_await pf::WaitForSeconds{kShowSeconds};
  Hide();
}

void BonusPointRenderer::Hide() {
  if (auto* panel = bonusPanelObj.Get()) panel->SetActive(false);
  Leave(this);
}

bool BonusPointRenderer::IsStanding() const {
  pf::GameObject* panel = bonusPanelObj.Get();
  return panel && panel->activeInHierarchy();
}

pf::Rect BonusPointRenderer::CoveredBox() {
  pf::GameObject* panel = bonusPanelObj.Get();
  auto* rt = panel ? panel->GetComponent<pf::RectTransform>() : nullptr;
  return rt && IsStanding() ? rt->worldRect() : pf::Rect{};
}

// ---------------------------------------------------------------------------------------------
// Reward badge and first-pass banner

void BonusIndicator::Init(bool isFirstPass, bool isDifficultMode, bool isDoubleBonus) {
  // The first pass wins when both flags are set; with neither, ShowIndicator does nothing.
  if (isFirstPass) {
    if (auto* icon = bonusIconImage.Get()) icon->SetSprite(firstPassIconSprite);
    if (auto* text = bonusText.Get()) text->text = isDoubleBonus ? "x2" : "Bonus";
    canBeShown = true;
  } else if (isDifficultMode) {
    if (auto* text = bonusText.Get()) text->text = "x1.5";
    if (auto* icon = bonusIconImage.Get()) icon->SetSprite(hardModeIconSprite);
    canBeShown = true;
  } else {
    canBeShown = false;
  }
}

void BonusIndicator::ShowIndicator(const std::function<void()>& showIndicatorCallback) {
  if (!canBeShown) return;
  gameObject()->SetActive(true);
  transform().SetLocalScale({2.2f, 2.2f, 1});
  pf::Tweens::Scale(transform(), {1, 1, 1}, 0.5f).SetEase(pf::Ease::OutQuad).OnComplete([] { BoardSound::Play("Bump"); });
  if (showIndicatorCallback) showIndicatorCallback();
}

void FirstPassEffect::Awake() {
  if (!animator) animator = GetComponent<pf::Animator>();
}

void FirstPassEffect::Init(float duration, pf::SpritePtr effectIconSprite, const std::string& effectStr,
                           std::function<void()> callback) {
  if (auto* icon = effectIconImage.Get()) icon->SetSprite(std::move(effectIconSprite));
  if (auto* text = effectText.Get()) text->text = effectStr;
  gameObject()->SetActive(true);
  if (auto* a = animator.Get()) a->Play("PopupOpen");
  StartCoroutine(Play(duration, std::move(callback)));
}

pf::Routine FirstPassEffect::Play(float duration, std::function<void()> callback) {
  co_await pf::WaitForSeconds{0.5f};
  BoardSound::Play("StarProgressBar");
  co_await pf::WaitForSeconds{duration};
  if (auto* a = animator.Get()) a->Play("Close");
  BoardSound::Play("PopupClose");
  co_await pf::WaitForSeconds{0.5f};
  // No wait follows the switch-off, so the callback runs in the same step, one second plus the
  // duration after the routine began.
  gameObject()->SetActive(false);
  if (callback) callback();
}

// ---------------------------------------------------------------------------------------------
// Marker, glow and pseudo zoom

void TargetRenderer::Start() { StartCoroutine(Pulse()); }

pf::Routine TargetRenderer::Pulse() {
  for (;;) {
    AnimationManager::SetUIAlpha(&transform(), 0.5f);
    // Both routines are started before either is awaited, so fade and spread run together; the
    // pause begins when the slower of the two is done.
    auto fade = StartCoroutine(AnimationManager::IHideSprite(&transform(), 1.0f, 0, nullptr));
    auto spread = StartCoroutine(AnimationManager::ILocalScaleTo(&transform(), {spreadScale, spreadScale}, 0.5f));
    co_await fade;
    co_await spread;
    co_await pf::WaitForSeconds{spreadCoolDown};
    transform().SetLocalScale({1, 1, 0});
    AnimationManager::SetSpriteAlpha(&transform(), 1);
  }
}

void GlowRotator::Update() {
  pf::Transform& t = transform();
  t.SetLocalRotation(t.localRotation() + pf::Time::deltaTime() * rotSpeed);
}

void FakeZoomInEffect::StartZoomIn() { StartCoroutine(ZoomIn()); }

pf::Routine FakeZoomInEffect::ZoomIn() {
  moveDistance = 0;
  float limit = 0;
  // One flag per object, sized once: the list must keep its length while the routine runs.
  std::vector<bool> active(zoomInObjects.size(), true);
  for (auto& o : zoomInObjects) {
    if (auto* rt = o.targetRT.Get()) o.originalAnchoredPosition = rt->anchoredPosition();
    // The longest time an object needs to reach its clipping distance: 10 away, clipped at 1,
    // speed 1 gives 9 seconds. Without forward speed the limit stays 0 and the loop does not
    // start.
    if (cameraZoomInSpeed > 0) limit = std::max(limit, (o.distance - clippedDistance) / cameraZoomInSpeed);
  }
  float elapsed = 0;
  auto anyActive = [&] { return std::find(active.begin(), active.end(), true) != active.end(); };
  while (anyActive() && elapsed < limit) {
    const float dt = pf::Time::deltaTime();
    moveDistance += dt * cameraZoomInSpeed;
    elapsed += dt;
    for (size_t i = 0; i < zoomInObjects.size(); ++i) {
      if (!active[i]) continue;
      auto& o = zoomInObjects[i];
      const float reach = o.distance - clippedDistance;
      if (moveDistance >= reach) {
        active[i] = false;
        continue;
      }
      auto* rt = o.targetRT.Get();
      if (!rt) continue;
      // Size grows as the distance shrinks: at distance 10, a move of 5 doubles the scale, and
      // with a reach of 9 it has made 5/9 of the sideways shift. Objects that reached their
      // clipping distance were dropped above, so a positive clippedDistance keeps the divisor
      // above zero.
      const float s = o.distance / (o.distance - moveDistance);
      rt->transform().SetLocalScale({s, s, s});
      rt->SetAnchoredPosition(o.originalAnchoredPosition + pf::Vec2{o.targetXDisplace * moveDistance / reach, 0});
    }
    co_await pf::NextFrame{};
  }
}

// ---------------------------------------------------------------------------------------------
// Flying coin

void CoinEffect::Start() {
  if (auto* text = textMesh.Get()) text->text = "+" + std::to_string(coinNumber);
  // Remembered because a target destroyed later reads the same as one that was never set.
  hadTarget = static_cast<bool>(flyTarget);
  baseX = transform().localPosition().x;
}

void CoinEffect::Update() {
  elapse += pf::Time::deltaTime();
  if (elapse < fadeTime) {
    pf::Vec3 p = transform().localPosition();
    // A sawtooth over whole seconds: at 0.25 s with an offset of 0.5 the number stands 0.125 to
    // the left, and it jumps back at each full second.
    p.x = baseX - vibrationOffset * (elapse - std::floor(elapse));
    transform().SetLocalPosition(p);
    return;
  }
  if (!isFlyStart) {
    isFlyStart = true;
    startFlyPosition = transform().position();
    startFlyScale = transform().localScale();
    // Both ends of the flight are taken once, on its first frame; a target that moves later is not
    // followed. Without a target the coin shrinks where it is.
    targetPosition = startFlyPosition;
    if (pf::Camera::main() && flyTarget) {
      targetPosition = flyTarget->transform().position();
      pf::Log::Info("fly target position : (" + std::to_string(targetPosition.x) + ", " +
                    std::to_string(targetPosition.y) + ", " + std::to_string(targetPosition.z) + ")");
    }
  }
  // A coin that lost its target ends early. A flyTime of 0 also ends here, so the division below
  // does not meet a zero.
  if (elapse >= fadeTime + flyTime || (hadTarget && !flyTarget)) {
    pf::Destroy(gameObject());
    return;
  }
  const float t = std::clamp((elapse - fadeTime) / flyTime, 0.f, 1.f);
  transform().SetPosition(startFlyPosition + (targetPosition - startFlyPosition) * t);
  transform().SetLocalScale(startFlyScale + (pf::Vec3{0.1f, 0.1f, 0.1f} - startFlyScale) * t);
}

void CoinEffect::OnDestroy() {
  if (!onFlyComplete) return;
  // Moved out and cleared before the call, so the coins cannot be reported twice. A coin destroyed
  // before it arrives still reports its number.
  auto done = std::move(onFlyComplete);
  onFlyComplete = nullptr;
  done(coinNumber);
  pf::Log::Warning("on fly complete is called");
}

}  // namespace PellmoraKit
