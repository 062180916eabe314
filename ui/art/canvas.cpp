/*
 * Builds shapes as closures that measure how far a point lies from an edge, and paints them pixel
 * by pixel. The combining functions wrap other closures, so a finished shape is a tree evaluated
 * anew for each sampled point. Canvas turns the distance at a pixel's centre into coverage and
 * blends into a float buffer. Later calls paint over earlier ones, and a mask affects just what
 * was painted before it. ToImage divides the alpha out at the end.
 */
#include "ui/art/canvas.h"

#include <algorithm>
#include <cmath>

namespace art {

using pf::Color;
using pf::Vec2;

namespace sdf {

Sdf Circle(Vec2 c, float r) {
  return [=](Vec2 p) { return (p - c).Length() - r; };
}

// Dividing by the radii makes a unit circle, and the smaller radius scales the result back. That
// is exact for a circle but too small along a longer axis: with radii 2 and 1 the point (4, 0)
// gives (2 - 1) * 1 = 1, not 2.
Sdf Ellipse(Vec2 c, Vec2 radii, float rotation) {
  float a = -rotation * pf::kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
  float k = std::min(radii.x, radii.y);
  return [=](Vec2 p) {
    Vec2 d = p - c;
    Vec2 q{d.x * cs - d.y * sn, d.x * sn + d.y * cs};
    return (Vec2{q.x / radii.x, q.y / radii.y}.Length() - 1) * k;
  };
}

// The box is shrunk by r and grown again by the final - r, which rounds the corners but keeps the
// outer size. With half.x 1 and r 0.2, the middle of the right edge gives qx 0.2 and a distance of
// 0.
Sdf Box(Vec2 c, Vec2 half, float r) {
  return [=](Vec2 p) {
    float qx = std::fabs(p.x - c.x) - half.x + r, qy = std::fabs(p.y - c.y) - half.y + r;
    float outside = Vec2{std::max(qx, 0.f), std::max(qy, 0.f)}.Length();
    return outside + std::min(std::max(qx, qy), 0.f) - r;
  };
}

namespace {
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 pa = p - a, ba = b - a;
  float len2 = Vec2::Dot(ba, ba);
  // A segment without length counts as the point a; the test avoids 0 / 0.
  float h = len2 > 0 ? pf::Clamp01(Vec2::Dot(pa, ba) / len2) : 0;
  return (pa - ba * h).Length();
}
}  // namespace

Sdf Segment(Vec2 a, Vec2 b, float w) {
  return [=](Vec2 p) { return SegmentDistance(p, a, b) - w; };
}

Sdf Polyline(std::vector<Vec2> pts, float w) {
  return [pts = std::move(pts), w](Vec2 p) {
    float d = 1e9f;
    for (size_t i = 0; i + 1 < pts.size(); ++i) d = std::min(d, SegmentDistance(p, pts[i], pts[i + 1]));
    return d - w;
  };
}

Sdf Polygon(std::vector<Vec2> v) {
  return [v = std::move(v)](Vec2 p) {
    size_t n = v.size();
    if (n < 3) return 1e9f;
    float d = Vec2::Dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
      Vec2 e = v[j] - v[i], w = p - v[i];
      float t = pf::Clamp01(Vec2::Dot(w, e) / Vec2::Dot(e, e));
      Vec2 b = w - e * t;
      d = std::min(d, Vec2::Dot(b, b));
      bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
      // The sign flips for each edge crossed on one side of p, so an odd count ends negative,
      // inside, whatever the winding. Pairing >= with < keeps a corner at exactly p's height from
      // being counted twice where the outline passes through it.
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
  };
}

Sdf RegularPolygon(Vec2 c, float r, int sides, float rotation) {
  std::vector<Vec2> pts;
  for (int i = 0; i < sides; ++i) {
    float a = (rotation + 360.f * static_cast<float>(i) / static_cast<float>(sides)) * pf::kDeg2Rad;
    pts.push_back(c + Vec2{r * std::cos(a), r * std::sin(a)});
  }
  return Polygon(std::move(pts));
}

Sdf Star(Vec2 c, float outer, float inner, int points, float rotation) {
  std::vector<Vec2> pts;
  for (int i = 0; i < 2 * points; ++i) {
    float a = (rotation + 180.f * static_cast<float>(i) / static_cast<float>(points)) * pf::kDeg2Rad;
    float r = i % 2 == 0 ? outer : inner;
    pts.push_back(c + Vec2{r * std::cos(a), r * std::sin(a)});
  }
  return Polygon(std::move(pts));
}

// The curve spans -16 to 16 across, so size is half the width. Adding 2.5 centres it vertically:
// the lowest point moves from -17 to -14.5.
Sdf Heart(Vec2 c, float size) {
  std::vector<Vec2> pts;
  for (int i = 0; i < 72; ++i) {
    float t = 2 * pf::kPi * static_cast<float>(i) / 72.f;
    float x = 16 * std::pow(std::sin(t), 3.f);
    float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
    pts.push_back(c + Vec2{x, y + 2.5f} * (size / 16.f));
  }
  return Polygon(std::move(pts));
}

Sdf Drop(Vec2 c, float r) {
  // A circle and the triangle of its two tangents from the tip, 2 r above the centre.
  Vec2 tip = c + Vec2{0, 2.1f * r};
  float cos_t = r / (2.1f * r), sin_t = std::sqrt(1 - cos_t * cos_t);
  Vec2 left = c + Vec2{-r * sin_t, r * cos_t}, right = c + Vec2{r * sin_t, r * cos_t};
  return Union(Circle(c, r), Polygon({tip, left, c, right}));
}

Sdf Union(Sdf a, Sdf b) {
  return [a = std::move(a), b = std::move(b)](Vec2 p) { return std::min(a(p), b(p)); };
}

Sdf Union(std::vector<Sdf> shapes) {
  return [shapes = std::move(shapes)](Vec2 p) {
    float d = 1e9f;
    for (auto& s : shapes) d = std::min(d, s(p));
    return d;
  };
}

Sdf Intersect(Sdf a, Sdf b) {
  return [a = std::move(a), b = std::move(b)](Vec2 p) { return std::max(a(p), b(p)); };
}

Sdf Subtract(Sdf a, Sdf b) {
  return [a = std::move(a), b = std::move(b)](Vec2 p) { return std::max(a(p), -b(p)); };
}

// w counts to both sides of the old edge, so the line is 2 w wide.
Sdf Outline(Sdf s, float w) {
  return [s = std::move(s), w](Vec2 p) { return std::fabs(s(p)) - w; };
}

Sdf Grow(Sdf s, float amount) {
  return [s = std::move(s), amount](Vec2 p) { return s(p) - amount; };
}

Sdf Move(Sdf s, Vec2 offset) {
  return [s = std::move(s), offset](Vec2 p) { return s(p - offset); };
}

Sdf Rotate(Sdf s, Vec2 c, float degrees) {
  float a = -degrees * pf::kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
  return [s = std::move(s), c, cs, sn](Vec2 p) {
    Vec2 d = p - c;
    return s(c + Vec2{d.x * cs - d.y * sn, d.x * sn + d.y * cs});
  };
}

}  // namespace sdf

// ---- Canvas ----

Canvas::Canvas(int width, int height, float unit_pixels)
    : width_(width), height_(height), unit_(unit_pixels), rgba_(static_cast<size_t>(width) * height * 4, 0.f) {}

// On a canvas 100 pixels wide with 50 pixels per unit, x = 0 gives (0.5 - 50) / 50 = -0.99. The y
// term is reversed because rows run down and units up.
Vec2 Canvas::UnitOf(int x, int y) const {
  return {(static_cast<float>(x) + 0.5f - static_cast<float>(width_) / 2) / unit_,
          (static_cast<float>(height_) / 2 - static_cast<float>(y) - 0.5f) / unit_};
}

void Canvas::Blend(size_t i, Color c, float coverage) {
  float a = pf::Clamp01(c.a) * coverage;
  if (a <= 0) return;
  float* d = &rgba_[i * 4];
  d[0] = c.r * a + d[0] * (1 - a);
  d[1] = c.g * a + d[1] * (1 - a);
  d[2] = c.b * a + d[2] * (1 - a);
  d[3] = a + d[3] * (1 - a);
}

void Canvas::Fill(const Sdf& shape, Color color) {
  Fill(shape, [color](Vec2) { return color; });
}

void Canvas::Fill(const Sdf& shape, const Shader& shader) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      Vec2 p = UnitOf(x, y);
      // Times unit_ the distance is in pixels, so the edge fades over one pixel: half coverage on
      // the edge itself, none from half a pixel outside.
      float coverage = pf::Clamp01(0.5f - shape(p) * unit_);
      if (coverage > 0) Blend(static_cast<size_t>(y) * width_ + x, shader(p), coverage);
    }
}

void Canvas::Paint(const pf::Image& image, Vec2 center, float side, float alpha) {
  if (image.width <= 0 || image.height <= 0 || side <= 0) return;
  // Texels are premultiplied before they are mixed, or the hidden colour of transparent ones would
  // tint the edges. Clamping repeats the border texel for neighbours outside the image.
  auto texel = [&](int tx, int ty, float out[4]) {
    tx = std::clamp(tx, 0, image.width - 1);
    ty = std::clamp(ty, 0, image.height - 1);
    Color c = pf::Image::Unpack(image.At(tx, ty));
    out[0] = c.r * c.a;
    out[1] = c.g * c.a;
    out[2] = c.b * c.a;
    out[3] = c.a;
  };
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      Vec2 p = UnitOf(x, y);
      float u = (p.x - center.x) / side + 0.5f, v = 0.5f - (p.y - center.y) / side;
      if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
      // Texel centres lie at half positions. In an image 4 wide, u = 0.5 gives fx 1.5, an even mix
      // of texels 1 and 2.
      float fx = u * static_cast<float>(image.width) - 0.5f, fy = v * static_cast<float>(image.height) - 0.5f;
      int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
      float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
      float c00[4], c10[4], c01[4], c11[4];
      texel(x0, y0, c00);
      texel(x0 + 1, y0, c10);
      texel(x0, y0 + 1, c01);
      texel(x0 + 1, y0 + 1, c11);
      float s[4];
      for (int k = 0; k < 4; ++k)
        s[k] = ((c00[k] * (1 - ax) + c10[k] * ax) * (1 - ay) + (c01[k] * (1 - ax) + c11[k] * ax) * ay) * alpha;
      float* d = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
      for (int k = 0; k < 4; ++k) d[k] = s[k] + d[k] * (1 - s[3]);
    }
}

void Canvas::Mask(const Sdf& shape) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      float coverage = pf::Clamp01(0.5f - shape(UnitOf(x, y)) * unit_);
      float* d = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
      // The colours are premultiplied, so they must shrink together with the alpha.
      for (int k = 0; k < 4; ++k) d[k] *= coverage;
    }
}

pf::Image Canvas::ToImage() const {
  pf::Image image(width_, height_);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const float* s = &rgba_[i * 4];
    float a = s[3];
    // Nearly clear pixels skip the division, which would fail at zero alpha.
    Color c = a > 1e-6f ? Color{s[0] / a, s[1] / a, s[2] / a, a} : Color::Clear();
    image.pixels[i] = pf::Image::Pack(c);
  }
  return image;
}

// ---- Colours ----

Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, pf::Clamp01(t)); }

// Above 1 the excess is the share of the way to white: 0.4 with f = 1.5 becomes 0.4 + 0.6 * 0.5 =
// 0.7.
Color Shade(Color c, float f) {
  if (f <= 1) return {c.r * f, c.g * f, c.b * f, c.a};
  float t = pf::Clamp01(f - 1);
  return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

// The light depends on p alone, not on the shape being filled. At (0, 0) the colour is unchanged;
// an amount of 0.35 spans the factors 0.65 to 1.35.
Shader Lit(Color base, float amount) {
  return [base, amount](pf::Vec2 p) {
    const float t = std::clamp(0.5f + 0.5f * (p.x * -0.5f + p.y * 0.8f), 0.f, 1.f);
    const float k = 1 - amount + 2 * amount * t;
    return Color{std::min(1.f, base.r * k), std::min(1.f, base.g * k), std::min(1.f, base.b * k), base.a};
  };
}

Color Hue(float h, float s, float v) {
  // Whole turns drop out, also for negative hues: 1.25 becomes 0.25, which is sector 1 with f =
  // 0.5.
  h = h - std::floor(h);
  float i = std::floor(h * 6), f = h * 6 - i;
  float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
  switch (static_cast<int>(i) % 6) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
  }
}

float SmoothStep(float e0, float e1, float x) {
  float t = pf::Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

}  // namespace art
