/*
 * Lends out copies of a template and takes them back for reuse. A copy is made by CreateInstance,
 * shown by GetObject, then hidden and queued by ReturnObject. The PooledObject marker on the copy
 * names its pool and says whether it is queued, so returns need no search, and its Generation ends
 * the PooledRefs held from an earlier use. AutoKillPooled sends its object back through the same
 * ReturnObject.
 */
#include "foundation/object_pool.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/core/time.h"

void ObjectPool::Initialize() {
  for (int i = 0; i < InitialSize; ++i) {
    pf::GameObject* copy = CreateInstance();
    // Stops at the first failure, so a missing template is logged once and not InitialSize times.
    if (!copy) return;
    copy->SetActive(false);
    Enqueue(copy, copy->GetComponent<PooledObject>());
  }
}

void ObjectPool::Enqueue(pf::GameObject* obj, PooledObject* marker) {
  marker->queued_ = true;
  instances.emplace_back(obj);
}

pf::GameObject* ObjectPool::CreateInstance() {
  pf::GameObject* copy = nullptr;
  if (Prefab)
    copy = Prefab(gameObject());
  else if (!PrefabKey.empty())
    copy = pf::Resources::Instantiate(PrefabKey, gameObject());
  if (!copy) {
    pf::Log::Error("object pool " + gameObject()->Name() + " has no template to copy");
    return nullptr;
  }
  if (copy->Parent() != gameObject()) copy->SetParent(gameObject());
  copy->transform().SetPosition({-1000, -1000, -1000});
  copy->transform().SetRotation(0);
  auto* marker = copy->GetComponent<PooledObject>();
  if (!marker) marker = copy->AddComponent<PooledObject>();
  marker->Pool = pf::Ref<ObjectPool>(this);
  // Copies destroyed elsewhere leave their slot; prune once the list has doubled since the last
  // pruning, so that making a copy stays constant time on average.
  if (copies.size() >= 2 * liveAtPrune + 16) {
    // With 10 live copies at the last pruning, the next comes once the list holds 36; the added 16
    // spares small pools.
    std::erase_if(copies, [](const pf::Ref<pf::GameObject>& r) { return !r; });
    liveAtPrune = copies.size();
  }
  copies.emplace_back(copy);
  return copy;
}

pf::GameObject* ObjectPool::GetObject() {
  pf::GameObject* obj = nullptr;
  // Idle copies are taken oldest first. Those destroyed while waiting, or about to be, are skipped
  // until a usable one turns up or the empty queue leads to a new copy.
  while (!obj) {
    if (instances.empty()) {
      obj = CreateInstance();
      if (!obj) return nullptr;
      break;
    }
    obj = instances.front().Get();
    instances.pop_front();
    if (!obj) continue;
    if (auto* marker = obj->GetComponent<PooledObject>()) marker->queued_ = false;
    if (obj->IsDestroyPending()) obj = nullptr;
  }
  obj->SetActive(true);
  // A collider switched off during the last use would otherwise stay off.
  if (auto* collider = obj->GetComponent<pf::Collider2D>()) collider->SetEnabled(true);
  return obj;
}

void ObjectPool::ReturnObject(pf::GameObject* obj) {
  if (!obj) return;
  auto* marker = obj->GetComponent<PooledObject>();
  if (!marker) {
    pf::Log::Error("object " + obj->Name() + " returned to pool " + gameObject()->Name() + " was not made by a pool");
    return;
  }
  if (marker->Pool.Get() != this) {
    pf::Log::Warning("object " + obj->Name() + " returned to pool " + gameObject()->Name() +
                     " belongs to another pool");
    return;
  }
  // Copies lent out may have been put under other objects (covers under bubbles).
  if (obj->Parent() != gameObject() && !obj->IsDestroyPending()) obj->SetParent(gameObject());
  obj->SetActive(false);
  // A second return of the same copy is no new life.
  if (!marker->queued_) {
    // Ends the PooledRefs of the use now over: one that noted 3 is empty once this reads 4.
    ++marker->Generation;
    Enqueue(obj, marker);
  }
}

bool ObjectPool::IsQueued(const pf::GameObject* obj) const {
  if (!obj) return false;
  const auto* marker = obj->GetComponent<PooledObject>();
  return marker && marker->Pool.Get() == this && marker->queued_;
}

// Searches only below the pool's own object, so a copy put under another parent is not found;
// Reset walks the list of copies and does reach it.
std::vector<pf::GameObject*> ObjectPool::ActiveCopies() const {
  std::vector<pf::GameObject*> copies;
  for (auto* marker : gameObject()->GetComponentsInChildren<PooledObject>())
    if (marker->Pool.Get() == this && marker->gameObject() != gameObject()) copies.push_back(marker->gameObject());
  return copies;
}

void ObjectPool::Reset() {
  std::vector<pf::GameObject*> inUse;
  for (auto& ref : copies)
    if (pf::GameObject* copy = ref.Get(); copy && !copy->IsDestroyPending() && !IsQueued(copy)) inUse.push_back(copy);
  // Each copy's return is constant time: the marker says whether it is queued.
  for (auto* copy : inUse) ReturnObject(copy);
}

pf::GameObject* ObjectPool::FindInstance(const std::function<bool(pf::GameObject*)>& IsMatched) const {
  for (auto* copy : ActiveCopies())
    if (IsMatched && IsMatched(copy)) return copy;
  return nullptr;
}

std::vector<pf::GameObject*> ObjectPool::FindAllInstances(const std::function<bool(pf::GameObject*)>& IsMatched) const {
  std::vector<pf::GameObject*> found;
  for (auto* copy : ActiveCopies())
    if (IsMatched && IsMatched(copy)) found.push_back(copy);
  return found;
}

// ---- AutoKillPooled ----

void AutoKillPooled::OnEnable() {
  // Showing the copy again starts the delay afresh for each use.
  accTime = 0;
  reported = false;
}

void AutoKillPooled::Start() { pooledObject = pf::Ref<PooledObject>(GetComponent<PooledObject>()); }

void AutoKillPooled::Update() {
  if (reported) return;
  accTime += pf::Time::deltaTime();
  if (accTime < Delay) return;
  ObjectPool* pool = pooledObject ? pooledObject->Pool.Get() : nullptr;
  if (!pool) {
    pf::Log::Error("auto-kill effect " + gameObject()->Name() + " has no pool to go back to");
    // Keeps the error from being logged on each frame until the object is next enabled.
    reported = true;
    return;
  }
  pool->ReturnObject(gameObject());
}
