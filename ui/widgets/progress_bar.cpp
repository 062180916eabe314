/*
 * Turns values into ratios and shows them, either at once or through an animation. In the first
 * bar the value-based updates go through the virtual GetProgressRatio, so the segmented subclass
 * changes the mapping without touching the drawing, and the ratio ends up in SetFill or TweenFill.
 * The bar in the View namespace shares none of this: it scales an object and animates with a
 * routine that it can stop and restart.
 */
#include "ui/widgets/progress_bar.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/tween/tween.h"
#include "ui/animation/animation_manager.h"

namespace Orvik::UI {

namespace {
constexpr float kFillTime = 0.5f;
}  // namespace

float ProgressBar::GetProgressRatio(float progress) {
  if (!HasRange()) return 0;
  // With a range of 10 to 30, 15 gives 5 / 20 = 0.25 and 40 gives 1.5.
  return (progress - minimum) / (maximum - minimum);
}

void ProgressBar::UpdateProgress(float progress) {
  // Stored ahead of the range check, so the value is kept even when nothing can be drawn.
  current = progress;
  if (!CheckRange("UpdateProgress")) return;
  SetFill(GetProgressRatio(progress));
}

void ProgressBar::Init(float progress, float maximum_, float minimum_) {
  minimum = minimum_;
  maximum = maximum_;
  UpdateProgress(progress);
}

void ProgressBar::Init(pf::Color color, float progress, float maximum_, float minimum_) {
  fillColor = color;
  if (fill) fill->color = color;
  Init(progress, maximum_, minimum_);
}

void ProgressBar::InitWithFillFromZero(float progress, float maximum_, float minimum_) {
  minimum = minimum_;
  maximum = maximum_;
  if (!CheckRange("InitWithFillFromZero")) return;
  TweenFill(0, GetProgressRatio(progress), kFillTime, nullptr);
}

void ProgressBar::MoveFill(float from, float to) {
  if (!CheckRange("MoveFill")) return;
  TweenFill(GetProgressRatio(from), GetProgressRatio(to), kFillTime, nullptr);
}

void ProgressBar::UpdateProgressWithAnimation(float progress, float animationTime, Callback callback) {
  if (!CheckRange("UpdateProgressWithAnimation", callback)) return;
  // Starts from current, not from the fill on screen, so a repeated call begins at the same ratio
  // unless current was changed in between.
  TweenFill(GetProgressRatio(current), GetProgressRatio(progress), animationTime, std::move(callback));
}

void ProgressBar::UpdateRatio(float ratio) {
  SetFill(ratio);
  current = minimum + (maximum - minimum) * ratio;
}

void ProgressBar::UpdateRatioWithAnimation(float ratio, float animationTime, Callback callback) {
  if (!CheckRange("UpdateRatioWithAnimation", callback)) return;
  TweenFill(GetProgressRatio(current), ratio, animationTime, std::move(callback));
}

void ProgressBar::UpdateRatioWithAnimation(float fromRatio, float toRatio, float animationTime, Callback callback) {
  // No range check is needed: both ratios are given, so nothing is divided by the range.
  current = minimum + (maximum - minimum) * toRatio;
  TweenFill(fromRatio, toRatio, animationTime, std::move(callback));
}

void ProgressBar::SetFillColor(pf::Color color) {
  if (fill) fill->color = color;
}

void ProgressBar::SetFill(float ratio) {
  if (mask) mask->fillAmount = ratio;
}

void ProgressBar::TweenFill(float from, float to, float duration, Callback callback) {
  SetFill(from);
  // The tween holds its own reference, so assigning another mask later does not redirect a running
  // tween.
  pf::Ref<pf::UIImage> target = mask;
  // Tied to the mask: the tween dies with it. A running tween on the same mask is left alone.
  pf::Tween tween = pf::Tweens::Float(
      from, to, duration, [target](float v) { if (target) target->fillAmount = v; }, target.Get());
  tween.SetEase(pf::Ease::Linear);
  if (callback) tween.OnComplete(std::move(callback));
}

bool ProgressBar::CheckRange(const char* operation, const Callback& callback) {
  if (HasRange()) return true;
  pf::Log::Warning(std::string("progress bar ") + gameObject()->Name() + ": " + operation +
                   " with an empty range (minimum == maximum == " + std::to_string(maximum) +
                   "); the fill is left as it is");
  // The callback still runs, so a caller waiting for the end of the animation is not left hanging.
  if (callback) callback();
  return false;
}

float SegmentedProgressBar::GetProgressRatio(float progress) {
  if (!isEvenlyDistributed || segments.empty()) return ProgressBar::GetProgressRatio(progress);
  if (progress >= maximum) return 1;
  pf::Log::Debug("start calculate seg ratio");
  const float n = static_cast<float>(segments.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    // Finds the first bound at or above progress. With minimum 0 and bounds 10, 50, 100, a
    // progress of 30 lands in the second segment: part = 20 / 40 = 0.5, ratio = 1.5 / 3 = 0.5,
    // where the linear ratio would be 0.3.
    if (segments[i] < progress) continue;
    const float lower = i == 0 ? minimum : segments[i - 1];
    const float width = segments[i] - lower;
    // A segment without width is full once its bound is reached.
    const float part = width > 0 ? (progress - lower) / width : (progress >= segments[i] ? 1.f : 0.f);
    return (static_cast<float>(i) + part) / n;
  }
  // Reached when progress lies past the last bound but still below maximum.
  return 1;
}

}  // namespace Orvik::UI

namespace Orvik::View {

void ProgressBar::SetRatio(float ratio) {
  if (progressContentT) progressContentT->SetLocalScale({ratio, 1, 0});
}

void ProgressBar::IncreaseToRatio(float ratio, float duration, Callback progressFullAction) {
  // Stopped first, so two routines never write the same scale; the new one sets out from wherever
  // the old one left it.
  if (increaseCoroutine) StopCoroutine(increaseCoroutine);
  increaseCoroutine = StartCoroutine(Increase(ratio, duration, std::move(progressFullAction)));
}

pf::Ref<pf::GameObject> ProgressBar::ContentObject() const {
  return pf::Ref<pf::GameObject>(progressContentT ? progressContentT->gameObject() : nullptr);
}

pf::Routine ProgressBar::Increase(float ratio, float duration, Callback progressFullAction) {
  // The transform is held as a plain pointer, so this reference is what reveals that the object
  // has gone. It is tested again after the first leg and after the callback, since either may
  // outlive the object.
  pf::Ref<pf::GameObject> content = ContentObject();
  if (!content) co_return;
  pf::Transform* t = progressContentT;
  const float x = t->localScale().x;
  if (x > ratio) {
    // Both legs at the same speed: the first covers 1 - x, the second covers ratio.
    const float total = ratio + (1 - x);
    // From 0.8 to 0.2 the legs are 0.2 and 0.2, so split is 0.5 and each takes half the duration.
    // A zero total would divide by zero, hence the guard.
    const float split = total > 0 ? std::clamp((1 - x) / total, 0.f, 1.f) : 0.f;
    co_await AnimationManager::ILocalScaleTo(t, {1, 1}, split * duration);
    if (!content) co_return;
    if (progressFullAction) progressFullAction();
    if (!content) co_return;
    t->SetLocalScale({0, 1, 0});
    co_await AnimationManager::ILocalScaleTo(t, {ratio, 1}, (1 - split) * duration);
  } else {
    co_await AnimationManager::ILocalScaleTo(t, {ratio, 1}, duration);
  }
}

}  // namespace Orvik::View
