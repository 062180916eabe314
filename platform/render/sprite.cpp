/*
 * Makes sprites from pictures, shapes or painter callbacks, and runs the pass that draws them
 * through the main camera. WithRect and WithPivot return altered copies that share one picture and
 * one table of uploaded textures. DrawWorld gathers and sorts the renderers, culls them by their
 * world bounds against the camera's view, and hands each visible one to Sprite::Draw as a
 * placement in screen pixels. Visibility changes found on the way, together with those queued by
 * OnDisable, reach the components only after drawing is done. Sorting layers are one global list
 * of names whose positions serve as sort keys.
 */
#include "platform/render/sprite.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/render/camera.h"
#include "platform/core/engine.h"

namespace pf {

// ---- Sprite ----

SpritePtr Sprite::FromImage(Image image, float pixels_per_unit, std::string name) {
  return FromImage(std::make_shared<const Image>(std::move(image)), pixels_per_unit, std::move(name));
}

SpritePtr Sprite::FromImage(std::shared_ptr<const Image> image, float pixels_per_unit, std::string name) {
  if (!image || image->width <= 0 || image->height <= 0) {
    Log::Error("sprite: empty image for '" + name + "'");
    return nullptr;
  }
  // Plain new, because make_shared cannot reach the private constructor.
  std::shared_ptr<Sprite> s(new Sprite());
  s->image_ = std::move(image);
  // Zero or negative falls back to 100, which keeps the division in size() away from zero.
  s->pixels_per_unit_ = pixels_per_unit > 0 ? pixels_per_unit : 100;
  s->name_ = std::move(name);
  // The table is made now, not at the first draw, so that copies taken before any upload still
  // point to the same one.
  s->uploads_ = std::make_shared<std::unordered_map<uint64_t, TexturePtr>>();
  return s;
}

SpritePtr Sprite::FromFile(const std::string& path, float pixels_per_unit) {
  std::optional<Image> image = LoadPng(path);
  // The path is tried as given first, then below the resource folder. The sprite is named after
  // the path as passed in, whichever of the two succeeded.
  if (!image) image = LoadPng(Resources::PathOf(path));
  if (!image) return nullptr;
  return FromImage(std::move(*image), pixels_per_unit, path);
}

SpritePtr Sprite::FromTexture(TexturePtr texture, float pixels_per_unit, std::string name) {
  if (!texture) return nullptr;
  std::shared_ptr<Sprite> s(new Sprite());
  s->texture_ = std::move(texture);
  s->pixels_per_unit_ = pixels_per_unit > 0 ? pixels_per_unit : 100;
  s->name_ = std::move(name);
  return s;
}

SpritePtr Sprite::FromShape(SpriteShape shape, std::string name) {
  std::shared_ptr<Sprite> s(new Sprite());
  s->shape_ = shape;
  s->name_ = std::move(name);
  return s;
}

SpritePtr Sprite::FromPainter(Painter painter, Vec2 world_size, std::string name) {
  std::shared_ptr<Sprite> s(new Sprite());
  s->painter_ = std::move(painter);
  s->painter_size_ = world_size;
  s->name_ = std::move(name);
  return s;
}

SpritePtr Sprite::WithRect(Rect texels) const {
  // The copy constructor copies the pointers, so cutting many rects out of one sheet still uploads
  // the sheet once per renderer.
  auto s = std::shared_ptr<Sprite>(new Sprite(*this));
  s->rect_ = texels;
  return s;
}

SpritePtr Sprite::WithPivot(Vec2 pivot) const {
  auto s = std::shared_ptr<Sprite>(new Sprite(*this));
  s->pivot_ = pivot;
  return s;
}

Vec2 Sprite::size() const {
  if (painter_) return painter_size_;
  if (!hasPicture()) return {1, 1};
  // Each axis falls back to the full picture separately. A 64 x 32 rect at 32 pixels per unit
  // gives 2 x 1 world units.
  float w = rect_.width > 0 ? rect_.width
                            : static_cast<float>(image_ ? image_->width : texture_->width());
  float h = rect_.height > 0 ? rect_.height
                             : static_cast<float>(image_ ? image_->height : texture_->height());
  return {w / pixels_per_unit_, h / pixels_per_unit_};
}

TexturePtr Sprite::TextureFor(Renderer& renderer) const {
  if (texture_) return texture_;
  if (!image_ || !uploads_) return nullptr;
  auto it = uploads_->find(renderer.serial());
  if (it != uploads_->end()) return it->second;
  // Runs only when this renderer has no entry yet, and drops textures that are empty or no longer
  // valid, so the table does not grow as renderers come and go.
  std::erase_if(*uploads_, [](const auto& entry) { return !entry.second || !entry.second->valid(); });
  TexturePtr t = renderer.CreateTexture(*image_);
  (*uploads_)[renderer.serial()] = t;
  return t;
}

namespace {
std::vector<Vec2> MakeUnitPolygon(SpriteShape shape) {
  switch (shape) {
    case SpriteShape::Square: return {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    case SpriteShape::Triangle: return {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}};
    case SpriteShape::Diamond: return {{0, -0.5f}, {0.5f, 0}, {0, 0.5f}, {-0.5f, 0}};
    case SpriteShape::Hexagon: {
      std::vector<Vec2> p;
      for (int i = 0; i < 6; ++i) {
        // Starts at 90 degrees, so a corner points up: the first point is (0, 0.5), and the
        // hexagon is 1 high but only about 0.87 wide.
        float a = (90.f + 60.f * static_cast<float>(i)) * kDeg2Rad;
        p.push_back({0.5f * std::cos(a), 0.5f * std::sin(a)});
      }
      return p;
    }
    case SpriteShape::Circle: {
      std::vector<Vec2> p;
      for (int i = 0; i < 48; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / 48.f;
        p.push_back({0.5f * std::cos(a), 0.5f * std::sin(a)});
      }
      return p;
    }
    case SpriteShape::None: break;
  }
  return {};
}

// Made once per shape.
const std::vector<Vec2>& UnitPolygon(SpriteShape shape) {
  // Indexed by the enum's value, so the entries must keep the order of SpriteShape, with the empty
  // polygon for None first. A new shape needs an entry here as well as a case above.
  static const std::vector<Vec2> shapes[] = {
      {}, MakeUnitPolygon(SpriteShape::Circle), MakeUnitPolygon(SpriteShape::Square),
      MakeUnitPolygon(SpriteShape::Triangle), MakeUnitPolygon(SpriteShape::Diamond), MakeUnitPolygon(SpriteShape::Hexagon)};
  return shapes[static_cast<int>(shape)];
}
}  // namespace

void Sprite::Draw(Renderer& renderer, const SpriteDraw& d) const {
  // A painter takes precedence over a picture, and a picture over a shape. The same order decides
  // in size().
  if (painter_) {
    painter_(renderer, d);
    return;
  }
  if (hasPicture()) {
    TexturePtr t = TextureFor(renderer);
    if (t) renderer.DrawTexture(*t, d.center, d.size, d.rotation, d.color, rect_.width > 0 ? &rect_ : nullptr);
    return;
  }
  if (shape_ == SpriteShape::None) return;
  float w = std::fabs(d.size.x), h = std::fabs(d.size.y);
  // Sides that differ by less than half a pixel count as round. A wider difference makes an
  // ellipse, which needs the polygon path because its rotation shows.
  if (shape_ == SpriteShape::Circle && std::fabs(w - h) < 0.5f) {
    renderer.FillCircle(d.center, w / 2, d.color);
    return;
  }
  float r = d.rotation * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  static std::vector<Vec2> points;  // kept from draw to draw
  points.clear();
  for (Vec2 u : UnitPolygon(shape_)) {
    // Scaled before it is turned, so the shape stretches along its own axes and not along the
    // screen's.
    Vec2 p{u.x * w, u.y * h};
    points.push_back(d.center + Vec2{p.x * c - p.y * s, p.x * s + p.y * c});
  }
  renderer.FillPolygon(points, d.color);
}

// ---- Sorting layers ----

namespace {
std::vector<std::string>& LayerNames() {
  static std::vector<std::string> names{"Default"};
  return names;
}

std::set<std::string>& WarnedLayers() {
  static std::set<std::string> warned;
  return warned;
}
}  // namespace

// Keeps the first of any repeated names: Back, Default, Back becomes Back 0, Default 1. With A, B
// the result is Default, A, B. Clearing the warned names lets a name that is still unknown be
// reported once more under the new order.
void SortingLayers::Set(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names)
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  if (std::find(out.begin(), out.end(), "Default") == out.end()) out.insert(out.begin(), "Default");
  LayerNames() = out;
  WarnedLayers().clear();
}

int SortingLayers::Add(const std::string& name) {
  auto& names = LayerNames();
  auto it = std::find(names.begin(), names.end(), name);
  if (it != names.end()) return static_cast<int>(it - names.begin());
  names.push_back(name);
  return static_cast<int>(names.size()) - 1;
}

int SortingLayers::IndexOf(const std::string& name) {
  auto& names = LayerNames();
  auto it = std::find(names.begin(), names.end(), name);
  if (it != names.end()) return static_cast<int>(it - names.begin());
  // insert reports whether the name was new, which limits the log to one line per name although
  // the draw pass asks again every frame.
  if (WarnedLayers().insert(name).second) Log::Warning("sprite: unknown sorting layer '" + name + "' is drawn as Default");
  return static_cast<int>(std::find(names.begin(), names.end(), "Default") - names.begin());
}

std::vector<std::string> SortingLayers::Names() { return LayerNames(); }

// ---- Bounds ----

bool Bounds::Intersects(const Rect& r) const {
  // Edges that just touch count as overlapping, and z plays no part.
  Vec3 lo = min(), hi = max();
  return lo.x <= r.x + r.width && hi.x >= r.x && lo.y <= r.y + r.height && hi.y >= r.y;
}

bool Bounds::Contains(Vec3 p) const {
  Vec3 lo = min(), hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

// ---- SpriteRenderer ----

namespace {
// Renderers switched off since the last world pass that still owe an OnBecameInvisible. They are
// held as Ref, so one destroyed in the meantime is skipped when the pass reads it.
struct PendingList {
  std::vector<Ref<SpriteRenderer>> pending;
};
std::vector<Ref<SpriteRenderer>>& PendingInvisible() { return EngineState<PendingList>().pending; }

Vec2 Rotate(Vec2 v, float degrees) {
  float r = degrees * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

Vec2 SpriteRenderer::size() const {
  if (has_size_) return size_;
  return sprite_ ? sprite_->size() : Vec2{1, 1};
}

Bounds SpriteRenderer::bounds() const {
  Vec3 scale = transform().lossyScale();
  Vec2 sz = size();
  float w = std::fabs(sz.x * scale.x), h = std::fabs(sz.y * scale.y);
  float rot = transform().rotation();
  Vec2 pivot = sprite_ ? sprite_->pivot() : Vec2{0.5f, 0.5f};
  // The pivot sits at the transform's position, so the centre lies away from it by the scaled and
  // rotated distance from pivot to middle. A 2 x 1 sprite with pivot (0, 0) has offset (1, 0.5),
  // which becomes (-0.5, 1) at 90 degrees.
  Vec2 offset = Rotate({(0.5f - pivot.x) * sz.x * scale.x, (0.5f - pivot.y) * sz.y * scale.y}, rot);
  float r = rot * kDeg2Rad, c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
  Vec3 p = transform().position();
  // The upright box around a turned w x h rectangle: at 90 degrees c is 0 and s is 1, so 2 x 1
  // becomes 1 x 2.
  return {{p.x + offset.x, p.y + offset.y, p.z}, {w * c + h * s, w * s + h * c, 0}};
}

SpriteDraw SpriteRenderer::ScreenPlacement(const Camera& camera) const {
  Vec3 scale = transform().lossyScale();
  Vec2 sz = size();
  float rot = transform().rotation();
  Vec2 pivot = sprite_ ? sprite_->pivot() : Vec2{0.5f, 0.5f};
  // Must match the offset in bounds(), or sprites would be culled by a box that is not where they
  // are drawn.
  Vec2 offset = Rotate({(0.5f - pivot.x) * sz.x * scale.x, (0.5f - pivot.y) * sz.y * scale.y}, rot);
  Vec3 p = transform().position();
  Vec3 screen = camera.WorldToScreen({p.x + offset.x, p.y + offset.y, p.z});
  float ppu = camera.PixelsPerUnit();
  SpriteDraw d;
  d.center = {screen.x, screen.y};
  // A flip only changes the sign of the size, so the sprite mirrors about its own centre and does
  // not move. A negative scale combined with a flip gives a positive size again.
  d.size = {sz.x * scale.x * ppu * (flip_x_ ? -1.f : 1.f), sz.y * scale.y * ppu * (flip_y_ ? -1.f : 1.f)};
  d.rotation = rot;
  d.color = color_;
  return d;
}

// Clears the flag at once so isVisible() is right immediately, but leaves the callback to the next
// DrawWorld. Objects already being destroyed get no callback.
void SpriteRenderer::OnDisable() {
  if (!visible_) return;
  visible_ = false;
  if (!gameObject()->IsDestroyPending()) PendingInvisible().emplace_back(this);
}

namespace {
struct DrawEntry {
  SpriteRenderer* sr;
  int layer, order;
  float z;
  size_t index;  // hierarchy order, for ties
};

// The world pass's order into out; the buffers keep their memory from frame to frame.
void CollectDrawOrder(std::vector<SpriteRenderer*>& out) {
  // The entries hold raw pointers, which are valid only until something destroys a component, so
  // the list is refilled on every call.
  static std::vector<DrawEntry> entries;
  entries.clear();
  GameObject::VisitAll([&](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    for (auto& c : o->Components())
      if (auto* sr = dynamic_cast<SpriteRenderer*>(c.get()); sr && !sr->IsDestroyPending() && sr->enabled())
        entries.push_back({sr, sr->sortingLayerIndex(), sr->sortingOrder(), o->transform().position().z, entries.size()});
  });
  // Ties keep hierarchy order through the index (std::stable_sort would allocate a buffer).
  std::sort(entries.begin(), entries.end(), [](const DrawEntry& a, const DrawEntry& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    // A larger z is farther away and goes first: with equal layer and order, z 5 is drawn before z
    // 2 and ends up beneath it.
    if (a.z != b.z) return a.z > b.z;
    return a.index < b.index;
  });
  out.clear();
  for (auto& e : entries) out.push_back(e.sr);
}
}  // namespace

std::vector<SpriteRenderer*> SpriteRenderer::DrawOrder() {
  std::vector<SpriteRenderer*> out;
  CollectDrawOrder(out);
  return out;
}

void SpriteRenderer::DrawWorld(Renderer& renderer) {
  Camera* camera = Camera::main();
  static std::vector<SpriteRenderer*> order;
  static std::vector<std::pair<Ref<SpriteRenderer>, bool>> changes;
  changes.clear();
  CollectDrawOrder(order);
  Rect view = camera ? camera->ViewRect() : Rect{};
  for (SpriteRenderer* sr : order) {
    // Without a main camera nothing is visible, so every renderer that was visible before gets an
    // OnBecameInvisible.
    bool visible = camera && sr->sprite_ && sr->bounds().Intersects(view);
    if (visible) sr->sprite_->Draw(renderer, sr->ScreenPlacement(*camera));
    if (visible != sr->visible_) {
      sr->visible_ = visible;
      changes.emplace_back(sr, visible);
    }
  }
  // Drops the raw pointers before the callbacks below can destroy what they point to.
  order.clear();
  for (auto& ref : PendingInvisible()) changes.emplace_back(ref, false);
  PendingInvisible().clear();
  if (changes.empty()) return;

  // Callbacks run after drawing: they may change or destroy anything (and draw a world again).
  auto pending = std::move(changes);
  changes.clear();
  for (auto& [ref, visible] : pending) {
    SpriteRenderer* sr = ref.Get();
    if (!sr || sr->gameObject()->IsDestroyPending()) continue;
    // A snapshot of the components, since a callback may add or remove some and so upset a loop
    // over the object's own list. Each Ref is checked again just before its call.
    std::vector<Ref<Component>> targets;
    for (auto& c : sr->gameObject()->Components())
      if (!c->IsDestroyPending()) targets.emplace_back(c.get());
    for (auto& t : targets) {
      Component* c = t.Get();
      if (!c) continue;
      if (visible) c->OnBecameVisible();
      else c->OnBecameInvisible();
    }
  }
}

}  // namespace pf
