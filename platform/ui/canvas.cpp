/*
 * Finds the canvas that governs an object and converts between canvas units, screen pixels and
 * world space. Scale, size, camera and conversions are answered by the root canvas, the topmost
 * enabled one, so a nested canvas gives its root's values. FitToScreen combines the screen size
 * and scale factor into the root's rectangle, scale and position. RootOf keeps its answers in a
 * table that is emptied when the hierarchy version or the engine changes.
 */
#include "platform/ui/canvas.h"

#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace pf {

void Canvas::Awake() {
  UiSystem::EnsureInstalled();
  // This has to come before the fit, which returns without doing anything when there is no
  // RectTransform.
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
  if (isRootCanvas()) FitToScreen();
}

RectTransform* Canvas::rectTransform() const { return GetComponent<RectTransform>(); }

// Disabled canvases above are ignored, so a nested canvas becomes a root when those over it are
// switched off.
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
  // The nearest enabled canvas that starts a walk decides. A nested canvas has one above it, since
  // the topmost enabled canvas is a root.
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
  // Logarithms need positive ratios, so a missing screen or reference size falls back to a scale
  // of 1.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  float log_w = std::log2(screen.x / referenceResolution.x);
  float log_h = std::log2(screen.y / referenceResolution.y);
  // Blending logarithms makes doubling and halving weigh the same. With a width ratio of 2, a
  // height ratio of 0.5 and a match of 0.5, the logs 1 and -1 meet at 0 and the scale is 1; a
  // plain average would give 1.25.
  return std::exp2(Lerp(log_w, log_h, Clamp01(matchWidthOrHeight)));
}

Vec2 Canvas::size() const {
  const Canvas* root = rootCanvas();
  RectTransform* rt = root->rectTransform();
  return rt ? rt->size() : Vec2{};
}

// When camera mode finds no camera this is null, and the conversions below then treat world units
// as pixels, as for an overlay.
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

namespace {
// Root canvases by object, kept until the hierarchy changes: finding one walks the parents and
// casts each component. Open addressing over a table that only grows, so a lookup allocates
// nothing once it has.
class RootCache {
 public:
  // Returns the object's slot, claiming a free one if needed; TakeFound tells which it was. The
  // pointer holds until the next Find, which may move the table.
  Canvas** Find(const GameObject* object) {
    const uint64_t version = detail::HierarchyVersion();
    if (version != version_ || Engine::Current() != engine_) {
      version_ = version;
      engine_ = Engine::Current();
      // A new epoch empties the table without touching its entries. Zero marks entries never used,
      // so when the counter wraps all of them are cleared and counting restarts at 1.
      if (++epoch_ == 0) {
        for (Entry& e : table_) e.epoch = 0;
        epoch_ = 1;
      }
      used_ = 0;
    }
    // Staying at most half full guarantees a free entry, which is what ends the probe loop below.
    if (table_.empty() || used_ * 2 >= table_.size()) Grow();
    size_t mask = table_.size() - 1;
    for (size_t i = Hash(object) & mask;; i = (i + 1) & mask) {
      Entry& e = table_[i];
      // An entry from an older epoch counts as free and is overwritten.
      if (e.epoch != epoch_) {
        e = {object, nullptr, epoch_};
        ++used_;
        return &e.root;
      }
      if (e.object == object) {
        found_ = true;
        return &e.root;
      }
    }
  }
  // Reading the flag also clears it, so the next Find starts from false.
  bool TakeFound() {
    bool f = found_;
    found_ = false;
    return f;
  }

 private:
  struct Entry {
    const GameObject* object = nullptr;
    Canvas* root = nullptr;
    uint32_t epoch = 0;
  };
  static size_t Hash(const GameObject* o) {
    uint64_t v = reinterpret_cast<uintptr_t>(o) * 0x9E3779B97F4A7C15ull;
    // Alignment leaves the low address bits zero, and multiplying by an odd number keeps them so.
    // Folding the high bits down spreads the slots that the mask picks.
    return static_cast<size_t>(v ^ (v >> 31));
  }
  void Grow() {
    std::vector<Entry> old = std::move(table_);
    // Sizes stay powers of two, as the masks require: 1024 entries grow to 2048 once 512 are used.
    table_.assign(old.empty() ? 1024 : old.size() * 2, Entry{});
    used_ = 0;
    size_t mask = table_.size() - 1;
    for (const Entry& e : old) {
      // Entries from older epochs are left behind, so only current answers are moved.
      if (e.epoch != epoch_) continue;
      size_t i = Hash(e.object) & mask;
      while (table_[i].epoch == epoch_) i = (i + 1) & mask;
      table_[i] = e;
      ++used_;
    }
  }
  std::vector<Entry> table_;
  size_t used_ = 0;
  uint32_t epoch_ = 1;
  uint64_t version_ = 0;
  Engine* engine_ = nullptr;
  bool found_ = false;
};
}  // namespace

Canvas* Canvas::RootOf(const GameObject* object) {
  if (!object) return nullptr;
  static RootCache cache;
  Canvas** slot = cache.Find(object);
  if (cache.TakeFound()) return *slot;
  Canvas* nearest = object->GetComponentInParent<Canvas>();
  // A null result is stored too, so objects under no canvas are also looked up just once.
  Canvas* root = nearest ? nearest->rootCanvas() : nullptr;
  // Finding it changes nothing in the hierarchy, so the slot still stands.
  *slot = root;
  return root;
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
  // With both anchors at one point, the size delta is the size itself: 2160 by 3840 pixels at
  // scale 2 gives 1080 by 1920 units.
  rt->SetSizeDelta(screen / scale);
  // World units per canvas unit: the pixels of one unit over the pixels of one world unit.
  float world_scale = scale / screenPixelsPerWorldUnit();
  Vec3 parent_scale = t.parent() ? t.parent()->lossyScale() : Vec3{1, 1, 1};
  // Dividing by the parent's scale cancels it, so the world scale comes out right under a scaled
  // parent. A zero parent scale is not divided by.
  Vec3 want_scale{parent_scale.x != 0 ? world_scale / parent_scale.x : world_scale,
                  parent_scale.y != 0 ? world_scale / parent_scale.y : world_scale, 1};
  if (!(t.localScale() == want_scale)) t.SetLocalScale(want_scale);
  Vec3 center = ScreenToWorld({screen.x / 2, screen.y / 2});
  // An overlay keeps its own z, while a camera canvas takes the z of the plane in front of the
  // camera.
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
      // With several groups on one object, the first that gives a verdict decides. An interactable
      // group that respects its parents gives none, and the walk goes on upwards.
      if (verdict >= 0 || !g->enabled()) return;
      if (!g->interactable) verdict = 0;
      else if (g->ignoreParentGroups) verdict = 1;
    });
    if (verdict >= 0) return verdict == 1;
  }
  return true;
}

}  // namespace pf
