/*
 * Hooks the UI into the engine's frame and turns the scene's canvases into draw calls. The input
 * hook brings canvases up to date before events are handled, the animation hook steps animators,
 * and the UI draw pass updates the canvases again and draws them. An update syncs the rects of a
 * root canvas before and after a layout rebuild. Drawing walks the sorted canvases into a flat
 * list with clip pushes and pops, then plays that list. The state belongs to the running engine,
 * and EnsureInstalled must have run for the frame to drive any of this.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/render/draw_passes.h"
#include "platform/render/renderer.h"
#include "platform/ui/animator.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pf {

namespace {

struct State {
  Engine* engine = nullptr;  // the engine the hooks are on
  Vec2 screen_override;
  std::vector<Ref<Animator>> animators;
  bool updating = false;
};

// The running engine's UI.
State& S() { return EngineState<State>(); }
bool g_passes_added = false;  // draw passes live for the process

void CollectSortedCanvases(std::vector<Canvas*>& out);

void StepAnimators() {
  // A copy, as stepping may add or remove animators; its buffer is kept for the next frame.
  static std::vector<Ref<Animator>> snapshot;
  snapshot.assign(S().animators.begin(), S().animators.end());
  for (auto& ref : snapshot) {
    Animator* a = ref.Get();
    if (a && a->isActiveAndEnabled()) a->Step(a->useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
  }
  snapshot.clear();
  std::erase_if(S().animators, [](const Ref<Animator>& r) { return !r; });
}

// Goes from parent to child, so a child syncs against a parent already up to date. Inactive or
// dying branches are left out whole.
void SyncTree(GameObject* o, bool notify) {
  if (!o->activeSelf() || o->IsDestroyPending()) return;
  if (auto* rt = o->GetComponent<RectTransform>()) {
    rt->Sync();
    if (notify) rt->CheckDimensionsChanged();
  }
  o->ForEachChild([notify](GameObject* child) { SyncTree(child, notify); });
}

// Copied at each step of Walk, so what an object sets reaches its children and not its siblings.
// The clip counts only while has_clip is set.
struct WalkState {
  float alpha = 1;
  bool blocks = true;
  bool has_clip = false;
  Rect clip;
};

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Rects that do not meet give size 0, not a negative one: 0..10 and 20..30 give 10 - 20, raised
  // to 0.
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

void ApplyGroups(const GameObject* o, WalkState& st) {
  o->ForEachComponent<CanvasGroup>([&](CanvasGroup* g) {
    if (!g->enabled()) return;
    // Two nested groups of 0.5 give 0.25; if the inner one ignores its parents, the result is 0.5.
    // Groups must be applied from the outermost in, as this branch drops what came before.
    if (g->ignoreParentGroups) {
      st.alpha = g->alpha;
      st.blocks = g->blocksRaycasts;
    } else {
      st.alpha *= g->alpha;
      st.blocks = st.blocks && g->blocksRaycasts;
    }
  });
}

void Walk(GameObject* o, WalkState st, Canvas* canvas, bool is_root, std::vector<UiDrawItem>& out) {
  if (!o->activeSelf() || o->IsDestroyPending()) return;
  if (!is_root) {
    // The condition matches the one for nested canvases in CollectSortedCanvases, so such a canvas
    // is drawn by its own walk and not twice.
    bool own_walk = false;
    o->ForEachComponent<Canvas>([&](Canvas* c) { own_walk = own_walk || (c->enabled() && c->overrideSorting); });
    if (own_walk) return;  // drawn in its own walk
  }
  ApplyGroups(o, st);
  Mask* mask = nullptr;
  o->ForEachComponent<Mask>([&](Mask* m) {
    if (m->enabled()) mask = m;
  });
  for (auto& comp : o->Components()) {
    Component* c = comp.get();
    if (c->IsDestroyPending() || !c->enabled()) continue;
    bool is_graphic = dynamic_cast<Graphic*>(c) != nullptr;
    if (!is_graphic && !dynamic_cast<ParticleEmitter*>(c)) continue;
    UiDrawItem item;
    item.drawable = c;
    item.alpha = st.alpha;
    item.blocksRaycasts = st.blocks;
    // A hidden mask graphic stays in the list, marked invisible, and DrawCanvases passes over it.
    item.visible = !(mask && is_graphic && !mask->showMaskGraphic);
    item.hasClip = st.has_clip;
    item.clip = st.clip;
    item.canvas = canvas;
    out.push_back(item);
  }
  if (mask) {
    // Pushed after the object's own graphics, so a mask clips its children but not itself. The
    // rect is already cut by any outer mask, so the pushed clip is the final one.
    Rect r = mask->ClipRect();
    st.clip = st.has_clip ? Intersect(st.clip, r) : r;
    st.has_clip = true;
    UiDrawItem push;
    push.kind = UiDrawItem::Kind::PushClip;
    push.hasClip = true;
    push.clip = st.clip;
    push.canvas = canvas;
    out.push_back(push);
  }
  o->ForEachChild([&](GameObject* child) { Walk(child, st, canvas, false, out); });
  if (mask) {
    UiDrawItem pop;
    pop.kind = UiDrawItem::Kind::PopClip;
    pop.canvas = canvas;
    out.push_back(pop);
  }
}

}  // namespace

void UiSystem::EnsureInstalled() {
  Engine* e = Engine::Current();
  // A repeated call for the same engine does nothing, so the hooks are added once; without an
  // engine there is nothing to hook.
  if (!e || S().engine == e) return;
  S().engine = e;
  // Nothing of an earlier engine's UI carries over (objects torn down after its shutdown may
  // have touched the built-in event system).
  S().animators.clear();
  detail::ResetBuiltinEventSystem();
  // The one place where the UI meets the frame.
  e->AddHook(Phase::Input, [] {
    UpdateCanvases();
    EventSystem::current()->Process();
  });
  e->AddHook(Phase::Animation, [] { StepAnimators(); });
  // Hooks are added for each engine but passes stay, so a second engine must not add them again,
  // or the UI would draw twice.
  if (!g_passes_added) {
    g_passes_added = true;
    // World effects right after the world's sprites; canvases after the world.
    DrawPasses::Add(DrawPasses::kWorld + 1, "Particles", [](Renderer& r) { ParticleEmitter::DrawAllInWorld(r); });
    DrawPasses::Add(DrawPasses::kUi, "UI", [](Renderer& r) {
      // Code that ran since the input hook may have moved or resized things, so the rects are
      // brought up to date once more before drawing.
      UpdateCanvases();
      DrawCanvases(r);
    });
  }
  e->AddHook(Phase::Shutdown, [] {
    S().engine = nullptr;
    S().animators.clear();
    S().screen_override = {};
    detail::ResetBuiltinEventSystem();
  });
}

Vec2 UiSystem::ScreenSize() {
  // An override counts only when both sides are positive, so setting {0, 0} returns to the real
  // screen size.
  if (S().screen_override.x > 0 && S().screen_override.y > 0) return S().screen_override;
  return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

void UiSystem::SetScreenSize(Vec2 pixels) { S().screen_override = pixels; }
Renderer* UiSystem::renderer() { return CurrentRenderer(); }

bool UiSystem::IsUpdatingCanvases() { return S().updating; }

void UiSystem::UpdateCanvases() {
  // A call made during an update returns at once, which keeps the shared buffer below from being
  // refilled in the middle of the loop.
  if (S().updating) return;
  S().updating = true;
  static std::vector<Canvas*> canvases;  // UpdateCanvases does not nest (see updating)
  CollectSortedCanvases(canvases);
  for (Canvas* c : canvases) {
    if (!c->isRootCanvas()) continue;
    c->FitToScreen();
    // The layout needs current rects to work from, and what it moves needs a second sync. Only the
    // second one checks for changed dimensions, so that check sees the sizes after layout.
    SyncTree(c->gameObject(), false);
    if (RectTransform* rt = c->rectTransform()) LayoutRebuilder::Rebuild(rt, false);
    SyncTree(c->gameObject(), true);
  }
  detail::ClearLayoutRebuildMarks();
  S().updating = false;
}

namespace {
// The canvases of active objects in hierarchy order, whether each is a root, as of a hierarchy
// version: the scene is walked again only after something was added, destroyed, moved, enabled
// or activated.
struct CanvasList {
  std::vector<std::pair<Canvas*, bool>> canvases;
  uint64_t version = 0;
  Engine* engine = nullptr;
};

void CollectSortedCanvases(std::vector<Canvas*>& out) {
  static CanvasList list;
  // The engine is compared as well, since an equal version alone could let pointers from another
  // engine's scene through.
  if (list.version != detail::HierarchyVersion() || list.engine != Engine::Current()) {
    list.canvases.clear();
    GameObject::VisitAll([](GameObject* o) {
      if (!o->activeInHierarchy()) return;
      o->ForEachComponent<Canvas>([](Canvas* c) { list.canvases.emplace_back(c, c->isRootCanvas()); });
    });
    list.version = detail::HierarchyVersion();
    list.engine = Engine::Current();
  }
  out.clear();
  // The filter and the sort read current settings, so a changed sortingOrder or overrideSorting
  // takes effect without a new scene walk.
  for (auto [c, root] : list.canvases)
    if (c->enabled() && (root || c->overrideSorting)) out.push_back(c);
  // By sorting order, ties in hierarchy order: an insertion sort, stable without a buffer.
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && out[j]->sortingOrder < out[j - 1]->sortingOrder; --j) std::swap(out[j], out[j - 1]);
}

void CollectDrawItems(std::vector<UiDrawItem>& out) {
  static std::vector<Canvas*> canvases;
  static std::vector<GameObject*> ancestors;
  out.clear();
  CollectSortedCanvases(canvases);
  for (Canvas* c : canvases) {
    WalkState st;
    ancestors.clear();
    // The walk starts at the canvas, so the groups above it are applied here, outermost first.
    // Masks above it are not, so a nested canvas with its own sorting is not clipped by them.
    for (GameObject* p = c->gameObject()->Parent(); p; p = p->Parent()) ancestors.push_back(p);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) ApplyGroups(*it, st);
    Walk(c->gameObject(), st, c, true, out);
  }
  canvases.clear();
}
}  // namespace

std::vector<Canvas*> UiSystem::SortedCanvases() {
  std::vector<Canvas*> out;
  CollectSortedCanvases(out);
  return out;
}

std::vector<UiDrawItem> UiSystem::CollectDrawList() {
  std::vector<UiDrawItem> out;
  CollectDrawItems(out);
  return out;
}

namespace {
// Graphics wholly outside what is drawn are skipped: outside the clip of a mask (long scroll lists)
// or off the target altogether (pictures flown off the screen).
bool Culled(const UiDrawItem& item, Graphic* g, const Rect& target) {
  // Overflowing text draws outside its rect, so the rect cannot tell whether it is visible.
  if (auto* t = dynamic_cast<Text*>(g);
      t && (t->horizontalOverflow == HorizontalWrapMode::Overflow || t->verticalOverflow == VerticalWrapMode::Overflow))
    return false;
  RectTransform* rt = g->rectTransform();
  if (!rt) return false;
  Rect s = rt->screenRect();
  // Rects that only touch count as visible, and a target without a size skips the screen test
  // below.
  auto outside = [&s](const Rect& c) {
    return s.x > c.x + c.width || s.x + s.width < c.x || s.y > c.y + c.height || s.y + s.height < c.y;
  };
  return (target.width > 0 && target.height > 0 && outside(target)) || (item.hasClip && outside(item.clip));
}
}  // namespace

void UiSystem::DrawCanvases(Renderer& r) {
  // Kept from frame to frame; a list of its own while another is being drawn.
  static std::vector<UiDrawItem> kept;
  std::vector<UiDrawItem> items = std::move(kept);
  CollectDrawItems(items);
  const Rect target{0, 0, static_cast<float>(r.targetWidth()), static_cast<float>(r.targetHeight())};
  for (const UiDrawItem& item : items) {
    switch (item.kind) {
      case UiDrawItem::Kind::PushClip: r.PushClip(item.clip); break;
      case UiDrawItem::Kind::PopClip: r.PopClip(); break;
      case UiDrawItem::Kind::Draw:
        if (!item.visible || item.alpha <= 0) break;
        if (auto* g = dynamic_cast<Graphic*>(item.drawable)) {
          if (!Culled(item, g, target)) g->Draw(r, item.alpha);
        } else if (auto* p = dynamic_cast<ParticleEmitter*>(item.drawable)) {
          p->DrawInCanvas(r, item.alpha);
        }
        break;
    }
  }
  items.clear();
  kept = std::move(items);
}

void UiSystem::RegisterAnimator(Animator* a) {
  // Comes first, because installing clears the animator list and would drop an entry added before
  // it.
  EnsureInstalled();
  for (auto& r : S().animators)
    if (r.Get() == a) return;
  S().animators.emplace_back(a);
}

void UiSystem::UnregisterAnimator(Animator* a) {
  std::erase_if(S().animators, [a](const Ref<Animator>& r) { return !r || r.Get() == a; });
}

GameObject* CreateUIObject(const std::string& name, GameObject* parent) {
  GameObject* o = GameObject::Create(name, parent);
  if (o && !o->GetComponent<RectTransform>()) o->AddComponent<RectTransform>();
  return o;
}

}  // namespace pf
