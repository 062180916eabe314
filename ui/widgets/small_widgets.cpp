/*
 * Time-driven display widgets: one loops a coroutine, two add up frame time in Update, and one
 * reacts to a layout callback. The two timers restart from zero after a step, so overshoot is
 * dropped and a long frame still gives one step.
 */
#include "ui/widgets/small_widgets.h"

#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/time.h"

// ---- AutoShakeUI ----

void AutoShakeUI::OnEnable() { autoAnimation = StartCoroutine(AutoAnimation()); }

void AutoShakeUI::OnDisable() {
  // AutoAnimation loops without end, so disabling has to stop it.
  if (autoAnimation) StopCoroutine(autoAnimation);
  autoAnimation.reset();
}

pf::Routine AutoShakeUI::AutoAnimation() {
  for (;;) {
    co_await pf::WaitForSeconds{animationCoolDown};
    if (animator) animator->Play(animationName);
  }
}

// ---- WaitingTextController ----

void WaitingTextController::Init(const std::string& mainText) {
  originText = mainText;
  if (waitingText) waitingText->text = mainText;
  timeCount = 0;
  dotCount = 0;
  gameObject()->SetActive(true);
}

void WaitingTextController::Update() {
  timeCount += pf::Time::deltaTime();
  if (timeCount <= waitPeriod) return;
  timeCount = 0;
  // With maxDotCount 3 the count runs 0, 1, 2, 3, 0; a maximum of zero or less resets it to 0.
  dotCount = dotCount + 1 > maxDotCount ? 0 : dotCount + 1;
  if (waitingText) waitingText->text = originText + std::string(static_cast<size_t>(dotCount), '.');
}

// ---- LoadingPanel ----

void LoadingPanel::Update() {
  if (circleImages.empty()) return;
  timeCount += pf::Time::deltaTime();
  if (timeCount < changeCirclePeriod) return;
  timeCount = 0;
  const int n = static_cast<int>(circleImages.size());
  if (currentCircleIdx < 0 || currentCircleIdx >= n) currentCircleIdx = 0;
  // White comes before gray so that a lone circle, being both old and new, ends up gray.
  if (auto& c = circleImages[currentCircleIdx]) c->color = pf::Color::White();
  currentCircleIdx = (currentCircleIdx + 1) % n;
  if (auto& c = circleImages[currentCircleIdx]) c->color = pf::Color::Gray();
}

// ---- RectChangeDetector ----

void RectChangeDetector::Awake() { rect_ = GetComponent<pf::RectTransform>(); }

void RectChangeDetector::OnRectTransformDimensionsChange() {
  pf::Vec2 size = rect_ ? rect_->sizeDelta() : pf::Vec2{};
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "rect is changed to size (%.2f, %.2f)", size.x, size.y);
  pf::Log::Error(buffer);
}
