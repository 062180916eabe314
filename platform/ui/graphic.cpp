/*
 * Draws the basic UI elements, plain or textured rectangles, nine-part and partly filled images,
 * and answers hit and clip queries for them. The drawing methods work in the element's local space
 * with y up, and the ...Local helpers convert to screen space through LocalToScreen and
 * ScreenScale. UIImage::Draw resolves colour, texture and source rectangle once, then branches by
 * image type; DrawRect supplies the area for each branch. A radial fill is described in three
 * ways, as polygons, as a point test and as textured strips, which must agree on start angle,
 * direction and sweep.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace pf {

namespace {

float Mod360(float a) {
  // fmod keeps the sign of its input, so negative angles need the extra turn: -90 becomes 270.
  float m = std::fmod(a, 360.f);
  return m < 0 ? m + 360.f : m;
}

float RadialOriginAngle(int origin) {
  switch (origin) {
    case FillOrigin::RadialRight: return 0;
    case FillOrigin::RadialTop: return 90;
    case FillOrigin::RadialLeft: return 180;
    // Angles run counter-clockwise from the right, and any other origin value starts at the
    // bottom.
    default: return -90;
  }
}

// A ray from the centre of the unit square (-0.5..0.5) to its edge.
Vec2 SquareBoundary(float degrees) {
  float r = degrees * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  // Dividing by the larger component pushes the direction out to the square's edge: 45 degrees
  // gives (0.5, 0.5) and 0 degrees gives (0.5, 0). The larger of the two is at least about 0.7, so
  // the division cannot fail.
  float m = std::max(std::fabs(c), std::fabs(s));
  return {c * 0.5f / m, s * 0.5f / m};
}

}  // namespace

// ---- Graphic ----

void Graphic::Awake() {
  UiSystem::EnsureInstalled();
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }
Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(); }

Color Graphic::DrawColor(float group_alpha) const {
  // The group's alpha scales only the alpha channel: 0.5 for the colour, 1 for the tint and 0.5
  // for the group give 0.25.
  return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * group_alpha};
}

bool Graphic::IsRaycastLocationValid(Vec2 screen) const {
  RectTransform* rt = rectTransform();
  return rt && RectTransformUtility::RectangleContainsScreenPoint(*rt, screen);
}

Vec2 Graphic::LocalToScreen(Vec2 local) const {
  Vec3 world = transform().TransformPoint(Vec3{local.x, local.y, 0});
  Canvas* root = Canvas::RootOf(gameObject());
  // Without a root canvas, world x and y are used as screen coordinates; ScreenScale matches this
  // with a factor of 1.
  return root ? root->WorldToScreen(world) : Vec2{world.x, world.y};
}

Vec2 Graphic::ScreenScale() const {
  Vec3 s = transform().lossyScale();
  Canvas* root = Canvas::RootOf(gameObject());
  float k = root ? root->screenPixelsPerWorldUnit() : 1.f;
  // The sign is kept, since a negative scale is how mirroring reaches the draw calls.
  return {s.x * k, s.y * k};
}

void Graphic::DrawTextureLocal(Renderer& r, const Texture& texture, const Rect& local, Color c,
                               const Rect* source) const {
  if (local.width <= 0 || local.height <= 0) return;
  Vec2 center = LocalToScreen({local.x + local.width / 2, local.y + local.height / 2});
  Vec2 k = ScreenScale();
  // A negative scale mirrors the picture.
  r.DrawTexture(texture, center, {local.width * k.x, local.height * k.y}, transform().rotation(), c, source);
}

void Graphic::DrawSpriteLocal(Renderer& r, const Sprite& sprite, const Rect& local, Color c) const {
  if (local.width <= 0 || local.height <= 0) return;
  Vec2 k = ScreenScale();
  SpriteDraw d;
  d.center = LocalToScreen({local.x + local.width / 2, local.y + local.height / 2});
  d.size = {local.width * k.x, local.height * k.y};
  d.rotation = transform().rotation();
  d.color = c;
  sprite.Draw(r, d);
}

void Graphic::PushClipLocal(Renderer& r, const Rect& local) const {
  Vec2 a = LocalToScreen({local.x, local.y});
  Vec2 b = LocalToScreen({local.x + local.width, local.y + local.height});
  // Under a mirrored scale the two corners swap sides, so the minimum and the absolute difference
  // rebuild a rectangle with positive size. Each push needs a matching PopClip.
  r.PushClip({std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)});
}

void Graphic::FillLocal(Renderer& r, const Rect& local, Color c) const {
  if (local.width <= 0 || local.height <= 0) return;
  // An axis-aligned rectangle can describe only the unrotated case; with rotation the four corners
  // go out as a polygon.
  if (transform().rotation() == 0) {
    Vec2 a = LocalToScreen({local.x, local.y});
    Vec2 b = LocalToScreen({local.x + local.width, local.y + local.height});
    r.FillRect({std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)}, c);
    return;
  }
  const Vec2 corners[4] = {{local.x, local.y},
                           {local.x + local.width, local.y},
                           {local.x + local.width, local.y + local.height},
                           {local.x, local.y + local.height}};
  FillPolygonLocal(r, corners, 4, c);
}

void Graphic::FillPolygonLocal(Renderer& r, const std::vector<Vec2>& points, Color c) const {
  FillPolygonLocal(r, points.data(), points.size(), c);
}

void Graphic::FillPolygonLocal(Renderer& r, const Vec2* points, size_t count, Color c) const {
  if (count < 3) return;
  // Kept from call to call, so drawing allocates nothing once it has grown.
  thread_local std::vector<Vec2> screen;
  screen.clear();
  for (size_t i = 0; i < count; ++i) screen.push_back(LocalToScreen(points[i]));
  r.FillPolygon(screen, c);
}

// ---- UIImage ----

Vec2 UIImage::spriteSize() const {
  if (!sprite) return {};
  // A multiplier of zero or less counts as 1, which also avoids dividing by zero. A multiplier of
  // 2 halves the size.
  float m = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1;
  return sprite->size() * (kReferencePixelsPerUnit / m);
}

void UIImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !sprite) return;
  // Bringing the anchors together makes the size delta the actual size; with stretched anchors it
  // would be added to the parent's span.
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta(spriteSize());
}

Rect UIImage::DrawRect() const {
  RectTransform* rt = rectTransform();
  if (!rt) return {};
  Rect r = rt->rect();
  // Sliced images stretch their middle parts to fit, so they take the whole rect even with
  // preserveAspect set.
  if (!preserveAspect || !sprite || type == ImageType::Sliced) return r;
  Vec2 s = spriteSize();
  if (s.x <= 0 || s.y <= 0 || r.width <= 0 || r.height <= 0) return r;
  float sprite_ratio = s.x / s.y, rect_ratio = r.width / r.height;
  Vec2 pivot = rt->pivot();
  // The sprite is wider than the rect, so the width stays and the height shrinks. A 200x100 sprite
  // in a 100x100 rect gets height 50, and a pivot y of 0.5 moves it up by 25. The other branch
  // does the same for the width.
  if (sprite_ratio > rect_ratio) {
    float h = r.width / sprite_ratio;
    r.y += (r.height - h) * pivot.y;
    r.height = h;
  } else {
    float w = r.height * sprite_ratio;
    r.x += (r.width - w) * pivot.x;
    r.width = w;
  }
  return r;
}

std::vector<std::vector<Vec2>> UIImage::FillPolygons() const {
  std::vector<std::vector<Vec2>> out;
  // The other overload returns how many entries it used, and resizing to that count drops the
  // rest.
  out.resize(FillPolygons(out));
  return out;
}

size_t UIImage::FillPolygons(std::vector<std::vector<Vec2>>& out) const {
  // Counts the valid polygons. out may hold more entries from an earlier call, kept for their
  // storage, so callers must stop at the returned count.
  size_t used = 0;
  auto add = [&](std::initializer_list<Vec2> points) {
    if (used == out.size()) out.emplace_back();
    out[used++].assign(points);
  };
  auto quad = [&](Rect q) {
    add({{q.x, q.y}, {q.x + q.width, q.y}, {q.x + q.width, q.y + q.height}, {q.x, q.y + q.height}});
    return used;
  };
  Rect r = DrawRect();
  float f = Clamp01(fillAmount);
  if (f <= 0 || r.width <= 0 || r.height <= 0) return 0;
  if (type != ImageType::Filled || f >= 1) return quad(r);
  switch (fillMethod) {
    case FillMethod::Horizontal:
      // The filled part stays against the origin's side: with a width of 200 and a fill of 0.25
      // from the right, it starts at 150 and is 50 wide.
      if (fillOrigin == FillOrigin::Right) return quad({r.x + r.width * (1 - f), r.y, r.width * f, r.height});
      return quad({r.x, r.y, r.width * f, r.height});
    case FillMethod::Vertical:
      if (fillOrigin == FillOrigin::Top) return quad({r.x, r.y + r.height * (1 - f), r.width, r.height * f});
      return quad({r.x, r.y, r.width, r.height * f});
    case FillMethod::Radial360: break;
  }
  float start = RadialOriginAngle(fillOrigin);
  float dir = fillClockwise ? -1.f : 1.f;
  float sweep = f * 360.f;
  // By sweep from the start: the start, the corners passed, the end.
  std::array<std::pair<float, Vec2>, 6> ring;
  // At most six points: the start, up to four corners and the end.
  size_t n = 0;
  ring[n++] = {0.f, SquareBoundary(start)};
  for (float corner : {45.f, 135.f, 225.f, 315.f}) {
    // Distance from the start, measured in the direction of the sweep. For a clockwise quarter
    // from the top (start 90, sweep 90), the corner at 45 has distance 45 and is kept, while the
    // one at 315 has distance 135 and is left out.
    float s = dir > 0 ? Mod360(corner - start) : Mod360(start - corner);
    if (s > 0 && s < sweep) ring[n++] = {s, SquareBoundary(corner)};
  }
  ring[n++] = {sweep, SquareBoundary(start + dir * sweep)};
  // The corners are visited in a fixed order that need not follow the sweep, so the points are
  // sorted before neighbours are joined into triangles.
  for (size_t i = 1; i < n; ++i)  // a few entries: insertion sort
    for (size_t k = i; k > 0 && ring[k].first < ring[k - 1].first; --k) std::swap(ring[k], ring[k - 1]);
  // Angles are measured on the unit square and then stretched to the rect, so in a rect that is
  // not square, the 45 degree ray still meets the corner.
  auto to_local = [&](Vec2 v) { return Vec2{r.x + (0.5f + v.x) * r.width, r.y + (0.5f + v.y) * r.height}; };
  Vec2 center = to_local({0, 0});
  for (size_t i = 0; i + 1 < n; ++i) {
    Vec2 a = to_local(ring[i].second), b = to_local(ring[i + 1].second);
    // Counter-clockwise winding for every triangle.
    if (dir > 0) add({center, a, b});
    else add({center, b, a});
  }
  return used;
}

bool UIImage::IsFilledAt(Vec2 p) const {
  Rect r = DrawRect();
  if (!r.Contains(p) || r.width <= 0 || r.height <= 0) return false;
  float f = Clamp01(fillAmount);
  if (type != ImageType::Filled || f >= 1) return true;
  if (f <= 0) return false;
  // The position as a share of the rect from its lower left corner, so the radial test below uses
  // the same stretched angles as FillPolygons.
  float u = (p.x - r.x) / r.width, v = (p.y - r.y) / r.height;
  switch (fillMethod) {
    case FillMethod::Horizontal: return fillOrigin == FillOrigin::Right ? u >= 1 - f : u <= f;
    case FillMethod::Vertical: return fillOrigin == FillOrigin::Top ? v >= 1 - f : v <= f;
    case FillMethod::Radial360: break;
  }
  float nx = u - 0.5f, ny = v - 0.5f;
  // The centre has no direction of its own, so it counts as filled for any fill above zero.
  if (nx == 0 && ny == 0) return true;
  float angle = std::atan2(ny, nx) * kRad2Deg;
  float start = RadialOriginAngle(fillOrigin);
  // For a clockwise quarter from the top, a point at 45 degrees gives 45 and is inside the sweep
  // of 90; a point at 180 gives 270 and is outside.
  float s = fillClockwise ? Mod360(start - angle) : Mod360(angle - start);
  return s <= f * 360.f;
}

std::vector<UIImage::Strip> UIImage::RadialStrips(int columns) const {
  std::vector<Strip> out;
  RadialStrips(columns, out);
  return out;
}

void UIImage::RadialStrips(int columns, std::vector<Strip>& out) const {
  // Approximates the sector by upright columns, since a textured part is drawn as a rectangle.
  // Each column is judged along its middle line. Results are appended to out, which the caller
  // clears when needed.
  Rect local = DrawRect();
  float f = Clamp01(fillAmount);
  if (f <= 0 || columns <= 0 || local.width <= 0 || local.height <= 0) return;
  float start = RadialOriginAngle(fillOrigin);
  float dir = fillClockwise ? -1.f : 1.f;
  float rays[2] = {start, start + dir * f * 360.f};
  for (int i = 0; i < columns; ++i) {
    float u0 = static_cast<float>(i) / columns, u1 = static_cast<float>(i + 1) / columns;
    float nx = (u0 + u1) / 2 - 0.5f;
    // A vertical line crosses each edge ray of the sector at most once.
    std::array<float, 4> cuts{0.f, 1.f};
    size_t count = 2;
    for (float ray : rays) {
      float rad = ray * kDeg2Rad, cs = std::cos(rad), sn = std::sin(rad);
      // A nearly vertical ray has no usable crossing with a column's middle line. The quotient is
      // the distance along the ray, so zero or less means that the column is not on the ray's side
      // of the centre.
      if (std::fabs(cs) < 1e-6f || nx / cs <= 0) continue;
      // Height of the crossing from the bottom: a 45 degree ray meets the column at nx 0.25 at v
      // 0.75.
      float v = nx * sn / cs + 0.5f;
      // Two rays add at most two cuts to the 0 and 1 already there, so four places are enough.
      if (v > 0 && v < 1) cuts[count++] = v;
    }
    for (size_t i = 1; i < count; ++i)  // at most four: insertion sort
      for (size_t k = i; k > 0 && cuts[k] < cuts[k - 1]; --k) std::swap(cuts[k], cuts[k - 1]);
    float span_start = -1;
    for (size_t k = 0; k + 1 < count; ++k) {
      // The fill can change only at a cut, so testing the middle of a piece decides all of it.
      float mid = (cuts[k] + cuts[k + 1]) / 2;
      bool filled = IsFilledAt({local.x + (nx + 0.5f) * local.width, local.y + mid * local.height});
      if (filled && span_start < 0) span_start = cuts[k];
      bool last = k + 2 == count;
      // Neighbouring filled pieces merge into one span, which is closed by an unfilled piece or by
      // the column's end. Cuts are never negative, so -1 can stand for no open span.
      if (span_start >= 0 && (!filled || last)) {
        // If the last piece is filled, the span includes it; otherwise the span ended where this
        // unfilled piece begins.
        float span_end = filled ? cuts[k + 1] : cuts[k];
        Rect part{local.x + u0 * local.width, local.y + span_start * local.height, local.width * (u1 - u0),
                  local.height * (span_end - span_start)};
        out.push_back({part, {u0, span_start, u1 - u0, span_end - span_start}});
        span_start = -1;
      }
    }
  }
}

void UIImage::Draw(Renderer& r, float group_alpha) {
  Color c = DrawColor(group_alpha);
  if (c.a <= 0) return;
  // A sprite without a texture is drawn by its own code, so the branches below tell three cases
  // apart: texture, sprite only, and plain colour.
  TexturePtr texture = sprite ? sprite->TextureFor(r) : nullptr;
  Rect source;
  if (texture) {
    source = sprite->rect();
    // An empty sprite rect stands for the whole texture.
    if (source.width <= 0 || source.height <= 0)
      source = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  }
  Rect local = DrawRect();
  switch (type) {
    case ImageType::Simple:
      if (texture) DrawTextureLocal(r, *texture, local, c, &source);
      else if (sprite) DrawSpriteLocal(r, *sprite, local, c);
      else FillLocal(r, local, c);
      return;
    case ImageType::Sliced:
      if (texture) DrawSliced(r, c, *texture, source);
      else if (sprite) DrawSpriteLocal(r, *sprite, local, c);
      else FillLocal(r, local, c);
      return;
    case ImageType::Filled: DrawFilled(r, c, texture.get(), source); return;
  }
}

void UIImage::DrawFilled(Renderer& r, Color c, const Texture* texture, const Rect& src) {
  Rect local = DrawRect();
  float f = Clamp01(fillAmount);
  if (f <= 0 || local.width <= 0 || local.height <= 0) return;
  // Kept from draw to draw, so drawing allocates nothing once they have grown.
  thread_local std::vector<std::vector<Vec2>> polygons;
  thread_local std::vector<Strip> parts;
  // A plain colour needs no picture coordinates, so the exact polygons can be used instead of
  // strips.
  if (!sprite) {
    size_t n = FillPolygons(polygons);
    for (size_t i = 0; i < n; ++i) FillPolygonLocal(r, polygons[i], c);
    return;
  }
  // The covered parts: local rectangles and their share of the picture (0..1, y up).
  parts.clear();
  if (f >= 1) {
    // The second rectangle is the share of the picture, cut exactly like the local one, so a
    // partial fill reveals the picture without squeezing it.
    parts.push_back({local, {0, 0, 1, 1}});
  } else if (fillMethod == FillMethod::Horizontal) {
    bool right = fillOrigin == FillOrigin::Right;
    float u0 = right ? 1 - f : 0;
    parts.push_back({{local.x + local.width * u0, local.y, local.width * f, local.height}, {u0, 0, f, 1}});
  } else if (fillMethod == FillMethod::Vertical) {
    bool top = fillOrigin == FillOrigin::Top;
    float v0 = top ? 1 - f : 0;
    parts.push_back({{local.x, local.y + local.height * v0, local.width, local.height * f}, {0, v0, 1, f}});
  } else {
    float screen_width = local.width * std::fabs(transform().lossyScale().x);
    // One column for every two units of scaled width, held between 8 and 128: a width of 100 gives
    // 50 columns, 10 gives 8 and 1000 gives 128.
    RadialStrips(std::clamp(static_cast<int>(std::ceil(screen_width / 2)), 8, 128), parts);
  }
  for (const Strip& p : parts) {
    if (texture) {
      // Texel rows run from the top: the bottom of the picture is the end of the source.
      Rect s{src.x + src.width * p.uv.x, src.y + src.height * (1 - p.uv.y - p.uv.height), src.width * p.uv.width,
             src.height * p.uv.height};
      // Rows are flipped here: the lowest quarter of a source 100 rows high starts at row 75.
      DrawTextureLocal(r, *texture, p.local, c, &s);
    } else {
      // A shape drawn by code: draw it whole, clipped to the covered part.
      PushClipLocal(r, p.local);
      DrawSpriteLocal(r, *sprite, local, c);
      r.PopClip();
    }
  }
}

void UIImage::DrawSliced(Renderer& r, Color c, const Texture& texture, const Rect& src) {
  Rect local = DrawRect();
  float m = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1;
  // Borders are given in source pixels; this factor turns them into local units, and a higher
  // multiplier makes them thinner.
  float k_units = sprite ? kReferencePixelsPerUnit / (sprite->pixelsPerUnit() * m) : 1;
  float l = border.left * k_units, rt = border.right * k_units, b = border.bottom * k_units, t = border.top * k_units;
  // Opposite borders that do not fit shrink in proportion. With 40 on each side and a width of 60,
  // k is 0.75, both become 30 and the middle vanishes. The second test prevents a division by
  // zero.
  if (l + rt > local.width && l + rt > 0) {
    float k = local.width / (l + rt);
    l *= k;
    rt *= k;
  }
  if (b + t > local.height && b + t > 0) {
    float k = local.height / (b + t);
    b *= k;
    t *= k;
  }
  float xs[4] = {local.x, local.x + l, local.x + local.width - rt, local.x + local.width};
  float ys[4] = {local.y, local.y + b, local.y + local.height - t, local.y + local.height};
  // The source keeps its full borders even when the local ones were shrunk, so corners are scaled
  // down rather than cropped.
  float sx[4] = {src.x, src.x + border.left, src.x + src.width - border.right, src.x + src.width};
  // Source rows measured from the picture's bottom edge.
  float sy[4] = {0, border.bottom, src.height - border.top, src.height};
  // Upright and not mirrored: the nine parts meet on whole screen pixels, so no seam shows
  // between them.
  Vec2 k = ScreenScale();
  bool snap = transform().rotation() == 0 && k.x > 0 && k.y > 0;
  float X[4], Y[4];
  for (int i = 0; i < 4; ++i) {
    // The diagonal points are enough only because the rounded values are used when there is no
    // rotation: x then depends on xs alone and y on ys alone.
    Vec2 p = LocalToScreen({xs[i], ys[i]});
    X[i] = std::round(p.x);
    Y[i] = std::round(p.y);
  }
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      Rect part{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      // The flipped row order again: with a source height of 100 and a bottom border of 10, the
      // bottom parts start at row 90 and are 10 high.
      Rect s{sx[i], src.y + src.height - sy[j + 1], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
      // Borders of zero leave empty parts, so an image without borders draws only its middle.
      if (part.width <= 0 || part.height <= 0 || s.width <= 0 || s.height <= 0) continue;
      if (!snap) {
        DrawTextureLocal(r, texture, part, c, &s);
        continue;
      }
      // Neighbouring parts share the same rounded edge, so they meet with neither a gap nor an
      // overlap.
      Vec2 size{X[i + 1] - X[i], Y[j + 1] - Y[j]};
      // A thin part can round to nothing on screen even though its local size is positive.
      if (size.x <= 0 || size.y <= 0) continue;
      r.DrawTexture(texture, {(X[i] + X[i + 1]) / 2, (Y[j] + Y[j + 1]) / 2}, size, 0, c, &s);
    }
}

LayoutSizes UIImage::GetLayoutSizes(int axis) const {
  LayoutSizes sizes;
  sizes.min = 0;
  // The sprite's size is only a preference; with a minimum of 0, a layout may make the image
  // smaller.
  sizes.preferred = sprite ? VecAxis(spriteSize(), axis) : 0;
  return sizes;
}

// ---- RawImage ----

void RawImage::Draw(Renderer& r, float group_alpha) {
  Color c = DrawColor(group_alpha);
  if (c.a <= 0) return;
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect local = rt->rect();
  // Without a texture the colour fills the whole rect, as it does for a UIImage without a sprite.
  if (!texture) {
    FillLocal(r, local, c);
    return;
  }
  float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  // uvRect counts from the bottom while texture rows count from the top: the lower half (y 0,
  // height 0.5) of a texture 200 high starts at row 100. Values are shares of the texture, not
  // pixels.
  Rect src{uvRect.x * w, (1 - uvRect.y - uvRect.height) * h, uvRect.width * w, uvRect.height * h};
  DrawTextureLocal(r, *texture, local, c, &src);
}

// ---- Mask ----

void Mask::Awake() {
  UiSystem::EnsureInstalled();
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

RectTransform* Mask::rectTransform() const { return GetComponent<RectTransform>(); }

Rect Mask::ClipRect() const {
  RectTransform* rt = rectTransform();
  // With no RectTransform the result is an empty rectangle, not an unlimited one.
  return rt ? rt->screenRect() : Rect{};
}

}  // namespace pf
