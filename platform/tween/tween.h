#pragma once
// Tweens: values that move from where they are to a target over time, on a curve, alone or in
// sequences.
//
//   pf::Tweens::Move(bubble->transform(), target, 0.05f).SetEase(pf::Ease::OutQuad);
//   pf::Sequence s = pf::Tweens::Sequence();
//   s.AppendInterval(0.03f).AppendCallback([&] { Pop(); }).Append(pf::Tweens::Fade(sprite, 0, 0.25f));
//
// Timing
// - Tweens run in the engine's Animation phase, on the frame's scaled time (SetUpdate(true): real
//   time). A tween made before that phase takes its first step in the same frame, with that
//   frame's time; one made during the phase (from a tween callback) starts in the next frame.
// - A tween reads its start value on its first step (after its delay), so tweens appended in a
//   sequence start where the ones before them left the value. Its last step sets the end value
//   exactly and then runs OnComplete. A long frame may run several steps of a sequence at once;
//   callbacks still run in timeline order.
//
// Targets and lifetime
// - Every tween has a target: the GameObject of a Transform, the component it fades or colours,
//   or the owner given. When the target is destroyed its tweens die with it, silently (no
//   callbacks); a dead child of a sequence is skipped and the sequence goes on.
// - Kill(target) kills the tweens of that target, also inside sequences; a GameObject also stands
//   for the tweens of its components. Kill(target, true) first jumps them to their end (end values
//   and callbacks).
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pf {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InQuint, OutQuint, InOutQuint, InExpo, OutExpo, InOutExpo };
// The eased value of t in [0, 1] (0 at 0, 1 at 1).
float EaseValue(Ease ease, float t);

enum class LoopType { Restart, Yoyo };
enum class PathType { Linear, CatmullRom };
enum class RotateMode { Fast, Beyond360 };  // Fast: the shorter way round; Beyond360: as numbers

namespace detail {
class TweenCore;
class SequenceCore;
class TweenRunner;
}  // namespace detail

// A handle to a tween; copies share it. An empty handle (a tween that could not be made) accepts
// every call and does nothing.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

  // Running or waiting to run: not yet complete and not killed.
  bool IsActive() const;
  bool IsComplete() const;
  bool IsPlaying() const;  // active and not paused
  float Duration(bool include_loops = true) const;  // without the delay; infinite loops: infinity
  float Elapsed() const;  // time since the tween began, delay included

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // loops < 0: for ever. Sequences loop by restarting only (set their loops once they are built).
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // The end value is taken as an offset from the start value.
  Tween& SetRelative(bool relative = true);
  // True: real time, not affected by the time scale.
  Tween& SetUpdate(bool unscaled);
  // Ties the tween's life to another object as well (it dies when that object is destroyed).
  Tween& SetTarget(Object* target);
  Tween& OnStart(std::function<void()> fn);
  Tween& OnUpdate(std::function<void()> fn);
  Tween& OnComplete(std::function<void()> fn);

  void Pause();
  void Play();
  // Stops the tween; complete: first jumps to the end (end values, callbacks).
  void Kill(bool complete = false);
  void Complete() { Kill(true); }

  const std::shared_ptr<detail::TweenCore>& core() const { return core_; }

 protected:
  std::shared_ptr<detail::TweenCore> core_;
};

// A timeline of tweens, intervals and callbacks. Only new tweens can be added, and only before the
// sequence starts; add a sequence to another once it is built. Elements at the same time run in
// the order they were added.
class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(std::shared_ptr<detail::TweenCore> core) : Tween(std::move(core)) {}

  // Adds at the end of the timeline.
  Sequence& Append(const Tween& tween);
  // Adds at the start time of the element added last.
  Sequence& Join(const Tween& tween);
  // Adds at a time from the start of the sequence.
  Sequence& Insert(float at_seconds, const Tween& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& JoinCallback(std::function<void()> fn);
  Sequence& InsertCallback(float at_seconds, std::function<void()> fn);

  Sequence& SetEase(Ease ease) { Tween::SetEase(ease); return *this; }
  Sequence& SetDelay(float seconds) { Tween::SetDelay(seconds); return *this; }
  Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) { Tween::SetLoops(loops, type); return *this; }
  Sequence& SetUpdate(bool unscaled) { Tween::SetUpdate(unscaled); return *this; }
  Sequence& SetTarget(Object* target) { Tween::SetTarget(target); return *this; }
  Sequence& OnStart(std::function<void()> fn) { Tween::OnStart(std::move(fn)); return *this; }
  Sequence& OnUpdate(std::function<void()> fn) { Tween::OnUpdate(std::move(fn)); return *this; }
  Sequence& OnComplete(std::function<void()> fn) { Tween::OnComplete(std::move(fn)); return *this; }

 private:
  detail::SequenceCore* seq() const;
};

// Things that can be faded or coloured: anything with alpha()/SetAlpha(float), a float member
// `alpha`, color()/SetColor(Color) or a Color member `color`.
template <class T>
concept HasAlphaMethods = requires(T& t, float a) {
  { t.alpha() } -> std::convertible_to<float>;
  t.SetAlpha(a);
};
template <class T>
concept HasAlphaField = requires(T& t) { requires std::is_same_v<std::remove_cvref_t<decltype(t.alpha)>, float>; };
template <class T>
concept HasColorMethods = requires(T& t, Color c) {
  { t.color() } -> std::convertible_to<Color>;
  t.SetColor(c);
};
template <class T>
concept HasColorField = requires(T& t) { requires std::is_same_v<std::remove_cvref_t<decltype(t.color)>, Color>; };
template <class T>
concept Fadable = std::derived_from<T, Object> && (HasAlphaMethods<T> || HasAlphaField<T> || HasColorMethods<T> || HasColorField<T>);
template <class T>
concept Colorable = std::derived_from<T, Object> && (HasColorMethods<T> || HasColorField<T>);

class Tweens {
 public:
  // Moves: world or local position; one axis; along a path through points (from where the
  // object is at the start). resolution: samples per path segment for even speed.
  static Tween Move(Transform& t, Vec3 to, float duration);
  static Tween MoveX(Transform& t, float to, float duration);
  static Tween MoveY(Transform& t, float to, float duration);
  static Tween LocalMove(Transform& t, Vec3 to, float duration);
  static Tween LocalMoveX(Transform& t, float to, float duration);
  static Tween LocalMoveY(Transform& t, float to, float duration);
  static Tween Path(Transform& t, std::vector<Vec3> points, float duration, PathType type = PathType::CatmullRom,
                    int resolution = 10, bool local = false);
  // Local scale: all three axes, uniform, one axis.
  static Tween Scale(Transform& t, Vec3 to, float duration);
  static Tween Scale(Transform& t, float to, float duration);
  static Tween ScaleX(Transform& t, float to, float duration);
  static Tween ScaleY(Transform& t, float to, float duration);
  // Rotation about z in degrees, world or local.
  static Tween Rotate(Transform& t, float to_degrees, float duration, RotateMode mode = RotateMode::Fast);
  static Tween LocalRotate(Transform& t, float to_degrees, float duration, RotateMode mode = RotateMode::Fast);
  // Shakes of the local position, local rotation or local scale that end where they began.
  // vibrato: swings per second; randomness: degrees of spread of each new direction (0..180).
  static Tween ShakePosition(Transform& t, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                             bool fade_out = true);
  static Tween ShakePosition(Transform& t, float duration, float strength = 1, int vibrato = 10,
                             float randomness = 90, bool fade_out = true) {
    return ShakePosition(t, duration, Vec3{strength, strength, 0}, vibrato, randomness, fade_out);
  }
  static Tween ShakeRotation(Transform& t, float duration, float strength_degrees = 90, int vibrato = 10,
                             bool fade_out = true);
  static Tween ShakeScale(Transform& t, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                          bool fade_out = true);

  // Fades and colours of anything Fadable / Colorable (sprites, images, texts, canvas groups).
  template <Fadable T>
  static Tween Fade(T* target, float to, float duration) {
    if (!target) return NoTarget("Fade");
    return To(target, [target] { return GetAlpha(*target); }, [target](float a) { SetAlphaOf(*target, a); }, to,
              duration);
  }
  template <Colorable T>
  static Tween ColorTo(T* target, Color to, float duration) {
    if (!target) return NoTarget("ColorTo");
    return To(target, [target] { return GetColor(*target); }, [target](Color c) { SetColorOf(*target, c); }, to,
              duration);
  }
  // Any value, through a getter and a setter, owned by owner (null: no owner).
  static Tween To(Object* owner, std::function<float()> get, std::function<void(float)> set, float to, float duration);
  static Tween To(Object* owner, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float duration);
  static Tween To(Object* owner, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to, float duration);
  static Tween To(Object* owner, std::function<Color()> get, std::function<void(Color)> set, Color to, float duration);
  // A float from a fixed start, handed to on_value on every step.
  static Tween Float(float from, float to, float duration, std::function<void(float)> on_value, Object* owner = nullptr);

  static pf::Sequence Sequence();
  // Calls fn after delay seconds (a tween: it can be killed, given a target, made unscaled).
  static Tween DelayedCall(float delay, std::function<void()> fn, Object* owner = nullptr);

  // Kills the tweens of target (see above); returns how many top-level tweens were affected.
  static int Kill(Object* target, bool complete = false);
  static int Kill(Transform& t, bool complete = false) { return Kill(t.gameObject(), complete); }
  static int KillAll(bool complete = false);
  static bool IsTweening(Object* target);
  // Number of running top-level tweens.
  static int ActiveCount();

 private:
  static Tween NoTarget(const char* what);
  template <class T>
  static float GetAlpha(T& t) {
    if constexpr (HasAlphaMethods<T>) return t.alpha();
    else if constexpr (HasAlphaField<T>) return t.alpha;
    else return GetColor(t).a;
  }
  template <class T>
  static void SetAlphaOf(T& t, float a) {
    if constexpr (HasAlphaMethods<T>) t.SetAlpha(a);
    else if constexpr (HasAlphaField<T>) t.alpha = a;
    else SetColorOf(t, GetColor(t).WithAlpha(a));
  }
  template <class T>
  static Color GetColor(T& t) {
    if constexpr (HasColorMethods<T>) return t.color();
    else return t.color;
  }
  template <class T>
  static void SetColorOf(T& t, Color c) {
    if constexpr (HasColorMethods<T>) t.SetColor(c);
    else t.color = c;
  }
};

}  // namespace pf
