#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace pf {

void Canvas::Awake() {
  UiSystem::EnsureInstalled();
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
  if (isRootCanvas()) FitToScreen();
}

RectTransform* Canvas::rectTransform() const { return GetComponent<RectTransform>(); }

bool Canvas::isRootCanvas() const {
  for (GameObject* p = gameObject()->Parent(); p; p = p->Parent())
    for (auto* c : p->GetComponents<Canvas>())
      if (c->enabled()) return false;
  return true;
}

Canvas* Canvas::rootCanvas() const {
  const Canvas* root = this;
  for (GameObject* p = gameObject()->Parent(); p; p = p->Parent())
    for (auto* c : p->GetComponents<Canvas>())
      if (c->enabled()) root = c;
  return const_cast<Canvas*>(root);
}

int Canvas::effectiveSortingOrder() const {
  if (startsWalk()) return sortingOrder;
  for (GameObject* p = gameObject()->Parent(); p; p = p->Parent())
    for (auto* c : p->GetComponents<Canvas>())
      if (c->enabled() && c->startsWalk()) return c->sortingOrder;
  return sortingOrder;
}

float Canvas::scaleFactor() const {
  const Canvas* root = rootCanvas();
  if (root != this) return root->scaleFactor();
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1;
  Vec2 screen = screenSize();
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  float log_w = std::log2(screen.x / referenceResolution.x);
  float log_h = std::log2(screen.y / referenceResolution.y);
  return std::exp2(Lerp(log_w, log_h, Clamp01(matchWidthOrHeight)));
}

Vec2 Canvas::size() const {
  const Canvas* root = rootCanvas();
  RectTransform* rt = root->rectTransform();
  return rt ? rt->size() : Vec2{};
}

Camera* Canvas::camera() const {
  const Canvas* root = rootCanvas();
  if (root != this) return root->camera();
  if (renderMode != CanvasRenderMode::ScreenSpaceCamera) return nullptr;
  if (Camera* c = worldCamera.Get()) return c;
  return Camera::main();
}

Vec2 Canvas::screenSize() const {
  if (Camera* c = camera()) return {static_cast<float>(c->pixelWidth()), static_cast<float>(c->pixelHeight())};
  return UiSystem::ScreenSize();
}

Vec2 Canvas::WorldToScreen(Vec3 world) const {
  if (Camera* c = camera()) {
    Vec3 s = c->WorldToScreen(world);
    return {s.x, s.y};
  }
  return {world.x, world.y};
}

Vec3 Canvas::ScreenToWorld(Vec2 screen) const {
  if (Camera* c = camera()) return c->ScreenToWorld({screen.x, screen.y, rootCanvas()->planeDistance});
  return {screen.x, screen.y, 0};
}

float Canvas::screenPixelsPerWorldUnit() const {
  if (Camera* c = camera()) return c->PixelsPerUnit();
  return 1;
}

Canvas* Canvas::RootOf(const GameObject* object) {
  Canvas* nearest = object ? object->GetComponentInParent<Canvas>() : nullptr;
  return nearest ? nearest->rootCanvas() : nullptr;
}

void Canvas::FitToScreen() {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Vec2 screen = screenSize();
  float scale = scaleFactor();
  Transform& t = transform();
  // The root rectangle is the screen in canvas units, centred, whatever the parent holds.
  rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rt->SetPivot({0.5f, 0.5f});
  rt->SetSizeDelta(screen / scale);
  // World units per canvas unit: the pixels of one unit over the pixels of one world unit.
  float world_scale = scale / screenPixelsPerWorldUnit();
  Vec3 parent_scale = t.parent() ? t.parent()->lossyScale() : Vec3{1, 1, 1};
  Vec3 want_scale{parent_scale.x != 0 ? world_scale / parent_scale.x : world_scale,
                  parent_scale.y != 0 ? world_scale / parent_scale.y : world_scale, 1};
  if (!(t.localScale() == want_scale)) t.SetLocalScale(want_scale);
  Vec3 center = ScreenToWorld({screen.x / 2, screen.y / 2});
  if (!camera()) center.z = t.position().z;
  Vec3 now = t.position();
  if (std::fabs(now.x - center.x) > 1e-4f || std::fabs(now.y - center.y) > 1e-4f || now.z != center.z ||
      t.rotation() != 0) {
    t.SetRotation(0);
    t.SetPosition(center);
  }
  rt->Sync();
}

void Canvas::ForceUpdateCanvases() { UiSystem::UpdateCanvases(); }

bool GroupsAllowInteraction(const GameObject* object) {
  for (const GameObject* o = object; o; o = o->Parent()) {
    int verdict = -1;  // -1: no say, 0: not interactable, 1: interactable whatever the parents
    o->ForEachComponent<CanvasGroup>([&](CanvasGroup* g) {
      if (verdict >= 0 || !g->enabled()) return;
      if (!g->interactable) verdict = 0;
      else if (g->ignoreParentGroups) verdict = 1;
    });
    if (verdict >= 0) return verdict == 1;
  }
  return true;
}

}  // namespace pf
