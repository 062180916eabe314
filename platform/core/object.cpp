/*
 * Keeps a tree of game objects and their components and signals when it changes. Scenes own root
 * objects, while every other object belongs to its parent's child list, so the raw pointers handed
 * out own nothing. Changes to place, activity or order raise the counters in detail, and world
 * transforms compare the scene counter to decide whether to recompute, so a move that skips it
 * leaves stale positions behind. Activation runs down the tree from SetActive or SetParent through
 * PropagateActivation, SetEnabled covers a single component, and enabled_called_ keeps OnEnable
 * and OnDisable paired across all of these paths.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/routine.h"

namespace pf {

namespace detail {
namespace {
uint64_t g_hierarchy_version = 1;
int g_creation_depth = 0;
}
int CreationCallbackDepth() { return g_creation_depth; }
uint64_t HierarchyVersion() { return g_hierarchy_version; }
void BumpHierarchy() {
  ++g_hierarchy_version;
  SceneChanged();
}
void BumpHierarchy(GameObject* object) {
  ++g_hierarchy_version;
  SceneChanged(object);
}
// Lists the object at most once per journal epoch: its stamp equals the epoch after the first
// call, so later calls only raise the version. A null object falls back to the overload that marks
// the whole scene as changed.
void SceneChanged(GameObject* object) {
  ++g_scene_version;
  ChangeJournal& j = g_changes;
  if (j.whole || !object || object->journal_epoch_ == j.epoch) {
    if (!object) SceneChanged();
    return;
  }
  // With 4096 objects already listed, the next distinct one turns the journal whole and empties
  // the list, which bounds its size.
  if (j.objects.size() >= ChangeJournal::kLimit) {
    SceneChanged();
    return;
  }
  object->journal_epoch_ = j.epoch;
  j.objects.push_back(object);
}
}  // namespace detail

// ---- Object ----

Object::Object() : life_(std::make_shared<detail::Life>()) {}
// Refs share this Life block and outlive the object through it. The flag drops here, after the
// derived destructor bodies have run.
Object::~Object() { life_->alive = false; }

// ---- Transform ----

namespace {
Vec2 Rotate(Vec2 v, float degrees) {
  // Unrotated vectors skip the trigonometry and come back exact.
  if (degrees == 0) return v;
  float r = degrees * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

Transform* Transform::parent() const {
  GameObject* p = owner_->Parent();
  return p ? &p->transform() : nullptr;
}

// Recomputes the cached values only when the scene version has moved, climbing to the root and
// refreshing each stale ancestor on the way. The reference points at the cache, so a later refresh
// overwrites what it shows.
const Transform::World& Transform::world() const {
  if (world_at_ == detail::g_scene_version) return world_;
  if (Transform* p = parent()) {
    const World& pw = p->world();
    world_.rotation = pw.rotation + local_rotation_;
    world_.scale = {pw.scale.x * local_scale_.x, pw.scale.y * local_scale_.y, pw.scale.z * local_scale_.z};
    // The offset is scaled by the parent first and rotated second. With a parent at (10, 0),
    // turned 90 degrees and scaled by 2, local (3, 0) becomes (6, 0), then (0, 6), and lands at
    // (10, 6). The z offset is added unscaled.
    Vec2 r = Rotate(Vec2{local_position_.x * pw.scale.x, local_position_.y * pw.scale.y}, pw.rotation);
    world_.position = {pw.position.x + r.x, pw.position.y + r.y, pw.position.z + local_position_.z};
  } else {
    world_ = {local_position_, local_rotation_, local_scale_};
  }
  world_at_ = detail::g_scene_version;
  return world_;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  const World& w = world();
  Vec2 r = Rotate(Vec2{local.x * w.scale.x, local.y * w.scale.y}, w.rotation);
  return {w.position.x + r.x, w.position.y + r.y, w.position.z + local.z};
}

Vec3 Transform::InverseTransformPoint(Vec3 world_point) const {
  const World& w = world();
  Vec3 p = w.position;
  // Undoes TransformPoint in reverse order: subtract the position, rotate back, then divide by the
  // scale. In the example above, (10, 6) gives (0, 6), then (6, 0), then (3, 0).
  Vec2 d = Rotate(Vec2{world_point.x - p.x, world_point.y - p.y}, -w.rotation);
  Vec3 s = w.scale;
  // An axis with zero scale has no inverse, so it yields 0 instead of a division by zero.
  return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, world_point.z - p.z};
}

Vec3 Transform::position() const { return world().position; }

void Transform::SetPosition(Vec3 world_point) {
  Transform* p = parent();
  local_position_ = p ? p->InverseTransformPoint(world_point) : world_point;
  Touch();
}

float Transform::rotation() const { return world().rotation; }

void Transform::SetRotation(float world_degrees) {
  Transform* p = parent();
  // A world angle of 90 under a parent at 30 stores 60. Angles are not wrapped, so they may pass
  // 360 or go negative.
  local_rotation_ = p ? world_degrees - p->rotation() : world_degrees;
  Touch();
}

Vec3 Transform::lossyScale() const { return world().scale; }

void Transform::SetParent(Transform* parent, bool stays) {
  owner_->SetParent(parent ? parent->gameObject() : nullptr, stays);
}
int Transform::childCount() const { return owner_->ChildCount(); }
Transform* Transform::GetChild(int index) const {
  GameObject* c = owner_->GetChild(index);
  return c ? &c->transform() : nullptr;
}
Transform* Transform::Find(const std::string& path) const {
  GameObject* c = owner_->FindChild(path);
  return c ? &c->transform() : nullptr;
}
int Transform::GetSiblingIndex() const { return owner_->SiblingIndex(); }
void Transform::SetSiblingIndex(int index) { owner_->SetSiblingIndex(index); }
// The huge index relies on the clamp in GameObject::SetSiblingIndex, which turns it into the last
// place.
void Transform::SetAsLastSibling() { owner_->SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { owner_->SetSiblingIndex(0); }

// ---- GameObject ----

GameObject::GameObject(std::string name) : transform_(this) { name_ = std::move(name); }

GameObject::~GameObject() {
  // A listed change may not outlive its object.
  if (journal_epoch_ == detail::g_changes.epoch && !detail::g_changes.whole) detail::SceneChanged();
  // Children and components go first; their lives end with them.
  children_.clear();
  components_.clear();
}

// Returns null without a running engine. Otherwise the parent or the active scene takes ownership,
// and only a root gets scene_ set.
GameObject* GameObject::Create(std::string name, GameObject* parent) {
  Engine* engine = Engine::Current();
  if (!engine) {
    Log::Error("GameObject::Create without a running engine");
    return nullptr;
  }
  std::unique_ptr<GameObject> object(new GameObject(std::move(name)));
  GameObject* raw = object.get();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(object));
  } else {
    Scene& scene = engine->activeScene();
    raw->scene_ = &scene;
    scene.roots_.push_back(std::move(object));
  }
  return raw;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_self_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (active == active_self_) return;
  detail::BumpHierarchy(this);
  // Activity is compared over the whole parent chain. Under an inactive parent both readings are
  // false, so the flag is stored without any callback.
  bool was = activeInHierarchy();
  active_self_ = active;
  bool now = activeInHierarchy();
  if (was != now) PropagateActivation(now);
}

void GameObject::PropagateActivation(bool became_active) {
  // Callbacks may add components and reallocate the vector, so the loop goes by index and reads
  // the size again each round. The same holds for the children below.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->IsDestroyPending() || !c->enabled_) continue;
    if (became_active && !c->enabled_called_) {
      // The flag is set before the callback, so a nested activation change made inside OnEnable
      // does not call it a second time.
      c->enabled_called_ = true;
      c->OnEnable();
    } else if (!became_active && c->enabled_called_) {
      c->enabled_called_ = false;
      c->StopAllCoroutines();
      c->OnDisable();
    }
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    GameObject* child = children_[i].get();
    // A child switched off by its own flag was inactive before and stays so, which lets its whole
    // subtree be skipped.
    if (child->active_self_) child->PropagateActivation(became_active);
  }
}

Scene* GameObject::scene() const {
  const GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->scene_;
}

bool GameObject::IsKeptAcrossLoads() const {
  Engine* engine = Engine::Current();
  return engine && scene() == &engine->keptScene();
}

void GameObject::SetParent(GameObject* parent, bool stays) {
  if (parent == parent_) return;
  // Walking up from the new parent must not meet this object, or the tree would form a loop that
  // owns itself. This also rejects an object as its own parent.
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) {
      Log::Error("SetParent: an object cannot become its own descendant");
      return;
    }
  detail::SceneChanged();
  detail::BumpHierarchy();
  // World values and activity are read while the old parent is still in place, because afterwards
  // they can no longer be derived.
  Vec3 world_pos = transform_.position();
  float world_rot = transform_.rotation();
  Vec3 world_scale = transform_.lossyScale();
  bool was_active = activeInHierarchy();

  // Take ownership out of the old place.
  std::unique_ptr<GameObject> self;
  auto take = [&](std::vector<std::unique_ptr<GameObject>>& list) {
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == this) {
        // The pointer is moved out before the erase, since erasing an owning entry would destroy
        // this object in the middle of the call.
        self = std::move(*it);
        list.erase(it);
        return;
      }
  };
  if (parent_) {
    take(parent_->children_);
  } else if (scene_) {
    take(scene_->roots_);
  }
  if (!self) {
    Log::Error("SetParent: object not found under its parent");
    return;
  }
  if (parent) {
    parent_ = parent;
    scene_ = nullptr;
    parent->children_.push_back(std::move(self));
  } else {
    // A detached child becomes a root of the scene its old parent lives in, so that scene is
    // looked up before parent_ is cleared.
    Scene* target = parent_ ? parent_->scene() : scene_;
    parent_ = nullptr;
    if (!target) target = &Engine::Current()->activeScene();
    scene_ = target;
    target->roots_.push_back(std::move(self));
  }
  // World values read above belong to the old parent.
  detail::SceneChanged();
  // Local values are rebuilt against the new parent to keep the world placement. A world scale of
  // 2 under a parent scale of 4 becomes 0.5 locally, and a parent axis of 0 gives 0. Without
  // stays, the local values are kept and the object may jump.
  if (stays) {
    transform_.SetPosition(world_pos);
    transform_.SetRotation(world_rot);
    Transform* p = transform_.parent();
    if (p) {
      Vec3 ps = p->lossyScale();
      transform_.SetLocalScale({ps.x != 0 ? world_scale.x / ps.x : 0, ps.y != 0 ? world_scale.y / ps.y : 0,
                                ps.z != 0 ? world_scale.z / ps.z : 0});
    } else {
      transform_.SetLocalScale(world_scale);
    }
  }
  bool now_active = activeInHierarchy();
  if (was_active != now_active && active_self_) PropagateActivation(now_active);
}

GameObject* GameObject::GetChild(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[index].get();
}

// Takes one name per round: "a/b" finds child "a", then looks for "b" inside it. The first match
// at each level is final, so with two children named "a" only the first is searched. Children
// waiting for destruction are passed over.
GameObject* GameObject::FindChild(const std::string& path) const {
  const GameObject* current = this;
  size_t start = 0;
  while (current) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const GameObject* next = nullptr;
    for (auto& child : current->children_)
      if (!child->IsDestroyPending() && child->Name() == part) {
        next = child.get();
        break;
      }
    if (!next) return nullptr;
    if (slash == std::string::npos) return const_cast<GameObject*>(next);
    current = next;
    start = slash + 1;
  }
  return nullptr;
}

// A linear search through the owning list, counting siblings that wait for destruction. Gives -1
// when the object is in no list.
int GameObject::SiblingIndex() const {
  const std::vector<std::unique_ptr<GameObject>>* list =
      parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
  if (!list) return -1;
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].get() == this) return static_cast<int>(i);
  return -1;
}

void GameObject::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  int current = SiblingIndex();
  if (current < 0) return;
  detail::BumpHierarchy();
  auto self = std::move(list[current]);
  list.erase(list.begin() + current);
  // Clamped after removal, so index means the final position. Among 4 siblings the list now holds
  // 3, and any index above 3 puts the object last.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, std::move(self));
}

// Returns a snapshot, so callers can reparent or add children while looping over it.
std::vector<GameObject*> GameObject::Children() const {
  std::vector<GameObject*> out;
  out.reserve(children_.size());
  for (auto& c : children_)
    if (!c->IsDestroyPending()) out.push_back(c.get());
  return out;
}

void GameObject::AttachComponent(std::unique_ptr<Component> component) {
  detail::BumpHierarchy();
  Component* c = component.get();
  c->owner_ = this;
  detail::SceneChanged();
  // The component is listed and has its owner before Awake runs, so Awake can already reach its
  // object and find itself through GetComponent.
  components_.push_back(std::move(component));
  Ref<Component> ref(c);
  ++detail::g_creation_depth;
  c->awoken_ = true;
  c->Awake();
  // Awake runs even on an inactive object, but OnEnable needs an active one. Everything is tested
  // again because Awake may have destroyed or disabled the component, or activated the object and
  // so triggered OnEnable already.
  if (ref && c->enabled_ && !c->destroy_pending_ && activeInHierarchy() && !c->enabled_called_) {
    c->enabled_called_ = true;
    c->OnEnable();
  }
  --detail::g_creation_depth;
}

// An object waiting for destruction hides its whole subtree. Children added during the visit are
// still reached, as the size is read again each round.
void GameObject::Visit(const std::function<void(GameObject*)>& visit) {
  if (IsDestroyPending()) return;
  visit(this);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->Visit(visit);
}

void GameObject::VisitAll(const std::function<void(GameObject*)>& visit) {
  Engine* engine = Engine::Current();
  if (!engine) return;
  for (Scene* scene : engine->LoadedScenes())
    for (size_t i = 0; i < scene->roots_.size(); ++i) scene->roots_[i]->Visit(visit);
}

// Defined here because the header's templates call it where Component is only declared.
bool GameObject::IsComponentEnabled(const Component* c) { return c->enabled(); }

GameObject* GameObject::Find(const std::string& name) {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  if (name.find('/') != std::string::npos) {
    // "A/B/C" splits into root "A" and rest "B/C". Each root of that name is tried in turn until
    // an active match turns up.
    std::string root = name.substr(0, name.find('/'));
    std::string rest = name.substr(name.find('/') + 1);
    for (Scene* scene : engine->LoadedScenes())
      for (auto& r : scene->roots_)
        if (r->Name() == root && r->activeInHierarchy())
          if (GameObject* c = r->FindChild(rest); c && c->activeInHierarchy()) return c;
    return nullptr;
  }
  GameObject* found = nullptr;
  VisitAll([&](GameObject* o) {
    // VisitAll cannot stop early, so the found check keeps the first match while the walk runs on.
    if (!found && o->Name() == name && o->activeInHierarchy()) found = o;
  });
  return found;
}

// ---- Component ----

Component::Component() = default;
Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  detail::BumpHierarchy(owner_);
  enabled_ = enabled;
  // On an inactive object only the flag is stored, and PropagateActivation reads it when the
  // object becomes active.
  if (!owner_ || !owner_->activeInHierarchy() || IsDestroyPending()) return;
  if (enabled && !enabled_called_) {
    enabled_called_ = true;
    OnEnable();
  } else if (!enabled && enabled_called_) {
    enabled_called_ = false;
    StopAllCoroutines();
    OnDisable();
  }
}

// Returns a null handle without an engine, or when the component is disabled or its object
// inactive.
RoutineHandle Component::StartCoroutine(Routine routine) {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  if (!isActiveAndEnabled()) {
    Log::Warning("Coroutine couldn't be started because the game object '" + owner_->Name() + "' is inactive");
    routine.Release();
    return nullptr;
  }
  return engine->routines().Start(this, std::move(routine));
}

void Component::StopCoroutine(const RoutineHandle& handle) {
  if (Engine* engine = Engine::Current()) engine->routines().Stop(handle);
}

void Component::StopAllCoroutines() {
  if (Engine* engine = Engine::Current()) engine->routines().StopAll(this);
}

void Component::RememberTimer(Engine& engine, TimerId id) {
  // Forget the ids of timers that already fired, so the list stays as long as the live ones.
  if (timers_.size() >= 16) std::erase_if(timers_, [&](TimerId t) { return !engine.IsTimerActive(t); });
  timers_.push_back(id);
}

TimerId Component::Invoke(std::function<void()> action, float delay) {
  Engine* engine = Engine::Current();
  if (!engine) return 0;
  TimerId id = engine->Invoke(std::move(action), delay, false, this);
  RememberTimer(*engine, id);
  return id;
}

// Like Invoke, gives 0 without an engine and records the id so that CancelInvoke() can reach it.
TimerId Component::InvokeRepeating(std::function<void()> action, float delay, float period) {
  Engine* engine = Engine::Current();
  if (!engine) return 0;
  TimerId id = engine->InvokeRepeating(std::move(action), delay, period, false, this);
  RememberTimer(*engine, id);
  return id;
}

void Component::CancelInvoke(TimerId id) {
  if (Engine* engine = Engine::Current()) engine->CancelTimer(id);
  std::erase(timers_, id);
}

void Component::CancelInvoke() {
  if (Engine* engine = Engine::Current())
    for (TimerId id : timers_) engine->CancelTimer(id);
  timers_.clear();
}

// ---- Free functions ----

void Destroy(Object* object, float delay) {
  Engine* engine = Engine::Current();
  if (!engine || !object || !object->IsAlive()) return;
  if (delay > 0) {
    // The Ref guards the wait: if the object dies before the delay ends, the callback does
    // nothing. Otherwise it calls back with delay 0 and takes the queue path below.
    Ref<Object> ref(object);
    engine->Invoke([ref] {
      if (ref) Destroy(ref.Get(), 0);
    }, delay);
    return;
  }
  engine->QueueDestroy(object);
}

void DestroyImmediate(Object* object) {
  Engine* engine = Engine::Current();
  if (!engine || !object || !object->IsAlive()) return;
  engine->DestroyNow(object);
}

void DontDestroyOnLoad(GameObject* object) {
  Engine* engine = Engine::Current();
  if (!engine || !object) return;
  GameObject* root = object;
  while (root->Parent()) root = root->Parent();
  engine->Keep(root);
}

// ---- Layers ----

namespace {
std::array<std::string, 32>& LayerNames() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

// A lookup can register: an unknown name takes the first free slot from 8 up, so a misspelt name
// uses one too. After 24 new names the result is -1.
int Layers::NameToLayer(const std::string& name) {
  auto& names = LayerNames();
  for (int i = 0; i < 32; ++i)
    if (names[i] == name) return i;
  for (int i = 8; i < 32; ++i)
    if (names[i].empty()) {
      names[i] = name;
      return i;
    }
  return -1;
}

std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return "";
  return LayerNames()[layer];
}

// Sets one bit per layer, so "Default" and "UI" give 1 + 32 = 33. Unknown names are registered on
// the way, and names that no longer fit are left out.
uint32_t Layers::Mask(std::initializer_list<const char*> names) {
  uint32_t mask = 0;
  for (const char* n : names) {
    int layer = NameToLayer(n);
    if (layer >= 0) mask |= 1u << layer;
  }
  return mask;
}

}  // namespace pf
