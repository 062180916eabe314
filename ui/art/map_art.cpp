/*
 * Paints a landscape chosen by a look number, with shapes and random numbers and no image files.
 * MapPicture wraps the number, seeds a Dice from it and hands both Dice and Painter to the look's
 * function in kLooks. A look lays the ground first, since that overwrites the whole picture, and
 * then blends scenery over it from back to front. The functions of a look share one Dice, so an
 * added, removed or reordered draw changes all the random scenery after it. AreaPicture cuts its
 * picture out of the middle of the finished map.
 */
#include "ui/art/map_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace art {

namespace {

using pf::Color;

// An opaque painter in pixels (x right, y down): shapes given by a distance in pixels (negative
// inside) are filled with a smooth edge, each over its own box only.
class Painter {
 public:
  Painter(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h, Color{0, 0, 0, 1}) {}

  // There is no bounds check here; Blend tests the position first, and Ground stays within the
  // loops' limits.
  Color& At(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
  void Blend(int x, int y, Color c, float a) {
    // Positions off the picture are ignored, so scenery may hang over the border.
    if (x < 0 || y < 0 || x >= width || y >= height || a <= 0) return;
    Color& d = At(x, y);
    // Coverage and the colour's own alpha multiply into one weight, and the stored alpha stays 1,
    // so the picture remains opaque.
    a = std::min(a * c.a, 1.f);
    d = {c.r * a + d.r * (1 - a), c.g * a + d.g * (1 - a), c.b * a + d.b * (1 - a), 1};
  }
  template <class Distance, class Shade>
  void Fill(float x0, float y0, float x1, float y1, Distance distance, Shade shade) {
    // The box is widened by a pixel for the soft edge and cut to the picture. It must enclose the
    // whole shape, as whatever lies further out is not painted.
    const int ax = std::max(0, static_cast<int>(std::floor(x0)) - 1), bx = std::min(width - 1, static_cast<int>(x1) + 1);
    const int ay = std::max(0, static_cast<int>(std::floor(y0)) - 1), by = std::min(height - 1, static_cast<int>(y1) + 1);
    for (int y = ay; y <= by; ++y)
      for (int x = ax; x <= bx; ++x) {
        const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
        const float coverage = std::clamp(0.5f - distance(fx, fy), 0.f, 1.f);
        if (coverage > 0) Blend(x, y, shade(fx, fy), coverage);
      }
  }
  void Ellipse(float cx, float cy, float rx, float ry, Color c) {
    Fill(cx - rx, cy - ry, cx + rx, cy + ry, EllipseDistance(cx, cy, rx, ry), [c](float, float) { return c; });
  }
  // An ellipse lit from the top left.
  void Ball(float cx, float cy, float rx, float ry, Color c) {
    Fill(cx - rx, cy - ry, cx + rx, cy + ry, EllipseDistance(cx, cy, rx, ry), [=](float x, float y) {
      // At the centre t is 0.5 and the factor 0.98. The left end gets t = 0.9 and 1.14, the right
      // end t = 0.1 and 0.82.
      const float t = std::clamp(0.5f - 0.4f * ((x - cx) / rx + (y - cy) / ry), 0.f, 1.f);
      const float k = 0.78f + 0.4f * t;
      return Color{std::min(1.f, c.r * k), std::min(1.f, c.g * k), std::min(1.f, c.b * k), c.a};
    });
  }
  void Circle(float cx, float cy, float r, Color c) { Ellipse(cx, cy, r, r, c); }
  // A convex polygon, points in either order.
  void Polygon(std::vector<pf::Vec2> points, Color c) {
    if (points.size() < 3) return;
    // The sign of this sum tells the order of the points. Reversing a negative one makes the edge
    // test below positive on the outer side for either order.
    float area = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      const auto& a = points[i];
      const auto& b = points[(i + 1) % points.size()];
      area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(points.begin(), points.end());
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& p : points) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    Fill(x0, y0, x1, y1,
         [&points](float x, float y) {
           // The largest of the edge distances decides, so a point is inside only when it is on
           // the inner side of each edge. That is why the polygon has to be convex: a dent would
           // cut away more than itself.
           float d = -1e9f;
           for (size_t i = 0; i < points.size(); ++i) {
             const auto& a = points[i];
             const auto& b = points[(i + 1) % points.size()];
             // The lower limit avoids a division by zero when two neighbouring points coincide.
             const float ex = b.x - a.x, ey = b.y - a.y, len = std::max(std::hypot(ex, ey), 1e-4f);
             // How far the point lies on the outer side of the edge.
             d = std::max(d, ((x - a.x) * ey - (y - a.y) * ex) / len);
           }
           return d;
         },
         [c](float, float) { return c; });
  }
  void Segment(float ax, float ay, float bx, float by, float half, Color c) {
    Fill(std::min(ax, bx) - half, std::min(ay, by) - half, std::max(ax, bx) + half, std::max(ay, by) + half,
         [=](float x, float y) {
           // With both ends in one place the limit keeps the division valid and the result is a
           // round dot.
           const float ex = bx - ax, ey = by - ay, len2 = std::max(ex * ex + ey * ey, 1e-6f);
           const float t = std::clamp(((x - ax) * ex + (y - ay) * ey) / len2, 0.f, 1.f);
           return std::hypot(x - ax - t * ex, y - ay - t * ey) - half;
         },
         [c](float, float) { return c; });
  }
  // A band around the curve x = centre(y), half as wide as given.
  void Band(const std::function<float(float)>& centre, float half, Color c, float x0 = 0, float x1 = 1e9f) {
    for (int y = 0; y < height; ++y) {
      const float fy = static_cast<float>(y) + 0.5f, mid = centre(fy);
      for (int x = std::max(0, static_cast<int>(mid - half) - 1); x <= std::min(width - 1, static_cast<int>(mid + half) + 1); ++x) {
        const float fx = static_cast<float>(x) + 0.5f;
        if (fx < x0 || fx > x1) continue;
        Blend(x, y, c, std::clamp(0.5f - (std::fabs(fx - mid) - half), 0.f, 1.f));
      }
    }
  }

  pf::Image ToImage() const {
    pf::Image image(width, height);
    // No alpha has to be divided out here, because every pixel is opaque.
    for (size_t i = 0; i < px.size(); ++i) image.pixels[i] = pf::Image::Pack(px[i]);
    return image;
  }

  // The distance is exact for circles and approximate for other ellipses, where the soft edge gets
  // wider along the longer axis. Neither radius may be zero.
  static std::function<float(float, float)> EllipseDistance(float cx, float cy, float rx, float ry) {
    return [=](float x, float y) {
      const float u = (x - cx) / rx, v = (y - cy) / ry;
      return (std::sqrt(u * u + v * v) - 1) * std::min(rx, ry);
    };
  }

  int width, height;
  std::vector<Color> px;
};

Color Rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
Color Mixed(Color a, Color b, float t) { return Color::Lerp(a, b, std::clamp(t, 0.f, 1.f)); }
// Channels are capped at 1 one by one, so brightening an already bright colour also makes it
// paler.
Color Scaled(Color c, float k) { return {std::min(1.f, c.r * k), std::min(1.f, c.g * k), std::min(1.f, c.b * k), c.a}; }

// The same scenery on every machine.
class Dice {
 public:
  explicit Dice(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
  float Unit() {
    // Unsigned arithmetic wraps by definition, so a seed leads to the same sequence everywhere.
    state = state * 1664525u + 1013904223u;
    // Dropping the low 8 bits leaves 24, which a float holds exactly. The result runs from 0 to
    // just below 1.
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  }
  float Range(float a, float b) { return a + (b - a) * Unit(); }

 private:
  uint32_t state;
};

// A place for a piece of scenery: the level buttons keep the middle mostly clear.
pf::Vec2 Spot(Dice& dice, float w, float h, float margin) {
  for (int tries = 0; tries < 4; ++tries) {
    const float x = dice.Range(margin, w - margin), y = dice.Range(margin, h - margin);
    // This is 0 on the centre line and 1 at the sides. With w = 100, x = 60 gives 0.2, so the spot
    // is kept with a chance of one in four, while x = 70 gives 0.4 and is taken at once.
    const float middle = std::fabs(x - w / 2) / (w / 2);
    // The second draw happens only for spots near the middle, so the number of draws a call uses
    // varies.
    if (middle > 0.32f || dice.Unit() < 0.25f) return {x, y};
  }
  // After four refusals the spot is put into the left or right 30 percent. The braces fix the
  // order of the draws from left to right.
  return {dice.Unit() < 0.5f ? dice.Range(margin, w * 0.3f) : dice.Range(w * 0.7f, w - margin), dice.Range(margin, h - margin)};
}

// The ground: a gradient from top to bottom with soft waves of light and shade.
void Ground(Painter& p, Color top, Color bottom, float waves = 0.05f) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      // The two sines together reach at most 1.7, so the default waves of 0.05 keep the factor
      // between 0.915 and 1.085.
      const float k = 1 + waves * (std::sin(fx * 0.045f + fy * 0.021f) + 0.7f * std::sin(fy * 0.083f - fx * 0.031f + 1.3f));
      p.At(x, y) = Scaled(Mixed(top, bottom, fy / static_cast<float>(p.height)), k);
    }
}

// ---- Scenery ----

void Shadow(Painter& p, float x, float y, float rx) { p.Ellipse(x + rx * 0.25f, y, rx, rx * 0.4f, Rgb(0, 0, 0, 0.18f)); }

// The point (x, y) is the foot of the trunk and s scales the whole tree, which rises about 1.6 s
// above it. The crown is drawn after the trunk and hides its upper end.
void RoundTree(Painter& p, float x, float y, float s, Color crown) {
  Shadow(p, x, y + s * 0.15f, s * 0.8f);
  p.Segment(x, y, x, y - s * 0.6f, s * 0.14f, Rgb(0.45f, 0.3f, 0.18f));
  p.Ball(x, y - s * 0.9f, s * 0.75f, s * 0.7f, crown);
  p.Circle(x - s * 0.25f, y - s * 1.15f, s * 0.18f, Scaled(crown, 1.25f));
}

void Pine(Painter& p, float x, float y, float s, Color needles, bool snow) {
  Shadow(p, x, y + s * 0.1f, s * 0.6f);
  p.Segment(x, y, x, y - s * 0.35f, s * 0.1f, Rgb(0.4f, 0.27f, 0.16f));
  for (int tier = 0; tier < 3; ++tier) {
    // Tiers go from the bottom up, each narrower one covering the tip below: the first ends at
    // 0.87 s, the second starts at 0.63 s.
    const float base = y - s * (0.25f + 0.38f * tier), half = s * (0.62f - 0.14f * tier);
    p.Polygon({{x - half, base}, {x + half, base}, {x, base - s * 0.62f}}, Scaled(needles, 0.9f + 0.1f * tier));
    // At 0.36 of its 0.62 height a tier has narrowed to about 0.42 of half, so the snow at 0.45
    // hangs slightly over the sides.
    if (snow) p.Polygon({{x - half * 0.45f, base - s * 0.36f}, {x + half * 0.45f, base - s * 0.36f}, {x, base - s * 0.62f}}, Rgb(0.97f, 0.98f, 1));
  }
}

void Flowers(Painter& p, Dice& dice, float x, float y, Color petals) {
  for (int i = 0; i < 4; ++i) {
    // Two draws per flower, eight per call, come out of the look's shared sequence.
    const float fx = x + dice.Range(-7, 7), fy = y + dice.Range(-5, 5);
    p.Circle(fx, fy, 2.2f, petals);
    p.Circle(fx, fy, 0.9f, Rgb(1, 0.85f, 0.2f));
  }
}

void Rock(Painter& p, float x, float y, float s, Color c) {
  Shadow(p, x, y + s * 0.3f, s * 0.9f);
  p.Ball(x, y, s, s * 0.7f, c);
}

void Pond(Painter& p, float x, float y, float rx, float ry, Color water) {
  // The rim is a larger ellipse underneath, a fixed 3 pixels wider whatever the pond's size.
  p.Ellipse(x, y, rx + 3, ry + 3, Rgb(0.85f, 0.8f, 0.6f));
  p.Ellipse(x, y, rx, ry, water);
  p.Ellipse(x - rx * 0.3f, y - ry * 0.3f, rx * 0.35f, ry * 0.18f, Rgb(1, 1, 1, 0.35f));
}

void Palm(Painter& p, float x, float y, float s) {
  Shadow(p, x + s * 0.3f, y + s * 0.1f, s * 0.7f);
  // The trunk leans to the right, so the crown and the shadow are both shifted by 0.3 s from the
  // foot.
  const float tx = x + s * 0.3f, ty = y - s * 1.3f;
  p.Segment(x, y, tx, ty, s * 0.09f, Rgb(0.6f, 0.42f, 0.24f));
  for (int i = 0; i < 5; ++i) {
    // Five leaves fan out from -2.6 to 0.2 radians. As y points down, negative angles point up;
    // the extra 0.15 s below makes the tips droop.
    const float a = -2.6f + 0.7f * static_cast<float>(i);
    const float ex = tx + std::cos(a) * s * 0.8f, ey = ty + std::sin(a) * s * 0.5f + s * 0.15f;
    p.Segment(tx, ty, ex, ey, s * 0.12f, Rgb(0.2f, 0.62f, 0.25f));
  }
  p.Circle(tx, ty + s * 0.05f, s * 0.1f, Rgb(0.45f, 0.3f, 0.15f));
}

void Cactus(Painter& p, float x, float y, float s) {
  const Color green = Rgb(0.3f, 0.6f, 0.3f);
  Shadow(p, x, y, s * 0.5f);
  p.Segment(x, y, x, y - s * 1.2f, s * 0.18f, green);
  // An arm is an upright piece and a level one that share an end point, where their round ends
  // form the elbow.
  p.Segment(x - s * 0.4f, y - s * 0.55f, x - s * 0.4f, y - s * 0.9f, s * 0.12f, green);
  p.Segment(x - s * 0.4f, y - s * 0.55f, x, y - s * 0.55f, s * 0.12f, green);
  p.Segment(x + s * 0.38f, y - s * 0.75f, x + s * 0.38f, y - s * 1.05f, s * 0.12f, green);
  p.Segment(x + s * 0.38f, y - s * 0.75f, x, y - s * 0.75f, s * 0.12f, green);
  p.Segment(x - s * 0.05f, y - s * 0.2f, x - s * 0.05f, y - s * 1.1f, s * 0.04f, Rgb(0.5f, 0.8f, 0.45f));
}

void Peak(Painter& p, float x, float y, float s, Color rock) {
  p.Polygon({{x - s, y}, {x + s, y}, {x, y - s * 1.3f}}, rock);
  // The right half is painted again in a darker tone, as the light comes from the left.
  p.Polygon({{x, y}, {x + s, y}, {x, y - s * 1.3f}}, Scaled(rock, 0.8f));
  // The cap fits the slopes: at a height of 0.88 s the half width left is s * (1 - 0.88 / 1.3),
  // about 0.32 s.
  p.Polygon({{x - s * 0.32f, y - s * 0.88f}, {x + s * 0.32f, y - s * 0.88f}, {x, y - s * 1.3f}}, Rgb(0.97f, 0.97f, 1));
}

void Cloud(Painter& p, float x, float y, float s, Color c) {
  p.Ellipse(x + s * 0.1f, y + s * 0.35f, s * 1.2f, s * 0.3f, Rgb(0.3f, 0.45f, 0.7f, 0.15f));
  p.Ball(x - s * 0.6f, y, s * 0.55f, s * 0.45f, c);
  p.Ball(x + s * 0.6f, y, s * 0.6f, s * 0.45f, c);
  // The middle puff comes last so that it overlaps the two at the sides.
  p.Ball(x, y - s * 0.25f, s * 0.75f, s * 0.6f, c);
}

void Island(Painter& p, float x, float y, float s) {
  p.Polygon({{x - s, y}, {x + s, y}, {x + s * 0.2f, y + s * 0.9f}, {x - s * 0.3f, y + s * 0.7f}}, Rgb(0.55f, 0.4f, 0.28f));
  // The grass is drawn over the rock's flat top edge and hides it; the tree then stands on the
  // grass.
  p.Ellipse(x, y, s * 1.05f, s * 0.32f, Rgb(0.4f, 0.75f, 0.35f));
  RoundTree(p, x - s * 0.3f, y - s * 0.05f, s * 0.35f, Rgb(0.3f, 0.65f, 0.3f));
}

void Sparkle(Painter& p, float x, float y, float s, Color c) {
  // A four-pointed star is not convex, so it is made of two crossed diamonds. A translucent colour
  // is blended twice where they overlap.
  p.Polygon({{x - s, y}, {x, y - s * 0.25f}, {x + s, y}, {x, y + s * 0.25f}}, c);
  p.Polygon({{x, y - s}, {x + s * 0.25f, y}, {x, y + s}, {x - s * 0.25f, y}}, c);
}

// ---- The looks ----

using Look = void (*)(Painter&, Dice&);

void Meadow(Painter& p, Dice& dice) {
  Ground(p, Rgb(0.58f, 0.82f, 0.38f), Rgb(0.44f, 0.72f, 0.3f));
  const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
  Pond(p, w * 0.18f, h * 0.3f, 30, 18, Rgb(0.35f, 0.65f, 0.9f));
  Pond(p, w * 0.82f, h * 0.72f, 26, 15, Rgb(0.35f, 0.65f, 0.9f));
  const Color petals[] = {Rgb(1, 1, 1), Rgb(1, 0.6f, 0.75f), Rgb(1, 0.9f, 0.3f), Rgb(0.75f, 0.6f, 1)};
  for (int i = 0; i < 30; ++i) {
    auto s = Spot(dice, w, h, 8);
    Flowers(p, dice, s.x, s.y, petals[i % 4]);
  }
  std::vector<pf::Vec2> trees;
  for (int i = 0; i < 14; ++i) trees.push_back(Spot(dice, w, h, 20));
  // A smaller y is higher up and so further away. Painting in this order lets nearer trees cover
  // those behind them; the other looks sort their trees, palms and peaks for the same reason.
  std::sort(trees.begin(), trees.end(), [](auto a, auto b) { return a.y < b.y; });
  // Sizes are drawn after the sort, so they follow the painting order and not the order in which
  // the places were found.
  for (auto t : trees) RoundTree(p, t.x, t.y, dice.Range(13, 18), Rgb(0.25f, 0.6f, 0.25f));
}

void Beach(Painter& p, Dice& dice) {
  Ground(p, Rgb(0.98f, 0.9f, 0.66f), Rgb(0.94f, 0.84f, 0.58f), 0.03f);
  const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
  // The waterline wanders up to 20 pixels around 0.78 w. Below, d is positive on the sea side, to
  // the right.
  auto shore = [w](float y) { return w * 0.78f + 14 * std::sin(y * 0.03f) + 6 * std::sin(y * 0.09f); };
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const float d = static_cast<float>(x) + 0.5f - shore(static_cast<float>(y));
      if (d > -8) p.Blend(x, y, Rgb(0.85f, 0.78f, 0.55f), std::clamp(0.5f + (d + 8) * 0.2f, 0.f, 0.5f));
      if (d > 0) {
        // The water reaches its deepest colour 60 pixels from the shore.
        const float deep = std::clamp(d / 60.f, 0.f, 1.f);
        p.Blend(x, y, Mixed(Rgb(0.45f, 0.82f, 0.88f), Rgb(0.15f, 0.5f, 0.8f), deep), std::clamp(d, 0.f, 1.f));
      }
    }
  // Three foam lines follow the shore at 6, 16 and 26 pixels out, fading from 0.7 to 0.5 and 0.3.
  for (int i = 0; i < 3; ++i)
    p.Band([&, i](float y) { return shore(y) + 6 + 10.f * static_cast<float>(i); }, 1.2f, Rgb(1, 1, 1, 0.7f - 0.2f * i));
  for (int i = 0; i < 14; ++i) {
    const float x = dice.Range(10, w * 0.7f), y = dice.Range(10, h - 10);
    if (i % 2) Sparkle(p, x, y, 4, Rgb(1, 0.55f, 0.35f));
    else p.Ball(x, y, 3.5f, 2.5f, Rgb(1, 0.85f, 0.8f));
  }
  std::vector<pf::Vec2> palms;
  for (int i = 0; i < 9; ++i) {
    // The narrower width keeps the feet of the palms on the sand. Spot also takes its middle from
    // this strip and not from the whole picture.
    auto s = Spot(dice, w * 0.72f, h, 20);
    palms.push_back(s);
  }
  std::sort(palms.begin(), palms.end(), [](auto a, auto b) { return a.y < b.y; });
  for (auto t : palms) Palm(p, t.x, t.y, dice.Range(18, 24));
}

void Forest(Painter& p, Dice& dice) {
  Ground(p, Rgb(0.26f, 0.5f, 0.26f), Rgb(0.18f, 0.4f, 0.2f), 0.07f);
  const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
  p.Band([w](float y) { return w * 0.62f + 30 * std::sin(y * 0.018f + 1); }, 6, Rgb(0.3f, 0.55f, 0.75f));
  std::vector<std::pair<pf::Vec2, int>> trees;
  // One tree in four is round. The kind is stored with the place, so sorting does not change the
  // mix.
  for (int i = 0; i < 40; ++i) trees.push_back({Spot(dice, w, h, 16), i % 4});
  std::sort(trees.begin(), trees.end(), [](auto a, auto b) { return a.first.y < b.first.y; });
  for (auto& [t, kind] : trees)
    if (kind == 0) RoundTree(p, t.x, t.y, dice.Range(12, 16), Rgb(0.2f, 0.5f, 0.22f));
    else Pine(p, t.x, t.y, dice.Range(16, 22), Rgb(0.12f, 0.36f, 0.2f), false);
  // These come after the trees and are therefore painted in front of them, whatever their y.
  for (int i = 0; i < 10; ++i) {
    auto s = Spot(dice, w, h, 10);
    p.Segment(s.x, s.y, s.x, s.y - 4, 1.2f, Rgb(0.95f, 0.92f, 0.85f));
    p.Ellipse(s.x, s.y - 5, 4, 2.6f, Rgb(0.85f, 0.2f, 0.18f));
    p.Circle(s.x - 1.5f, s.y - 5.5f, 0.8f, Rgb(1, 1, 1));
  }
}

void Snow(Painter& p, Dice& dice) {
  Ground(p, Rgb(0.93f, 0.96f, 1), Rgb(0.82f, 0.89f, 0.97f), 0.03f);
  const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
  // The ice is two ellipses, the larger one showing as a rim of 4 pixels. The two cracks below
  // share a point, which makes one bent line.
  p.Ellipse(w * 0.22f, h * 0.55f, 40, 70, Rgb(0.7f, 0.88f, 0.97f));
  p.Ellipse(w * 0.22f, h * 0.55f, 36, 66, Rgb(0.62f, 0.83f, 0.95f));
  p.Segment(w * 0.14f, h * 0.45f, w * 0.26f, h * 0.58f, 0.7f, Rgb(1, 1, 1, 0.8f));
  p.Segment(w * 0.26f, h * 0.58f, w * 0.2f, h * 0.68f, 0.7f, Rgb(1, 1, 1, 0.8f));
  for (int i = 0; i < 14; ++i) {
    auto s = Spot(dice, w, h, 12);
    p.Ellipse(s.x, s.y, dice.Range(10, 18), dice.Range(4, 6), Rgb(1, 1, 1, 0.9f));
  }
  std::vector<pf::Vec2> pines;
  for (int i = 0; i < 20; ++i) pines.push_back(Spot(dice, w, h, 18));
  std::sort(pines.begin(), pines.end(), [](auto a, auto b) { return a.y < b.y; });
  for (auto t : pines) Pine(p, t.x, t.y, dice.Range(16, 22), Rgb(0.18f, 0.42f, 0.35f), true);
  // The flakes come last, so they lie over the trees too, and they use the full picture without a
  // margin.
  for (int i = 0; i < 40; ++i) p.Circle(dice.Range(0, w), dice.Range(0, h), dice.Range(0.8f, 1.8f), Rgb(1, 1, 1, 0.9f));
}

void Desert(Painter& p, Dice& dice) {
  Ground(p, Rgb(0.97f, 0.8f, 0.48f), Rgb(0.9f, 0.66f, 0.36f), 0.03f);
  const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
  for (int i = 0; i < 9; ++i) {
    const float y0 = h * (0.05f + 0.11f * static_cast<float>(i));
    for (int x = 0; x < p.width; ++x) {
      const float fx = static_cast<float>(x);
      const float y = y0 + 10 * std::sin(fx * 0.025f + static_cast<float>(i));
      // Each column of the ripple is a shape of its own, one pixel wide. For the neighbouring
      // columns the second term is 1 - 0.5 = 0.5, which gives no coverage, so the translucent
      // columns never overlap and darken.
      p.Fill(fx, y - 3, fx + 1, y + 3, [y, fx](float px, float py) { return std::max(std::fabs(py - y) - 1.2f, std::fabs(px - fx - 0.5f) - 0.5f); },
             [](float, float) { return Rgb(0.8f, 0.56f, 0.3f, 0.5f); });
    }
  }
  // The pond and its two palms have fixed places. The rocks and cacti that follow do not avoid
  // them and may be painted over them.
  Pond(p, w * 0.8f, h * 0.4f, 24, 14, Rgb(0.3f, 0.7f, 0.75f));
  Palm(p, w * 0.88f, h * 0.38f, 18);
  Palm(p, w * 0.72f, h * 0.44f, 16);
  for (int i = 0; i < 10; ++i) {
    auto s = Spot(dice, w, h, 12);
    Rock(p, s.x, s.y, dice.Range(4, 8), Rgb(0.72f, 0.42f, 0.28f));
  }
  std::vector<pf::Vec2> cacti;
  for (int i = 0; i < 11; ++i) cacti.push_back(Spot(dice, w, h, 20));
  std::sort(cacti.begin(), cacti.end(), [](auto a, auto b) { return a.y < b.y; });
  for (auto t : cacti) Cactus(p, t.x, t.y, dice.Range(14, 20));
}

void Lake(Painter& p, Dice& dice) {
  Ground(p, Rgb(0.5f, 0.78f, 0.5f), Rgb(0.38f, 0.66f, 0.42f));
  const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
  auto edge = [w](float y) { return w * 0.3f + 18 * std::sin(y * 0.025f) + 8 * std::sin(y * 0.07f + 2); };
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // The lake is on the left, so d is the edge minus x and positive in the water, the reverse
      // of the beach.
      const float d = edge(static_cast<float>(y)) - (static_cast<float>(x) + 0.5f);
      if (d > -4) p.Blend(x, y, Rgb(0.82f, 0.78f, 0.58f), std::clamp(d + 4, 0.f, 1.f));
      if (d > 0) p.Blend(x, y, Mixed(Rgb(0.35f, 0.7f, 0.82f), Rgb(0.2f, 0.48f, 0.7f), d / 70), std::clamp(d, 0.f, 1.f));
    }
  for (int i = 0; i < 12; ++i) {
    // y is drawn first because the room for x depends on the edge at that height. The lower limit
    // of 10 keeps the range from turning round where the lake is narrow.
    const float y = dice.Range(10, h - 10), x = dice.Range(8, std::max(10.f, edge(y) - 14));
    p.Ellipse(x, y, 7, 5, Rgb(0.3f, 0.62f, 0.3f));
    // A wedge in a water colour cuts the notch into the leaf, so it must follow the ellipse.
    p.Polygon({{x, y}, {x + 7, y - 2}, {x + 7, y + 2}}, Rgb(0.25f, 0.5f, 0.72f));
    if (i % 3 == 0) p.Circle(x - 2, y - 1, 2, Rgb(1, 0.7f, 0.85f));
  }
  for (int i = 0; i < 16; ++i) {
    const float y = dice.Range(6, h - 6), x = edge(y) + dice.Range(1, 6);
    p.Segment(x, y, x + dice.Range(-2, 2), y - 10, 0.9f, Rgb(0.35f, 0.5f, 0.25f));
    p.Ellipse(x, y - 10, 1.6f, 3, Rgb(0.5f, 0.32f, 0.2f));
  }
  std::vector<pf::Vec2> trees;
  // Spot is not used here: the trees belong in the right 28 percent, away from the lake.
  for (int i = 0; i < 9; ++i) trees.push_back({dice.Range(w * 0.72f, w - 16), dice.Range(20, h - 10)});
  std::sort(trees.begin(), trees.end(), [](auto a, auto b) { return a.y < b.y; });
  for (auto t : trees) RoundTree(p, t.x, t.y, dice.Range(12, 16), Rgb(0.22f, 0.55f, 0.35f));
}

void Mountains(Painter& p, Dice& dice) {
  Ground(p, Rgb(0.64f, 0.66f, 0.56f), Rgb(0.52f, 0.55f, 0.46f), 0.06f);
  const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
  std::vector<pf::Vec2> peaks;
  // Peaks alternate between the left and right fifth of the picture while y moves down in equal
  // steps, which leaves the middle free and fills both sides evenly.
  for (int i = 0; i < 10; ++i)
    peaks.push_back({i % 2 ? dice.Range(w * 0.8f, w - 10) : dice.Range(10, w * 0.2f), h * (0.08f + 0.095f * static_cast<float>(i)) + 30});
  std::sort(peaks.begin(), peaks.end(), [](auto a, auto b) { return a.y < b.y; });
  for (auto t : peaks) Peak(p, t.x, t.y, dice.Range(28, 40), Rgb(0.55f, 0.5f, 0.48f));
  for (int i = 0; i < 14; ++i) {
    auto s = Spot(dice, w, h, 10);
    Rock(p, s.x, s.y, dice.Range(4, 9), Rgb(0.6f, 0.58f, 0.55f));
  }
  std::vector<pf::Vec2> pines;
  for (int i = 0; i < 9; ++i) pines.push_back(Spot(dice, w, h, 16));
  std::sort(pines.begin(), pines.end(), [](auto a, auto b) { return a.y < b.y; });
  for (auto t : pines) Pine(p, t.x, t.y, dice.Range(12, 16), Rgb(0.2f, 0.4f, 0.28f), false);
}

void Autumn(Painter& p, Dice& dice) {
  Ground(p, Rgb(0.8f, 0.66f, 0.38f), Rgb(0.66f, 0.52f, 0.3f));
  const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
  const Color leaves[] = {Rgb(0.92f, 0.45f, 0.15f), Rgb(0.85f, 0.22f, 0.15f), Rgb(0.98f, 0.78f, 0.2f)};
  // The fallen leaves go down before the trees, so crowns and trunks cover them.
  for (int i = 0; i < 60; ++i) p.Ellipse(dice.Range(0, w), dice.Range(0, h), 2.4f, 1.4f, leaves[i % 3]);
  for (int i = 0; i < 6; ++i) {
    auto s = Spot(dice, w, h, 12);
    p.Ball(s.x, s.y, 7, 5.5f, Rgb(0.95f, 0.52f, 0.12f));
    p.Segment(s.x, s.y - 5, s.x + 1, s.y - 8, 1.2f, Rgb(0.35f, 0.45f, 0.2f));
  }
  std::vector<pf::Vec2> trees;
  for (int i = 0; i < 18; ++i) trees.push_back(Spot(dice, w, h, 20));
  std::sort(trees.begin(), trees.end(), [](auto a, auto b) { return a.y < b.y; });
  int k = 0;
  // Colours are dealt out after the sort, so trees that follow each other in height never share
  // one.
  for (auto t : trees) RoundTree(p, t.x, t.y, dice.Range(13, 18), leaves[k++ % 3]);
}

void Volcano(Painter& p, Dice& dice) {
  Ground(p, Rgb(0.34f, 0.26f, 0.25f), Rgb(0.22f, 0.17f, 0.17f), 0.08f);
  const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
  auto lava = [w](float y) { return w * 0.2f + 20 * std::sin(y * 0.02f) + 7 * std::sin(y * 0.06f); };
  // Three bands follow the same curve from wide to narrow: a translucent glow, the lava and its
  // bright core. In the other order the wide ones would cover the core.
  p.Band(lava, 11, Rgb(1, 0.45f, 0.1f, 0.35f));
  p.Band(lava, 6, Rgb(1, 0.5f, 0.1f));
  p.Band(lava, 2.5f, Rgb(1, 0.85f, 0.3f));
  const float vx = w * 0.78f, vy = h * 0.2f;
  p.Polygon({{vx - 55, vy + 40}, {vx + 55, vy + 40}, {vx + 16, vy - 25}, {vx - 16, vy - 25}}, Rgb(0.42f, 0.3f, 0.28f));
  // The right half is shaded over the full cone, so it has to come second.
  p.Polygon({{vx, vy + 40}, {vx + 55, vy + 40}, {vx + 16, vy - 25}, {vx, vy - 25}}, Rgb(0.34f, 0.24f, 0.22f));
  // The crater's half width of 16 matches the cone's flat top, and its centre lies on that top
  // edge.
  p.Ellipse(vx, vy - 25, 16, 5, Rgb(1, 0.55f, 0.15f));
  p.Segment(vx - 4, vy - 22, vx - 10, vy + 10, 3, Rgb(1, 0.5f, 0.1f));
  for (int i = 0; i < 12; ++i) {
    auto s = Spot(dice, w, h, 10);
    Rock(p, s.x, s.y, dice.Range(5, 10), Rgb(0.3f, 0.24f, 0.24f));
  }
  for (int i = 0; i < 40; ++i) p.Circle(dice.Range(0, w), dice.Range(0, h), dice.Range(0.8f, 1.8f), Rgb(1, 0.6f, 0.2f, 0.85f));
}

void Clouds(Painter& p, Dice& dice) {
  Ground(p, Rgb(0.55f, 0.76f, 0.98f), Rgb(0.84f, 0.92f, 1), 0.02f);
  const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
  const Color bands[] = {Rgb(0.95f, 0.3f, 0.3f, 0.6f), Rgb(1, 0.65f, 0.2f, 0.6f), Rgb(1, 0.95f, 0.3f, 0.6f),
                         Rgb(0.4f, 0.85f, 0.4f, 0.6f), Rgb(0.35f, 0.6f, 1, 0.6f),   Rgb(0.6f, 0.4f, 0.9f, 0.6f)};
  for (int i = 0; i < 6; ++i) {
    // The radii run from 120 down to 90 in steps of 6. Each arc reaches 3 pixels to both sides of
    // its radius, so neighbours just touch.
    const float r = 120 - 6.f * static_cast<float>(i);
    // The box ends at 0.3 h and the second term of the distance cuts there too, which leaves the
    // upper half of each ring.
    p.Fill(w * 0.5f - r - 3, h * 0.3f - r - 3, w * 0.5f + r + 3, h * 0.3f,
           [=](float x, float y) { return std::max(std::fabs(std::hypot(x - w * 0.5f, y - h * 0.3f) - r) - 3, y - h * 0.3f); },
           [c = bands[i]](float, float) { return c; });
  }
  for (int i = 0; i < 4; ++i) {
    auto s = Spot(dice, w, h, 34);
    Island(p, s.x, s.y, dice.Range(22, 30));
  }
  // Clouds follow the islands and may partly hide them.
  for (int i = 0; i < 14; ++i) {
    auto s = Spot(dice, w, h, 20);
    Cloud(p, s.x, s.y, dice.Range(12, 20), Rgb(1, 1, 1, 0.95f));
  }
  for (int i = 0; i < 16; ++i) Sparkle(p, dice.Range(0, w), dice.Range(0, h), dice.Range(2, 4), Rgb(1, 1, 0.8f, 0.9f));
}

// The position is the look number, and it also sets the seed, so moving an entry changes its
// scenery. There must be kMapLooks entries: missing ones would be null and crash when called.
const Look kLooks[kMapLooks] = {Meadow, Beach, Forest, Snow, Desert, Lake, Mountains, Autumn, Volcano, Clouds};

// In C++ the remainder of a negative number is negative, hence the second step: with ten looks -1
// becomes (-1 + 10) % 10 = 9, and 12 becomes 2.
int Wrapped(int look) { return ((look % kMapLooks) + kMapLooks) % kMapLooks; }

}  // namespace

pf::Image MapPicture(int look) {
  // This has to come first, as the number is used as an index without another check.
  look = Wrapped(look);
  Painter painter(kMapWidth, kMapHeight);
  Dice dice(static_cast<uint32_t>(look) + 1);
  kLooks[look](painter, dice);
  return painter.ToImage();
}

pf::Image AreaPicture(int look) {
  // The whole map is painted for each call, although only a part of it is kept.
  const pf::Image map = MapPicture(look);
  pf::Image area(kAreaWidth, kAreaHeight);
  // The strip is centred vertically, which needs a map at least as high as the area.
  const int top = (kMapHeight - kAreaHeight) / 2;
  // Rows are copied one to one while the full width is squeezed or stretched to the area's by
  // picking single columns. Multiplying before dividing matters: x / kAreaWidth alone would be 0
  // in whole numbers.
  for (int y = 0; y < kAreaHeight; ++y)
    for (int x = 0; x < kAreaWidth; ++x) area.Set(x, y, map.At(x * kMapWidth / kAreaWidth, top + y));
  return area;
}

}  // namespace art
