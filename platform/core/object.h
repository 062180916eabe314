#pragma once
// Scene objects and components, with references that read as empty once their target is gone.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"

namespace pf {

class GameObject;
class Component;
class Collider2D;
class Scene;
class Routine;
class RoutineState;
using RoutineHandle = std::shared_ptr<RoutineState>;
using TimerId = uint64_t;

namespace detail {
struct Life {
  bool alive = true;
};
// Counts changes that can move, show, hide or reshape objects (transforms, activity, layers,
// enabled flags, components, destroys), so that caches can tell that nothing changed.
inline uint64_t g_scene_version = 0;
// The objects changed since the journal was last taken, each once, for the caches that follow
// the scene object by object (the physics world). A change that names no object, or too many
// changes, make it whole: then everything may have changed.
struct ChangeJournal {
  std::vector<GameObject*> objects;
  bool whole = true;
  uint32_t epoch = 1;
  const void* taker = nullptr;  // the reader that took it last
  static constexpr size_t kLimit = 4096;
  // Empties the journal after its reader has looked at it.
  void Take() {
    objects.clear();
    whole = false;
    if (++epoch == 0) epoch = 1;
  }
};
inline ChangeJournal g_changes;
inline void SceneChanged() {
  ++g_scene_version;
  if (!g_changes.whole) {
    g_changes.whole = true;
    g_changes.objects.clear();
  }
}
// A change of one object (its place, activity, layer or a component's enabled flag).
void SceneChanged(GameObject* object);
// Bumped by every change that can alter which components the engine runs, or their order.
uint64_t HierarchyVersion();
void BumpHierarchy();
// The same, for a change of one object.
void BumpHierarchy(GameObject* object);
// Depth of Awake/OnEnable calls made by AddComponent; destroys asked for inside them wait for the
// end of a frame so AddComponent never hands back a freed component.
int CreationCallbackDepth();
}  // namespace detail

// Base of everything that can be destroyed: GameObject and Component.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // False once destroyed (the destruction itself happens at the end of the frame).
  bool IsAlive() const { return life_->alive; }
  bool IsDestroyPending() const { return destroy_pending_; }
  const std::shared_ptr<detail::Life>& LifeToken() const { return life_; }

 protected:
  friend class GameObject;
  friend class Engine;
  std::string name_;
  std::shared_ptr<detail::Life> life_;
  bool destroy_pending_ = false;
};

// A handle that reads as empty once its object has been destroyed. Keep these across frames,
// never raw pointers to objects that can go away.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : ptr_(object) {
    if (object) life_ = object->LifeToken();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

  T* Get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() { ptr_ = nullptr; life_.reset(); }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<detail::Life> life_;
};

// Position, rotation and scale, local to the parent; world values are derived on demand.
class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const;

  Vec3 localPosition() const { return local_position_; }
  void SetLocalPosition(Vec3 p) { local_position_ = p; Touch(); }
  float localRotation() const { return local_rotation_; }  // degrees, counter-clockwise
  void SetLocalRotation(float degrees) { local_rotation_ = degrees; Touch(); }
  Vec3 localScale() const { return local_scale_; }
  void SetLocalScale(Vec3 s) { local_scale_ = s; Touch(); }

  Vec3 position() const;
  void SetPosition(Vec3 world);
  float rotation() const;
  void SetRotation(float world_degrees);
  Vec3 lossyScale() const;

  void Translate(Vec3 delta) { SetPosition(position() + delta); }
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  // Hierarchy helpers that forward to the game object.
  void SetParent(Transform* parent, bool world_position_stays = true);
  int childCount() const;
  Transform* GetChild(int index) const;
  Transform* Find(const std::string& path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();

  // Changes whenever this transform's local values change.
  uint32_t version() const { return version_; }

 private:
  void Touch() {
    ++version_;
    detail::SceneChanged(owner_);
  }
  // World values, worked out again only after something in the scene moved (every move and every
  // new parent counts as a scene change).
  struct World {
    Vec3 position;
    float rotation = 0;
    Vec3 scale;
  };
  const World& world() const;
  GameObject* owner_;
  uint32_t version_ = 0;
  mutable uint64_t world_at_ = ~0ull;  // the scene version world_ was worked out at
  mutable World world_;
  Vec3 local_position_{};
  float local_rotation_ = 0;
  Vec3 local_scale_{1, 1, 1};
};

class GameObject final : public Object {
 public:
  // Creates an active object under parent, or at the root of the active scene.
  static GameObject* Create(std::string name = "GameObject", GameObject* parent = nullptr);
  ~GameObject() override;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  int layer() const { return layer_; }
  void SetLayer(int layer) {
    layer_ = layer;
    detail::SceneChanged(this);
  }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  GameObject* Parent() const { return parent_; }
  void SetParent(GameObject* parent, bool world_position_stays = true);
  int ChildCount() const { return static_cast<int>(children_.size()); }
  GameObject* GetChild(int index) const;
  // A direct child by name, or a path of names separated by "/".
  GameObject* FindChild(const std::string& path) const;
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  std::vector<GameObject*> Children() const;
  // Calls visit with each child that is not being destroyed, without copying the list (children
  // added meanwhile are visited too).
  template <class F>
  void ForEachChild(F&& visit) const;
  // Calls visit with each component of type T that is not being destroyed, without a list.
  template <class T, class F>
  void ForEachComponent(F&& visit) const;
  Scene* scene() const;
  bool IsKeptAcrossLoads() const;

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto component = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = component.get();
    AttachComponent(std::move(component));
    return raw;
  }
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  // Depth first, this object first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool include_inactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool include_inactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // First active object in the loaded scenes holding a component of type T.
  template <class T>
  static T* FindObjectOfType(bool include_inactive = false) {
    T* found = nullptr;
    VisitAll([&](GameObject* o) {
      if (found || (!include_inactive && !o->activeInHierarchy())) return;
      if (auto* t = o->GetComponent<T>()) {
        if (include_inactive || IsComponentEnabled(t)) found = t;
      }
    });
    return found;
  }
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool include_inactive = false) {
    std::vector<T*> out;
    VisitAll([&](GameObject* o) {
      if (!include_inactive && !o->activeInHierarchy()) return;
      for (auto* t : o->GetComponents<T>()) out.push_back(t);
    });
    return out;
  }
  // First active object with this name (or path from a root) in the loaded scenes.
  static GameObject* Find(const std::string& name);
  // Visits every object of every loaded scene, depth first, in sibling order.
  static void VisitAll(const std::function<void(GameObject*)>& visit);

 private:
  friend class Engine;
  friend class Scene;
  friend class Component;
  explicit GameObject(std::string name);
  void AttachComponent(std::unique_ptr<Component> component);
  void PropagateActivation(bool became_active);
  void Visit(const std::function<void(GameObject*)>& visit);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool include_inactive) const;
  static bool IsComponentEnabled(const Component* c);

  Transform transform_;
  bool active_self_ = true;
  int layer_ = 0;
  // The journal epoch in which this object was listed as changed.
  uint32_t journal_epoch_ = 0;
  friend void detail::SceneChanged(GameObject*);
  std::string tag_;
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;  // set on roots; children read their root's
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

class Component : public Object {
 public:
  Component();
  ~Component() override;

  GameObject* gameObject() const { return owner_; }
  Transform& transform() const { return owner_->transform(); }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }
  bool HasStarted() const { return started_; }

  template <class T>
  T* GetComponent() const { return owner_->GetComponent<T>(); }
  template <class T>
  T* GetComponentInChildren(bool include_inactive = false) const {
    return owner_->GetComponentInChildren<T>(include_inactive);
  }
  template <class T>
  T* GetComponentInParent() const { return owner_->GetComponentInParent<T>(); }

  // Routines owned by this component; the first segment runs at once.
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(const RoutineHandle& handle);
  void StopAllCoroutines();
  // Delayed and repeating calls that die with this component.
  TimerId Invoke(std::function<void()> action, float delay_seconds);
  TimerId InvokeRepeating(std::function<void()> action, float delay_seconds, float period_seconds);
  void CancelInvoke(TimerId id);
  void CancelInvoke();

  // Engine callbacks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D* /*other*/) {}
  virtual void OnBecameVisible() {}
  virtual void OnBecameInvisible() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabled_called_ = false;  // OnEnable ran and OnDisable has not yet
  std::vector<TimerId> timers_;
  void RememberTimer(class Engine& engine, TimerId id);
};

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
      if (!c->IsDestroyPending())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
template <class F>
void GameObject::ForEachChild(F&& visit) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (GameObject* c = children_[i].get(); !c->IsDestroyPending()) visit(c);
}
template <class T, class F>
void GameObject::ForEachComponent(F&& visit) const {
  for (size_t i = 0; i < components_.size(); ++i)
    if (auto* t = dynamic_cast<T*>(components_[i].get()); t && !components_[i]->IsDestroyPending()) visit(t);
}
template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->IsDestroyPending())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
template <class T>
T* GameObject::GetComponentInChildren(bool include_inactive) const {
    if (!include_inactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : children_)
      if (!child->IsDestroyPending())
        if (auto* t = child->GetComponentInChildren<T>(include_inactive)) return t;
    return nullptr;
  }
template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool include_inactive) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, include_inactive);
    return out;
  }
template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool include_inactive) const {
    if (!include_inactive && !activeInHierarchy()) return;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (auto& child : children_)
      if (!child->IsDestroyPending()) child->CollectInChildren<T>(out, include_inactive);
  }

// Marks an object (a GameObject or a Component) for destruction at the end of the frame, or after
// delay seconds of scaled time.
void Destroy(Object* object, float delay_seconds = 0);
inline void Destroy(GameObject* object, float delay_seconds = 0) { Destroy(static_cast<Object*>(object), delay_seconds); }
// Destroys at once. Not from inside the object's own callbacks.
void DestroyImmediate(Object* object);
// Keeps a root object (and its children) across scene loads.
void DontDestroyOnLoad(GameObject* object);

// Layers by name; "Default" is 0. Up to 32 layers.
class Layers {
 public:
  static int NameToLayer(const std::string& name);  // registers a new name; -1 when full
  static std::string LayerToName(int layer);
  static uint32_t Mask(std::initializer_list<const char*> names);
};

}  // namespace pf
