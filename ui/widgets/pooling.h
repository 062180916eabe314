#pragma once
// A small pool of scene-object components for the recycling scroll list. Objects are never
// destroyed by the pool: taken ("collected") they are shown and marked in use, given back
// ("released") they are hidden and marked free; the pool grows on demand when allowed.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"

namespace pooling {

class IPooling {
 public:
  virtual ~IPooling() = default;
  virtual std::string objectName() const = 0;
  virtual bool isUsing() const = 0;
  virtual void SetIsUsing(bool value) = 0;
  virtual void OnCollect() = 0;
  virtual void OnRelease() = 0;
};

class PoolingObject : public pf::Component, public IPooling {
 public:
  std::string objectName() const override { return ""; }
  bool isUsing() const override { return using_; }
  void SetIsUsing(bool value) override { using_ = value; }
  void OnCollect() override {
    SetIsUsing(true);
    gameObject()->SetActive(true);
  }
  void OnRelease() override {
    SetIsUsing(false);
    gameObject()->SetActive(false);
  }

 private:
  bool using_ = false;
};

// The pool is the list of its objects, in creation order (handles that read as empty once an
// object has gone with its scene).
template <class T>
class Pooling : public std::vector<pf::Ref<T>> {
 public:
  using ObjectCreationCallback = std::function<void(T*)>;

  bool createMoreIfNeeded = true;
  pf::GameObject* mParent = nullptr;
  pf::Vec3 mStartPos;
  pf::TemplateBuilder referenceObject;
  std::vector<ObjectCreationCallback> OnObjectCreationCallBack;

  Pooling& Initialize(pf::TemplateBuilder refObject, pf::GameObject* parent) {
    return Initialize(0, std::move(refObject), parent, false);
  }
  Pooling& Initialize(int amount, pf::TemplateBuilder refObject, pf::GameObject* parent, bool startState) {
    return Initialize(amount, std::move(refObject), parent, pf::Vec3{}, startState);
  }
  // Empties the pool and makes amount fresh objects, in use (startState) or free. The objects of
  // an earlier Initialize are released first, so none of them stays shown and in use.
  Pooling& Initialize(int amount, pf::TemplateBuilder refObject, pf::GameObject* parent, pf::Vec3 worldPos,
                      bool startState) {
    for (auto& old : *this) Release(old.Get());
    mParent = parent;
    mStartPos = worldPos;
    referenceObject = std::move(refObject);
    this->clear();
    for (int i = 0; i < amount; ++i) {
      T* object = CreateObject(nullptr, std::nullopt);
      if (!object) continue;
      if (startState) object->OnCollect();
      else object->OnRelease();
      this->emplace_back(object);
    }
    return *this;
  }

  // The first free object (made when none is free and the pool may grow), placed under parent (or
  // the pool's parent) at position (or the start position); empty when there is none.
  T* Collect(pf::GameObject* parent = nullptr, std::optional<pf::Vec3> position = std::nullopt,
             bool localPosition = true) {
    T* found = nullptr;
    for (auto& ref : *this)
      if (T* object = ref.Get(); object && !object->isUsing()) {
        found = object;
        break;
      }
    if (!found && createMoreIfNeeded) {
      found = CreateObject(parent, position);
      if (found) this->emplace_back(found);
    }
    if (!found) return nullptr;
    pf::GameObject* target = parent ? parent : mParent;
    found->transform().SetParent(target ? &target->transform() : nullptr, true);
    pf::Vec3 p = position.value_or(mStartPos);
    if (localPosition) found->transform().SetLocalPosition(p);
    else found->transform().SetPosition(p);
    found->OnCollect();
    return found;
  }

  void Release(T* object) {
    if (object) object->OnRelease();
  }

  // Calls visit with each object in use (active) or free, without making a list.
  template <class F>
  void ForEachWithState(bool active, F&& visit) const {
    for (size_t i = 0; i < this->size(); ++i)
      if (T* object = (*this)[i].Get(); object && object->isUsing() == active) visit(object);
  }

  std::vector<T*> GetAllWithState(bool active) const {
    std::vector<T*> out;
    for (auto& ref : *this)
      if (T* object = ref.Get(); object && object->isUsing() == active) out.push_back(object);
    return out;
  }

  // A new object from the template; not appended (Initialize and Collect do that).
  T* CreateObject(pf::GameObject* parent, std::optional<pf::Vec3> position) {
    if (!referenceObject) return nullptr;
    pf::Vec3 p = position.value_or(mStartPos);
    pf::GameObject* object = referenceObject(parent ? parent : mParent);
    if (!object) return nullptr;
    T* component = object->GetComponent<T>();
    if (!component) component = object->AddComponent<T>();
    component->transform().SetLocalPosition(p);
    object->SetName(component->objectName() + std::to_string(this->size()));
    for (auto& callback : OnObjectCreationCallBack)
      if (callback) callback(component);
    return component;
  }
};

}  // namespace pooling
