#pragma once
// Small frame-driven animations as routines.
//
// Every factory only builds a routine; the caller starts it on one of its components, keeps the
// handle to stop it, or awaits it inside a routine of its own:
//
//   StartCoroutine(AnimationManager::ILocalScaleTo(&transform(), {1.5f, 1.5f}, 0.5f, [this] { Done(); }));
//   co_await AnimationManager::IHideSprite(&icon->transform(), 0.3f, 0, nullptr);
//
// Stepping law of the timed members: on the step the routine starts it reads what it needs from
// the target and shows the start value; on every later frame its progress grows by the scaled
// frame time over the duration; once the accumulated time reaches the duration the exact end
// value is set, the callback (when given) runs and the routine ends. Values move linearly; a
// duration of 0 or less shows the start value for one frame and the end value on the next.
//
// A routine whose target is destroyed while it runs ends quietly, without its callback, like a
// routine that was stopped.
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/sprite.h"

namespace pf {
class RectTransform;
class UIImage;
class RawImage;
class Text;
}  // namespace pf

class AnimationManager {
 public:
  using FuncCallBack = std::function<void()>;
  // A source of routines for ConcateAnimations: the next routine, or nothing when it is exhausted.
  using RoutineSequence = std::function<std::optional<pf::Routine>()>;

  AnimationManager() = delete;

  // ---- Moves, scales, rotations ----
  // Local position (x, y, 0) from `from` to `to`.
  static pf::Routine ILocalMoveTo(pf::Transform* targetT, pf::Vec2 from, pf::Vec2 to, float moveTime,
                                  FuncCallBack func = nullptr);
  // Local position with z interpolated too.
  static pf::Routine ILocalMoveTo(pf::Transform* targetT, pf::Vec3 from, pf::Vec3 to, float moveTime,
                                  FuncCallBack func = nullptr);
  // World position (x, y, 0).
  static pf::Routine IWorldMoveTo(pf::Transform* targetT, pf::Vec2 from, pf::Vec2 to, float moveTime,
                                  FuncCallBack func = nullptr);
  // Local scale from the (x, y) it has when it starts; z is written as 0.
  static pf::Routine ILocalScaleTo(pf::Transform* targetT, pf::Vec2 to, float scaleTime, FuncCallBack func = nullptr);
  // Local z angle as a plain number (350 to 10 turns back through 180).
  static pf::Routine ILocalRotateZTo(pf::Transform* targetT, float to, float rotateTime, FuncCallBack func = nullptr);
  // Offsets the local position by fresh random amounts in [0, amplitude] on every step, then
  // puts it back at the recorded (x, y, 0).
  static pf::Routine IRandomShake(pf::Transform* targetT, float amplitude, float duration, FuncCallBack func = nullptr);
  // Swings the z angle between -amplitude/2 and +amplitude/2 (absolute angles), waiting
  // waitBetweenShake between swings; each swing counts one frame's time towards duration. Ends at
  // the z angle it started from.
  static pf::Routine IShakeLocalZRotation(pf::Transform* targetT, float amplitude, float duration,
                                          float waitBetweenShake, FuncCallBack func = nullptr);

  // Anchored position; no callback.
  static pf::Routine IRectTransformMove(pf::RectTransform* targetRt, pf::Vec2 from, pf::Vec2 to, float transformTime);
  // Height of the size delta from the height it has when it starts; the width is kept as it is
  // on every step.
  static pf::Routine IRectTransformHeightChange(pf::RectTransform* targetRt, float to, float transformTime);

  // ---- Endless moves (the caller stops them) ----
  // Shows the object once, then moves from -> to and to -> from, period / 2 each, for ever.
  static pf::Routine ILocalMoveBackAndForthRepeat(pf::Transform* targetT, pf::Vec2 from, pf::Vec2 to, float period);
  static pf::Routine IWorldMoveBackAndForthRepeat(pf::Transform* targetT, pf::Vec2 from, pf::Vec2 to, float period);
  static pf::Routine IRectMoveBackAndForthRepeat(pf::RectTransform* targetRT, pf::Vec2 from, pf::Vec2 to,
                                                 float period);
  // from -> to again and again, jumping back to `from` for each pass.
  static pf::Routine ILocalMoveToRepeat(pf::Transform* targetT, pf::Vec2 from, pf::Vec2 to, float moveTime);

  // ---- Chaining ----
  static pf::Routine ConcateTwoAnimation(pf::Routine a, pf::Routine b);
  static pf::Routine ConcateThreeAnimation(pf::Routine a, pf::Routine b, pf::Routine c);
  // Runs the routines in order, each to its end before the next is asked for.
  static pf::Routine ConcateAnimations(RoutineSequence sequence);
  static pf::Routine ConcateAnimations(std::vector<pf::Routine> routines);

  // ---- Utilities ----
  // Calls action on every direct child of t, in child order.
  static void ForeachChild(pf::Transform* t, const std::function<void(pf::Transform*)>& action);
  static void SetLocalZDeg(pf::Transform* targetT, float zDeg);
  // Shows t's object and, depth first, every descendant.
  static void SetAllActive(pf::Transform* t);

  // ---- Sprites: alpha and colour ----
  static void SetAlpha(pf::SpriteRenderer* renderer, float alpha);
  static void SetColor(pf::SpriteRenderer* renderer, pf::Color color);
  // SetAlpha on the sprite renderer of every object of the subtree.
  static void SetSpriteAlpha(pf::Transform* t, float alpha);

  // Subtree sprite fades: fromAlpha -> 1; 1 -> targetAlpha (then callback); fromAlpha -> toAlpha.
  static pf::Routine IEmergeSprite(pf::Transform* targetT, float hideTime, float fromAlpha);
  static pf::Routine IHideSprite(pf::Transform* targetT, float hideTime, float targetAlpha,
                                 FuncCallBack callback = nullptr);
  static pf::Routine IAlphaChangeSprite(pf::Transform* targetT, float changeTime, float fromAlpha, float toAlpha);

  static pf::Routine IColorTransition(pf::SpriteRenderer* spriteRenderer, pf::Color from, pf::Color to,
                                      float transitionTime, FuncCallBack func = nullptr);

  // ---- UI elements: alpha and colour ----
  // The text kind stands for both UI texts and text-mesh labels. Missing elements are ignored.
  static void SetAlpha(pf::Text* text, float alpha);
  static void SetAlpha(pf::UIImage* image, float alpha);
  static void SetAlpha(pf::RawImage* image, float alpha);
  static void SetColor(pf::UIImage* img, pf::Color color);
  static void SetColor(pf::Text* text, pf::Color color);
  static void SetColor(pf::RawImage* img, pf::Color color);
  // Subtree setters: t first, then its children in order, depth first; hidden objects included.
  static void SetUGUIAlpha(pf::Transform* t, float alpha);   // text labels
  static void SetUIAlpha(pf::Transform* t, float alpha);     // images and texts
  static void SetRawUIAlpha(pf::Transform* t, float alpha);  // raw images
  static void SetUIColor(pf::Transform* t, pf::Color color);  // images and texts
  // The image of t itself, then images and texts of everything below it (t's own text is kept).
  static void SetImageColor(pf::Transform* t, pf::Color color);

  // ---- UI fades (fixed start values: an emerge makes the elements transparent first) ----
  static pf::Routine IEmergeUI(pf::Transform* targetT, float hideTime);
  static pf::Routine IHideUI(pf::Transform* targetT, float hideTime);
  static pf::Routine IEmergeUGUI(pf::Transform* targetT, float hideTime);
  static pf::Routine IHideUGUI(pf::Transform* targetT, float hideTime);
  static pf::Routine IEmergeRawUI(pf::Transform* targetT, float hideTime);
  static pf::Routine IHideRawUI(pf::Transform* targetT, float hideTime);
  // The canvas group on targetT from 1 to 0; without one it logs and ends.
  static pf::Routine IHideCanvasGroup(pf::Transform* targetT, float hideTime);

  // Fade in, hold waitTime, fade out.
  static pf::Routine IFlashUI(pf::Transform* targetT, float showTime, float waitTime, float hideTime);
  static pf::Routine IFlashUGUI(pf::Transform* targetT, float showTime, float waitTime, float hideTime);

  static pf::Routine IColorTransition(pf::UIImage* image, pf::Color from, pf::Color to, float transitionTime,
                                      FuncCallBack func = nullptr);

  // Shows each colour for period / colours.size() seconds, flashCycleNum times through the list;
  // the text keeps the last colour. No colours or no cycles: nothing happens.
  static pf::Routine FlashTextBetweenColors(pf::Text* text, float period, int flashCycleNum,
                                            std::vector<pf::Color> colors);
  // Swaps sprite2, sprite1, sprite2, ... 2 x blinkTime times, waiting from about startPeriod to
  // exactly endPeriod between swaps, and ends showing sprite2.
  static pf::Routine IImageSwapWithLinearDecreasingPeriod(pf::UIImage* image, pf::SpritePtr sprite1,
                                                          pf::SpritePtr sprite2, int blinkTime, float startPeriod,
                                                          float endPeriod);
};
