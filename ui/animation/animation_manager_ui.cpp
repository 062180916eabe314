// The UI half of the animation library: rect transforms, alpha and colour setters, fades, flashes,
// colour cycling and sprite blinking.
#include <utility>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/animation/animation_manager.h"
#include "ui/animation/animation_steps.h"

using namespace pf;
using anim::Animate;
using anim::Mix;

namespace {

// Images and texts, not raw images: the kinds the "UI" setters touch.
template <class F>
void ForEachImageAndText(Transform* t, F&& fn) {
  // The dynamic_cast order picks the fn overload: fn receives a UIImage* or a Text*, so a generic
  // lambda resolves to the matching SetAlpha or SetColor. A Graphic of any other kind falls
  // through both tests and stays untouched.
  anim::ForEachInSubtree<Graphic>(t, [&](Graphic* g) {
    if (auto* image = dynamic_cast<UIImage*>(g)) fn(image);
    else if (auto* text = dynamic_cast<Text*>(g)) fn(text);
  });
}

// Watches the RectTransform itself, where the version in anim watches the game object. A null
// pointer gives an empty Ref, and Animate then ends before it touches the target.
Ref<Object> LifeOf(RectTransform* rt) { return Ref<Object>(rt); }

}  // namespace

// ---- Rect transforms ----

Routine AnimationManager::IRectTransformMove(RectTransform* targetRt, Vec2 from, Vec2 to, float transformTime) {
  // Animate applies t = 0 on its first step, so the target jumps to from wherever it stood. With
  // transformTime 0.5, frames adding up to 0.25 put it halfway.
  return Animate(LifeOf(targetRt), transformTime,
                 [targetRt, from, to] {
                   return [targetRt, from, to](float t) { targetRt->SetAnchoredPosition(Mix(from, to, t)); };
                 },
                 nullptr);
}

Routine AnimationManager::IRectTransformHeightChange(RectTransform* targetRt, float to, float transformTime) {
  return Animate(LifeOf(targetRt), transformTime,
                 [targetRt, to] {
                   // Read when the animation begins, not when the routine is made, so a height
                   // change queued after another starts from the height that one left.
                   float from = targetRt->sizeDelta().y;
                   return [targetRt, from, to](float t) {
                     // The width is read again on every frame, so something else may change it
                     // while the height is moving.
                     targetRt->SetSizeDelta({targetRt->sizeDelta().x, Mix(from, to, t)});
                   };
                 },
                 nullptr);
}

Routine AnimationManager::IRectMoveBackAndForthRepeat(RectTransform* targetRT, Vec2 from, Vec2 to, float period) {
  // Each leg builds a new Ref from the raw pointer, so the target must be known to be alive before
  // a leg starts. The loop has no other end than the death of the target; the caller has to stop
  // it otherwise.
  Ref<Object> life = LifeOf(targetRT);
  for (;;) {
    if (!life) co_return;
    co_await IRectTransformMove(targetRT, from, to, period / 2);
    if (!life) co_return;
    co_await IRectTransformMove(targetRT, to, from, period / 2);
  }
}

// ---- Setters ----

void AnimationManager::SetAlpha(Text* text, float alpha) {
  if (text) text->color.a = alpha;
}
void AnimationManager::SetAlpha(UIImage* image, float alpha) {
  if (image) image->color.a = alpha;
}
void AnimationManager::SetAlpha(RawImage* image, float alpha) {
  if (image) image->color.a = alpha;
}
void AnimationManager::SetColor(UIImage* img, Color color) {
  if (img) img->color = color;
}
void AnimationManager::SetColor(Text* text, Color color) {
  if (text) text->color = color;
}
void AnimationManager::SetColor(RawImage* img, Color color) {
  if (img) img->color = color;
}

// Alpha is overwritten, not scaled: a text designed at 0.5 stands at 1 after an emerge.
void AnimationManager::SetUGUIAlpha(Transform* t, float alpha) {
  anim::ForEachInSubtree<Text>(t, [alpha](Text* x) { SetAlpha(x, alpha); });
}

void AnimationManager::SetUIAlpha(Transform* t, float alpha) {
  ForEachImageAndText(t, [alpha](auto* x) { SetAlpha(x, alpha); });
}

void AnimationManager::SetRawUIAlpha(Transform* t, float alpha) {
  anim::ForEachInSubtree<RawImage>(t, [alpha](RawImage* x) { SetAlpha(x, alpha); });
}

void AnimationManager::SetUIColor(Transform* t, Color color) {
  ForEachImageAndText(t, [color](auto* x) { SetColor(x, color); });
}

void AnimationManager::SetImageColor(Transform* t, Color color) {
  // The object's own images are coloured but a text on the same object is not. From the children
  // down, images and texts both take the colour.
  if (!t) return;
  for (UIImage* image : t->gameObject()->GetComponents<UIImage>()) SetColor(image, color);
  GameObject* go = t->gameObject();
  for (int i = 0; i < go->ChildCount(); ++i)
    if (!go->GetChild(i)->IsDestroyPending()) SetUIColor(&go->GetChild(i)->transform(), color);
}

// ---- Fades ----

Routine AnimationManager::IEmergeUI(Transform* targetT, float hideTime) {
  // hideTime is the duration here as well. The first step sets alpha 0, so a subtree that was
  // visible disappears before it fades in.
  return anim::Fade(targetT, hideTime, 0, 1, &SetUIAlpha, nullptr);
}
Routine AnimationManager::IHideUI(Transform* targetT, float hideTime) {
  return anim::Fade(targetT, hideTime, 1, 0, &SetUIAlpha, nullptr);
}
Routine AnimationManager::IEmergeUGUI(Transform* targetT, float hideTime) {
  return anim::Fade(targetT, hideTime, 0, 1, &SetUGUIAlpha, nullptr);
}
Routine AnimationManager::IHideUGUI(Transform* targetT, float hideTime) {
  return anim::Fade(targetT, hideTime, 1, 0, &SetUGUIAlpha, nullptr);
}
Routine AnimationManager::IEmergeRawUI(Transform* targetT, float hideTime) {
  return anim::Fade(targetT, hideTime, 0, 1, &SetRawUIAlpha, nullptr);
}
Routine AnimationManager::IHideRawUI(Transform* targetT, float hideTime) {
  return anim::Fade(targetT, hideTime, 1, 0, &SetRawUIAlpha, nullptr);
}

Routine AnimationManager::IHideCanvasGroup(Transform* targetT, float hideTime) {
  CanvasGroup* group = targetT ? targetT->gameObject()->GetComponent<CanvasGroup>() : nullptr;
  if (!group) {
    Log::Error("No canvas group on transform");
    co_return;
  }
  // The fade is tied to the group, so it stops if that component goes. It starts at 1 whatever
  // alpha the group had.
  co_await Animate(
      Ref<Object>(group), hideTime, [group] { return [group](float t) { group->alpha = Mix(1.f, 0.f, t); }; },
      nullptr);
}

// Runs the three parts one after another and leaves the subtree at alpha 0, still active.
Routine AnimationManager::IFlashUI(Transform* targetT, float showTime, float waitTime, float hideTime) {
  co_await IEmergeUI(targetT, showTime);
  co_await WaitForSeconds{waitTime};
  co_await IHideUI(targetT, hideTime);
}

Routine AnimationManager::IFlashUGUI(Transform* targetT, float showTime, float waitTime, float hideTime) {
  co_await IEmergeUGUI(targetT, showTime);
  co_await WaitForSeconds{waitTime};
  co_await IHideUGUI(targetT, hideTime);
}

Routine AnimationManager::IColorTransition(UIImage* image, Color from, Color to, float transitionTime,
                                           FuncCallBack func) {
  // func runs after the final colour is set, and is dropped if the image dies on the way.
  return Animate(Ref<Object>(image), transitionTime,
                 [image, from, to] { return [image, from, to](float t) { image->color = Mix(from, to, t); }; },
                 std::move(func));
}

// ---- Cycling and blinking ----

Routine AnimationManager::FlashTextBetweenColors(Text* text, float period, int flashCycleNum,
                                                 std::vector<Color> colors) {
  Ref<Text> label(text);
  // An empty list must stop here, since its size is the divisor of the period and colors[0] is
  // read below.
  if (!label || flashCycleNum <= 0 || colors.empty()) co_return;
  const float sub_period = period / static_cast<float>(colors.size());
  size_t index = 0;
  int cycles = 0;
  double time_count = 0;
  label->color = colors[index];
  for (;;) {
    co_await NextFrame{};
    if (!label) co_return;
    time_count += Time::deltaTime();
    // One change at most per frame; the rest of the time carries over.
    if (time_count >= sub_period - 1e-6) {
      // Subtracting keeps the rhythm when frames are late. With period 1.2 and three colours a
      // step is 0.4; a frame of 1.0 moves one colour and leaves 0.6, so the next frame moves
      // again.
      time_count -= sub_period;
      if (++index == colors.size()) {
        index = 0;
        if (++cycles >= flashCycleNum) co_return;  // keeps the last colour of the list
      }
    }
    label->color = colors[index];
  }
}

Routine AnimationManager::IImageSwapWithLinearDecreasingPeriod(UIImage* image, SpritePtr sprite1,
                                                               SpritePtr sprite2, int blinkTime, float startPeriod,
                                                               float endPeriod) {
  Ref<UIImage> target(image);
  if (!target) co_return;
  const int swaps = 2 * blinkTime;
  bool flipped = false;
  for (int count = 0; count < swaps; ++count) {
    // The waits shrink in equal steps and end on endPeriod. With blinkTime 2, startPeriod 0.5 and
    // endPeriod 0.1 there are four: 0.4, 0.3, 0.2, 0.1.
    co_await WaitForSeconds{pf::Lerp(startPeriod, endPeriod, static_cast<float>(count + 1) / swaps)};
    if (!target) co_return;
    target->SetSprite(flipped ? sprite1 : sprite2);
    flipped = !flipped;
  }
  // The number of swaps is even, so the loop ends on sprite1; this replaces it in the same step.
  // With blinkTime 0 the loop is skipped and sprite2 appears at once.
  target->SetSprite(sprite2);
}
