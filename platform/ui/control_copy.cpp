/*
 * Makes one graphic stand in for a live control elsewhere in the tree. Each late update moves and
 * sizes the copy to the source's screen rectangle; drawing walks the source's tree with the copy's
 * alpha, and a click is handed to the first click handler found there. The source is held by a Ref
 * that is read again on each use, and without a source these steps do nothing except raise
 * onClick.
 */
#include "platform/ui/control_copy.h"

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace pf {
namespace {

// The alpha the canvas groups above an object give it (up to a group that ignores its parents).
float GroupAlphaOf(const GameObject* object) {
  float alpha = 1;
  for (const GameObject* o = object; o; o = o->Parent()) {
    bool stop = false;
    o->ForEachComponent<CanvasGroup>([&](CanvasGroup* g) {
      if (!g->enabled()) return;
      // Groups multiply: 0.5 on a panel and 0.8 on its parent give 0.4. Every enabled group on an
      // object counts, even beside one that stops the walk.
      alpha *= g->alpha;
      stop = stop || g->ignoreParentGroups;
    });
    if (stop) break;
  }
  return alpha;
}

bool HandlesClicks(const GameObject* object) {
  for (auto* h : object->GetComponents<IPointerClickHandler>()) {
    auto* c = dynamic_cast<Component*>(h);
    // Copies are passed over, so an object whose only handler is a copy does not become a click
    // target.
    if (c && c->enabled() && !dynamic_cast<ControlCopy*>(h)) return true;
  }
  return false;
}

GameObject* FirstClickHandler(GameObject* object) {
  if (!object->activeInHierarchy()) return nullptr;
  if (HandlesClicks(object)) return object;
  GameObject* found = nullptr;
  object->ForEachChild([&](GameObject* child) {
    // The object itself is tried before its children, depth first; once one is found, the
    // remaining children are skipped.
    if (!found) found = FirstClickHandler(child);
  });
  return found;
}

// A mask graphic that only shapes its clip is not drawn.
bool ShapesClipOnly(const GameObject* object) {
  bool hidden = false;
  object->ForEachComponent<Mask>([&](Mask* m) { hidden = hidden || (m->enabled() && !m->showMaskGraphic); });
  return hidden;
}

void DrawTree(GameObject* object, Renderer& renderer, float alpha) {
  if (!object->activeSelf() || object->IsDestroyPending()) return;
  // Only the mask object's own graphics are left out; its children are still drawn.
  if (!ShapesClipOnly(object))
    object->ForEachComponent<Graphic>([&](Graphic* g) {
      // Skipping copies prevents endless recursion when a copy sits inside its own source. Group
      // alpha is worked out per object, so groups inside the source count as well.
      if (g->enabled() && !dynamic_cast<ControlCopy*>(g)) g->Draw(renderer, alpha * GroupAlphaOf(object));
    });
  object->ForEachChild([&](GameObject* child) { DrawTree(child, renderer, alpha); });
}

}  // namespace

void ControlCopy::SetSource(GameObject* source) {
  source_ = source;
  FollowSource();
}

GameObject* ControlCopy::ClickTarget() const {
  GameObject* source = source_.Get();
  return source ? FirstClickHandler(source) : nullptr;
}

void ControlCopy::FollowSource() {
  GameObject* source = source_.Get();
  RectTransform* from = source ? source->GetComponent<RectTransform>() : nullptr;
  RectTransform* to = rectTransform();
  if (!from || !to) return;
  const Rect screen = from->screenRect();
  Canvas* root = Canvas::RootOf(gameObject());
  // The source may be on another canvas with another camera, so its corners go through screen
  // pixels into the world space of the copy's own root.
  const Vec3 low = root ? root->ScreenToWorld({screen.x, screen.y}) : Vec3{screen.x, screen.y, 0};
  const Vec3 high = root ? root->ScreenToWorld({screen.x + screen.width, screen.y + screen.height})
                         : Vec3{screen.x + screen.width, screen.y + screen.height, 0};
  const Transform* parent = transform().parent();
  const Vec3 scale = parent ? parent->lossyScale() : Vec3{1, 1, 1};
  // World size is divided by the parent's scale to get local units: corners 200 apart under a
  // scale of 2 give a width of 100. A zero scale gives zero size.
  const Vec2 size{scale.x != 0 ? (high.x - low.x) / scale.x : 0, scale.y != 0 ? (high.y - low.y) / scale.y : 0};
  to->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  to->SetPivot({0.5f, 0.5f});
  if (!(to->sizeDelta() == size)) to->SetSizeDelta(size);
  // Only x and y follow the source; the copy keeps its own z.
  const Vec3 center{(low.x + high.x) / 2, (low.y + high.y) / 2, transform().position().z};
  const Vec3 now = transform().position();
  if (now.x != center.x || now.y != center.y) transform().SetPosition(center);
}

void ControlCopy::LateUpdate() { FollowSource(); }

void ControlCopy::Draw(Renderer& renderer, float group_alpha) {
  GameObject* source = source_.Get();
  // The whole parent chain is checked once here, so DrawTree needs to test just each object's own
  // active flag.
  if (!source || !source->activeInHierarchy()) return;
  DrawTree(source, renderer, group_alpha);
}

void ControlCopy::OnPointerClick(PointerEventData& e) {
  // Taken before the handlers run, because afterwards this object may be gone and its members must
  // not be touched directly.
  Ref<ControlCopy> self(this);
  if (GameObject* target = ClickTarget())
    ExecuteEvents::Execute<IPointerClickHandler>(target, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  // A source handler may have taken the copy away (out of a frame it goes at once).
  if (ControlCopy* copy = self.Get(); copy && !copy->IsDestroyPending()) copy->onClick.Invoke();
}

}  // namespace pf
