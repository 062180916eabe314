/*
 * Runs timed animations: each frame the runner moves the unpaused top-level tweens forward, and
 * they write eased values through setters. A factory such as Move builds a core, registers it with
 * the runner and returns a handle that shares it. TweenCore::Goto turns a time into a loop number
 * and a time within that loop, then calls Apply, which subclasses implement for values, rotations,
 * paths, shakes and sequences. A sequence adopts its children and drives them through the same
 * Goto. Start values are read at the first step past the delay, so settings that shape them must
 * be made before it.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace pf {

// Maps linear progress to eased progress. The ends return exactly 0 and 1 before any formula runs,
// because InExpo alone would give 2^-10 at 0, and ValueCore::Apply compares against the exact
// ends. InOutQuad shows the two mirrored halves: 0.25 gives 0.125 and 0.75 gives 0.875.
float EaseValue(Ease ease, float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: return 1 - std::pow(1 - t, 5.f);
    case Ease::InOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(-2 * t + 2, 5.f) / 2;
    case Ease::InExpo: return std::pow(2.f, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2.f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2 : (2 - std::pow(2.f, -20 * t + 10)) / 2;
  }
  return t;
}

namespace detail {

namespace {
// Frame times add up in float steps (0.02f is a little under 0.02); this much short of a mark
// still reaches it.
constexpr double kEpsilon = 1e-5;
// Length of a tween with a negative loop count; no finite time reaches it.
constexpr double kInfinite = std::numeric_limits<double>::infinity();

// These Blend and Add overloads give the value types one common form, so ValueCore can be written
// once as a template.
float Blend(float a, float b, float e) { return a + (b - a) * e; }
Vec2 Blend(Vec2 a, Vec2 b, float e) { return a + (b - a) * e; }
Vec3 Blend(Vec3 a, Vec3 b, float e) { return a + (b - a) * e; }
Color Blend(Color a, Color b, float e) { return Color::Lerp(a, b, e); }
float Add(float a, float b) { return a + b; }
Vec2 Add(Vec2 a, Vec2 b) { return a + b; }
Vec3 Add(Vec3 a, Vec3 b) { return a + b; }
// Adds channel by channel without a cap, so a relative colour tween may aim beyond 1.
Color Add(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
}  // namespace

// The shared state and clock of a tween. Handles, the runner and sequences all hold it by
// shared_ptr, so a handle can still be asked about a tween that has ended.
class TweenCore {
 public:
  virtual ~TweenCore() = default;

  // Settings.
  Ease ease = Ease::Linear;
  float delay = 0;
  float duration = 0;
  int loops = 1;
  LoopType loop_type = LoopType::Restart;
  bool relative = false;
  bool unscaled = false;
  std::function<void()> on_start, on_update, on_complete;
  Ref<Object> target;
  // Only compared, never dereferenced, and Matches does so only after Alive has confirmed the
  // target.
  GameObject* target_object = nullptr;  // the target, or the object of a component target
  // Tells a tween that never had a target from one whose target was destroyed; the Ref alone reads
  // as empty in both cases.
  bool has_target = false;
  Ref<Object> link;
  bool has_link = false;

  // State.
  double elapsed = 0;
  bool started = false;
  bool complete = false;
  bool killed = false;
  bool paused = false;
  bool nested = false;  // driven by a sequence

  // Remembers the owning game object of a component as well, so killing by the component or by its
  // game object finds the tween. The reverse does not hold: a tween on the game object is not
  // found through one of its components.
  void SetTarget(Object* object) {
    target = Ref<Object>(object);
    has_target = object != nullptr;
    if (auto* go = dynamic_cast<GameObject*>(object))
      target_object = go;
    else if (auto* c = dynamic_cast<Component*>(object))
      target_object = c->gameObject();
  }

  bool Alive() const { return (!has_target || target) && (!has_link || link); }
  // The link is left out on purpose of matching: it limits the tween's life but does not make the
  // tween belong to that object.
  bool Matches(const Object* object) const {
    if (!object || !Alive()) return false;
    return target.Get() == object || (target_object && target_object == object);
  }
  bool Active() const { return !killed && !complete; }

  // Uses the length of one loop times the count, so 0.5 seconds with 3 loops gives 1.5; a negative
  // count is endless.
  double LoopsDuration() const { return loops < 0 ? kInfinite : double(duration) * loops; }
  // The delay counts once, before the first loop, and is not repeated between loops.
  double FullDuration() const { return delay + LoopsDuration(); }

  // Goes to position p: the time since the tween began, delay included.
  void Goto(double p) {
    // A step on a finished or killed tween does nothing, which lets callbacks and sequences call
    // this freely.
    if (!Active()) return;
    // Checked before any getter or setter runs, since those write to the target. A tween that ends
    // this way does not call on_complete.
    if (!Alive()) {
      killed = true;
      return;
    }
    // Stored even while the delay still runs, because the runner computes the next position from
    // it.
    elapsed = p;
    if (p < delay - kEpsilon) return;
    // The flag is set before Startup and on_start, so a callback that finishes the tween re-enters
    // Goto without starting it twice.
    if (!started) {
      started = true;
      Startup();
      if (on_start) on_start();
      // User code has just run and may have killed or finished the tween; the same check follows
      // each later call out.
      if (!Active()) return;
    }
    double t = std::max(0.0, p - delay);
    double total = LoopsDuration();
    // With a total of 1 second, a position of 0.999995 already counts as the end, so float drift
    // does not cost an extra frame.
    bool done = t >= total - kEpsilon;
    int loop = 0;
    double local = 0;
    // A zero duration ends in a single step, even with endless loops, and avoids the division
    // below. The last loop's number is still used, so a yoyo of 2 loops ends on its start value.
    if (duration <= 0) {
      loop = loops < 0 ? 0 : std::max(0, loops - 1);
      local = 0;
      done = true;
    } else if (done) {
      // Dividing the time at the very end would give loop number `loops`, one too many, so the
      // last loop is named directly and placed at its full length.
      loop = loops - 1;
      local = duration;
    } else {
      // With a duration of 0.5, a time of 1.2 falls in loop 2 at local time 0.2.
      loop = static_cast<int>(std::floor(t / duration));
      local = t - double(loop) * duration;
    }
    Apply(local, loop, done);
    if (!Active()) return;
    if (on_update) on_update();
    if (!Active()) return;
    if (done) {
      // Set before the callback, so inside on_complete the handle reports completion and a Kill
      // there has no effect.
      complete = true;
      if (on_complete) on_complete();
    }
  }

  // Jumps to the end (end values and callbacks) and stops.
  void Finish() {
    // An endless tween has no end to jump to, so it just stops where it is. A tween that has not
    // started yet still reads its start and calls on_start on the way through Goto.
    if (Active() && loops >= 0) Goto(FullDuration());
    killed = true;
  }

  // Kills this tween (or the parts of it) that belong to object; true when any did.
  virtual bool KillMatching(const Object* object, bool complete_first) {
    // Returns false for a tween that has already ended, so callers count only those stopped by
    // this call.
    if (!Active() || !Matches(object)) return false;
    if (complete_first)
      Finish();
    else
      killed = true;
    return true;
  }

 protected:
  // Called once in a tween's life. A rewind by a sequence does not reset `started`, so later loops
  // reuse what was computed here.
  virtual void Startup() {}
  // local: time in the current loop, in [0, duration]; done: this is the last step.
  virtual void Apply(double local, int loop, bool done) = 0;

  // The eased progress of a tweener at local time, with yoyo loops running backwards.
  float Progress(double local, int loop, bool done) const {
    // The flip on odd yoyo loops comes before the easing, so the way back retraces the same curve.
    // InQuad a quarter into loop 1 goes from 0.25 to 0.75 and gives 0.5625.
    float u = duration > 0 ? float(local / duration) : 1.f;
    if (loop_type == LoopType::Yoyo && loop % 2 == 1) u = 1 - u;
    // The last step ignores the computed fraction and takes the exact end: 0 after an even number
    // of yoyo loops, otherwise 1.
    if (done) u = (loop_type == LoopType::Yoyo && loop % 2 == 1) ? 0.f : 1.f;
    return EaseValue(ease, u);
  }
};

// A value of type T, read at the start and written on every step.
template <class T>
class ValueCore : public TweenCore {
 public:
  std::function<T()> get;
  std::function<void(T)> set;
  T to{};
  // When set, `from` replaces the getter as the start value.
  bool has_from = false;
  T from{};

 protected:
  T start_{}, end_{};

  void Startup() override {
    start_ = has_from ? from : (get ? get() : T{});
    // In relative mode `to` is an offset: a start of 3 with `to` 2 ends at 5.
    end_ = relative ? Add(start_, to) : to;
    Adjust();
  }
  // Lets a subclass change the end after the start is known.
  virtual void Adjust() {}
  // The exact value for either end. Blending at 1 could miss the end by a rounding error, and
  // RotationCore writes a different number here than it blends towards.
  virtual T FinalValue(bool at_end) const { return at_end ? end_ : start_; }

  void Apply(double local, int loop, bool done) override {
    float e = Progress(local, loop, done);
    // Without a setter the tween still keeps time and its callbacks still run.
    if (!set) return;
    // Comparing floats for equality works here because EaseValue returns exactly 1 and 0 at the
    // ends.
    if (e == 1)
      set(FinalValue(true));
    else if (e == 0)
      set(FinalValue(false));
    else
      set(Blend(start_, end_, e));
  }
};

// A rotation that goes the short way round, landing on exactly the angle asked for.
class RotationCore : public ValueCore<float> {
 public:
  RotateMode mode = RotateMode::Fast;

 protected:
  void Adjust() override {
    if (mode != RotateMode::Fast || relative) return;
    // From 350 to 10 the difference is -340, which becomes +20, so the blend runs from 350 to 370
    // instead of turning back almost a full circle.
    float d = std::fmod(end_ - start_, 360.f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    end_ = start_ + d;
  }
  // The blend may end on an equivalent angle such as 370, so the last write puts the requested 10
  // there. Relative turns and the other modes keep the end as computed.
  float FinalValue(bool at_end) const override { return at_end && mode == RotateMode::Fast && !relative ? to : ValueCore::FinalValue(at_end); }
};

// A curve through points, walked at an even speed.
class PathCore : public ValueCore<Vec3> {
 public:
  std::vector<Vec3> points;
  PathType type = PathType::CatmullRom;
  int resolution = 10;

 protected:
  std::vector<Vec3> nodes_;  // start, then the points
  // One row of a table from distance travelled to curve parameter. Equal parameter steps cover
  // unequal lengths of curve, so Apply looks up by distance to keep the speed even.
  struct Sample {
    float distance;  // along the path from the start
    float param;     // segment index + fraction
  };
  std::vector<Sample> samples_;

  void Startup() override {
    ValueCore::Startup();
    nodes_.clear();
    nodes_.push_back(start_);
    // Relative points are each offsets from the start, not from the point before.
    for (Vec3 p : points) nodes_.push_back(relative ? start_ + p : p);
    // Replaces the end set by the base class, so the last node decides where the path stops, not
    // `to`.
    end_ = nodes_.back();
    int segments = static_cast<int>(nodes_.size()) - 1;
    // A straight segment needs only its end as a sample. A curve through 3 points at resolution 10
    // gets 30 samples plus the one at the start.
    int per = type == PathType::Linear ? 1 : std::max(1, resolution);
    samples_.clear();
    samples_.push_back({0, 0});
    Vec3 prev = start_;
    float length = 0;
    for (int s = 0; s < segments; ++s)
      for (int i = 1; i <= per; ++i) {
        float param = s + float(i) / per;
        // At reads nodes_, which therefore has to be filled before this loop.
        Vec3 p = At(param);
        length += Vec3::Distance(prev, p);
        samples_.push_back({length, param});
        prev = p;
      }
  }

  // Gives the curve neighbours beyond both ends. It needs at least two nodes; At returns earlier
  // when there is only one.
  Vec3 Node(int i) const {
    int n = static_cast<int>(nodes_.size());
    if (i < 0) return nodes_[0] * 2 - nodes_[1];  // a mirrored point before the start
    if (i >= n) return nodes_[n - 1] * 2 - nodes_[n - 2];  // and after the end
    return nodes_[i];
  }

  Vec3 At(float param) const {
    int n = static_cast<int>(nodes_.size());
    if (n == 1) return nodes_[0];
    // The whole part of param picks the segment and the rest is the position in it: 1.25 is a
    // quarter into segment 1. The clamp places the last node at the end of the last segment
    // instead of opening one past it.
    int s = std::clamp(static_cast<int>(std::floor(param)), 0, n - 2);
    float u = param - s;
    Vec3 p1 = Node(s), p2 = Node(s + 1);
    if (type == PathType::Linear) return Vec3::Lerp(p1, p2, u);
    Vec3 p0 = Node(s - 1), p3 = Node(s + 2);
    float u2 = u * u, u3 = u2 * u;
    // A Catmull-Rom cubic: it equals p1 at u = 0 and p2 at u = 1, so the curve passes through each
    // point, while p0 and p3 shape the tangents.
    return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 + (p1 * 3 - p0 - p2 * 3 + p3) * u3) * 0.5f;
  }

  void Apply(double local, int loop, bool done) override {
    float e = Progress(local, loop, done);
    if (!set) return;
    if (e >= 1) return set(end_);
    if (e <= 0 || samples_.size() < 2) return set(start_);
    float total = samples_.back().distance;
    // The eased progress is a share of the length. With linear samples at distances 0, 2 and 6,
    // progress 0.5 asks for distance 3, a quarter between the last two, which is parameter 1.25.
    float d = e * total;
    auto it = std::lower_bound(samples_.begin(), samples_.end(), d,
                               [](const Sample& s, float v) { return s.distance < v; });
    // Reached when the path has no length, as when all points lie on the start. It also guarantees
    // a row before `it` for the interpolation below.
    if (it == samples_.begin()) return set(start_);
    if (it == samples_.end()) return set(end_);
    const Sample& b = *it;
    const Sample& a = *(it - 1);
    float span = b.distance - a.distance;
    float f = span > 0 ? (d - a.distance) / span : 0;
    set(At(a.param + (b.param - a.param) * f));
  }
};

// Swings around the start value and comes back to it.
class ShakeCore : public ValueCore<Vec3> {
 public:
  Vec3 strength{1, 1, 0};
  // Swings per second: Startup multiplies it by the duration.
  int vibrato = 10;
  float randomness = 90;
  bool fade_out = true;
  bool angle_only = false;  // shakes x alone (a rotation)
  // Must not be zero, because the shifts and xors in NextRandom would then give zero forever.
  uint64_t seed = 1;

 protected:
  std::vector<Vec3> offsets_;

  // An xorshift step; the upper 53 bits of the state are scaled by 2^-53 into a fraction.
  float NextRandom() {  // [0, 1)
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return float((seed >> 11) * (1.0 / 9007199254740992.0));
  }

  // Does not call the base version, so `to`, `from` and relative mode have no effect on a shake.
  // The swings are drawn once, and repeated loops play the same ones.
  void Startup() override {
    start_ = get ? get() : Vec3{};
    end_ = start_;
    // Number of intervals between offsets. Vibrato 10 over 0.5 seconds gives 5: a zero offset, 4
    // swings and a closing zero.
    int n = std::max(2, static_cast<int>(std::lround(vibrato * duration)));
    offsets_.assign(1, Vec3{});
    float angle = NextRandom() * 360.f;
    for (int i = 1; i < n; ++i) {
      // Fading shrinks the swings evenly; with 5 intervals the factors are 0.8, 0.6, 0.4 and 0.2.
      float k = fade_out ? 1.f - float(i) / n : 1.f;
      if (angle_only) {
        float sign = i % 2 ? 1.f : -1.f;
        // Sides alternate strictly, and each swing reaches between half and all of the faded
        // strength.
        offsets_.push_back({sign * strength.x * k * (0.5f + 0.5f * NextRandom()), 0, 0});
        continue;
      }
      // Each swing heads roughly back the other way, spread by the randomness.
      angle = angle + 180.f + (NextRandom() * 2 - 1) * randomness;
      // With a randomness of 90, a swing points between 90 and 270 degrees away from the one
      // before.
      float r = angle * kDeg2Rad;
      offsets_.push_back({std::cos(r) * strength.x * k, std::sin(r) * strength.y * k, 0});
    }
    // The closing zero leads the motion back to the start value, so the end does not jump.
    offsets_.push_back(Vec3{});
  }

  void Apply(double local, int loop, bool done) override {
    float e = Progress(local, loop, done);
    if (!set) return;
    if (e >= 1 || e <= 0 || offsets_.size() < 2) return set(start_);
    float pos = e * float(offsets_.size() - 1);
    // Six offsets at progress 0.5 give position 2.5, halfway between offsets 2 and 3. The cap
    // keeps i + 1 inside the list.
    int i = std::min(static_cast<int>(pos), static_cast<int>(offsets_.size()) - 2);
    set(start_ + Vec3::Lerp(offsets_[i], offsets_[i + 1], pos - i));
  }
};

// Runs nothing itself; used for delayed calls and plain intervals.
class EmptyCore : public TweenCore {
 protected:
  void Apply(double, int, bool) override {}
};

// A timeline that is itself a tween, so sequences can be nested. Its Apply moves the children to
// their place in the current loop.
class SequenceCore : public TweenCore {
 public:
  struct Item {
    // Seconds from the start of a loop; the sequence's own delay is not part of it.
    double at;
    std::shared_ptr<TweenCore> tween;  // null: a callback
    std::function<void()> callback;
    bool fired = false;
  };
  std::vector<Item> items;  // in order of start time, then of addition
  double last_at = 0;       // start time of the element added last

  void Add(double at, std::shared_ptr<TweenCore> tween, std::function<void()> callback) {
    // Run calls user callbacks while it walks the items, so the list must stay fixed from the
    // first step on.
    if (started) {
      Log::Warning("Tweens: a sequence cannot change once it has started");
      return;
    }
    at = std::max(0.0, at);
    Item item{at, std::move(tween), std::move(callback)};
    // upper_bound places an element after those with the same start time, which keeps the order of
    // addition. Run relies on this sorting to stop early.
    auto pos = std::upper_bound(items.begin(), items.end(), at, [](double v, const Item& i) { return v < i.at; });
    items.insert(pos, std::move(item));
    last_at = at;
    Recompute();
  }

  void Prepend(double seconds) {
    if (started || seconds <= 0) return;
    // Everything already placed moves back together, so the distances between elements stay the
    // same.
    for (auto& i : items) i.at += seconds;
    last_at += seconds;
    duration = float(duration + seconds);
    Recompute();
  }

  void Extend(double seconds) {
    if (started || seconds <= 0) return;
    // The interval counts as the last element. With a length of 2 and an interval of 1, a
    // following Join starts at 2 and a following Append at 3.
    last_at = duration;
    duration = float(duration + seconds);
  }

  // If the sequence itself belongs to the object, it ends as a whole. Otherwise only matching
  // children end, at any depth, while the rest plays on in an unchanged timeline.
  bool KillMatching(const Object* object, bool complete_first) override {
    if (TweenCore::KillMatching(object, complete_first)) return true;
    bool any = false;
    for (auto& i : items)
      if (i.tween && i.tween->KillMatching(object, complete_first)) any = true;
    return any;
  }

 protected:
  int loop_done_ = 0;  // loops run to their end

  // Starts from the present length, so trailing intervals survive and the sequence never shrinks.
  // A child placed at 1 with delay 0.5 and duration 2 ends at 3.5. A child's timing is read here,
  // so set it before adding the child.
  void Recompute() {
    double d = duration;
    for (auto& i : items) d = std::max(d, i.at + (i.tween ? i.tween->FullDuration() : 0.0));
    duration = d >= kInfinite ? std::numeric_limits<float>::infinity() : float(d);
  }

  void Apply(double local, int loop, bool done) override {
    // Finish the loops passed over, then rewind for the next.
    while (loop_done_ < loop && Active()) {
      // A long frame can pass several loops. With a length of 1, going from 0.9 to 2.1 finishes
      // loop 0, plays loop 1 in full and then runs loop 2 to 0.1, so no callback is skipped.
      Run(duration);
      if (!Active()) return;
      Rewind();
      ++loop_done_;
    }
    // An ease on a sequence bends the time of the whole timeline: InQuad at 2 of 4 seconds puts
    // the children at 1 second.
    double eased = duration > 0 && ease != Ease::Linear && std::isfinite(duration)
                       ? EaseValue(ease, float(local / duration)) * double(duration)
                       : local;
    Run(done ? duration : eased);
  }

  void Run(double local) {
    for (auto& i : items) {
      if (i.at > local + kEpsilon) break;
      if (!i.tween) {
        if (i.fired) continue;
        // Marked before the call, so a callback fires once per loop even if it causes another
        // step.
        i.fired = true;
        if (i.callback) i.callback();
      } else if (i.tween->Active()) {
        // The child gets the time since its own start, delay included, capped at its full length.
        // A child at 1 with length 0.5 is sent to 0.5, not 2, when the timeline stands at 3.
        i.tween->Goto(std::min(local - i.at, i.tween->FullDuration()));
      }
      if (!Active()) return;
    }
  }

  // Readies the children for another loop without writing any value. `started` stays set, so they
  // keep their first start values and do not call on_start again; killed children stay out.
  void Rewind() {
    for (auto& i : items) {
      i.fired = false;
      if (i.tween && !i.tween->killed) {
        i.tween->complete = false;
        i.tween->elapsed = 0;
        // A nested sequence must also forget its loop count, or its next round would believe those
        // loops had been played.
        if (auto* s = dynamic_cast<SequenceCore*>(i.tween.get())) s->RewindAll();
      }
    }
  }

 public:
  void RewindAll() {
    loop_done_ = 0;
    Rewind();
  }
};

// Drives the top-level tweens of the running engine.
class TweenRunner {
 public:
  // The hooks capture nothing and look the runner up on each call, so they do not hold a pointer
  // to a runner that was replaced.
  explicit TweenRunner(Engine* engine) : engine_(engine) {
    hook_ = engine_->AddHook(Phase::Animation, [] {
      if (auto* r = Instance().get()) r->Update();
    });
    // Shutdown destroys the runner, which releases its tweens and removes both hooks.
    shutdown_ = engine_->AddHook(Phase::Shutdown, [] { Instance().reset(); });
  }
  ~TweenRunner() {
    engine_->RemoveHook(hook_);
    engine_->RemoveHook(shutdown_);
  }

  // The running engine's.
  static std::unique_ptr<TweenRunner>& Instance() { return EngineState<std::unique_ptr<TweenRunner>>(); }
  // Creates the runner on first use and replaces one that belongs to another engine. Null when no
  // engine is running, so callers have to check.
  static TweenRunner* Get() {
    Engine* engine = Engine::Current();
    auto& r = Instance();
    if (!engine) return nullptr;
    if (r && r->engine_ != engine) r.reset();
    if (!r) r = std::make_unique<TweenRunner>(engine);
    return r.get();
  }

  // Tweens made by a callback during Update wait in incoming_ and take their first step in the
  // next update.
  void Add(std::shared_ptr<TweenCore> core) { (updating_ ? incoming_ : active_).push_back(std::move(core)); }
  // Depends only on how many seeds were handed out before, so the same order of shakes gives the
  // same motion in each run.
  uint64_t NextSeed() { return 0x9e3779b97f4a7c15ull * ++seeds_ + 1; }

  template <class Fn>
  void ForEach(Fn fn) {
    // Walks by index and rereads the size, because fn may run callbacks that add tweens and move
    // the storage. Those new tweens are visited too.
    for (size_t i = 0; i < active_.size(); ++i) fn(active_[i]);
    for (size_t i = 0; i < incoming_.size(); ++i) fn(incoming_[i]);
  }

  void Update() {
    updating_ = true;
    float dt = Time::deltaTime(), real_dt = Time::unscaledDeltaTime();
    for (size_t i = 0; i < active_.size(); ++i) {
      // The copy holds the tween for the whole step, whatever its callbacks do.
      std::shared_ptr<TweenCore> c = active_[i];
      if (c->nested || !c->Active() || c->paused) continue;
      c->Goto(c->elapsed + (c->unscaled ? real_dt : dt));
    }
    // Adopted children leave the list here; their sequence holds them from then on. Paused tweens
    // are still active and stay.
    std::erase_if(active_, [](const auto& c) { return c->nested || !c->Active(); });
    updating_ = false;
    for (auto& c : incoming_) active_.push_back(std::move(c));
    incoming_.clear();
  }

 private:
  Engine* engine_;
  HookId hook_ = 0, shutdown_ = 0;
  std::vector<std::shared_ptr<TweenCore>> active_, incoming_;
  bool updating_ = false;
  uint64_t seeds_ = 0;
};

}  // namespace detail

using detail::TweenCore;
using detail::TweenRunner;

// ---- Tween ----

bool Tween::IsActive() const { return core_ && core_->Active(); }
bool Tween::IsComplete() const { return core_ && core_->complete; }
bool Tween::IsPlaying() const { return IsActive() && !core_->paused; }
// Leaves out the delay, unlike Elapsed, which counts it. With loops included, an endless tween
// returns infinity.
float Tween::Duration(bool include_loops) const {
  if (!core_) return 0;
  return include_loops ? float(core_->LoopsDuration()) : core_->duration;
}
float Tween::Elapsed() const { return core_ ? float(core_->elapsed) : 0; }

Tween& Tween::SetEase(Ease ease) {
  if (core_) core_->ease = ease;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  if (core_) core_->delay = std::max(0.f, seconds);
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (!core_) return *this;
  // Zero loops would leave no last loop to end on, so it is taken as one; a negative count means
  // endless.
  if (loops == 0) loops = 1;
  core_->loops = loops;
  // A sequence has no way to run its children backwards, so a requested yoyo becomes a restart.
  core_->loop_type = dynamic_cast<detail::SequenceCore*>(core_.get()) ? LoopType::Restart : type;
  return *this;
}
Tween& Tween::SetRelative(bool relative) {
  if (core_) core_->relative = relative;
  return *this;
}
Tween& Tween::SetUpdate(bool unscaled) {
  if (core_) core_->unscaled = unscaled;
  return *this;
}
Tween& Tween::SetTarget(Object* target) {
  if (core_) {
    // The first object becomes the target, which Kill and IsTweening look for. On a tween that
    // already has one, the object becomes a link: its destruction also ends the tween, but the
    // tween is not found through it.
    if (!core_->has_target) {
      core_->SetTarget(target);
    } else {
      core_->link = Ref<Object>(target);
      core_->has_link = target != nullptr;
    }
  }
  return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
  if (core_) core_->on_start = std::move(fn);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (core_) core_->on_update = std::move(fn);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (core_) core_->on_complete = std::move(fn);
  return *this;
}
void Tween::Pause() {
  // The runner is what checks this flag; a sequence steps its children regardless of it.
  if (core_) core_->paused = true;
}
void Tween::Play() {
  if (core_) core_->paused = false;
}
void Tween::Kill(bool complete) {
  if (!core_ || !core_->Active()) return;
  if (complete)
    core_->Finish();
  else
    core_->killed = true;
}

// ---- Sequence ----

detail::SequenceCore* Sequence::seq() const { return static_cast<detail::SequenceCore*>(core_.get()); }

namespace {
// Takes a tween out of the top-level list; false when it cannot go into a sequence.
bool Adopt(const Tween& tween, const detail::SequenceCore* into) {
  auto& c = tween.core();
  if (!c || c.get() == into) return false;
  // A started tween has already read its start value and a nested one already has a driver, so
  // neither can be placed on a new timeline.
  if (c->nested || c->started) {
    Log::Warning("Tweens: only a new tween that is in no other sequence can be added to a sequence");
    return false;
  }
  // From here on the runner skips the tween and drops it from its list at the next update.
  c->nested = true;
  return true;
}
}  // namespace

Sequence& Sequence::Append(const Tween& tween) {
  // Starts at the current end of the timeline, after everything placed so far.
  if (core_ && Adopt(tween, seq())) seq()->Add(seq()->duration, tween.core(), {});
  return *this;
}
Sequence& Sequence::Join(const Tween& tween) {
  // Starts together with the element added last: after appending tweens of 1 and 2 seconds, a
  // joined one starts at 1.
  if (core_ && Adopt(tween, seq())) seq()->Add(seq()->last_at, tween.core(), {});
  return *this;
}
Sequence& Sequence::Insert(float at_seconds, const Tween& tween) {
  if (core_ && Adopt(tween, seq())) seq()->Add(at_seconds, tween.core(), {});
  return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
  if (core_) seq()->Extend(seconds);
  return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
  if (core_) seq()->Prepend(seconds);
  return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  // A callback has no length, so whatever is appended next starts at the same time, and runs after
  // it.
  if (core_) seq()->Add(seq()->duration, nullptr, std::move(fn));
  return *this;
}
Sequence& Sequence::JoinCallback(std::function<void()> fn) {
  if (core_) seq()->Add(seq()->last_at, nullptr, std::move(fn));
  return *this;
}
Sequence& Sequence::InsertCallback(float at_seconds, std::function<void()> fn) {
  if (core_) seq()->Add(at_seconds, nullptr, std::move(fn));
  return *this;
}

// ---- Tweens ----

namespace {

template <class C>
std::shared_ptr<C> Make(Object* target, float duration) {
  TweenRunner* runner = TweenRunner::Get();
  if (!runner) {
    Log::Error("Tweens: no engine is running");
    return nullptr;
  }
  auto core = std::make_shared<C>();
  core->duration = std::max(0.f, duration);
  if (target) core->SetTarget(target);
  // Registered at once, so the tween plays without a separate start call. Its settings should be
  // chained before the next update.
  runner->Add(core);
  return core;
}

template <class T>
Tween MakeValue(Object* target, std::function<T()> get, std::function<void(T)> set, T to, float duration) {
  auto core = Make<detail::ValueCore<T>>(target, duration);
  if (!core) return {};
  core->get = std::move(get);
  core->set = std::move(set);
  core->to = to;
  return Tween(core);
}

// Tweens of a transform hold its object and write through it while it lives.
struct TransformRef {
  Ref<GameObject> object;
  explicit TransformRef(Transform& t) : object(t.gameObject()) {}
  Transform* operator->() const { return object ? &object->transform() : nullptr; }
  // Needs a living object. The object is also the tween's target, which Goto checks at the start
  // of each step.
  Transform& operator*() const { return *operator->(); }
  explicit operator bool() const { return static_cast<bool>(object); }
};

}  // namespace

// Returns an empty handle; the handle's methods test for that, so chained calls do nothing.
Tween Tweens::NoTarget(const char* what) {
  Log::Error(std::string("Tweens: ") + what + " without a target");
  return {};
}

namespace {
using Vec3Get = Vec3 (Transform::*)() const;
using Vec3Set = void (Transform::*)(Vec3);

// A tween of a whole vector of the transform (position, local position, scale).
Tween TransformVector(Transform& t, Vec3Get get, Vec3Set set, Vec3 to, float duration) {
  TransformRef r(t);
  return MakeValue<Vec3>(
      t.gameObject(), [r, get] { return ((*r).*get)(); },
      [r, set](Vec3 v) { ((*r).*set)(v); }, to, duration);
}

// A tween of one axis of such a vector; the other axes keep what they have at each step.
Tween TransformAxis(Transform& t, Vec3Get get, Vec3Set set, float Vec3::*axis, float to, float duration) {
  TransformRef r(t);
  return MakeValue<float>(
      t.gameObject(), [r, get, axis] { return ((*r).*get)().*axis; },
      [r, get, set, axis](float x) {
        // The vector is read afresh at each step, so MoveX and MoveY can run on the same transform
        // together.
        Transform& tr = *r;
        Vec3 v = (tr.*get)();
        v.*axis = x;
        (tr.*set)(v);
      },
      to, duration);
}
}  // namespace

Tween Tweens::Move(Transform& t, Vec3 to, float duration) {
  return TransformVector(t, &Transform::position, &Transform::SetPosition, to, duration);
}
Tween Tweens::MoveX(Transform& t, float to, float duration) {
  return TransformAxis(t, &Transform::position, &Transform::SetPosition, &Vec3::x, to, duration);
}
Tween Tweens::MoveY(Transform& t, float to, float duration) {
  return TransformAxis(t, &Transform::position, &Transform::SetPosition, &Vec3::y, to, duration);
}
Tween Tweens::LocalMove(Transform& t, Vec3 to, float duration) {
  return TransformVector(t, &Transform::localPosition, &Transform::SetLocalPosition, to, duration);
}
Tween Tweens::LocalMoveX(Transform& t, float to, float duration) {
  return TransformAxis(t, &Transform::localPosition, &Transform::SetLocalPosition, &Vec3::x, to, duration);
}
Tween Tweens::LocalMoveY(Transform& t, float to, float duration) {
  return TransformAxis(t, &Transform::localPosition, &Transform::SetLocalPosition, &Vec3::y, to, duration);
}

Tween Tweens::Path(Transform& t, std::vector<Vec3> points, float duration, PathType type, int resolution,
                   bool local) {
  // An empty list has no last point to read below.
  if (points.empty()) {
    Log::Error("Tweens: a path needs at least one point");
    return {};
  }
  auto core = Make<detail::PathCore>(t.gameObject(), duration);
  if (!core) return {};
  TransformRef r(t);
  if (local) {
    core->get = [r] { return r->localPosition(); };
    core->set = [r](Vec3 v) { r->SetLocalPosition(v); };
  } else {
    core->get = [r] { return r->position(); };
    core->set = [r](Vec3 v) { r->SetPosition(v); };
  }
  // Read before the points are moved away on the next line.
  core->to = points.back();
  core->points = std::move(points);
  core->type = type;
  core->resolution = resolution;
  return Tween(core);
}

Tween Tweens::Scale(Transform& t, Vec3 to, float duration) {
  return TransformVector(t, &Transform::localScale, &Transform::SetLocalScale, to, duration);
}
Tween Tweens::Scale(Transform& t, float to, float duration) { return Scale(t, Vec3{to, to, to}, duration); }
Tween Tweens::ScaleX(Transform& t, float to, float duration) {
  return TransformAxis(t, &Transform::localScale, &Transform::SetLocalScale, &Vec3::x, to, duration);
}
Tween Tweens::ScaleY(Transform& t, float to, float duration) {
  return TransformAxis(t, &Transform::localScale, &Transform::SetLocalScale, &Vec3::y, to, duration);
}

namespace {
Tween MakeRotation(Transform& t, float to, float duration, RotateMode mode, bool local) {
  auto core = Make<detail::RotationCore>(t.gameObject(), duration);
  if (!core) return {};
  TransformRef r(t);
  if (local) {
    core->get = [r] { return r->localRotation(); };
    core->set = [r](float d) { r->SetLocalRotation(d); };
  } else {
    core->get = [r] { return r->rotation(); };
    core->set = [r](float d) { r->SetRotation(d); };
  }
  core->to = to;
  core->mode = mode;
  return Tween(core);
}

Tween MakeShake(Transform& t, float duration, Vec3 strength, int vibrato, float randomness, bool fade_out,
                std::function<Vec3()> get, std::function<void(Vec3)> set, bool angle_only) {
  auto core = Make<detail::ShakeCore>(t.gameObject(), duration);
  if (!core) return {};
  core->get = std::move(get);
  core->set = std::move(set);
  core->strength = strength;
  // Bounds the inputs of the shake: at least one swing per second, and a spread of at most 180
  // degrees, which already covers every direction.
  core->vibrato = std::max(1, vibrato);
  core->randomness = std::clamp(randomness, 0.f, 180.f);
  core->fade_out = fade_out;
  core->angle_only = angle_only;
  // Make has succeeded, so a runner exists here.
  core->seed = TweenRunner::Get()->NextSeed();
  return Tween(core);
}
}  // namespace

Tween Tweens::Rotate(Transform& t, float to, float duration, RotateMode mode) {
  return MakeRotation(t, to, duration, mode, false);
}

Tween Tweens::LocalRotate(Transform& t, float to, float duration, RotateMode mode) {
  return MakeRotation(t, to, duration, mode, true);
}

Tween Tweens::ShakePosition(Transform& t, float duration, Vec3 strength, int vibrato, float randomness,
                            bool fade_out) {
  TransformRef r(t);
  return MakeShake(
      t, duration, strength, vibrato, randomness, fade_out, [r] { return r->localPosition(); },
      [r](Vec3 v) { r->SetLocalPosition(v); }, false);
}

Tween Tweens::ShakeRotation(Transform& t, float duration, float strength, int vibrato, bool fade_out) {
  TransformRef r(t);
  // The angle travels in the x part of a vector, so the shake code serves rotations too. The
  // randomness of 0 is not used in this mode.
  return MakeShake(
      t, duration, Vec3{strength, 0, 0}, vibrato, 0, fade_out, [r] { return Vec3{r->localRotation(), 0, 0}; },
      [r](Vec3 v) { r->SetLocalRotation(v.x); }, true);
}

Tween Tweens::ShakeScale(Transform& t, float duration, Vec3 strength, int vibrato, float randomness, bool fade_out) {
  TransformRef r(t);
  return MakeShake(
      t, duration, strength, vibrato, randomness, fade_out, [r] { return r->localScale(); },
      [r](Vec3 v) {
        // Only x and y shake; z keeps whatever it has at that step.
        Vec3 s = r->localScale();
        r->SetLocalScale({v.x, v.y, s.z});
      },
      false);
}

Tween Tweens::To(Object* owner, std::function<float()> get, std::function<void(float)> set, float to,
                 float duration) {
  return MakeValue<float>(owner, std::move(get), std::move(set), to, duration);
}
Tween Tweens::To(Object* owner, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float duration) {
  return MakeValue<Vec2>(owner, std::move(get), std::move(set), to, duration);
}
Tween Tweens::To(Object* owner, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to, float duration) {
  return MakeValue<Vec3>(owner, std::move(get), std::move(set), to, duration);
}
Tween Tweens::To(Object* owner, std::function<Color()> get, std::function<void(Color)> set, Color to,
                 float duration) {
  return MakeValue<Color>(owner, std::move(get), std::move(set), to, duration);
}

Tween Tweens::Float(float from, float to, float duration, std::function<void(float)> on_value, Object* owner) {
  auto core = Make<detail::ValueCore<float>>(owner, duration);
  if (!core) return {};
  core->set = std::move(on_value);
  // There is no getter, so the start has to come from `from`.
  core->has_from = true;
  core->from = from;
  core->to = to;
  return Tween(core);
}

pf::Sequence Tweens::Sequence() {
  // Starts with no length and no target; the length grows as elements are added. Without an engine
  // the handle is empty and its methods do nothing.
  auto core = Make<detail::SequenceCore>(nullptr, 0);
  return pf::Sequence(core);
}

Tween Tweens::DelayedCall(float delay, std::function<void()> fn, Object* owner) {
  auto core = Make<detail::EmptyCore>(owner, 0);
  if (!core) return {};
  // A tween of zero duration completes on the first step past its delay, which is when fn runs. If
  // the owner is destroyed earlier, fn is never called.
  core->delay = std::max(0.f, delay);
  core->on_complete = std::move(fn);
  return Tween(core);
}

int Tweens::Kill(Object* target, bool complete) {
  TweenRunner* runner = TweenRunner::Get();
  if (!runner || !target) return 0;
  int n = 0;
  runner->ForEach([&](const std::shared_ptr<TweenCore>& c) {
    // Children are reached through their sequence, so a sequence with several matching parts
    // counts once.
    if (!c->nested && c->KillMatching(target, complete)) ++n;
  });
  return n;
}

int Tweens::KillAll(bool complete) {
  TweenRunner* runner = TweenRunner::Get();
  if (!runner) return 0;
  int n = 0;
  runner->ForEach([&](const std::shared_ptr<TweenCore>& c) {
    // Ending a sequence also stops its children, since nothing else drives them.
    if (c->nested || !c->Active()) return;
    ++n;
    if (complete)
      c->Finish();
    else
      c->killed = true;
  });
  return n;
}

bool Tweens::IsTweening(Object* target) {
  TweenRunner* runner = TweenRunner::Get();
  if (!runner || !target) return false;
  bool found = false;
  // A std::function because the search calls itself for nested sequences. Delayed and paused
  // tweens count as running, while children of an ended sequence do not.
  std::function<bool(const TweenCore&)> any = [&](const TweenCore& c) {
    if (!c.Active()) return false;
    if (c.Matches(target)) return true;
    if (auto* s = dynamic_cast<const detail::SequenceCore*>(&c))
      for (auto& i : s->items)
        if (i.tween && any(*i.tween)) return true;
    return false;
  };
  runner->ForEach([&](const std::shared_ptr<TweenCore>& c) {
    if (!c->nested && !found) found = any(*c);
  });
  return found;
}

int Tweens::ActiveCount() {
  TweenRunner* runner = TweenRunner::Get();
  if (!runner) return 0;
  int n = 0;
  runner->ForEach([&](const std::shared_ptr<TweenCore>& c) {
    // A sequence counts as one tween, however many children it holds.
    if (!c->nested && c->Active()) ++n;
  });
  return n;
}

}  // namespace pf
