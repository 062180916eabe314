#pragma once
// Pools of template copies: bubbles, covers, effects and sound players are taken from and handed
// back to a pool instead of being created and destroyed.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/resources.h"

class ObjectPool;

// Marks a copy with the pool that made it.
class PooledObject : public pf::Component {
 public:
  pf::Ref<ObjectPool> Pool;
  // The copy's life: one more each time it goes back to its pool.
  unsigned Generation = 0;
  // Waiting in its pool's queue of idle copies.
  bool queued() const { return queued_; }

 private:
  friend class ObjectPool;
  bool queued_ = false;
};

// One life of an object that may be pooled: empty once the object has gone back to its pool or
// been destroyed, even after the pool has lent it out again. Steps that run later (a pop, a
// fall, a landing) hold one, so that they never act on the next use of the same copy. An object
// made by no pool has a single life.
template <class T>
class PooledRef {
 public:
  PooledRef() = default;
  explicit PooledRef(T* object) : PooledRef(object, object ? object->template GetComponent<PooledObject>() : nullptr) {}
  // With the marker already at hand.
  PooledRef(T* object, PooledObject* marker)
      : ref_(object), marker_(marker), generation_(marker ? marker->Generation : 0) {}

  T* Get() const {
    T* object = ref_.Get();
    if (!object) return nullptr;
    if (PooledObject* marker = marker_.Get(); marker && marker->Generation != generation_) return nullptr;
    return object;
  }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  pf::Ref<T> ref_;
  pf::Ref<PooledObject> marker_;
  unsigned generation_ = 0;
};

// A component on a scene object that is also the parent of its idle copies.
class ObjectPool : public pf::Component {
 public:
  // The template: a builder, or else the resource key of a registered template.
  pf::TemplateBuilder Prefab;
  std::string PrefabKey;
  int InitialSize = 0;

  // Creates InitialSize more copies, hidden and queued.
  void Initialize();
  // A copy at (-1000, -1000, -1000) under the pool's object, as the template left it; null when
  // the template builds nothing.
  pf::GameObject* CreateInstance();
  // A shown copy: an idle one, or a new one when none is idle.
  pf::GameObject* GetObject();
  // Hides a copy of this pool and queues it again under the pool's object. Objects of other pools
  // or of none are left alone, with a log line.
  void ReturnObject(pf::GameObject* obj);
  // Returns every copy in use, wherever it was put.
  void Reset();
  // The first shown copy (hierarchy order) that matches.
  pf::GameObject* FindInstance(const std::function<bool(pf::GameObject*)>& IsMatched) const;
  std::vector<pf::GameObject*> FindAllInstances(const std::function<bool(pf::GameObject*)>& IsMatched) const;

  size_t IdleCount() const { return instances.size(); }
  // Whether a copy of this pool waits in its queue (its marker says so: no search).
  bool IsQueued(const pf::GameObject* obj) const;

 private:
  std::vector<pf::GameObject*> ActiveCopies() const;
  void Enqueue(pf::GameObject* obj, PooledObject* marker);
  std::deque<pf::Ref<pf::GameObject>> instances;
  std::vector<pf::Ref<pf::GameObject>> copies;  // every copy this pool made, some gone
  size_t liveAtPrune = 0;                        // copies still live at the last pruning
};

// Hands its object back to its pool Delay seconds after the object was shown.
class AutoKillPooled : public pf::Component {
 public:
  float Delay = 2.0f;

  void OnEnable() override;
  void Start() override;
  void Update() override;

 private:
  pf::Ref<PooledObject> pooledObject;
  float accTime = 0;
  bool reported = false;
};
