/*
 * Simulates circle colliders and rigidbodies with Box2D and keeps the scene's transforms and the
 * Box2D bodies in agreement. Components register with a world kept per engine and made on first
 * use; many setters only store a value and call SceneChanged. Sync carries such changes into the
 * world: bodies first, then colliders, then masses. Step runs Sync, turns requested moves into
 * velocities, advances Box2D, writes poses back to the transforms and compares trigger overlaps
 * with the previous step before sending enter and exit callbacks. Raycasts and overlap queries run
 * Sync first, so they see the scene as it stands.
 */
#include "platform/physics/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace pf {

namespace {

// True when o and its ancestors are alive, active and not being destroyed. A null o gives true, so
// a caller that may have no object checks that first, as IsTakingPart does.
bool ChainTakesPart(const GameObject* o) {
  for (; o; o = o->Parent())
    if (!o->IsAlive() || o->IsDestroyPending() || !o->activeSelf()) return false;
  return true;
}

// The same walk without the active test: an exit may concern a collider whose object was just
// switched off, an enter may not (see Usable).
bool ChainAlive(const GameObject* o) {
  for (; o; o = o->Parent())
    if (!o->IsAlive() || o->IsDestroyPending()) return false;
  return true;
}

b2BodyType ToB2(RigidbodyType2D type) {
  switch (type) {
    case RigidbodyType2D::Dynamic: return b2_dynamicBody;
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: break;
  }
  return b2_staticBody;
}

b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
Vec2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

// The running value h goes into the sum too, so the result depends on the order in which values
// are mixed.
uint64_t Mix(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

// Walks up from o: false when an object on the way is inactive or being destroyed. Mixes each
// object and its transform's version into hash, so that an equal hash means nothing moved.
bool WalkChain(const GameObject* o, uint64_t& hash) {
  for (; o; o = o->Parent()) {
    if (!o->activeSelf() || o->IsDestroyPending() || !o->IsAlive()) return false;
    // The address makes a change of parent show in the hash, the version a change of the
    // transform. After a false return the hash is only partly mixed and must not be stored.
    hash = Mix(hash, reinterpret_cast<uintptr_t>(o));
    hash = Mix(hash, o->transform().version());
  }
  return true;
}

Vec2 Rotate(Vec2 v, float degrees) {
  // Positive degrees turn counter-clockwise: (2, 0) by 90 gives (0, 2). Zero skips the
  // trigonometry, so unrotated chains pick up no rounding from it.
  if (degrees == 0) return v;
  float r = degrees * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A place, angle (degrees) and scale in 2D.
struct Pose {
  Vec2 pos{};
  float rot = 0;
  Vec2 scale{1, 1};
};

// The pose of o relative to its ancestor `top` (exclusive; null: the world), composed from local
// values in one pass down the chain. The pose starts from `start`.
Pose ComposePose(const GameObject* o, const GameObject* top, Pose start) {
  // Filled from o upwards, then walked backwards, because a child's place depends on the finished
  // pose of its parent. The fixed array avoids an allocation per call.
  const GameObject* chain[64];
  int n = 0;
  for (const GameObject* p = o; p && p != top; p = p->Parent()) {
    if (n == 64) {  // deeper than any scene of ours: the slow way
      Pose slow;
      slow.pos = o->transform().position().xy();
      slow.rot = o->transform().rotation();
      Vec3 s = o->transform().lossyScale();
      slow.scale = {s.x, s.y};
      return slow;
    }
    chain[n++] = p;
  }
  Pose pose = start;
  // From the outermost object down to o. With a parent at (10, 0), turned 90 degrees and scaled by
  // 2, a child at local (1, 0) is scaled to (2, 0), turned to (0, 2) and ends at (10, 2).
  for (int i = n - 1; i >= 0; --i) {
    const Transform& t = chain[i]->transform();
    Vec3 lp = t.localPosition();
    Vec3 ls = t.localScale();
    pose.pos = pose.pos + Rotate({lp.x * pose.scale.x, lp.y * pose.scale.y}, pose.rot);
    pose.rot += t.localRotation();
    pose.scale = {pose.scale.x * ls.x, pose.scale.y * ls.y};
  }
  return pose;
}

Pose WorldPose(const GameObject* o) { return ComposePose(o, nullptr, Pose{}); }

float ScaledRadius(float radius, Vec2 scale) { return radius * std::max(std::fabs(scale.x), std::fabs(scale.y)); }

}  // namespace

namespace detail {

// What the world remembers of one rigidbody, owned by bodies_ and pointed to by rb->proxy_ from
// Add to Remove. The pose is kept twice, as transform and as body, because degrees and radians do
// not convert back exactly: each side is compared only with its own last value.
struct BodyProxy {
  const void* world = nullptr;  // the world that made it
  Rigidbody2D* rb = nullptr;
  bool taking_part = false;
  b2Body* body = nullptr;  // none for a static body: its colliders sit on the shared ground body
  uint64_t hash = 0;  // of the object chain when the pose was last read or written
  // Transform pose as last written or read by the world; a difference is a teleport.
  Vec2 transform_pos{};
  float transform_rot = 0;
  // Body pose as last seen by the world; a difference is a move made by the step.
  b2Vec2 body_pos{0, 0};
  float body_angle = 0;
  bool moved = true;              // pose changed since the last trigger pass
  bool mass_dirty = true;         // fixtures changed: mass needs resetting
  bool restore_velocity = false;  // a MovePosition/MoveRotation ran in this step
  b2Vec2 saved_velocity{0, 0};
  float saved_angular = 0;
  // Where the requested move must end, in world space and radians; WriteBack puts the body exactly
  // there after the step.
  b2Vec2 move_target{0, 0};
  float move_angle = 0;
};

// What the world remembers of one collider, owned by colliders_. The layer and sensor values here
// are the ones last given to the world, so SyncCollider can tell what changed and ShouldCollide
// need not ask the component.
struct ColliderProxy {
  const void* world = nullptr;  // the world that made it
  Collider2D* collider = nullptr;
  // Grows with each registration; it orders trigger pairs and settles ties between query hits,
  // which keeps results in a repeatable order.
  uint64_t id = 0;
  b2Fixture* fixture = nullptr;   // on the attached body, or on the shared static ground body
  BodyProxy* attached = nullptr;  // the rigidbody it is part of; null: static
  // Cached from the object chain; valid while the chain hash holds.
  uint64_t hash = 0;
  bool hash_valid = false;
  Rigidbody2D* rb = nullptr;
  Pose pose;  // in the world
  Pose rel;   // in the space of rb's body (scaled like the world)
  int layer = 0;
  bool sensor = false;
  bool moved = true;  // place, shape or settings changed since the last trigger pass
};

// Two overlapping colliders, smaller id first, so that the pair compares equal whichever of them
// found the other. The pointers stay good in pairs_ because Remove takes a collider's pairs out
// before its proxy is freed.
struct Pair {
  uint64_t a, b;  // a < b
  ColliderProxy* pa;
  ColliderProxy* pb;
  bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
  bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
};

class PhysicsWorld;
// The running engine's world.
std::unique_ptr<PhysicsWorld>& GlobalWorld() { return EngineState<std::unique_ptr<PhysicsWorld>>(); }

class PhysicsWorld : public b2ContactFilter {
 public:
  explicit PhysicsWorld(Engine* engine) : engine_(engine), world_(b2Vec2(0, -9.81f)) {
    // All layers touch until the matrix is changed. The world is its own contact filter, so Box2D
    // asks ShouldCollide about pairs of fixtures.
    std::fill(std::begin(layer_masks_), std::end(layer_masks_), Physics2D::kAllLayers);
    world_.SetContactFilter(this);
    b2BodyDef ground;
    ground.type = b2_staticBody;
    ground_ = world_.CreateBody(&ground);
    // The hooks capture no pointer to this world. They look it up when they run, so they act on
    // whatever world the running engine has at that moment.
    step_hook_ = engine_->AddHook(Phase::FixedStep, [] {
      if (auto* w = GlobalWorld().get()) w->Step(Time::fixedDeltaTime());
    });
    shutdown_hook_ = engine_->AddHook(Phase::Shutdown, [] { GlobalWorld().reset(); });
  }

  ~PhysicsWorld() override {
    // Components may outlive the world. With proxy_ cleared, their destructors do not try to
    // remove themselves and their setters fall back to stored values.
    for (auto& c : colliders_) c->collider->proxy_ = nullptr;
    for (auto& b : bodies_) b->rb->proxy_ = nullptr;
    engine_->RemoveHook(step_hook_);
    engine_->RemoveHook(shutdown_hook_);
  }

  // The world of the running engine, made on first use.
  static PhysicsWorld* Get() {
    Engine* engine = Engine::Current();
    auto& world = GlobalWorld();
    if (!engine) return nullptr;
    // A world made for another engine is dropped, not reused, since its hooks and proxies belong
    // to that engine.
    if (world && world->engine_ != engine) world.reset();
    if (!world) world = std::make_unique<PhysicsWorld>(engine);
    return world.get();
  }

  // ---- Registration ----

  void Add(Collider2D* c) {
    // A component that is registered already keeps its proxy and id.
    if (c->proxy_) return;
    auto proxy = std::make_unique<ColliderProxy>();
    proxy->world = this;
    proxy->collider = c;
    proxy->id = ++next_id_;
    c->proxy_ = proxy.get();
    colliders_.push_back(std::move(proxy));
    ListsChanged();
  }

  void Remove(Collider2D* c) {
    ColliderProxy* cp = c->proxy_;
    if (!cp) return;
    // The order matters: the fixture's user data points at the proxy, so the fixture goes first
    // and the proxy is freed last. DropFixture may put the proxy on the list of moved colliders,
    // which ListsChanged then empties.
    DropFixture(cp);
    // With its pairs gone here, the next trigger pass sees no difference for them and sends no
    // exit for this collider.
    std::erase_if(pairs_, [cp](const Pair& p) { return p.pa == cp || p.pb == cp; });
    c->proxy_ = nullptr;
    std::erase_if(colliders_, [cp](const auto& p) { return p.get() == cp; });
    ListsChanged();
  }

  void Add(Rigidbody2D* rb) {
    if (rb->proxy_) return;
    auto proxy = std::make_unique<BodyProxy>();
    proxy->world = this;
    proxy->rb = rb;
    rb->proxy_ = proxy.get();
    bodies_.push_back(std::move(proxy));
    // SyncCollider starts its hash from this counter, so a rigidbody that comes or goes makes the
    // cached rb and poses of the colliders out of date, even where no transform changed.
    ++rb_epoch_;
    ListsChanged();
  }

  void Remove(Rigidbody2D* rb) {
    BodyProxy* bp = rb->proxy_;
    if (!bp) return;
    DestroyBody(bp);
    // The cached pointer would otherwise dangle until the collider's next sync.
    for (auto& cp : colliders_)
      if (cp->rb == rb) cp->rb = nullptr;
    rb->proxy_ = nullptr;
    std::erase_if(bodies_, [bp](const auto& p) { return p.get() == bp; });
    std::erase(live_bodies_, bp);
    ++rb_epoch_;
    ListsChanged();
  }

  // ---- Settings ----

  b2World& world() { return world_; }
  bool hit_triggers = true;
  bool start_in_colliders = false;

  bool LayersTouch(int a, int b) const {
    // Layers outside 0 to 31 have no row in the matrix and count as touching, which also keeps the
    // shift below within range.
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return true;
    return (layer_masks_[a] >> b) & 1u;
  }
  void SetLayerPair(int a, int b, bool touch) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    SetBit(a, b, touch);
    MatrixChanged();
  }
  void SetLayerMask(int layer, uint32_t mask) {
    if (layer < 0 || layer >= 32) return;
    // Sets both directions of each pair. With only bit 5 in the mask for layer 3, layer 3 touches
    // layer 5 alone, and bit 3 is cleared in the rows of the other layers.
    for (int other = 0; other < 32; ++other) SetBit(layer, other, (mask >> other) & 1u);
    MatrixChanged();
  }
  uint32_t LayerMask(int layer) const { return layer >= 0 && layer < 32 ? layer_masks_[layer] : Physics2D::kAllLayers; }

  // Solid contacts: only between colliders that are not triggers, on layers that touch.
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    // Triggers get no physical response here; FindTriggerChanges finds their overlaps by itself.
    if (a->IsSensor() || b->IsSensor()) return false;
    return LayersTouch(Proxy(a)->layer, Proxy(b)->layer);
  }

  // ---- Sync ----

  // Takes changes of the scene into the world; nothing to do when nothing changed since.
  // Only the objects the scene's journal lists (and what lies under them) are looked at, unless
  // it is whole, the world changed its lists, or another engine's world took the journal last
  // (then this one may have missed changes).
  void Sync() {
    detail::ChangeJournal& journal = detail::g_changes;
    // An unchanged version ends the call unless the journal still lists objects. ListsChanged
    // stores kNever, which makes this test fail and leads into the full branch.
    if (synced_version_ == detail::g_scene_version && (journal.whole || journal.objects.empty())) return;
    if (synced_version_ == kNever || journal.whole || journal.taker != this) {
      // Bodies come before colliders because SyncCollider hangs its fixture on the body made here.
      // Masses come last, once the fixtures they are computed from are in place.
      for (auto& bp : bodies_) SyncBody(bp.get());
      for (auto& cp : colliders_) SyncCollider(cp.get());
      for (auto& bp : bodies_)
        if (bp->mass_dirty && bp->body) UpdateMass(bp.get());
    } else {
      touched_bodies_.clear();
      touched_colliders_.clear();
      for (GameObject* o : journal.objects) CollectUnder(o);
      for (BodyProxy* bp : touched_bodies_) SyncBody(bp);
      for (ColliderProxy* cp : touched_colliders_) SyncCollider(cp);
      for (BodyProxy* bp : mass_queue_)
        if (bp->mass_dirty && bp->body) UpdateMass(bp);
    }
    // The full branch does not read the queue, so it is emptied here for both branches.
    mass_queue_.clear();
    if (ground_dirty_) {
      ground_dirty_ = false;
      ground_->SetTransform(b2Vec2(0, 0), 0);  // refreshes the moved static shapes in the tree
    }
    journal.Take();
    journal.taker = this;
    synced_version_ = detail::g_scene_version;
  }

  // The bodies and colliders on an object and its descendants.
  void CollectUnder(GameObject* o) {
    for (const auto& component : o->Components()) {
      // The journal is shared by every engine: another world's objects are that world's.
      if (auto* c = dynamic_cast<Collider2D*>(component.get())) {
        if (c->proxy_ && c->proxy_->world == this) touched_colliders_.push_back(c->proxy_);
      } else if (auto* rb = dynamic_cast<Rigidbody2D*>(component.get())) {
        if (rb->proxy_ && rb->proxy_->world == this) touched_bodies_.push_back(rb->proxy_);
      }
    }
    // Children are collected too, since their world poses hang on this object. An object listed
    // along with its parent is collected twice; the second sync then finds nothing left to change.
    for (int i = 0, n = o->ChildCount(); i < n; ++i)
      if (GameObject* child = o->GetChild(i)) CollectUnder(child);
  }

  // ---- Step ----

  void Step(float dt) {
    if (stepping_) {
      Log::Warning("Physics2D: a step was asked for from inside a step and was skipped");
      return;
    }
    // A zero step would divide by zero in BeginMoves.
    if (dt <= 0) return;
    stepping_ = true;
    // Scene changes must be in the world before the moves are turned into velocities. The trigger
    // search comes after WriteBack, because that can still shift a moved body to its exact target.
    Sync();
    BeginMoves(dt);
    // Box2D's arguments are the step, 8 velocity iterations and 3 position iterations.
    world_.Step(dt, 8, 3);
    WriteBack();
    std::vector<Event> events = FindTriggerChanges();
    // Cleared before the callbacks run, so a callback may simulate or query without being turned
    // away. The events hold Refs, as a callback may destroy colliders that come later in the list.
    stepping_ = false;
    Deliver(events);
  }

  // ---- Queries ----

  struct Circle {
    b2Vec2 center;
    float radius;
  };
  static Circle FixtureCircle(b2Fixture* f) {
    auto* shape = static_cast<b2CircleShape*>(f->GetShape());
    // The shape's centre is in the body's space; the body transform takes it to the world. The
    // shape's radius already includes the object's scale.
    return {b2Mul(f->GetBody()->GetTransform(), shape->m_p), shape->m_radius};
  }
  static ColliderProxy* Proxy(b2Fixture* f) { return reinterpret_cast<ColliderProxy*>(f->GetUserData().pointer); }

  bool Accepts(ColliderProxy* cp, uint32_t mask) const {
    // The shift relies on cp->layer being 0 to 31, which SyncCollider ensures.
    if (!((mask >> cp->layer) & 1u)) return false;
    if (cp->sensor && !hit_triggers) return false;
    return true;
  }

  std::vector<RaycastHit2D> Cast(Vec2 origin, Vec2 direction, float distance, uint32_t mask, bool first_only) {
    Sync();
    std::vector<RaycastHit2D> hits;
    double dl = std::sqrt(double(direction.x) * direction.x + double(direction.y) * direction.y);
    // A direction too short to normalise finds nothing. Written as !(distance >= 0), the test
    // turns away NaN as well as negative distances.
    if (dl < 1e-12 || !(distance >= 0)) return hits;
    double dx = direction.x / dl, dy = direction.y / dl;
    // An endless distance is cut to the longest ray allowed, so the end point stays finite.
    double length = std::min<double>(distance, Physics2D::kMaxRayLength);

    struct Hit {
      double t;
      uint64_t id;
      RaycastHit2D hit;
    };
    std::vector<Hit> found;
    // Tests one fixture exactly and returns the distance to the hit, or -1 for none. The broad
    // phase compares only enlarged boxes, so many fixtures that reach this are misses.
    auto test = [&](b2Fixture* f) -> double {
      ColliderProxy* cp = Proxy(f);
      if (!Accepts(cp, mask)) return -1;
      Circle c = FixtureCircle(f);
      double mx = double(origin.x) - c.center.x, my = double(origin.y) - c.center.y;
      double r = c.radius;
      // With m the origin relative to the centre, the ray meets the circle where t*t + 2*b*t + cc
      // = 0. A negative cc means that the origin is strictly inside.
      double b = mx * dx + my * dy;
      double cc = mx * mx + my * my - r * r;
      double t, nx, ny;
      if (cc < 0) {
        // Starting inside counts only when asked for: the hit is then at distance 0 with a normal
        // that faces back along the ray.
        if (!start_in_colliders) return -1;
        t = 0;
        nx = -dx;
        ny = -dy;
      } else {
        // From outside, a positive b means that the ray points away from the circle.
        if (b > 0) return -1;
        double disc = b * b - cc;
        if (disc < 0) return -1;
        // The smaller root is the entry point. From (0, 0) along +x to a circle of radius 1 at (5,
        // 0): b is -5, cc 24, disc 1, so t is 4 and the normal (-1, 0).
        t = std::max(0.0, -b - std::sqrt(disc));
        if (t > length) return -1;
        double px = mx + dx * t, py = my + dy * t;
        double pl = std::sqrt(px * px + py * py);
        // A circle of radius 0 has no outward direction at the hit point, so the reversed ray
        // direction stands in.
        nx = pl > 0 ? px / pl : -dx;
        ny = pl > 0 ? py / pl : -dy;
      }
      RaycastHit2D hit;
      hit.collider = cp->collider;
      // Filled for a static rigidbody too, although its fixture sits on the ground body.
      hit.rigidbody = cp->attached ? cp->attached->rb : nullptr;
      hit.point = {float(origin.x + dx * t), float(origin.y + dy * t)};
      hit.normal = {float(nx), float(ny)};
      hit.distance = float(t);
      hit.fraction = length > 0 ? float(t / length) : 0.f;
      found.push_back({t, cp->id, hit});
      return t;
    };

    if (length < 1e-6) {
      // A ray of no length only finds what holds its origin.
      QueryBox(ToB2(origin), 0, [&](b2Fixture* f) { test(f); });
    } else {
      struct Callback {
        const b2BroadPhase* broad;
        decltype(test)* fn;
        double length;
        bool first_only;
        float RayCastCallback(const b2RayCastInput& input, int32 proxy_id) {
          auto* fp = static_cast<b2FixtureProxy*>(broad->GetUserData(proxy_id));
          double t = (*fn)(fp->fixture);
          // Returning maxFraction goes on unchanged. Otherwise the ray is shortened: a hit at 4 on
          // a ray of length 10 leaves 0.400001. The small surplus also keeps the value above 0,
          // which Box2D's tree takes as the order to stop.
          if (t < 0 || !first_only) return input.maxFraction;
          // Clip beyond the nearest hit, keeping hits at the same distance.
          return std::min(input.maxFraction, float(t / length) + 1e-6f);
        }
      };
      const b2BroadPhase& broad = world_.GetContactManager().m_broadPhase;
      Callback cb{&broad, &test, length, first_only};
      b2RayCastInput input;
      input.p1 = ToB2(origin);
      input.p2 = b2Vec2(float(origin.x + dx * length), float(origin.y + dy * length));
      input.maxFraction = 1;
      broad.RayCast(&cb, input);
    }
    // The tree reports fixtures in no useful order. Nearest comes first, and at equal distance the
    // collider registered earlier. The first-only case needs this too, since farther hits may have
    // been found before the nearest.
    std::sort(found.begin(), found.end(), [](const Hit& a, const Hit& b) {
      return a.t != b.t ? a.t < b.t : a.id < b.id;
    });
    if (first_only && found.size() > 1) found.resize(1);
    hits.reserve(found.size());
    for (auto& h : found) hits.push_back(h.hit);
    return hits;
  }

  std::vector<Collider2D*> Overlap(Vec2 center, float radius, uint32_t mask, bool point) {
    Sync();
    std::vector<std::pair<uint64_t, Collider2D*>> found;
    b2Vec2 p = ToB2(center);
    QueryBox(p, radius, [&](b2Fixture* f) {
      ColliderProxy* cp = Proxy(f);
      if (!Accepts(cp, mask)) return;
      Circle c = FixtureCircle(f);
      float d2 = b2DistanceSquared(c.center, p);
      float reach = c.radius + radius;
      // A point on the rim counts as inside, but two circles that only touch do not overlap: with
      // radii 1 and 1 at distance 2, 4 < 4 fails.
      bool inside = point ? d2 <= c.radius * c.radius : d2 < reach * reach;
      if (inside) found.emplace_back(cp->id, cp->collider);
    });
    // Ids are unique, so the order is that of registration and the pointers never decide it.
    std::sort(found.begin(), found.end());
    std::vector<Collider2D*> out;
    out.reserve(found.size());
    for (auto& [id, c] : found) out.push_back(c);
    return out;
  }

 private:
  static constexpr uint64_t kNever = ~0ull;

  struct Event {
    bool enter;
    Ref<Collider2D> a, b;
  };

  template <class Fn>
  void QueryBox(b2Vec2 center, float half, Fn fn) {
    struct Callback : b2QueryCallback {
      Fn* fn;
      bool ReportFixture(b2Fixture* f) override {
        (*fn)(f);
        // True tells Box2D to go on with the next fixture.
        return true;
      }
    } cb;
    cb.fn = &fn;
    b2AABB box;
    // The box is a first filter only; callers still test the circles, since a fixture in a corner
    // of the box can be out of reach.
    box.lowerBound = center - b2Vec2(half, half);
    box.upperBound = center + b2Vec2(half, half);
    world_.QueryAABB(&cb, box);
  }

  void SetBit(int a, int b, bool touch) {
    // Both rows are written together, which keeps the matrix symmetric; LayersTouch reads just one
    // of them.
    if (touch) {
      layer_masks_[a] |= 1u << b;
      layer_masks_[b] |= 1u << a;
    } else {
      layer_masks_[a] &= ~(1u << b);
      layer_masks_[b] &= ~(1u << a);
    }
  }

  void MatrixChanged() {
    // Refilter makes Box2D ask ShouldCollide again about contacts that exist already, so touching
    // colliders follow the new matrix.
    for (auto& cp : colliders_)
      if (cp->fixture) cp->fixture->Refilter();
    all_moved_ = true;
  }

  // A collider or body came or went: the next sync and trigger pass look at everything, and the
  // lists of what changed may name one that is gone.
  void ListsChanged() {
    // Clearing the lists leaves the moved and mass_dirty flags on the proxies set. Nothing is lost
    // by that: the full sync and the full trigger pass visit all proxies and find the flags there.
    synced_version_ = kNever;
    all_moved_ = true;
    moved_colliders_.clear();
    moved_bodies_.clear();
    move_requests_.clear();
    mass_queue_.clear();
    touched_bodies_.clear();
    touched_colliders_.clear();
  }
  void MarkMoved(ColliderProxy* cp) {
    // The flag keeps a proxy from being listed twice.
    if (!cp->moved) moved_colliders_.push_back(cp);
    cp->moved = true;
  }
  void MarkMoved(BodyProxy* bp) {
    if (!bp->moved) moved_bodies_.push_back(bp);
    bp->moved = true;
  }
  void MarkMass(BodyProxy* bp) {
    if (!bp->mass_dirty) mass_queue_.push_back(bp);
    bp->mass_dirty = true;
  }

  void SyncBody(BodyProxy* bp) {
    Rigidbody2D* rb = bp->rb;
    // Starts from 0, as WriteBack does when it renews the hash; with different starts, a body
    // moved by the step would look changed at the next sync.
    uint64_t hash = 0;
    bool part = rb->simulated_ && rb->enabled() && !rb->IsDestroyPending() && WalkChain(rb->gameObject(), hash);
    if (!part) {
      // Only a body that took part until now is torn down; one that stays out costs just the walk
      // up its chain.
      if (bp->taking_part) {
        DestroyBody(bp);
        // A body that leaves the simulation comes back at rest.
        rb->velocity_ = {};
        rb->angular_velocity_ = 0;
      }
      bp->taking_part = false;
      return;
    }
    bp->taking_part = true;
    if (rb->type_ == RigidbodyType2D::Static) {
      // Static bodies cost the step nothing: their colliders join the ground body.
      if (bp->body) DestroyBody(bp);
      bp->hash = hash;
      return;
    }
    if (!bp->body) {
      // A new body takes its whole state from the component, including a velocity set while there
      // was no body.
      Pose pose = WorldPose(rb->gameObject());
      b2BodyDef def;
      def.type = ToB2(rb->type_);
      def.position = ToB2(pose.pos);
      def.angle = pose.rot * kDeg2Rad;
      def.linearVelocity = ToB2(rb->velocity_);
      def.angularVelocity = rb->angular_velocity_ * kDeg2Rad;
      def.gravityScale = rb->gravity_scale_;
      def.linearDamping = rb->drag_;
      def.angularDamping = rb->angular_drag_;
      def.fixedRotation = rb->freeze_rotation_;
      def.userData.pointer = reinterpret_cast<uintptr_t>(bp);
      bp->body = world_.CreateBody(&def);
      live_bodies_.push_back(bp);
      bp->hash = hash;
      // Both sides of the pose are recorded as they are now, so the next sync sees no teleport and
      // the next WriteBack no move.
      bp->transform_pos = pose.pos;
      bp->transform_rot = pose.rot;
      bp->body_pos = bp->body->GetPosition();
      bp->body_angle = bp->body->GetAngle();
      MarkMoved(bp);
      MarkMass(bp);
      // Forces added while there was no body were summed up; they act in the coming step, once.
      if (rb->pending_force_ != Vec2{}) {
        bp->body->ApplyForceToCenter(ToB2(rb->pending_force_), true);
        rb->pending_force_ = {};
      }
      return;
    }
    // Bodies at rest sleep (and so cost nothing); anything that could set one going wakes it.
    b2Body* b = bp->body;
    bool wake = false;
    // Box2D works the mass out anew when the type changes, so the component's own mass has to be
    // put back by UpdateMass.
    if (b->GetType() != ToB2(rb->type_)) {
      b->SetType(ToB2(rb->type_));
      MarkMoved(bp);
      MarkMass(bp);
      wake = true;
    }
    // Settings are compared before they are written, so that a sync without a real change leaves a
    // resting body asleep.
    if (b->GetGravityScale() != rb->gravity_scale_) {
      b->SetGravityScale(rb->gravity_scale_);
      wake = true;
    }
    if (b->GetLinearDamping() != rb->drag_) b->SetLinearDamping(rb->drag_);
    if (b->GetAngularDamping() != rb->angular_drag_) b->SetAngularDamping(rb->angular_drag_);
    if (b->IsFixedRotation() != rb->freeze_rotation_) {
      b->SetFixedRotation(rb->freeze_rotation_);
      MarkMass(bp);
    }
    if (hash != bp->hash) {
      bp->hash = hash;
      Pose pose = WorldPose(rb->gameObject());
      // A new hash does not prove a move: a change of z or scale alone leaves the 2D place and
      // angle as they were. Only a real difference teleports the body and wakes it.
      if (pose.pos != bp->transform_pos || pose.rot != bp->transform_rot) {
        wake = true;
        b->SetTransform(ToB2(pose.pos), pose.rot * kDeg2Rad);
        bp->transform_pos = pose.pos;
        bp->transform_rot = pose.rot;
        bp->body_pos = b->GetPosition();
        bp->body_angle = b->GetAngle();
        MarkMoved(bp);
      }
    }
    if (wake && b->GetType() == b2_dynamicBody) b->SetAwake(true);
  }

 public:
  // A move asked of a body; one without a simulated body drops it at the next step.
  void NoteMove(Rigidbody2D* rb) {
    if (rb->proxy_) move_requests_.push_back(rb->proxy_);
  }

  void WakeAll() {
    // Sleeping bodies are skipped by the step and would not notice a change such as new gravity.
    for (auto& bp : bodies_)
      if (bp->body) bp->body->SetAwake(true);
  }

 private:

  void DestroyBody(BodyProxy* bp) {
    // Finds its colliders by attached, not by body, because those of a static rigidbody sit on the
    // ground. These are dropped one by one, while fixtures on the body itself are freed by Box2D
    // along with it. Marking them as moved makes the next trigger pass end their pairs.
    for (auto& cp : colliders_)
      if (cp->attached == bp) {
        if (bp->body && cp->fixture && cp->fixture->GetBody() == bp->body)
          cp->fixture = nullptr;  // goes with the body
        else
          DropFixture(cp.get());
        cp->attached = nullptr;
        MarkMoved(cp.get());
      }
    if (!bp->body) return;
    world_.DestroyBody(bp->body);
    std::erase(live_bodies_, bp);
    bp->body = nullptr;
    bp->restore_velocity = false;
  }

  void DropFixture(ColliderProxy* cp) {
    if (cp->fixture) {
      // Box2D derives a body's mass from its fixtures, so losing one means that the mass must be
      // set again.
      if (cp->attached) MarkMass(cp->attached);
      cp->fixture->GetBody()->DestroyFixture(cp->fixture);
    }
    cp->fixture = nullptr;
    cp->attached = nullptr;
    MarkMoved(cp);
  }

  void SyncCollider(ColliderProxy* cp) {
    Collider2D* c = cp->collider;
    uint64_t hash = rb_epoch_;
    bool part = c->enabled() && !c->IsDestroyPending() && WalkChain(c->gameObject(), hash);
    if (!part) {
      if (cp->fixture) DropFixture(cp);
      // Forces the cached rigidbody and poses to be looked up again when the collider returns,
      // even if its hash comes out the same.
      cp->hash_valid = false;
      return;
    }
    // Looking up the rigidbody and composing poses is the costly part, and is done only when
    // something in the chain changed.
    bool fresh = !cp->hash_valid || hash != cp->hash;
    if (fresh) {
      cp->hash = hash;
      cp->hash_valid = true;
      cp->rb = c->attachedRigidbody();
      cp->pose = WorldPose(c->gameObject());
      if (cp->rb) {
        GameObject* body_object = cp->rb->gameObject();
        Pose start;
        // A Box2D body has no scale, so the rigidbody's world scale goes into the fixture. With
        // the body object scaled by 2, a child at local (1, 0) gets its circle at (2, 0) in body
        // space.
        start.scale = WorldPose(body_object).scale;
        cp->rel = c->gameObject() == body_object ? start : ComposePose(c->gameObject(), body_object, start);
      }
    }
    BodyProxy* target = cp->rb ? cp->rb->proxy_ : nullptr;
    // A collider under a rigidbody that is out of the simulation is out as well; it does not turn
    // into a static one.
    if (cp->rb && (!target || !target->taking_part)) {
      if (cp->fixture) DropFixture(cp);
      return;
    }
    // The ground serves colliders without a rigidbody and those of a static one, which has no body
    // of its own.
    b2Body* want = target && target->body ? target->body : ground_;
    // A fixture cannot change its body in Box2D, so it is dropped here and made anew below.
    if (cp->fixture && (cp->attached != target || cp->fixture->GetBody() != want)) DropFixture(cp);

    // The circle in its body's space: the world for the shared static body.
    const Pose& pose = want != ground_ ? cp->rel : cp->pose;
    // The radius uses the full world scale in both cases; only the centre depends on which body's
    // space is meant.
    float radius = ScaledRadius(c->LocalRadius(), cp->pose.scale);
    Vec2 offset = c->offset();
    b2Vec2 center = ToB2(pose.pos + Rotate({offset.x * pose.scale.x, offset.y * pose.scale.y}, pose.rot));
    bool sensor = c->isTrigger();
    int layer = c->gameObject()->layer();
    // A layer outside the matrix is treated as layer 0, which keeps the shifts in LayersTouch and
    // Accepts in range.
    if (layer < 0 || layer >= 32) layer = 0;

    if (!cp->fixture) {
      b2Body* body = want;
      if (target) MarkMass(target);
      b2CircleShape shape;
      shape.m_p = center;
      shape.m_radius = radius;
      b2FixtureDef fd;
      fd.shape = &shape;
      fd.isSensor = sensor;
      // Only the proportions between fixtures matter, as UpdateMass scales the sum to the
      // component's mass.
      fd.density = 1;
      fd.friction = 0.4f;
      fd.userData.pointer = reinterpret_cast<uintptr_t>(cp);
      cp->layer = layer;
      cp->sensor = sensor;
      cp->attached = target;
      cp->fixture = body->CreateFixture(&fd);
      MarkMoved(cp);
      return;
    }
    auto* shape = static_cast<b2CircleShape*>(cp->fixture->GetShape());
    // The shape is changed in place, which Box2D does not notice by itself. Setting the body's
    // transform to its present value makes it refresh the fixture's box in the broad phase.
    if (shape->m_p != center || shape->m_radius != radius) {
      shape->m_p = center;
      shape->m_radius = radius;
      MarkMoved(cp);
      if (want != ground_) {
        MarkMass(target);
        want->SetTransform(want->GetPosition(), want->GetAngle());
      } else {
        // The ground may carry many colliders, so Sync refreshes it once at the end, not once per
        // changed circle.
        ground_dirty_ = true;
      }
    }
    if (sensor != cp->sensor) {
      cp->sensor = sensor;
      cp->fixture->SetSensor(sensor);
      MarkMoved(cp);
    }
    // The contacts made under the old layer need a new answer from ShouldCollide, hence Refilter.
    if (layer != cp->layer) {
      cp->layer = layer;
      cp->fixture->Refilter();
      MarkMoved(cp);
    }
  }

  void UpdateMass(BodyProxy* bp) {
    bp->mass_dirty = false;
    b2Body* b = bp->body;
    // Only dynamic bodies respond to mass.
    if (b->GetType() != b2_dynamicBody) return;
    b->ResetMassData();
    b2MassData md;
    b->GetMassData(&md);
    float mass = bp->rb->mass_ > 0 ? bp->rb->mass_ : 1e-4f;
    if (md.mass > 0) {
      // Mass and inertia are scaled by the same factor, which keeps the distribution given by the
      // circles. A single circle of radius 1 has mass 3.14; for a wanted mass of 6.28, k is 2 and
      // the inertia doubles.
      float k = mass / md.mass;
      md.I *= k;
      md.mass = mass;
      b->SetMassData(&md);
    }
  }

  void BeginMoves(float dt) {
    // The loop below covers live bodies only, so requests on rigidbodies without a body are
    // withdrawn here; otherwise they would take effect much later.
    for (BodyProxy* bp : move_requests_)
      if (!bp->body) bp->rb->has_move_position_ = bp->rb->has_move_rotation_ = false;
    move_requests_.clear();
    for (BodyProxy* bp : live_bodies_) {
      Rigidbody2D* rb = bp->rb;
      if (bp->body && !warned_fast_) {
        b2Vec2 v = bp->body->GetLinearVelocity();
        // Box2D limits the travel of a body per step. The warning comes once per world, for the
        // first body found over the limit.
        if (v.LengthSquared() * dt * dt > b2_maxTranslationSquared) {
          warned_fast_ = true;
          Log::Warning("Physics2D: '" + rb->gameObject()->Name() +
                       "' moves more than 2 units in one step and is slowed to 2 units per step");
        }
      }
      if (!bp->body || (!rb->has_move_position_ && !rb->has_move_rotation_)) {
        rb->has_move_position_ = rb->has_move_rotation_ = false;
        continue;
      }
      b2Body* b = bp->body;
      bp->saved_velocity = b->GetLinearVelocity();
      bp->saved_angular = b->GetAngularVelocity();
      // A request for just one of place and angle holds the other at its present value.
      bp->move_target = rb->has_move_position_ ? ToB2(rb->move_position_) : b->GetPosition();
      bp->move_angle = rb->has_move_rotation_ ? rb->move_rotation_ * kDeg2Rad : b->GetAngle();
      if (b->GetType() != b2_staticBody) {
        // The velocity that covers the way in one step: from x 1 to 1.5 in 0.02 s it is 25. Moving
        // by velocity lets the body push others on its way, which a teleport would not.
        b->SetLinearVelocity((1.f / dt) * (bp->move_target - b->GetPosition()));
        b->SetAngularVelocity((bp->move_angle - b->GetAngle()) / dt);
      }
      bp->restore_velocity = true;
      rb->has_move_position_ = rb->has_move_rotation_ = false;
    }
  }

  void WriteBack() {
    // Remembered to tell the writes below from other changes: only if the world was up to date
    // before them may its version move past them.
    uint64_t before = detail::g_scene_version;
    for (BodyProxy* bp : live_bodies_) {
      b2Body* b = bp->body;
      if (!b) continue;
      if (bp->restore_velocity) {
        bp->restore_velocity = false;
        // Contacts or the travel limit can leave the body short of its target. It is placed there
        // exactly and gets back the velocity it had before the move.
        b->SetTransform(bp->move_target, bp->move_angle);
        b->SetLinearVelocity(bp->saved_velocity);
        b->SetAngularVelocity(bp->saved_angular);
      }
      b2Vec2 p = b->GetPosition();
      float a = b->GetAngle();
      // Exact comparison is intended: a body that sleeps or rests keeps the very same numbers, and
      // its transform is left alone.
      if (p == bp->body_pos && a == bp->body_angle) continue;
      GameObject* o = bp->rb->gameObject();
      Transform& t = o->transform();
      if (p != bp->body_pos) t.SetPosition({p.x, p.y, t.position().z});
      if (a != bp->body_angle) t.SetRotation(a * kRad2Deg);
      // Read back, not copied from p and a: passing through parents and degrees can round, and
      // SyncBody will compare with what the transform gives.
      Pose pose = WorldPose(o);
      bp->transform_pos = pose.pos;
      bp->transform_rot = pose.rot;
      bp->body_pos = p;
      bp->body_angle = a;
      MarkMoved(bp);
      // Renewed because the writes above changed the transform's version.
      bp->hash = 0;
      WalkChain(o, bp->hash);
    }
    // What the step wrote is already in the world.
    if (synced_version_ == before) synced_version_ = detail::g_scene_version;
  }

  static bool Moved(const ColliderProxy* cp) { return cp->moved || (cp->attached && cp->attached->moved); }
  // Counts any body that is not static, kinematic ones included, whether or not it moves at
  // present.
  static bool OnMovingBody(const ColliderProxy* cp) {
    return cp->attached && cp->attached->body && cp->attached->body->GetType() != b2_staticBody;
  }

  std::vector<Event> FindTriggerChanges() {
    // The two lists trade places each step and keep their memory.
    std::vector<Pair> now = std::move(spare_pairs_);
    now.clear();
    now.reserve(pairs_.size() + 8);
    // A pair in which neither side moved still overlaps, so it is carried over untested. The
    // others must be found again below, or they count as ended.
    for (const Pair& p : pairs_)
      if (!Moved(p.pa) && !Moved(p.pb)) now.push_back(p);
    // What moved: every collider after a change of the lists, else those marked and those on the
    // bodies that moved.
    candidates_.clear();
    if (all_moved_) {
      for (auto& owned : colliders_) candidates_.push_back(owned.get());
    } else {
      candidates_.insert(candidates_.end(), moved_colliders_.begin(), moved_colliders_.end());
      for (BodyProxy* bp : moved_bodies_)
        if (bp->body)
          for (b2Fixture* f = bp->body->GetFixtureList(); f; f = f->GetNext()) candidates_.push_back(Proxy(f));
      // Each once, in creation order as before.
      std::sort(candidates_.begin(), candidates_.end(),
                [](const ColliderProxy* a, const ColliderProxy* b) { return a->id < b->id; });
      candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
    }
    for (ColliderProxy* cp : candidates_) {
      // A collider without a fixture finds nothing, and so its old pairs end.
      if (!cp->fixture || !Moved(cp)) continue;
      Circle mine = FixtureCircle(cp->fixture);
      QueryBox(mine.center, mine.radius, [&](b2Fixture* f) {
        ColliderProxy* other = Proxy(f);
        // Colliders of one body do not trigger each other; this also leaves out pairs that both
        // sit on the ground.
        if (other == cp || f->GetBody() == cp->fixture->GetBody()) return;
        // A pair needs at least one trigger and at least one side on a body that is not static.
        if (!cp->sensor && !other->sensor) return;
        if (!OnMovingBody(cp) && !OnMovingBody(other)) return;
        if (!LayersTouch(cp->layer, other->layer)) return;
        Circle theirs = FixtureCircle(f);
        float reach = mine.radius + theirs.radius;
        if (b2DistanceSquared(mine.center, theirs.center) >= reach * reach) return;
        if (cp->id < other->id)
          now.push_back({cp->id, other->id, cp, other});
        else
          now.push_back({other->id, cp->id, other, cp});
      });
    }
    // Two moved colliders find each other twice, so duplicates go. The sorted order is also what
    // the comparison below depends on.
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());

    std::vector<Event> exits, enters;
    size_t i = 0, j = 0;
    // Walks both sorted lists side by side. With (1,2), (1,3) before and (1,3), (2,4) now, (1,2)
    // is an exit, (1,3) advances both without an event, and (2,4) is an enter.
    while (i < pairs_.size() || j < now.size()) {
      if (j == now.size() || (i < pairs_.size() && pairs_[i] < now[j])) {
        exits.push_back({false, pairs_[i].pa->collider, pairs_[i].pb->collider});
        ++i;
      } else if (i == pairs_.size() || now[j] < pairs_[i]) {
        enters.push_back({true, now[j].pa->collider, now[j].pb->collider});
        ++j;
      } else {
        ++i;
        ++j;
      }
    }
    spare_pairs_ = std::move(pairs_);
    pairs_ = std::move(now);
    // The flags are cleared only after the search, since Moved reads them throughout. In the full
    // case the lists do not name all flagged proxies, so all flags are reset.
    if (all_moved_) {
      for (auto& cp : colliders_) cp->moved = false;
      for (auto& bp : bodies_) bp->moved = false;
    } else {
      for (ColliderProxy* cp : moved_colliders_) cp->moved = false;
      for (BodyProxy* bp : moved_bodies_) bp->moved = false;
    }
    all_moved_ = false;
    moved_colliders_.clear();
    moved_bodies_.clear();
    // Exits are delivered before enters, so a receiver that counts overlaps drops the old ones
    // first.
    exits.insert(exits.end(), enters.begin(), enters.end());
    return exits;
  }

  // A collider may be passed to a callback while it is alive; for an enter it must also still
  // take part.
  static bool Usable(Collider2D* c, bool enter) {
    if (!c || c->IsDestroyPending() || !ChainAlive(c->gameObject())) return false;
    return !enter || c->IsTakingPart();
  }

  static void Send(Collider2D* self, Collider2D* other, bool enter) {
    // Both the collider's own object and, when it is another one, the rigidbody's object hear of
    // the event.
    GameObject* objects[2] = {self->gameObject(), nullptr};
    if (Rigidbody2D* rb = self->attachedRigidbody())
      if (rb->gameObject() != objects[0]) objects[1] = rb->gameObject();
    Ref<Collider2D> self_ref(self), other_ref(other);
    for (GameObject* o : objects) {
      if (!o) continue;
      // Checked again for the second object, because callbacks on the first may have destroyed or
      // disabled either collider.
      if (!Usable(self_ref.Get(), false) || !Usable(other_ref.Get(), enter)) return;
      if (!ChainTakesPart(o)) continue;
      // The receivers are copied as Refs before any call, since a callback may add or remove
      // components on this very object.
      std::vector<Ref<Component>> receivers;
      for (auto& comp : o->Components())
        if (!comp->IsDestroyPending()) receivers.emplace_back(comp.get());
      for (auto& r : receivers) {
        Component* comp = r.Get();
        if (!comp || comp->IsDestroyPending()) continue;
        // Once a callback has made the event void, the remaining receivers are not told.
        if (!Usable(self_ref.Get(), false) || !Usable(other_ref.Get(), enter) || !ChainTakesPart(o)) return;
        if (enter)
          comp->OnTriggerEnter2D(other_ref.Get());
        else
          comp->OnTriggerExit2D(other_ref.Get());
      }
    }
  }

  static void Deliver(const std::vector<Event>& events) {
    for (const Event& e : events) {
      Collider2D* a = e.a.Get();
      Collider2D* b = e.b.Get();
      if (!Usable(a, e.enter) || !Usable(b, e.enter)) continue;
      Send(a, b, e.enter);
      // Fetched anew: the first side's callbacks may have destroyed either collider, and the raw
      // pointers would then be stale.
      a = e.a.Get();
      b = e.b.Get();
      if (!Usable(a, false) || !Usable(b, e.enter)) continue;
      Send(b, a, e.enter);
    }
  }

  Engine* engine_;
  HookId step_hook_ = 0, shutdown_hook_ = 0;
  b2World world_;
  b2Body* ground_ = nullptr;  // holds the fixtures of every collider without a rigidbody
  bool ground_dirty_ = false;
  uint64_t synced_version_ = kNever;  // scene version of the last sync
  uint64_t rb_epoch_ = 0;             // changes when a rigidbody comes or goes
  std::vector<std::unique_ptr<BodyProxy>> bodies_;
  std::vector<std::unique_ptr<ColliderProxy>> colliders_;
  std::vector<Pair> pairs_;  // overlapping trigger pairs, sorted
  std::vector<Pair> spare_pairs_;  // the last step's list, reused
  // Bodies simulated by Box2D (not static); the rest cost a step nothing.
  std::vector<BodyProxy*> live_bodies_;
  // What changed since the last trigger pass (all of it while all_moved_), and scratch lists.
  bool all_moved_ = true;
  std::vector<ColliderProxy*> moved_colliders_;
  std::vector<BodyProxy*> moved_bodies_;
  std::vector<BodyProxy*> mass_queue_;
  std::vector<BodyProxy*> move_requests_;
  std::vector<BodyProxy*> touched_bodies_;
  std::vector<ColliderProxy*> touched_colliders_;
  std::vector<ColliderProxy*> candidates_;
  uint64_t next_id_ = 0;
  uint32_t layer_masks_[32];
  bool stepping_ = false;
  bool warned_fast_ = false;
};

}  // namespace detail

using detail::PhysicsWorld;

// ---- Collider2D ----

Collider2D::~Collider2D() {
  // The world clears proxy_ when it goes, so a collider that outlives it has nothing to undo here.
  if (proxy_)
    if (auto* w = detail::GlobalWorld().get()) w->Remove(this);
}

void Collider2D::Awake() {
  if (auto* w = PhysicsWorld::Get()) w->Add(this);
}

void Collider2D::OnDestroy() {
  // Remove clears proxy_, so the destructor that follows does not do this twice.
  if (proxy_)
    if (auto* w = detail::GlobalWorld().get()) w->Remove(this);
}

void Collider2D::SetIsTrigger(bool trigger) {
  is_trigger_ = trigger;
  // The fixture is left alone here; Sync compares and updates it before the next step or query.
  detail::SceneChanged();
}

void Collider2D::SetOffset(Vec2 offset) {
  offset_ = offset;
  detail::SceneChanged();
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  // The search begins at the collider's own object and goes up, so the nearest rigidbody wins.
  return gameObject() ? gameObject()->GetComponentInParent<Rigidbody2D>() : nullptr;
}

bool Collider2D::IsTakingPart() const {
  return IsAlive() && !IsDestroyPending() && enabled() && gameObject() && ChainTakesPart(gameObject());
}

Collider2D::WorldCircle Collider2D::worldCircle() const {
  // Worked out from the transforms as they are now, without the world, in the same way as
  // SyncCollider. At scale (2, 1) and 90 degrees, an offset of (1, 0) lies at (0, 2) from the
  // object and a radius of 0.5 becomes 1.
  Pose pose = WorldPose(gameObject());
  Vec2 center = pose.pos + Rotate({offset_.x * pose.scale.x, offset_.y * pose.scale.y}, pose.rot);
  return {center, ScaledRadius(LocalRadius(), pose.scale)};
}

bool Collider2D::OverlapPoint(Vec2 point) const {
  WorldCircle c = worldCircle();
  // Takes no account of layers, the enabled state or the query settings, unlike
  // Physics2D::OverlapPoint.
  return (point - c.center).SqrLength() <= c.radius * c.radius;
}

void CircleCollider2D::SetRadius(float radius) {
  radius_ = radius < 0 ? 0 : radius;
  detail::SceneChanged();
}

// ---- Rigidbody2D ----

Rigidbody2D::~Rigidbody2D() {
  if (proxy_)
    if (auto* w = detail::GlobalWorld().get()) w->Remove(this);
}

void Rigidbody2D::Awake() {
  if (auto* w = PhysicsWorld::Get()) w->Add(this);
}

void Rigidbody2D::OnDestroy() {
  if (proxy_)
    if (auto* w = detail::GlobalWorld().get()) w->Remove(this);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  type_ = type;
  detail::SceneChanged();
}

void Rigidbody2D::SetSimulated(bool simulated) {
  simulated_ = simulated;
  detail::SceneChanged();
}

Vec2 Rigidbody2D::velocity() const {
  if (type_ == RigidbodyType2D::Static) return {};
  // While there is a body, its velocity is the current one; velocity_ holds only what was last set
  // from outside.
  if (proxy_ && proxy_->body) return FromB2(proxy_->body->GetLinearVelocity());
  return velocity_;
}

void Rigidbody2D::SetVelocity(Vec2 v) {
  // Stored as well as applied: without a body, the stored value is what SyncBody starts the next
  // body with.
  velocity_ = v;
  if (proxy_ && proxy_->body) proxy_->body->SetLinearVelocity(ToB2(v));
}

float Rigidbody2D::angularVelocity() const {
  if (proxy_ && proxy_->body) return proxy_->body->GetAngularVelocity() * kRad2Deg;
  return angular_velocity_;
}

void Rigidbody2D::SetAngularVelocity(float degrees_per_second) {
  angular_velocity_ = degrees_per_second;
  if (proxy_ && proxy_->body) proxy_->body->SetAngularVelocity(degrees_per_second * kDeg2Rad);
}

void Rigidbody2D::SetGravityScale(float scale) {
  gravity_scale_ = scale;
  if (proxy_ && proxy_->body) {
    proxy_->body->SetGravityScale(scale);
    // A sleeping body would otherwise hang where it is until something else wakes it.
    proxy_->body->SetAwake(true);
  }
}

void Rigidbody2D::SetMass(float mass) {
  // Mass is kept above 0, because it is used as a divisor for impulses.
  mass_ = mass > 0 ? mass : 1e-4f;
  if (proxy_) proxy_->mass_dirty = true;
  detail::SceneChanged();
}

void Rigidbody2D::SetDrag(float drag) {
  drag_ = std::max(0.f, drag);
  detail::SceneChanged();
}

void Rigidbody2D::SetAngularDrag(float drag) {
  angular_drag_ = std::max(0.f, drag);
  detail::SceneChanged();
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  freeze_rotation_ = freeze;
  detail::SceneChanged();
}

Vec2 Rigidbody2D::position() const { return transform().position().xy(); }

void Rigidbody2D::SetPosition(Vec2 p) {
  // The depth is kept. The body follows at the next sync, which sees the changed transform as a
  // teleport.
  Vec3 now = transform().position();
  transform().SetPosition({p.x, p.y, now.z});
}

float Rigidbody2D::rotation() const { return transform().rotation(); }
void Rigidbody2D::SetRotation(float degrees) { transform().SetRotation(degrees); }

void Rigidbody2D::MovePosition(Vec2 p) {
  // A static rigidbody has no body to carry through a step, so it jumps at once.
  if (type_ == RigidbodyType2D::Static) return SetPosition(p);
  if (auto* world = detail::GlobalWorld().get()) world->NoteMove(this);
  // Only noted here; BeginMoves uses it in the next step, so of several calls before a step the
  // last one counts.
  has_move_position_ = true;
  move_position_ = p;
}

void Rigidbody2D::MoveRotation(float degrees) {
  if (type_ == RigidbodyType2D::Static) return SetRotation(degrees);
  if (auto* world = detail::GlobalWorld().get()) world->NoteMove(this);
  has_move_rotation_ = true;
  move_rotation_ = degrees;
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
  if (type_ != RigidbodyType2D::Dynamic) return;
  b2Body* body = proxy_ ? proxy_->body : nullptr;
  // Without a body the impulse goes straight into the stored velocity: (4, 0) on mass 2 adds (2,
  // 0). A continuous force is summed up instead, until SyncBody makes the body.
  if (mode == ForceMode2D::Impulse) {
    if (body)
      body->ApplyLinearImpulseToCenter(ToB2(force), true);
    else
      velocity_ += force / (mass_ > 0 ? mass_ : 1);
    return;
  }
  if (body)
    body->ApplyForceToCenter(ToB2(force), true);
  else
    pending_force_ += force;
}

// ---- Physics2D ----

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layer_mask) {
  // With no engine running there is no world, and the result is an empty hit.
  auto* w = PhysicsWorld::Get();
  if (!w) return {};
  auto hits = w->Cast(origin, direction, distance, layer_mask, true);
  return hits.empty() ? RaycastHit2D{} : hits.front();
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vec2 origin, Vec2 direction, float distance, uint32_t layer_mask) {
  auto* w = PhysicsWorld::Get();
  return w ? w->Cast(origin, direction, distance, layer_mask, false) : std::vector<RaycastHit2D>{};
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, uint32_t layer_mask) {
  // Results come in order of registration, so this is the collider registered first, not the
  // nearest.
  auto all = OverlapPointAll(point, layer_mask);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 point, uint32_t layer_mask) {
  auto* w = PhysicsWorld::Get();
  return w ? w->Overlap(point, 0, layer_mask, true) : std::vector<Collider2D*>{};
}

Collider2D* Physics2D::OverlapCircle(Vec2 center, float radius, uint32_t layer_mask) {
  auto all = OverlapCircleAll(center, radius, layer_mask);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 center, float radius, uint32_t layer_mask) {
  auto* w = PhysicsWorld::Get();
  // A negative radius becomes 0. Such a circle finds only what strictly contains its centre,
  // whereas OverlapPointAll also accepts the rim.
  return w ? w->Overlap(center, std::max(0.f, radius), layer_mask, false) : std::vector<Collider2D*>{};
}

Vec2 Physics2D::gravity() {
  auto* w = PhysicsWorld::Get();
  return w ? FromB2(w->world().GetGravity()) : Vec2{0, -9.81f};
}

void Physics2D::SetGravity(Vec2 gravity) {
  if (auto* w = PhysicsWorld::Get()) {
    w->world().SetGravity(ToB2(gravity));
    // Bodies that rest under the old gravity are asleep and must be woken to feel the new one.
    w->WakeAll();
  }
}

bool Physics2D::queriesHitTriggers() {
  auto* w = PhysicsWorld::Get();
  // The fallback equals the value a new world starts with.
  return w ? w->hit_triggers : true;
}

void Physics2D::SetQueriesHitTriggers(bool hit) {
  if (auto* w = PhysicsWorld::Get()) w->hit_triggers = hit;
}

bool Physics2D::queriesStartInColliders() {
  auto* w = PhysicsWorld::Get();
  return w ? w->start_in_colliders : false;
}

void Physics2D::SetQueriesStartInColliders(bool report) {
  if (auto* w = PhysicsWorld::Get()) w->start_in_colliders = report;
}

void Physics2D::IgnoreLayerCollision(int layer_a, int layer_b, bool ignore) {
  // The matrix stores which layers touch, hence the negation here and in GetIgnoreLayerCollision.
  if (auto* w = PhysicsWorld::Get()) w->SetLayerPair(layer_a, layer_b, !ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layer_a, int layer_b) {
  auto* w = PhysicsWorld::Get();
  return w ? !w->LayersTouch(layer_a, layer_b) : false;
}

void Physics2D::SetLayerCollisionMask(int layer, uint32_t mask) {
  if (auto* w = PhysicsWorld::Get()) w->SetLayerMask(layer, mask);
}

uint32_t Physics2D::GetLayerCollisionMask(int layer) {
  auto* w = PhysicsWorld::Get();
  return w ? w->LayerMask(layer) : kAllLayers;
}

void Physics2D::SyncTransforms() {
  // Queries and steps sync by themselves; this is for code that needs the world up to date
  // earlier.
  if (auto* w = PhysicsWorld::Get()) w->Sync();
}

void Physics2D::Simulate(float step_seconds) {
  // The same step that the fixed-step hook runs, so it moves bodies and sends trigger callbacks
  // before it returns.
  if (auto* w = PhysicsWorld::Get()) w->Step(step_seconds);
}

}  // namespace pf
