/*
 * Paints the game's pictures in code and hands them out by text key as images, sprites and
 * textures. Drawing functions fill distance-field shapes onto a fresh canvas from back to front,
 * so the order of the fills is the order of depth. A catalogue pairs each key with its drawing
 * function and nine-slice margins. Picture runs that function at the first request and keeps the
 * result, Sprite wraps the kept image, and Texture asks the sprite for the current renderer's
 * texture. The key functions turn game indices into catalogue keys, so their name tables and the
 * catalogue must agree.
 */
#include "ui/art/art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "ui/art/canvas.h"
#include "ui/art/map_art.h"

using art::Canvas;
using art::Hue;
using art::Mix;
using art::Sdf;
using art::Shade;
using art::Shader;
using art::SmoothStep;
using pf::Color;
using pf::Vec2;
namespace sdf = art::sdf;

namespace {

constexpr int kS = Art::kTileSize;

// The scale of half a side makes a tile run from -1 to 1 on both axes with the origin in the
// middle and y up. The drawings below use these units and so do not depend on kTileSize.
Canvas Tile() { return Canvas(kS, kS, kS / 2.f); }

// Colours, names and marks are parallel tables under one index. Code below also relies on
// positions in this one: 8 is white in Bubble, 1 is blue in AddBubble, and RandomBubble picks 7,
// 9, 3 and 1.
const Color kBubbleColors[Art::kBubbleColorCount] = {
    {0.20f, 0.21f, 0.26f}, {0.16f, 0.46f, 0.96f}, {0.58f, 0.36f, 0.18f}, {0.22f, 0.74f, 0.26f},
    {1.00f, 0.56f, 0.10f}, {1.00f, 0.48f, 0.76f}, {0.60f, 0.32f, 0.88f}, {0.92f, 0.16f, 0.18f},
    {0.93f, 0.94f, 0.96f}, {1.00f, 0.84f, 0.12f},
};
// These become the last part of the "Bubble/" keys, both in the catalogue and in BubbleKey, so a
// renamed colour changes its key in both places.
const char* const kBubbleNames[Art::kBubbleColorCount] = {"Black",  "Blue",   "Brown", "Green", "Orange",
                                                          "Pink",   "Purple", "Red",   "White", "Yellow"};
// No mark occurs twice, so a bubble can be told apart by its shape as well as by its colour.
const Art::Mark kBubbleMarks[Art::kBubbleColorCount] = {
    Art::Mark::Star, Art::Mark::Drop, Art::Mark::Square, Art::Mark::Triangle, Art::Mark::Diamond,
    Art::Mark::Heart, Art::Mark::Moon, Art::Mark::Cross, Art::Mark::Circle, Art::Mark::Hexagon,
};

const Color kInk{0.16f, 0.14f, 0.20f, 1};

// ---- Shared pieces ----

// Lit from the upper left, darker towards the rim, a little bounce light lower right.
Shader Sphere(std::function<Color(Vec2)> base, Vec2 center, float radius) {
  // The shader runs after this function has returned, so everything is captured by value.
  return [=](Vec2 p) {
    Vec2 d = (p - center) / radius;
    // Clamped because some shapes filled with this shader reach past the radius; their outer
    // pixels take the rim shade instead of a broken normal.
    float r = std::min(d.Length(), 1.f);
    // Treats the disc as a half ball seen from above: at r = 0.6 the surface normal points 0.8
    // towards the viewer.
    float nz = std::sqrt(std::max(0.f, 1 - r * r));
    float lx = -0.50f, ly = 0.60f, lz = 0.62f;
    // The cosine between the normal and a light of nearly unit length. In the centre it is 0.62,
    // which gives 0.52 + 0.6 * 0.62, about 0.89 of the base colour; facing the light it reaches
    // about 1.12, brighter than the base.
    float diffuse = std::max(0.f, d.x * lx + d.y * ly + nz * lz);
    Color b = base(p);
    Color c = Shade(b, 0.52f + 0.6f * diffuse);
    c = Mix(c, Shade(b, 0.40f), SmoothStep(0.80f, 1.0f, r) * 0.75f);
    // Dividing by r leaves just the direction, compared with one pointing to the lower right. The
    // test on r avoids a division by zero at the very centre.
    float bounce = r > 1e-3f ? std::max(0.f, (d.x * 0.55f - d.y * 0.83f) / r) : 0;
    // The two steps confine the bounce to a ring: it starts at r = 0.55, is strongest near 0.92
    // and is gone again at the edge, where the dark rim takes over.
    c = Mix(c, Shade(b, 1.3f), bounce * SmoothStep(0.55f, 0.92f, r) * (1 - SmoothStep(0.93f, 1.f, r)) * 0.35f);
    // Puts back the alpha of the base, so the blends above cannot change how see-through the
    // surface is. The bubble round the fish depends on this for its 0.9.
    c.a = b.a;
    return c;
  };
}

Shader Sphere(Color base, Vec2 center, float radius) {
  return Sphere([base](Vec2) { return base; }, center, radius);
}

// Position and size of both spots scale with radius, so a small ball gets the same highlight as a
// large one. The strength is the alpha at the middle of the larger spot.
void Gloss(Canvas& c, Vec2 center, float radius, float strength = 0.85f) {
  Vec2 hc = center + Vec2{-0.36f, 0.42f} * radius;
  Vec2 radii = Vec2{0.30f, 0.17f} * radius;
  float rot = 35.f;
  // Turns a point back into the ellipse's own axes, so rot must be the same angle that is passed
  // to sdf::Ellipse. Then q has length 1 on the edge whatever the tilt.
  float a = -rot * pf::kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
  c.Fill(sdf::Ellipse(hc, radii, rot), [=](Vec2 p) {
    Vec2 d = p - hc;
    Vec2 q{(d.x * cs - d.y * sn) / radii.x, (d.x * sn + d.y * cs) / radii.y};
    // The alpha reaches 0 exactly at the edge of the ellipse, so the highlight has no visible
    // border.
    return Color{1, 1, 1, strength * (1 - SmoothStep(0.1f, 1.f, q.Length()))};
  });
  c.Fill(sdf::Circle(center + Vec2{-0.08f, 0.66f} * radius, 0.055f * radius), Color{1, 1, 1, 0.7f * strength});
}

// A shaded ball with a dark rim and a glossy highlight.
void Ball(Canvas& c, std::function<Color(Vec2)> base, Vec2 center = {0, 0}, float radius = 0.94f) {
  c.Fill(sdf::Circle(center, radius), Sphere(base, center, radius));
  // The rim is darkened from base at the same point, so on a many-coloured ball it changes colour
  // along with the surface.
  c.Fill(sdf::Outline(sdf::Circle(center, radius - 0.015f), 0.018f),
         [=](Vec2 p) { return Shade(base(p), 0.32f).WithAlpha(0.9f); });
  Gloss(c, center, radius);
}

void Ball(Canvas& c, Color base, Vec2 center = {0, 0}, float radius = 0.94f) {
  Ball(c, [base](Vec2) { return base; }, center, radius);
}

// Growing a distance field by r moves the edge outwards and turns sharp corners into arcs. The
// shape also gets bigger by r on every side, which the sizes passed in have to allow for.
Sdf Rounded(Sdf shape, float r) { return sdf::Grow(std::move(shape), r); }

Sdf MarkShape(Art::Mark mark, float s = 0.34f) {
  switch (mark) {
    case Art::Mark::Star: return Rounded(sdf::Star({0, 0.02f}, s * 1.12f, s * 0.48f, 5), 0.02f);
    case Art::Mark::Drop: return sdf::Drop({0, -s * 0.38f}, s * 0.6f);
    case Art::Mark::Square: return sdf::Box({0, 0}, {s * 0.7f, s * 0.7f}, s * 0.16f);
    // A triangle standing on its side reaches twice as far up from its centre as down. With s =
    // 0.34 that is 0.32 against 0.16; the shift of about 0.05 makes it 0.28 against 0.21, so it
    // looks centred on the ball.
    case Art::Mark::Triangle: return Rounded(sdf::RegularPolygon({0, -s * 0.14f}, s * 0.95f, 3, 90), 0.04f);
    case Art::Mark::Diamond: return Rounded(sdf::RegularPolygon({0, 0}, s * 0.98f, 4, 90), 0.03f);
    case Art::Mark::Heart: return sdf::Heart({0, -0.01f}, s * 0.92f);
    // The second disc sits to the upper right and bites into the first, which leaves a crescent
    // that is thickest at the lower left.
    case Art::Mark::Moon: return sdf::Subtract(sdf::Circle({-0.02f, 0}, s * 0.88f), sdf::Circle({s * 0.42f, s * 0.3f}, s * 0.72f));
    case Art::Mark::Cross:
      return sdf::Union(sdf::Box({0, 0}, {s * 0.86f, s * 0.27f}, 0.04f), sdf::Box({0, 0}, {s * 0.27f, s * 0.86f}, 0.04f));
    case Art::Mark::Circle: return sdf::Circle({0, 0}, s * 0.68f);
    case Art::Mark::Hexagon: return Rounded(sdf::RegularPolygon({0, 0}, s * 0.86f, 6, 90), 0.03f);
  }
  // Reached just for a value outside the enum; a plain dot is drawn in place of a mark.
  return sdf::Circle({0, 0}, s * 0.6f);
}

// A mark with a soft drop shadow and a dark edge so it reads on light colours too.
void Emblem(Canvas& c, const Sdf& shape, Color color, Color edge = kInk) {
  // The shadow falls to the lower right, matching the light from the upper left in Sphere. The
  // shadow and the edge must come before the shape, which covers all but their outer borders.
  c.Fill(sdf::Move(sdf::Grow(shape, 0.01f), {0.03f, -0.045f}), Color{0, 0, 0, 0.3f});
  c.Fill(sdf::Grow(shape, 0.028f), edge.WithAlpha(0.55f));
  c.Fill(shape, color);
}

// Digits and signs as strokes in a box of half-size 0.5 around center.
Sdf Glyph(char ch, Vec2 o, float k, float w) {
  // Maps points from the glyph box to the canvas: offset by o, scaled by k. The stroke width w is
  // not scaled, so a caller that changes k has to choose w to suit.
  auto P = [&](std::vector<Vec2> pts) {
    for (auto& p : pts) p = o + p * k;
    return sdf::Polyline(std::move(pts), w);
  };
  switch (ch) {
    case '-': return P({{-0.28f, 0}, {0.28f, 0}});
    case '1': return sdf::Union(P({{0.04f, -0.42f}, {0.04f, 0.42f}}), P({{0.04f, 0.42f}, {-0.2f, 0.24f}}));
    case '2':
      return P({{-0.26f, 0.24f}, {-0.16f, 0.38f}, {0.0f, 0.43f}, {0.16f, 0.38f}, {0.25f, 0.24f}, {0.22f, 0.08f},
                {-0.26f, -0.42f}, {0.28f, -0.42f}});
    case '3':
      return sdf::Union(P({{-0.26f, 0.32f}, {-0.1f, 0.42f}, {0.1f, 0.42f}, {0.24f, 0.3f}, {0.22f, 0.12f}, {0.06f, 0.02f}, {-0.08f, 0.02f}}),
                        P({{0.06f, 0.02f}, {0.24f, -0.1f}, {0.26f, -0.28f}, {0.12f, -0.42f}, {-0.1f, -0.43f}, {-0.27f, -0.32f}}));
    case '+': return sdf::Union(P({{-0.3f, 0}, {0.3f, 0}}), P({{0, -0.3f}, {0, 0.3f}}));
    case '?':
      // The dot under the hook is a disc a little wider than the stroke, 1.3 times w, so that it
      // does not look thin beside the curve.
      return sdf::Union(P({{-0.24f, 0.26f}, {-0.14f, 0.4f}, {0.0f, 0.45f}, {0.15f, 0.41f}, {0.25f, 0.28f}, {0.22f, 0.12f},
                           {0.04f, -0.02f}, {0.0f, -0.16f}}),
                        sdf::Circle(o + Vec2{0.0f, -0.4f} * k, w * 1.3f));
  }
  // Characters without strokes above come out as a speck of radius 0.01, not as an error.
  return sdf::Circle(o, 0.01f);
}

Sdf Bolt(Vec2 o, float k) {
  std::vector<Vec2> pts = {{0.12f, 0.62f}, {-0.34f, 0.02f}, {-0.04f, 0.02f}, {-0.16f, -0.62f}, {0.34f, 0.06f}, {0.04f, 0.06f}};
  // At k = 1 the bolt is 1.24 high, from -0.62 to 0.62, so the 1.2 used by ColorBomb spans about
  // 1.49 of the tile's 2.
  for (auto& p : pts) p = o + p * k;
  return sdf::Polygon(std::move(pts));
}

// A lumpy outline, the same every run.
Sdf Lumpy(float radius, float jitter, int sides, unsigned seed) {
  std::vector<Vec2> pts;
  unsigned s = seed;
  for (int i = 0; i < sides; ++i) {
    // A linear congruential step; unsigned overflow wraps by definition, so the sequence depends
    // on the seed alone.
    s = s * 1103515245u + 12345u;
    // Takes 15 of the upper bits, which vary better than the low ones of such a generator, and
    // scales them to 0..1.
    float j = static_cast<float>((s >> 16) & 0x7FFF) / 32767.f;
    float a = 2 * pf::kPi * static_cast<float>(i) / static_cast<float>(sides);
    // The jitter cuts inwards only: radius 0.95 with jitter 0.1 gives corners between 0.855 and
    // 0.95, so the outline stays inside the given radius. The angles are evenly spaced, so the
    // polygon cannot cross itself.
    float r = radius * (1 - jitter + jitter * j);
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return sdf::Polygon(std::move(pts));
}

// ---- Bubbles ----

pf::Image Bubble(int i) {
  // The index goes straight into the tables, so it must lie in 0..kBubbleColorCount - 1. The
  // catalogue loop, its caller, keeps to that.
  Canvas c = Tile();
  Ball(c, kBubbleColors[i]);
  bool light = i == 8;  // white: the mark is dark
  Emblem(c, MarkShape(kBubbleMarks[i]), light ? Color{0.32f, 0.35f, 0.45f, 1} : Color::White(),
         light ? Color{1, 1, 1, 1} : kInk);
  return c.ToImage();
}

// Maps the angle from -pi..pi to a hue of 0..1: a point to the right gets 0.5, one straight up
// 0.75. The ends meet on the left, where hue 0 and hue 1 are the same colour, so no seam shows.
Color RainbowAt(Vec2 p) { return Hue(std::atan2(p.y, p.x) / (2 * pf::kPi) + 0.5f, 0.72f, 1); }

pf::Image RainbowBubble() {
  Canvas c = Tile();
  Ball(c, RainbowAt);
  Emblem(c, sdf::Star({0, 0}, 0.42f, 0.12f, 4), Color::White());
  c.Fill(sdf::Star({0.3f, 0.28f}, 0.14f, 0.04f, 4), Color{1, 1, 1, 0.9f});
  return c.ToImage();
}

// A bubble whose colour the level picks: four colours round a question mark.
pf::Image RandomBubble() {
  Canvas c = Tile();
  Ball(c, [](Vec2 p) {
    static const int quarters[] = {7, 9, 3, 1};  // red, yellow, green, blue
    const float turn = std::atan2(p.y, p.x) / (2 * pf::kPi) + 0.5f;
    // Turn times 4 picks the quarter: red lower left, yellow lower right, green upper right, blue
    // upper left. On the far left turn can be exactly 1, which gives 4; the mask wraps that to 0
    // instead of reading past the table.
    return kBubbleColors[quarters[static_cast<int>(turn * 4) & 3]];
  });
  Emblem(c, Glyph('?', {0, 0.02f}, 0.95f, 0.085f), Color::White());
  return c.ToImage();
}

// ---- Covers ----

pf::Image IceCover() {
  Canvas c = Tile();
  // The alpha of 0.62 lets the covered bubble show through. The blend edges run from high to low,
  // so the deeper blue grows as y - x falls, towards the lower right. Other gradients below use
  // the same reversed order.
  c.Fill(sdf::Circle({0, 0}, 0.97f), [](Vec2 p) {
    return Mix(Color{0.80f, 0.93f, 1.0f, 0.62f}, Color{0.55f, 0.78f, 0.98f, 0.62f}, SmoothStep(0.6f, -0.8f, p.y - p.x));
  });
  Color facet{1, 1, 1, 0.55f};
  // The six lines share two meeting points, (-0.2, 0.15) and (0.25, -0.3), so they read as facets.
  // Moving one of the points means changing it in each line that uses it.
  for (auto seg : std::vector<std::pair<Vec2, Vec2>>{{{-0.2f, 0.15f}, {-0.85f, 0.3f}}, {{-0.2f, 0.15f}, {0.1f, 0.9f}},
                                                      {{-0.2f, 0.15f}, {0.25f, -0.3f}}, {{0.25f, -0.3f}, {0.9f, -0.2f}},
                                                      {{0.25f, -0.3f}, {-0.1f, -0.92f}}, {{0.25f, -0.3f}, {0.55f, 0.6f}}})
    c.Fill(sdf::Segment(seg.first, seg.second, 0.014f), facet);
  c.Fill(sdf::Outline(sdf::Circle({0, 0}, 0.94f), 0.03f), Color{1, 1, 1, 0.85f});
  c.Fill(sdf::Star({-0.5f, 0.5f}, 0.2f, 0.05f, 4), Color{1, 1, 1, 0.95f});
  c.Fill(sdf::Star({0.55f, -0.45f}, 0.11f, 0.03f, 4), Color{1, 1, 1, 0.8f});
  return c.ToImage();
}

Sdf CloudShape() {
  return sdf::Union({sdf::Circle({-0.46f, -0.12f}, 0.42f), sdf::Circle({0.0f, 0.16f}, 0.54f), sdf::Circle({0.47f, -0.06f}, 0.42f),
                     sdf::Circle({-0.2f, -0.32f}, 0.38f), sdf::Circle({0.24f, -0.32f}, 0.38f)});
}

pf::Image CloudCover() {
  Canvas c = Tile();
  Sdf cloud = CloudShape();
  // One shape serves for shadow, body and outline, so the three stay aligned if the circles of the
  // cloud are changed.
  c.Fill(sdf::Move(cloud, {0.02f, -0.05f}), Color{0.2f, 0.25f, 0.4f, 0.3f});
  c.Fill(cloud, [](Vec2 p) { return Mix(Color{1, 1, 1, 0.97f}, Color{0.80f, 0.84f, 0.93f, 0.97f}, SmoothStep(0.3f, -0.7f, p.y)); });
  c.Fill(sdf::Outline(cloud, 0.012f), Color{0.62f, 0.67f, 0.80f, 0.9f});
  return c.ToImage();
}

pf::Image DropCover() {
  Canvas c = Tile();
  // Each drip is a thick segment with a disc of the same radius at its lower end. The segments
  // start inside the big disc, so the union has no gap or seam.
  Sdf goo = sdf::Union({sdf::Circle({0, 0.05f}, 0.9f), sdf::Circle({-0.45f, -0.72f}, 0.2f), sdf::Circle({0.2f, -0.85f}, 0.14f),
                        sdf::Segment({-0.45f, -0.2f}, {-0.45f, -0.72f}, 0.2f), sdf::Segment({0.2f, -0.3f}, {0.2f, -0.85f}, 0.14f)});
  c.Fill(goo, Color{0.35f, 0.65f, 1.0f, 0.45f});
  c.Fill(sdf::Outline(goo, 0.02f), Color{0.2f, 0.45f, 0.9f, 0.8f});
  Gloss(c, {0, 0.05f}, 0.9f, 0.7f);
  return c.ToImage();
}

// A red badge with "-n": at the lower right as a cover, in the middle as an emblem.
pf::Image MinusCover(int n, Vec2 o = {0.42f, -0.42f}) {
  // Glyph knows the digits 1 to 3, so n has to be one of those.
  Canvas c = Tile();
  c.Fill(sdf::Circle(o + Vec2{0.02f, -0.03f}, 0.46f), Color{0, 0, 0, 0.3f});
  // The shading is centred on the badge, not on the tile, so it looks the same at the lower right
  // and in the middle.
  c.Fill(sdf::Circle(o, 0.46f), Sphere(Color{0.85f, 0.12f, 0.2f}, o, 0.46f));
  c.Fill(sdf::Outline(sdf::Circle(o, 0.44f), 0.03f), Color::White());
  float k = 0.5f, w = 0.055f;
  // The sign and the digit are placed on either side of o, and both use half-scale glyphs so that
  // they fit inside the 0.46 disc.
  c.Fill(sdf::Union(Glyph('-', o + Vec2{-0.17f, 0}, k, w), Glyph(static_cast<char>('0' + n), o + Vec2{0.13f, 0}, k, w)),
         Color::White());
  return c.ToImage();
}

pf::Image CageCover() {
  Canvas c = Tile();
  std::vector<Sdf> bars;
  for (float x : {-0.5f, 0.f, 0.5f}) bars.push_back(sdf::Box({x, 0}, {0.06f, 1.0f}, 0.03f));
  for (float y : {-0.42f, 0.42f}) bars.push_back(sdf::Box({0, y}, {1.0f, 0.06f}, 0.03f));
  // The bars run the full width of the tile; cutting them with the ring's circle makes them end
  // under the ring.
  Sdf cage = sdf::Intersect(sdf::Union(std::move(bars)), sdf::Circle({0, 0}, 0.9f));
  Sdf ring = sdf::Outline(sdf::Circle({0, 0}, 0.9f), 0.07f);
  // With the bars and ring joined into one shape, the shadow and the thin outline follow the outer
  // contour and draw no lines where the bars cross.
  Sdf all = sdf::Union(cage, ring);
  c.Fill(sdf::Move(all, {0.02f, -0.04f}), Color{0, 0, 0, 0.35f});
  c.Fill(all, [](Vec2 p) { return Mix(Color{0.78f, 0.8f, 0.86f, 1}, Color{0.38f, 0.4f, 0.46f, 1}, SmoothStep(0.8f, -0.8f, p.y + p.x * 0.3f)); });
  c.Fill(sdf::Outline(all, 0.008f), Color{0.2f, 0.2f, 0.25f, 0.8f});
  return c.ToImage();
}

pf::Image WrapCover() {
  Canvas c = Tile();
  c.Fill(sdf::Circle({0, 0}, 0.96f), Color{1, 1, 1, 0.28f});
  for (int row = -2; row <= 2; ++row)
    for (int col = -2; col <= 2; ++col) {
      // Every second row is shifted by half the 0.36 spacing. For row -1 the remainder is -1,
      // which still counts as true, so the rows below the middle shift as well.
      Vec2 p{static_cast<float>(col) * 0.36f + (row % 2 ? 0.18f : 0.f), static_cast<float>(row) * 0.32f};
      // Leaves out bubbles near the edge: a centre at 0.72 plus the radius of 0.13 reaches 0.85,
      // well within the 0.96 disc.
      if (p.Length() > 0.72f) continue;
      c.Fill(sdf::Circle(p, 0.13f), Color{1, 1, 1, 0.35f});
      c.Fill(sdf::Outline(sdf::Circle(p, 0.13f), 0.012f), Color{0.6f, 0.75f, 0.9f, 0.7f});
      c.Fill(sdf::Circle(p + Vec2{-0.045f, 0.05f}, 0.035f), Color{1, 1, 1, 0.9f});
    }
  c.Fill(sdf::Outline(sdf::Circle({0, 0}, 0.94f), 0.025f), Color{1, 1, 1, 0.8f});
  return c.ToImage();
}

// ---- Blockers ----

pf::Image Stone() {
  Canvas c = Tile();
  // The last argument is the seed; changing it gives another outline. The sphere shading uses the
  // same 0.95 as the largest corner radius, so the dark rim lies along the edge.
  Sdf shape = Lumpy(0.95f, 0.1f, 14, 7);
  c.Fill(shape, Sphere(Color{0.58f, 0.58f, 0.62f}, {0, 0}, 0.95f));
  c.Fill(sdf::Outline(shape, 0.02f), Color{0.22f, 0.22f, 0.26f, 1});
  Color crack{0.25f, 0.25f, 0.3f, 0.85f};
  c.Fill(sdf::Polyline({{-0.6f, 0.35f}, {-0.25f, 0.1f}, {-0.3f, -0.25f}, {0.05f, -0.55f}}, 0.022f), crack);
  c.Fill(sdf::Polyline({{0.25f, 0.6f}, {0.35f, 0.2f}, {0.65f, 0.0f}}, 0.02f), crack);
  for (Vec2 p : {Vec2{0.3f, -0.3f}, Vec2{-0.5f, -0.45f}, Vec2{0.55f, 0.35f}, Vec2{-0.1f, 0.5f}})
    c.Fill(sdf::Circle(p, 0.045f), Color{0.35f, 0.35f, 0.4f, 0.7f});
  Gloss(c, {0, 0}, 0.95f, 0.35f);
  return c.ToImage();
}

pf::Image Rock() {
  Canvas c = Tile();
  // Fewer sides and a stronger jitter than the stone give a coarser block, with corner radii
  // between about 0.75 and 0.96.
  Sdf shape = Lumpy(0.96f, 0.22f, 9, 3);
  c.Fill(shape, Sphere(Color{0.52f, 0.43f, 0.34f}, {0, 0}, 0.96f));
  c.Fill(sdf::Polygon({{-0.1f, 0.2f}, {0.4f, 0.35f}, {0.3f, -0.2f}, {-0.2f, -0.3f}}), Color{0.3f, 0.24f, 0.18f, 0.3f});
  c.Fill(sdf::Outline(shape, 0.022f), Color{0.2f, 0.15f, 0.1f, 1});
  Gloss(c, {0, 0}, 0.9f, 0.3f);
  return c.ToImage();
}

pf::Image Iron() {
  Canvas c = Tile();
  Color steel{0.64f, 0.68f, 0.74f};
  c.Fill(sdf::Circle({0, 0}, 0.94f), Sphere(steel, {0, 0}, 0.94f));
  // The band is a box as wide as the tile, cut to the circle so that it ends at the edge of the
  // ball.
  c.Fill(sdf::Intersect(sdf::Box({0, 0}, {1, 0.16f}), sdf::Circle({0, 0}, 0.94f)), Color{0.35f, 0.38f, 0.44f, 0.85f});
  for (Vec2 p : {Vec2{-0.55f, 0.45f}, Vec2{0.55f, 0.45f}, Vec2{-0.55f, -0.45f}, Vec2{0.55f, -0.45f}}) {
    // Each rivet gets a sphere of its own, so all four are lit from the upper left on their own
    // and not as part of the large ball.
    c.Fill(sdf::Circle(p, 0.1f), Sphere(Color{0.5f, 0.53f, 0.6f}, p, 0.1f));
    c.Fill(sdf::Outline(sdf::Circle(p, 0.1f), 0.012f), Color{0.2f, 0.22f, 0.26f, 1});
  }
  c.Fill(sdf::Outline(sdf::Circle({0, 0}, 0.93f), 0.025f), Color{0.2f, 0.22f, 0.26f, 1});
  Gloss(c, {0, 0}, 0.94f, 0.7f);
  return c.ToImage();
}

pf::Image Void() {
  Canvas c = Tile();
  c.Fill(sdf::Circle({0, 0}, 0.97f), [](Vec2 p) {
    float r = p.Length();
    return Mix(Color{0.02f, 0.0f, 0.05f, 1}, Color{0.55f, 0.2f, 0.85f, 1}, SmoothStep(0.45f, 0.97f, r));
  });
  // Three spiral arms, 120 degrees apart. Along each, t runs from 0 to 1 in 25 points while the
  // arm turns 3.6 radians, a little over half a circle, and its radius grows from 0.12 to 0.87.
  for (int arm = 0; arm < 3; ++arm) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= 24; ++i) {
      float t = static_cast<float>(i) / 24.f;
      float a = 2 * pf::kPi * static_cast<float>(arm) / 3.f + t * 3.6f;
      float r = 0.12f + 0.75f * t;
      pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    c.Fill(sdf::Polyline(pts, 0.035f), Color{0.75f, 0.5f, 1.0f, 0.55f});
  }
  // Drawn after the arms, which start at radius 0.12, so their blunt inner ends disappear under
  // this disc of 0.2.
  c.Fill(sdf::Circle({0, 0}, 0.2f), Color{0, 0, 0, 1});
  c.Fill(sdf::Outline(sdf::Circle({0, 0}, 0.95f), 0.025f), Color{0.85f, 0.65f, 1, 0.9f});
  return c.ToImage();
}

pf::Image Sticky() {
  Canvas c = Tile();
  // The body and both drips form one union before anything is filled, so shading and outline run
  // over them without a break.
  Sdf goo = sdf::Union({Lumpy(0.86f, 0.06f, 16, 11), sdf::Circle({-0.42f, -0.86f}, 0.14f), sdf::Circle({0.3f, -0.9f}, 0.1f),
                        sdf::Segment({-0.42f, -0.5f}, {-0.42f, -0.86f}, 0.14f), sdf::Segment({0.3f, -0.5f}, {0.3f, -0.9f}, 0.1f)});
  c.Fill(goo, Sphere(Color{0.56f, 0.86f, 0.22f}, {0, 0}, 0.9f));
  c.Fill(sdf::Outline(goo, 0.02f), Color{0.18f, 0.38f, 0.05f, 1});
  for (Vec2 p : {Vec2{0.3f, 0.2f}, Vec2{-0.25f, -0.25f}, Vec2{0.1f, -0.45f}})
    c.Fill(sdf::Circle(p, 0.07f), Color{0.85f, 1.0f, 0.6f, 0.6f});
  Gloss(c, {0, 0}, 0.86f, 0.8f);
  return c.ToImage();
}

pf::Image Spike() {
  Canvas c = Tile();
  Sdf spikes = Rounded(sdf::Star({0, 0}, 0.96f, 0.64f, 12, 90), 0.01f);
  c.Fill(spikes, Sphere(Color{0.7f, 0.72f, 0.78f}, {0, 0}, 0.96f));
  c.Fill(sdf::Outline(spikes, 0.015f), Color{0.2f, 0.2f, 0.25f, 1});
  // The red disc of 0.58 is smaller than the star's inner radius of 0.64, so a ring of grey metal
  // stays visible between it and the spikes.
  c.Fill(sdf::Circle({0, 0}, 0.58f), Sphere(Color{0.7f, 0.12f, 0.16f}, {0, 0}, 0.58f));
  c.Fill(sdf::Outline(sdf::Circle({0, 0}, 0.58f), 0.02f), Color{0.25f, 0.05f, 0.08f, 1});
  Gloss(c, {0, 0}, 0.58f, 0.8f);
  return c.ToImage();
}

Sdf SkullShape(Vec2 o, float k) {
  Sdf head = sdf::Union(sdf::Circle(o + Vec2{0, 0.12f} * k, 0.5f * k), sdf::Box(o + Vec2{0, -0.3f} * k, Vec2{0.28f, 0.2f} * k, 0.08f * k));
  // Eyes, nose and the three slits between the teeth are cut out of the head, so whatever lies
  // beneath shows through them. Every offset and size is multiplied by k, so the face keeps its
  // proportions at any scale.
  Sdf holes = sdf::Union({sdf::Circle(o + Vec2{-0.2f, 0.06f} * k, 0.13f * k), sdf::Circle(o + Vec2{0.2f, 0.06f} * k, 0.13f * k),
                          sdf::Polygon({o + Vec2{0, -0.08f} * k, o + Vec2{-0.06f, -0.2f} * k, o + Vec2{0.06f, -0.2f} * k}),
                          sdf::Box(o + Vec2{-0.1f, -0.42f} * k, Vec2{0.018f, 0.1f} * k),
                          sdf::Box(o + Vec2{0.1f, -0.42f} * k, Vec2{0.018f, 0.1f} * k),
                          sdf::Box(o + Vec2{0, -0.42f} * k, Vec2{0.018f, 0.1f} * k)});
  return sdf::Subtract(head, holes);
}

pf::Image Skull() {
  Canvas c = Tile();
  Ball(c, Color{0.32f, 0.18f, 0.40f});
  Emblem(c, SkullShape({0, 0.02f}, 1.15f), Color{0.96f, 0.94f, 0.86f, 1});
  return c.ToImage();
}

pf::Image EnergyReset() {
  Canvas c = Tile();
  Ball(c, Color{0.18f, 0.3f, 0.6f});
  Emblem(c, Bolt({0, 0}, 0.95f), Color{1, 0.85f, 0.2f, 1});
  // The slash ends about 0.64 from the centre, a little beyond the ring's 0.62; the cut with the
  // disc keeps its round caps from poking out. The sign is filled last and so crosses the bolt.
  Sdf no = sdf::Union(sdf::Outline(sdf::Circle({0, 0}, 0.62f), 0.07f),
                      sdf::Intersect(sdf::Segment({-0.45f, 0.45f}, {0.45f, -0.45f}, 0.07f), sdf::Circle({0, 0}, 0.62f)));
  c.Fill(no, Color{0.95f, 0.15f, 0.15f, 0.95f});
  return c.ToImage();
}

pf::Image LandMine() {
  Canvas c = Tile();
  Sdf base = sdf::Box({0, -0.45f}, {0.88f, 0.18f}, 0.12f);
  // The box spans y from -0.4 to 0.8 and cuts off the lower part of the disc centred at -0.35.
  // What is left is a half dome that overlaps the base, whose top lies at -0.27.
  Sdf dome = sdf::Intersect(sdf::Circle({0, -0.35f}, 0.72f), sdf::Box({0, 0.2f}, {1, 0.6f}));
  Color olive{0.36f, 0.42f, 0.22f};
  c.Fill(base, Sphere(Shade(olive, 0.8f), {0, -0.45f}, 0.9f));
  c.Fill(dome, Sphere(olive, {0, -0.35f}, 0.72f));
  c.Fill(sdf::Outline(sdf::Union(base, dome), 0.02f), Color{0.12f, 0.14f, 0.06f, 1});
  for (float x : {-0.55f, 0.f, 0.55f}) c.Fill(sdf::Box({x, -0.45f}, {0.06f, 0.06f}, 0.02f), Color{0.7f, 0.7f, 0.6f, 1});
  c.Fill(sdf::Circle({0, 0.45f}, 0.14f), Color{1, 0.15f, 0.1f, 1});
  // A larger disc at alpha 0.25, laid over the lamp, makes it seem to glow. The white spot comes
  // afterwards so that it is not tinted.
  c.Fill(sdf::Circle({0, 0.45f}, 0.26f), Color{1, 0.2f, 0.1f, 0.25f});
  c.Fill(sdf::Circle({-0.04f, 0.49f}, 0.04f), Color{1, 0.85f, 0.8f, 1});
  return c.ToImage();
}

void BombBody(Canvas& c, Color body, Vec2 o = {0, -0.1f}, float r = 0.74f) {
  Ball(c, body, o, r);
  // The cap is built straight above the body and then turned about the body's centre by 30 degrees
  // to the right, so it stays on the surface for any o and r.
  Sdf cap = sdf::Rotate(sdf::Box(o + Vec2{0, r + 0.04f}, {0.17f, 0.12f}, 0.04f), o, -30);
  c.Fill(cap, Color{0.45f, 0.45f, 0.5f, 1});
  c.Fill(sdf::Outline(cap, 0.015f), Color{0.1f, 0.1f, 0.12f, 1});
  // The fuse starts at a fixed offset from o that does not scale with r. It suits the radii used
  // here, 0.74 and 0.64; a much smaller body would leave the fuse hanging clear of the cap.
  Vec2 base = o + Vec2{0.4f, 0.72f};
  c.Fill(sdf::Polyline({base, base + Vec2{0.1f, 0.12f}, base + Vec2{0.22f, 0.14f}, base + Vec2{0.3f, 0.1f}}, 0.03f),
         Color{0.55f, 0.4f, 0.2f, 1});
  Vec2 tip = base + Vec2{0.3f, 0.1f};
  c.Fill(sdf::Star(tip, 0.2f, 0.08f, 8), Color{1, 0.6f, 0.1f, 0.95f});
  c.Fill(sdf::Star(tip, 0.11f, 0.05f, 8), Color{1, 0.95f, 0.5f, 1});
}

pf::Image SmokeBomb() {
  Canvas c = Tile();
  BombBody(c, Color{0.45f, 0.47f, 0.52f});
  Sdf puff = sdf::Union({sdf::Circle({-0.55f, -0.55f}, 0.22f), sdf::Circle({-0.3f, -0.7f}, 0.2f), sdf::Circle({-0.7f, -0.3f}, 0.18f)});
  c.Fill(puff, Color{0.85f, 0.87f, 0.9f, 0.9f});
  c.Fill(sdf::Outline(puff, 0.012f), Color{0.5f, 0.52f, 0.58f, 1});
  return c.ToImage();
}

pf::Image NuclearBomb() {
  Canvas c = Tile();
  Ball(c, Color{1, 0.82f, 0.1f});
  std::vector<Sdf> blades;
  for (int i = 0; i < 3; ++i) {
    // Each blade covers 60 degrees centred on 90, 210 and 330. The first runs from 60 to 120
    // degrees, and the gaps between blades are as wide as the blades.
    float a0 = (90.f + 120.f * static_cast<float>(i) - 30.f) * pf::kDeg2Rad, a1 = a0 + 60.f * pf::kDeg2Rad;
    std::vector<Vec2> pts{{0, 0}};
    // Nine points, 7.5 degrees apart, stand in for the arc. Together with the centre point they
    // close the wedge.
    for (int k = 0; k <= 8; ++k) {
      float a = a0 + (a1 - a0) * static_cast<float>(k) / 8.f;
      pts.push_back({0.66f * std::cos(a), 0.66f * std::sin(a)});
    }
    blades.push_back(sdf::Polygon(pts));
  }
  // The order matters: the middle is cut out to 0.2 first and the hub of 0.12 added after. The
  // other way round the cut would remove the hub, and the yellow ring between them with it.
  Sdf trefoil = sdf::Union(sdf::Subtract(sdf::Union(blades), sdf::Circle({0, 0}, 0.2f)), sdf::Circle({0, 0}, 0.12f));
  c.Fill(trefoil, Color{0.12f, 0.1f, 0.08f, 1});
  return c.ToImage();
}

Sdf GearShape(float r, int teeth) {
  // The teeth are boxes set round the disc at equal angles, every 36 degrees for ten teeth. Each
  // reaches from 0.02 inside the rim to 0.18 outside, so it joins without a gap; with r = 0.8 the
  // tips end at 0.98, just inside the tile.
  std::vector<Sdf> parts{sdf::Circle({0, 0}, r)};
  for (int i = 0; i < teeth; ++i)
    parts.push_back(sdf::Rotate(sdf::Box({0, r + 0.08f}, {0.09f, 0.1f}, 0.03f), {0, 0}, 360.f * static_cast<float>(i) / static_cast<float>(teeth)));
  return sdf::Union(std::move(parts));
}

pf::Image Factory(const pf::Image* product) {
  Canvas c = Tile();
  Sdf gear = GearShape(0.8f, 10);
  c.Fill(sdf::Move(gear, {0.02f, -0.04f}), Color{0, 0, 0, 0.3f});
  c.Fill(gear, Sphere(Color{0.55f, 0.58f, 0.64f}, {0, 0}, 0.95f));
  c.Fill(sdf::Outline(gear, 0.018f), Color{0.18f, 0.2f, 0.24f, 1});
  c.Fill(sdf::Circle({0, 0}, 0.6f), Color{0.22f, 0.24f, 0.3f, 1});
  // Null leaves the dark hub empty, which is the plain factory. The picture is painted into the
  // canvas during the call, so the pointer need not stay valid afterwards.
  if (product) c.Paint(*product, {0, 0}, 1.1f);
  return c.ToImage();
}

pf::Image TimedBomb(const pf::Image* inside) {
  Canvas c = Tile();
  BombBody(c, Color{0.2f, 0.2f, 0.25f});
  // Must equal the default centre in BombBody, which this function uses without naming it;
  // otherwise the clock face slides off the bomb.
  Vec2 o{0, -0.1f};
  c.Fill(sdf::Circle(o, 0.5f), Color{0.95f, 0.95f, 0.9f, 1});
  // Twelve ticks, 30 degrees apart, as on a clock.
  for (int i = 0; i < 12; ++i) {
    float a = 2 * pf::kPi * static_cast<float>(i) / 12.f;
    Vec2 d{std::cos(a), std::sin(a)};
    c.Fill(sdf::Segment(o + d * 0.4f, o + d * 0.46f, 0.015f), kInk);
  }
  // Painted over the face and ticks but under the ring, so the ring stays whole even where the
  // picture reaches the edge.
  if (inside) c.Paint(*inside, o, 0.7f);
  c.Fill(sdf::Outline(sdf::Circle(o, 0.5f), 0.025f), kInk);
  return c.ToImage();
}

// ---- Boosters ----

pf::Image Bomb() {
  Canvas c = Tile();
  BombBody(c, Color{0.2f, 0.2f, 0.25f});
  return c.ToImage();
}

Sdf Arrow(Vec2 tip, float dir, float k) {
  // The tip is the origin and the shaft runs back to x = -0.62. Multiplying x by dir, 1 or -1,
  // mirrors the arrow about its tip: tip 0.97 with dir 1 has its tail at 0.35, tip -0.97 with dir
  // -1 has it at -0.35.
  std::vector<Vec2> pts{{0, 0}, {-0.32f, 0.24f}, {-0.32f, 0.1f}, {-0.62f, 0.1f}, {-0.62f, -0.1f}, {-0.32f, -0.1f}, {-0.32f, -0.24f}};
  for (auto& p : pts) p = tip + Vec2{p.x * dir, p.y} * k;
  return sdf::Polygon(std::move(pts));
}

pf::Image HorizontalBomb() {
  Canvas c = Tile();
  BombBody(c, Color{0.2f, 0.2f, 0.25f});
  Sdf arrows = sdf::Union(Arrow({0.97f, -0.1f}, 1, 1), Arrow({-0.97f, -0.1f}, -1, 1));
  Emblem(c, arrows, Color{1, 0.8f, 0.15f, 1});
  return c.ToImage();
}

pf::Image CircleBomb() {
  Canvas c = Tile();
  c.Fill(sdf::Outline(sdf::Circle({0, -0.05f}, 0.9f), 0.035f), Color{1, 0.55f, 0.1f, 0.9f});
  c.Fill(sdf::Outline(sdf::Circle({0, -0.05f}, 0.78f), 0.025f), Color{1, 0.75f, 0.2f, 0.7f});
  // The bomb is smaller than usual, 0.64, so that the blast rings at 0.78 and 0.9 stay visible
  // round it.
  BombBody(c, Color{0.2f, 0.2f, 0.25f}, {0, -0.05f}, 0.64f);
  return c.ToImage();
}

pf::Image ColorBomb() {
  Canvas c = Tile();
  Ball(c, RainbowAt);
  Emblem(c, Bolt({0, 0}, 1.2f), Color::White());
  return c.ToImage();
}

pf::Image SuperAim() {
  Canvas c = Tile();
  Ball(c, Color{0.92f, 0.95f, 1});
  Color red{0.9f, 0.12f, 0.15f, 1};
  Sdf aim = sdf::Union({sdf::Outline(sdf::Circle({0, 0}, 0.46f), 0.06f), sdf::Segment({0, 0.3f}, {0, 0.72f}, 0.05f),
                        sdf::Segment({0, -0.3f}, {0, -0.72f}, 0.05f), sdf::Segment({0.3f, 0}, {0.72f, 0}, 0.05f),
                        sdf::Segment({-0.3f, 0}, {-0.72f, 0}, 0.05f), sdf::Circle({0, 0}, 0.09f)});
  // Swaps the usual dark edge for a white one, which sets the red sight off from the pale ball.
  Emblem(c, aim, red, Color::White());
  return c.ToImage();
}

pf::Image EnergyFill() {
  Canvas c = Tile();
  Ball(c, Color{0.18f, 0.68f, 0.35f});
  Emblem(c, Bolt({-0.08f, 0}, 1.0f), Color{1, 0.9f, 0.25f, 1});
  Emblem(c, Glyph('+', {0.45f, 0.42f}, 0.55f, 0.06f), Color::White());
  return c.ToImage();
}

pf::Image Treasure() {
  Canvas c = Tile();
  Color wood{0.62f, 0.38f, 0.18f}, gold{1, 0.8f, 0.2f};
  Sdf body = sdf::Box({0, -0.3f}, {0.78f, 0.42f}, 0.08f);
  Sdf lid = sdf::Intersect(sdf::Box({0, 0.2f}, {0.8f, 0.32f}, 0.28f), sdf::Box({0, 0.25f}, {0.8f, 0.37f}));
  Sdf chest = sdf::Union(body, lid);
  c.Fill(sdf::Move(chest, {0.03f, -0.05f}), Color{0, 0, 0, 0.3f});
  c.Fill(body, [=](Vec2 p) { return Mix(wood, Shade(wood, 0.6f), SmoothStep(0.1f, -0.7f, p.y)); });
  c.Fill(lid, [=](Vec2 p) { return Mix(Shade(wood, 1.15f), wood, SmoothStep(0.5f, 0.0f, p.y)); });
  // The straps are as tall as the tile and are cut to the chest, so they follow its rounded lid
  // and body.
  for (float x : {-0.5f, 0.5f}) c.Fill(sdf::Intersect(sdf::Box({x, 0}, {0.08f, 1}), chest), gold);
  c.Fill(sdf::Box({0, -0.12f}, {0.8f, 0.035f}), Color{0.3f, 0.17f, 0.07f, 1});
  c.Fill(sdf::Box({0, -0.16f}, {0.14f, 0.16f}, 0.04f), Sphere(gold, {0, -0.16f}, 0.2f));
  c.Fill(sdf::Circle({0, -0.14f}, 0.04f), kInk);
  // Comes after the straps and the seam so that they do not cover the contour.
  c.Fill(sdf::Outline(chest, 0.02f), Color{0.25f, 0.13f, 0.05f, 1});
  c.Fill(sdf::Star({0.55f, 0.62f}, 0.16f, 0.05f, 4), Color{1, 1, 0.8f, 1});
  return c.ToImage();
}

pf::Image AddBubble() {
  Canvas c = Tile();
  // The ball is smaller and moved to the lower left, which leaves the upper right corner to the
  // plus badge. The badge reaches to 0.88 and overlaps the ball.
  Ball(c, kBubbleColors[1], {-0.08f, -0.08f}, 0.84f);
  Vec2 o{0.52f, 0.52f};
  c.Fill(sdf::Circle(o, 0.36f), Sphere(Color{0.25f, 0.78f, 0.3f}, o, 0.36f));
  c.Fill(sdf::Outline(sdf::Circle(o, 0.34f), 0.03f), Color::White());
  c.Fill(Glyph('+', o, 0.75f, 0.065f), Color::White());
  return c.ToImage();
}

// ---- Collectables ----

pf::Image Fish() {
  Canvas c = Tile();
  c.Fill(sdf::Circle({0, 0}, 0.94f), Sphere(Color{0.62f, 0.88f, 1, 0.9f}, {0, 0}, 0.94f));
  c.Fill(sdf::Outline(sdf::Circle({0, 0}, 0.93f), 0.02f), Color{0.2f, 0.45f, 0.7f, 1});
  Sdf body = sdf::Ellipse({-0.08f, 0}, {0.46f, 0.3f});
  Sdf tail = Rounded(sdf::Polygon({{0.3f, 0}, {0.66f, 0.28f}, {0.66f, -0.28f}}), 0.02f);
  Sdf fin = sdf::Polygon({{-0.12f, 0.24f}, {0.1f, 0.42f}, {0.14f, 0.2f}});
  Sdf fish = sdf::Union({body, tail, fin});
  Color orange{1, 0.5f, 0.12f};
  c.Fill(sdf::Move(fish, {0.02f, -0.04f}), Color{0, 0, 0, 0.25f});
  c.Fill(fish, Sphere(orange, {-0.08f, 0}, 0.55f));
  c.Fill(sdf::Outline(fish, 0.018f), Color{0.45f, 0.18f, 0.02f, 1});
  c.Fill(sdf::Polyline({{0.12f, 0.2f}, {0.2f, 0}, {0.12f, -0.2f}}, 0.018f), Color{0.45f, 0.18f, 0.02f, 0.8f});
  c.Fill(sdf::Circle({-0.32f, 0.07f}, 0.07f), Color::White());
  c.Fill(sdf::Circle({-0.33f, 0.07f}, 0.04f), kInk);
  // The gloss is the last layer, over the fish, so the fish seems to be inside the bubble and not
  // in front of it.
  Gloss(c, {0, 0}, 0.94f, 0.7f);
  return c.ToImage();
}

pf::Image Leaf() {
  Canvas c = Tile();
  // The overlap of two discs of radius 0.95 whose centres are 1.1 apart is a pointed lens: 0.4 to
  // each side and about 0.77 up and down, the root of 0.95² - 0.55².
  Sdf lens = sdf::Intersect(sdf::Circle({0.55f, 0}, 0.95f), sdf::Circle({-0.55f, 0}, 0.95f));
  Sdf leaf = sdf::Rotate(sdf::Union(lens, sdf::Segment({0, -0.55f}, {0, -0.92f}, 0.035f)), {0, 0}, -35);
  Color green{0.3f, 0.72f, 0.22f};
  c.Fill(sdf::Move(leaf, {0.03f, -0.05f}), Color{0, 0, 0, 0.25f});
  c.Fill(leaf, [=](Vec2 p) { return Mix(Shade(green, 1.2f), Shade(green, 0.7f), SmoothStep(-0.6f, 0.6f, p.x + p.y * 0.4f)); });
  Sdf veins = sdf::Rotate(sdf::Union({sdf::Segment({0, -0.7f}, {0, 0.75f}, 0.025f), sdf::Segment({0, -0.2f}, {0.28f, 0.1f}, 0.018f),
                                      sdf::Segment({0, -0.2f}, {-0.28f, 0.1f}, 0.018f), sdf::Segment({0, 0.2f}, {0.22f, 0.45f}, 0.016f),
                                      sdf::Segment({0, 0.2f}, {-0.22f, 0.45f}, 0.016f)}),
                          {0, 0}, -35);
  c.Fill(sdf::Intersect(veins, lens), Color{0.15f, 0.42f, 0.1f, 0.8f});
  c.Fill(sdf::Outline(leaf, 0.018f), Color{0.1f, 0.3f, 0.06f, 1});
  return c.ToImage();
}

// ---- Economy ----

pf::Image Coin() {
  Canvas c = Tile();
  Color gold{1, 0.78f, 0.16f};
  c.Fill(sdf::Circle({0.04f, -0.06f}, 0.86f), Color{0, 0, 0, 0.28f});
  c.Fill(sdf::Circle({0, 0}, 0.86f), Sphere(Shade(gold, 0.8f), {0, 0}, 0.86f));
  c.Fill(sdf::Circle({0, 0}, 0.68f), Sphere(gold, {0, 0}, 0.68f));
  c.Fill(sdf::Outline(sdf::Circle({0, 0}, 0.68f), 0.03f), Shade(gold, 0.55f));
  // The dark star is a little larger and lies under the light one, which is shifted to the upper
  // left. The strip that stays visible makes the star look raised.
  c.Fill(sdf::Star({0, 0}, 0.42f, 0.18f, 5), Shade(gold, 0.62f));
  c.Fill(sdf::Star({-0.02f, 0.03f}, 0.4f, 0.17f, 5), Color{1, 0.93f, 0.55f, 1});
  c.Fill(sdf::Outline(sdf::Circle({0, 0}, 0.86f), 0.025f), Color{0.55f, 0.35f, 0.05f, 1});
  Gloss(c, {0, 0}, 0.86f, 0.6f);
  return c.ToImage();
}

Sdf GemShape(Vec2 o, float k) {
  // Five corners: a flat top at 0.65k, the widest points at 0.3k and the tip at -0.75k, all
  // relative to o.
  return sdf::Polygon({{o.x - 0.7f * k, o.y + 0.3f * k}, {o.x - 0.4f * k, o.y + 0.65f * k}, {o.x + 0.4f * k, o.y + 0.65f * k},
                       {o.x + 0.7f * k, o.y + 0.3f * k}, {o.x, o.y - 0.75f * k}});
}

void PaintGem(Canvas& c, Vec2 o, float k) {
  Color blue{0.25f, 0.75f, 1};
  Sdf gem = GemShape(o, k);
  c.Fill(sdf::Move(gem, {0.04f, -0.06f}), Color{0, 0, 0, 0.28f});
  // The gradient limits follow o and k, so a gem of any size or place runs through the full range
  // from dark tip to light top.
  c.Fill(gem, [=](Vec2 p) { return Mix(Shade(blue, 0.6f), Shade(blue, 1.3f), SmoothStep(o.y - 0.7f * k, o.y + 0.6f * k, p.y)); });
  // The facets repeat corner values from GemShape by hand, so a change to that outline has to be
  // made here and in the highlight below as well.
  c.Fill(sdf::Polygon({{o.x - 0.7f * k, o.y + 0.3f * k}, {o.x + 0.7f * k, o.y + 0.3f * k}, {o.x, o.y - 0.75f * k}}),
         Color{0.1f, 0.45f, 0.85f, 0.45f});
  c.Fill(sdf::Polygon({{o.x - 0.4f * k, o.y + 0.65f * k}, {o.x - 0.1f * k, o.y + 0.65f * k}, {o.x - 0.3f * k, o.y + 0.3f * k}}),
         Color{1, 1, 1, 0.55f});
  c.Fill(sdf::Outline(gem, 0.025f * k), Color{0.05f, 0.25f, 0.5f, 1});
}

pf::Image Gem() {
  Canvas c = Tile();
  PaintGem(c, {0, 0.02f}, 1.15f);
  c.Fill(sdf::Star({0.55f, 0.6f}, 0.16f, 0.05f, 4), Color{1, 1, 1, 0.95f});
  return c.ToImage();
}

pf::Image GemPile() {
  Canvas c = Tile();
  PaintGem(c, {-0.42f, -0.22f}, 0.72f);
  PaintGem(c, {0.42f, -0.22f}, 0.72f);
  // The middle gem comes last and so stands in front of the other two.
  PaintGem(c, {0, 0.25f}, 0.8f);
  return c.ToImage();
}

// An open wooden chest full of gems.
pf::Image GemChest() {
  Canvas c = Tile();
  Color wood{0.62f, 0.36f, 0.16f};
  Sdf body = sdf::Box({0, -0.35f}, {0.82f, 0.45f}, 0.08f);
  c.Fill(sdf::Move(body, {0.04f, -0.06f}), Color{0, 0, 0, 0.28f});
  c.Fill(sdf::Box({0, 0.38f}, {0.78f, 0.22f}, 0.1f), Shade(wood, 0.7f));  // the lid, open behind
  PaintGem(c, {-0.38f, 0.12f}, 0.5f);
  PaintGem(c, {0.38f, 0.12f}, 0.5f);
  PaintGem(c, {0, 0.26f}, 0.58f);
  // The body is filled after the gems and hides everything below its top edge at y = 0.1. A side
  // gem reaches down to about -0.26, so it seems to stick out of the chest.
  c.Fill(body, [=](Vec2 p) { return Mix(Shade(wood, 0.75f), Shade(wood, 1.2f), SmoothStep(-0.8f, 0.1f, p.y)); });
  c.Fill(sdf::Box({0, -0.12f}, {0.82f, 0.06f}), Color{0.95f, 0.75f, 0.2f, 1});
  c.Fill(sdf::Box({0, -0.3f}, {0.12f, 0.14f}, 0.03f), Color{0.95f, 0.75f, 0.2f, 1});
  c.Fill(sdf::Outline(body, 0.025f), Color{0.3f, 0.15f, 0.05f, 1});
  return c.ToImage();
}

// Three coins stacked, one leaning.
pf::Image CoinPile() {
  Canvas c = Tile();
  Color gold{1, 0.78f, 0.16f};
  // From the bottom up, so each coin covers part of the one beneath. They are 0.17 apart but 0.36
  // high, which leaves a strip of each lower coin in view.
  for (float y : {-0.55f, -0.38f, -0.21f}) {
    Sdf coin = sdf::Ellipse({-0.2f, y}, {0.55f, 0.18f});
    c.Fill(coin, Shade(gold, 0.85f));
    c.Fill(sdf::Outline(coin, 0.025f), Color{0.55f, 0.35f, 0.05f, 1});
  }
  c.Fill(sdf::Circle({0.4f, 0.15f}, 0.5f), Sphere(gold, {0.4f, 0.15f}, 0.5f));
  c.Fill(sdf::Star({0.4f, 0.15f}, 0.26f, 0.11f, 5), Color{1, 0.93f, 0.55f, 1});
  c.Fill(sdf::Outline(sdf::Circle({0.4f, 0.15f}, 0.5f), 0.025f), Color{0.55f, 0.35f, 0.05f, 1});
  return c.ToImage();
}

pf::Image HeartIcon() {
  Canvas c = Tile();
  Color red{0.95f, 0.2f, 0.3f};
  Sdf heart = sdf::Heart({0, -0.05f}, 0.95f);
  c.Fill(sdf::Move(heart, {0.04f, -0.06f}), Color{0, 0, 0, 0.28f});
  // The centre of the shading is moved to the upper left, which puts the brightest part on the
  // left lobe.
  c.Fill(heart, Sphere(red, {-0.15f, 0.15f}, 0.95f));
  c.Fill(sdf::Outline(heart, 0.025f), Color{0.45f, 0.05f, 0.1f, 1});
  Gloss(c, {-0.1f, 0.1f}, 0.7f, 0.6f);
  return c.ToImage();
}

// Experience food and the other goods: a round plate-like badge with a shape on it.
pf::Image Good(Color base, const Sdf& shape, Color mark) {
  Canvas c = Tile();
  c.Fill(sdf::Box({0.04f, -0.06f}, {0.8f, 0.8f}, 0.3f), Color{0, 0, 0, 0.25f});
  c.Fill(sdf::Box({0, 0}, {0.8f, 0.8f}, 0.3f), [=](Vec2 p) { return Mix(Shade(base, 0.75f), Shade(base, 1.2f), SmoothStep(-0.8f, 0.8f, p.y)); });
  c.Fill(sdf::Outline(sdf::Box({0, 0}, {0.8f, 0.8f}, 0.3f), 0.03f), Shade(base, 0.45f));
  // The shape has to be drawn about the origin and fit the 0.8 half-size of the plate; nothing
  // here moves, scales or clips it.
  c.Fill(sdf::Move(shape, {0.03f, -0.04f}), Color{0, 0, 0, 0.25f});
  c.Fill(shape, mark);
  c.Fill(sdf::Outline(shape, 0.025f), kInk);
  return c.ToImage();
}

// Offers: the piggy bank, its lock, gift packs, month cards and a check mark.
pf::Image Piggy() {
  Canvas c = Tile();
  Color pink{1, 0.62f, 0.72f};
  Sdf body = sdf::Union({sdf::Ellipse({0, -0.05f}, {0.72f, 0.58f}), sdf::Box({-0.4f, -0.62f}, {0.1f, 0.14f}, 0.05f),
                         sdf::Box({0.35f, -0.62f}, {0.1f, 0.14f}, 0.05f),
                         sdf::Polygon({{-0.45f, 0.35f}, {-0.2f, 0.5f}, {-0.5f, 0.72f}})});
  c.Fill(sdf::Move(body, {0.04f, -0.06f}), Color{0, 0, 0, 0.25f});
  c.Fill(body, Sphere(pink, {-0.2f, 0.25f}, 0.9f));
  c.Fill(sdf::Outline(body, 0.025f), Color{0.55f, 0.2f, 0.3f, 1});
  // Kept out of the body union so that it gets a shade and an outline of its own on top of the
  // body.
  Sdf snout = sdf::Ellipse({0.62f, -0.02f}, {0.17f, 0.22f});
  c.Fill(snout, Shade(pink, 0.85f));
  c.Fill(sdf::Outline(snout, 0.02f), Color{0.55f, 0.2f, 0.3f, 1});
  c.Fill(sdf::Union(sdf::Circle({0.59f, 0.05f}, 0.04f), sdf::Circle({0.59f, -0.1f}, 0.04f)), Color{0.55f, 0.2f, 0.3f, 1});
  c.Fill(sdf::Circle({0.3f, 0.22f}, 0.06f), kInk);
  c.Fill(sdf::Box({-0.05f, 0.5f}, {0.22f, 0.04f}, 0.03f), Color{0.45f, 0.15f, 0.25f, 1});  // the coin slot
  Gloss(c, {-0.25f, 0.2f}, 0.5f, 0.5f);
  return c.ToImage();
}

pf::Image PiggyBack(Color inner, Color outer) {
  Canvas c = Tile();
  // Both alphas are blended along with the colours. The catalogue passes an outer alpha of 0, so
  // the disc fades out by 0.95 and works as a glow without an edge.
  c.Fill(sdf::Circle({0, 0}, 0.95f), [=](Vec2 p) { return Mix(inner, outer, SmoothStep(0, 0.95f, std::sqrt(p.x * p.x + p.y * p.y))); });
  return c.ToImage();
}

pf::Image Lock(bool open) {
  Canvas c = Tile();
  Color gold{1, 0.78f, 0.25f};
  Sdf shackle = sdf::Subtract(sdf::Circle({0, 0.22f}, 0.38f), sdf::Circle({0, 0.22f}, 0.24f));
  // Keeps the ring above y = 0.2, close to its centre at 0.22, which leaves an arch.
  shackle = sdf::Intersect(shackle, sdf::Box({0, 0.5f}, {0.5f, 0.3f}));
  // The legs sit at 0.31, midway between the ring's radii of 0.24 and 0.38, and are 0.14 wide like
  // the ring, so they continue the arch smoothly.
  shackle = sdf::Union(shackle, sdf::Union(sdf::Box({-0.31f, 0.1f}, {0.07f, 0.15f}), sdf::Box({0.31f, 0.1f}, {0.07f, 0.15f})));
  // The closed legs end at -0.05, behind the body, whose top is at 0.12. Raised by 0.22 they end
  // at 0.17, just clear of it, and the lock looks open.
  if (open) shackle = sdf::Move(shackle, {0, 0.22f});
  c.Fill(shackle, Color{0.7f, 0.72f, 0.78f, 1});
  c.Fill(sdf::Outline(shackle, 0.02f), kInk);
  Sdf body = sdf::Box({0, -0.28f}, {0.52f, 0.4f}, 0.1f);
  c.Fill(body, Sphere(gold, {-0.2f, 0}, 0.8f));
  c.Fill(sdf::Outline(body, 0.025f), Color{0.5f, 0.32f, 0.05f, 1});
  c.Fill(sdf::Union(sdf::Circle({0, -0.2f}, 0.09f), sdf::Box({0, -0.36f}, {0.04f, 0.12f})), kInk);
  return c.ToImage();
}

pf::Image GiftPack(Color box, Color ribbon) {
  Canvas c = Tile();
  Sdf lid = sdf::Box({0, 0.18f}, {0.72f, 0.16f}, 0.05f);
  Sdf base = sdf::Box({0, -0.35f}, {0.62f, 0.38f}, 0.05f);
  Sdf all = sdf::Union(lid, base);
  c.Fill(sdf::Move(all, {0.04f, -0.06f}), Color{0, 0, 0, 0.25f});
  c.Fill(base, [=](Vec2 p) { return Mix(Shade(box, 0.7f), box, SmoothStep(-0.75f, 0.05f, p.y)); });
  c.Fill(lid, Shade(box, 1.15f));
  Sdf band = sdf::Union(sdf::Box({0, -0.1f}, {0.12f, 0.64f}), sdf::Ellipse({-0.25f, 0.5f}, {0.25f, 0.14f}, 20));
  band = sdf::Union(band, sdf::Ellipse({0.25f, 0.5f}, {0.25f, 0.14f}, -20));
  c.Fill(band, ribbon);
  // One outline round box and bow together; none is drawn between lid and base, which differ by
  // shade alone.
  c.Fill(sdf::Outline(sdf::Union(all, band), 0.025f), kInk);
  Gloss(c, {-0.3f, 0.1f}, 0.4f, 0.5f);
  return c.ToImage();
}

pf::Image MonthCard(Color card, bool vip) {
  Canvas c = Tile();
  Sdf shape = sdf::Box({0, 0}, {0.8f, 0.55f}, 0.12f);
  c.Fill(sdf::Move(shape, {0.04f, -0.06f}), Color{0, 0, 0, 0.25f});
  // Blends along x + y, so the card brightens from the lower left to the upper right corner.
  c.Fill(shape, [=](Vec2 p) { return Mix(Shade(card, 0.7f), Shade(card, 1.25f), SmoothStep(-0.8f, 0.8f, p.x + p.y)); });
  c.Fill(sdf::Box({0, 0.28f}, {0.8f, 0.08f}), Shade(card, 0.55f));
  if (vip)
    c.Fill(sdf::Star({0, -0.12f}, 0.3f, 0.13f, 5), Color{1, 0.85f, 0.3f, 1});
  else
    PaintGem(c, {0, -0.12f}, 0.42f);
  c.Fill(sdf::Outline(shape, 0.025f), kInk);
  return c.ToImage();
}

// A map folded in three, with land, a path and a pin: the level map's tab.
pf::Image FoldedMap() {
  Canvas c = Tile();
  // The alternating lift moves the fold lines up and down in turn, which makes the flat paper look
  // pleated.
  const float xs[4] = {-0.74f, -0.25f, 0.25f, 0.74f}, lift[4] = {0.07f, -0.07f, 0.07f, -0.07f};
  std::vector<Sdf> folds;
  // Neighbouring folds use the same two corner points, xs[i + 1] with its lift, so they meet
  // exactly along the crease.
  for (int i = 0; i < 3; ++i)
    folds.push_back(sdf::Polygon({{xs[i], -0.52f + lift[i]}, {xs[i + 1], -0.52f + lift[i + 1]},
                                  {xs[i + 1], 0.52f + lift[i + 1]}, {xs[i], 0.52f + lift[i]}}));
  Sdf paper = sdf::Union(folds);
  c.Fill(sdf::Move(paper, {0.04f, -0.06f}), Color{0, 0, 0, 0.25f});
  // The middle fold is darker, as if it were turned away from the light.
  for (int i = 0; i < 3; ++i) c.Fill(folds[static_cast<size_t>(i)], i % 2 ? Color{0.86f, 0.8f, 0.62f, 1} : Color{0.99f, 0.94f, 0.78f, 1});
  Sdf land = sdf::Union(sdf::Ellipse({-0.34f, 0.12f}, {0.3f, 0.22f}, 20), sdf::Ellipse({0.3f, -0.22f}, {0.3f, 0.17f}, -15));
  // Cut with the paper shrunk by 0.06, so the land keeps a margin from the edge.
  c.Fill(sdf::Intersect(land, sdf::Grow(paper, -0.06f)), Color{0.45f, 0.74f, 0.38f, 0.9f});
  const Color path{0.85f, 0.25f, 0.2f, 1};
  const Vec2 steps[] = {{-0.56f, -0.34f}, {-0.38f, -0.2f}, {-0.2f, -0.08f}, {-0.02f, 0.02f}, {0.16f, 0.1f}};
  for (Vec2 at : steps) c.Fill(sdf::Circle(at, 0.04f), path);
  // A drop has its point at the top; half a turn about its own centre makes it a pin that points
  // down.
  Sdf pin = sdf::Rotate(sdf::Drop({0.4f, 0.22f}, 0.15f), {0.4f, 0.22f}, 180);
  c.Fill(pin, Sphere(Color{0.92f, 0.22f, 0.25f}, {-0.2f, 0.3f}, 0.9f));
  c.Fill(sdf::Circle({0.4f, 0.2f}, 0.055f), Color{1, 1, 1, 1});
  c.Fill(sdf::Outline(paper, 0.022f), Color{0.45f, 0.32f, 0.18f, 1});
  return c.ToImage();
}

pf::Image CheckMark() {
  Canvas c = Tile();
  c.Fill(sdf::Circle({0, 0}, 0.8f), Sphere(Color{0.35f, 0.8f, 0.3f}, {-0.2f, 0.2f}, 0.9f));
  c.Fill(sdf::Polyline({{-0.4f, 0}, {-0.1f, -0.3f}, {0.42f, 0.3f}}, 0.1f), Color{1, 1, 1, 1});
  c.Fill(sdf::Outline(sdf::Circle({0, 0}, 0.8f), 0.025f), Color{0.1f, 0.35f, 0.1f, 1});
  return c.ToImage();
}

// The holes are cut through, so the plate shows in them and Good also draws its outline round
// each.
Sdf Cookie() { return sdf::Subtract(sdf::Circle({0, 0}, 0.5f), sdf::Union({sdf::Circle({0.18f, 0.15f}, 0.07f), sdf::Circle({-0.2f, -0.1f}, 0.07f), sdf::Circle({0.1f, -0.25f}, 0.06f)})); }
Sdf Cake() { return sdf::Union({sdf::Box({0, -0.15f}, {0.45f, 0.28f}, 0.06f), sdf::Box({0, 0.2f}, {0.3f, 0.12f}, 0.05f), sdf::Circle({0, 0.42f}, 0.1f)}); }
Sdf Meat() { return sdf::Union({sdf::Ellipse({-0.08f, 0.06f}, {0.38f, 0.3f}, 30), sdf::Segment({0.2f, -0.18f}, {0.48f, -0.45f}, 0.07f), sdf::Circle({0.5f, -0.5f}, 0.1f)}); }
Sdf Fruit() { return sdf::Union(sdf::Circle({0, -0.08f}, 0.45f), sdf::Ellipse({0.16f, 0.45f}, {0.16f, 0.08f}, 30)); }
// The box ends at the disc's centre line, y = 0.05, which leaves exactly the lower half; the rim
// is a flat bar on that line.
Sdf Bowl() { return sdf::Union(sdf::Intersect(sdf::Circle({0, 0.05f}, 0.55f), sdf::Box({0, -0.25f}, {0.6f, 0.3f})), sdf::Box({0, 0.05f}, {0.58f, 0.05f}, 0.04f)); }
// The reverse of the bowl: the box starts at the disc's centre line, -0.3, and keeps the upper
// half as a cover over the flat dish.
Sdf Feast() { return sdf::Union({sdf::Ellipse({0, -0.3f}, {0.6f, 0.12f}), sdf::Intersect(sdf::Circle({0, -0.3f}, 0.5f), sdf::Box({0, 0.05f}, {0.6f, 0.35f})), sdf::Circle({0, 0.25f}, 0.07f)}); }
Sdf Book() { return sdf::Union(sdf::Box({0, 0}, {0.4f, 0.5f}, 0.05f), sdf::Box({-0.38f, 0}, {0.06f, 0.5f})); }
Sdf Ticket() { return sdf::Subtract(sdf::Box({0, 0}, {0.55f, 0.32f}, 0.06f), sdf::Union(sdf::Circle({-0.55f, 0}, 0.12f), sdf::Circle({0.55f, 0}, 0.12f))); }
Sdf Shard() { return sdf::Star({0, 0}, 0.55f, 0.22f, 4); }
Sdf Scroll() { return sdf::Union({sdf::Box({0, 0}, {0.35f, 0.45f}, 0.03f), sdf::Box({0, 0.45f}, {0.45f, 0.08f}, 0.08f), sdf::Box({0, -0.45f}, {0.45f, 0.08f}, 0.08f)}); }

// ---- UI ----

constexpr int kUiSize = 96;
// The margin has to hold the whole rounded corner, since what lies between the margins is
// stretched. At the sides the panel starts 6 texels in and its radius is 20, so the curve ends at
// 26.
constexpr int kUiSlice = 28;

pf::Image RoundedPanel(Color border, Color top, Color bottom, bool lip, float press) {
  // A scale of 1 makes the units here pixels, from -48 to 48, unlike the tiles.
  Canvas c(kUiSize, kUiSize, 1);
  float h = 42, r = 20;
  // press moves the face down in pixels while the shadow stays where it is, so the button appears
  // to sink.
  Sdf box = sdf::Box({0, 1 - press}, {h, h - 2}, r);
  // Soft shadow under everything.
  Sdf shadow = sdf::Box({0, -3}, {h, h - 2}, r);
  // The alpha follows the distance to the shadow's edge, from full at 3 pixels inside to none at 3
  // outside. The shape is grown by the same 3, or the fill would cut off the outer half of the
  // fade.
  c.Fill(sdf::Grow(shadow, 3), [=](Vec2 p) { return Color{0, 0, 0, 0.28f * (1 - SmoothStep(-3.f, 3.f, shadow(p)))}; });
  // A darker slab of the same size set 4 pixels below the face; the strip that shows underneath
  // gives the button its thickness.
  if (lip) c.Fill(sdf::Box({0, -3}, {h, h - 2}, r), Shade(border, 0.8f));
  c.Fill(box, border);
  // The inset of 4 is also taken off the radius, which keeps the border equally wide round the
  // corners.
  Sdf inner = sdf::Box({0, 1 - press}, {h - 4, h - 6}, r - 4);
  // Adding press back makes the gradient move with the face.
  c.Fill(inner, [=](Vec2 p) { return Mix(bottom, top, SmoothStep(-h, h, p.y + press)); });
  c.Fill(sdf::Intersect(inner, sdf::Box({0, 22 - press}, {h, 14}, 0)), Color{1, 1, 1, lip ? 0.22f : 0.12f});
  return c.ToImage();
}

pf::Image WhiteBlock() { return pf::Image(8, 8, 0xFFFFFFFF); }

pf::Image WhiteDisc() {
  Canvas c = Tile();
  c.Fill(sdf::Circle({0, 0}, 0.98f), Color::White());
  return c.ToImage();
}

// ---- Catalogue ----

struct Entry {
  // Stored as a function, so building the catalogue draws nothing; the work is done when a key is
  // first asked for.
  std::function<pf::Image()> draw;
  Art::Slices slices;
};

std::map<std::string, Entry>& Catalogue() {
  // Filled once, on first use. No drawing may run in here: several entries call Art::Picture,
  // which would come back to this function while its static is still being initialised.
  static std::map<std::string, Entry> entries = [] {
    std::map<std::string, Entry> m;
    // A key added twice keeps the later entry without any notice.
    auto add = [&](const std::string& key, std::function<pf::Image()> draw, Art::Slices s = {}) { m[key] = {std::move(draw), s}; };
    // The index is captured by value because the function runs long after the loop is over.
    for (int i = 0; i < Art::kBubbleColorCount; ++i) add(std::string("Bubble/") + kBubbleNames[i], [i] { return Bubble(i); });
    add("Bubble/Rainbow", RainbowBubble);
    add("Bubble/Random", RandomBubble);
    add("Cover/Ice", IceCover);
    add("Cover/Cloud", CloudCover);
    add("Cover/Drop", DropCover);
    add("Cover/MinusOne", [] { return MinusCover(1); });
    add("Cover/MinusTwo", [] { return MinusCover(2); });
    add("Cover/MinusThree", [] { return MinusCover(3); });
    add("Cover/Cage", CageCover);
    add("Cover/Wrap", WrapCover);
    add("Blocker/Stone", Stone);
    add("Blocker/Rock", Rock);
    add("Blocker/Iron", Iron);
    add("Blocker/Void", Void);
    add("Blocker/Sticky", Sticky);
    add("Blocker/Spike", Spike);
    add("Blocker/Skull", Skull);
    add("Blocker/EnergyReset", EnergyReset);
    add("Blocker/LandMine", LandMine);
    add("Blocker/SmokeBomb", SmokeBomb);
    add("Blocker/NuclearBomb", NuclearBomb);
    add("Blocker/Factory", [] { return Factory(nullptr); });
    // The lambda keeps only the pointer, which works because string literals last as long as the
    // program.
    for (const char* product : {"Stone", "Rock", "Iron", "Skull", "Spike"})
      add(std::string("Blocker/") + product + "Factory",
          [product] { return Factory(Art::Picture(std::string("Blocker/") + product).get()); });
    // The pointer outlives the temporary shared_ptr's expression too, since the picture cache
    // holds a reference. Drawing this entry therefore also draws and caches the smoke bomb.
    add("Blocker/SmokeFactory", [] { return Factory(Art::Picture("Blocker/SmokeBomb").get()); });
    add("Blocker/IceFactory", [] { return Factory(Art::Picture("Cover/Ice").get()); });
    add("Blocker/MinusSignFactory", [] {
      // Draws the badge in the middle instead of at the lower right. It is a local, which is
      // enough because Factory copies its pixels before returning.
      pf::Image badge = MinusCover(1, {0, 0});
      return Factory(&badge);
    });
    add("Blocker/TimedBomb", [] { return TimedBomb(nullptr); });
    add("Blocker/IceTimedBomb", [] { return TimedBomb(Art::Picture("Cover/Ice").get()); });
    add("Blocker/MinusSignTimedBomb", [] {
      pf::Image badge = MinusCover(1, {0, 0});
      return TimedBomb(&badge);
    });
    add("Blocker/SmokeTimedBomb", [] { return TimedBomb(Art::Picture("Cover/Cloud").get()); });
    add("Booster/Bomb", Bomb);
    add("Booster/HorizontalBomb", HorizontalBomb);
    add("Booster/CircleBomb", CircleBomb);
    add("Booster/ColorBomb", ColorBomb);
    add("Booster/SuperAim", SuperAim);
    // The same drawing as "Bubble/Rainbow" under a second key; the caches go by key, so it is
    // drawn and stored separately.
    add("Booster/Rainbow", RainbowBubble);
    add("Booster/EnergyFill", EnergyFill);
    add("Booster/Treasure", Treasure);
    add("Booster/AddBubble", AddBubble);
    add("Collectable/Fish", Fish);
    add("Collectable/Leaf", Leaf);
    add("Economy/Coin", Coin);
    add("Economy/Gem", Gem);
    add("Economy/GemPile", GemPile);
    add("Economy/GemChest", GemChest);
    add("Economy/CoinPile", CoinPile);
    add("Economy/Heart", HeartIcon);
    add("Item/Cookie", [] { return Good({1, 0.86f, 0.6f}, Cookie(), Color{0.78f, 0.5f, 0.22f, 1}); });
    add("Item/Fruit", [] { return Good({0.78f, 0.95f, 0.6f}, Fruit(), Color{0.95f, 0.3f, 0.25f, 1}); });
    add("Item/Cake", [] { return Good({1, 0.8f, 0.88f}, Cake(), Color{1, 0.55f, 0.7f, 1}); });
    add("Item/Meat", [] { return Good({1, 0.78f, 0.6f}, Meat(), Color{0.7f, 0.32f, 0.2f, 1}); });
    add("Item/Bowl", [] { return Good({0.7f, 0.88f, 1}, Bowl(), Color{0.95f, 0.95f, 0.9f, 1}); });
    add("Item/Feast", [] { return Good({1, 0.9f, 0.45f}, Feast(), Color{0.85f, 0.85f, 0.9f, 1}); });
    add("Item/Book", [] { return Good({0.8f, 0.72f, 1}, Book(), Color{0.45f, 0.25f, 0.75f, 1}); });
    add("Item/Ticket", [] { return Good({1, 0.95f, 0.7f}, Ticket(), Color{1, 0.6f, 0.2f, 1}); });
    add("Item/Shard", [] { return Good({0.75f, 0.95f, 0.95f}, Shard(), Color{0.3f, 0.85f, 0.9f, 1}); });
    add("Item/Scroll", [] { return Good({0.95f, 0.88f, 0.75f}, Scroll(), Color{0.98f, 0.94f, 0.8f, 1}); });
    add("Offer/Piggy", Piggy);
    add("Offer/PiggyBackLocked", [] { return PiggyBack({0.85f, 0.85f, 0.9f, 1}, {0.6f, 0.62f, 0.7f, 0}); });
    add("Offer/PiggyBackUnlocked", [] { return PiggyBack({1, 0.95f, 0.6f, 1}, {1, 0.75f, 0.3f, 0}); });
    add("Offer/Lock", [] { return Lock(false); });
    add("Offer/LockOpen", [] { return Lock(true); });
    add("Offer/Pack", [] { return GiftPack({0.35f, 0.6f, 1}, Color{1, 0.4f, 0.45f, 1}); });
    add("Offer/GoldenPack", [] { return GiftPack({1, 0.78f, 0.25f}, Color{0.85f, 0.2f, 0.25f, 1}); });
    add("Offer/MonthCard", [] { return MonthCard({0.3f, 0.6f, 0.95f}, false); });
    add("Offer/VipCard", [] { return MonthCard({0.6f, 0.35f, 0.85f}, true); });
    add("Offer/Check", CheckMark);
    add("Menu/Map", FoldedMap);
    Art::Slices nine{kUiSlice, kUiSlice, kUiSlice, kUiSlice};
    add("UI/Panel", [] { return RoundedPanel({0.45f, 0.3f, 0.2f}, {1, 0.98f, 0.92f}, {0.94f, 0.88f, 0.78f}, false, 0); }, nine);
    add("UI/Button", [] { return RoundedPanel({0.12f, 0.42f, 0.12f}, {0.48f, 0.86f, 0.36f}, {0.22f, 0.64f, 0.2f}, true, 0); }, nine);
    add("UI/ButtonBlue", [] { return RoundedPanel({0.1f, 0.25f, 0.55f}, {0.45f, 0.72f, 1.0f}, {0.18f, 0.45f, 0.9f}, true, 0); }, nine);
    // No lip and a press of 3: the face drops into the space where the other buttons show their
    // lower edge.
    add("UI/ButtonPressed", [] { return RoundedPanel({0.12f, 0.42f, 0.12f}, {0.36f, 0.72f, 0.28f}, {0.18f, 0.52f, 0.16f}, false, 3); }, nine);
    add("UI/ButtonDisabled", [] { return RoundedPanel({0.4f, 0.4f, 0.42f}, {0.78f, 0.78f, 0.8f}, {0.6f, 0.6f, 0.62f}, true, 0); }, nine);
    add("UI/White", WhiteBlock);
    add("UI/Circle", WhiteDisc);
    // Looks count from 0 but the keys from 1, so look 0 is "Map/Map1" and "Map/Area1". MapKey adds
    // the same 1.
    for (int look = 0; look < art::kMapLooks; ++look) {
      add(Art::MapKey(look), [look] { return art::MapPicture(look); });
      add("Map/Area" + std::to_string(look + 1), [look] { return art::AreaPicture(look); });
    }
    return m;
  }();
  return entries;
}

// Nothing here removes entries, so a picture stays in memory once drawn. Callers share one const
// image.
std::map<std::string, std::shared_ptr<const pf::Image>>& Pictures() {
  static std::map<std::string, std::shared_ptr<const pf::Image>> pictures;
  return pictures;
}

std::map<std::string, pf::SpritePtr>& Sprites() {
  static std::map<std::string, pf::SpritePtr> sprites;
  return sprites;
}

// The length is deduced from the array, so adding a name extends the valid range by itself and an
// index outside it never reaches the array.
template <size_t N>
std::string Pick(const char* const (&names)[N], const char* folder, int index) {
  if (index < 0 || index >= static_cast<int>(N)) return "";
  return std::string(folder) + names[index];
}

}  // namespace

std::string Art::BubbleKey(int i) {
  // An index outside the table stands for the rainbow bubble. BubbleColor and BubbleMark answer
  // such an index with white and a star, much like the emblem on that bubble.
  if (i < 0 || i >= kBubbleColorCount) return "Bubble/Rainbow";
  return std::string("Bubble/") + kBubbleNames[i];
}

pf::Color Art::BubbleColor(int i) { return i >= 0 && i < kBubbleColorCount ? kBubbleColors[i] : Color::White(); }

Art::Mark Art::BubbleMark(int i) { return i >= 0 && i < kBubbleColorCount ? kBubbleMarks[i] : Mark::Star; }

std::shared_ptr<const pf::Image> Art::BubbleImage(int i) { return Picture(BubbleKey(i)); }
pf::TexturePtr Art::BubbleTexture(int i) { return Texture(BubbleKey(i)); }
pf::SpritePtr Art::BubbleSprite(int i) { return Sprite(BubbleKey(i)); }

std::string Art::CoverKey(int t) {
  // The first slot is a placeholder so that t can index the table directly: 1 is Ice, 6 is
  // MinusThree, and 0 means no cover.
  static const char* const names[] = {"", "Ice", "Cloud", "Drop", "MinusOne", "MinusTwo", "MinusThree"};
  return t == 0 ? "" : Pick(names, "Cover/", t);
}

std::string Art::BlockerKey(int t) {
  // The position is the blocker's number, and unlike the covers it starts with a real one at 0.
  // Inserting a name in the middle would renumber all that follow; every name also needs a
  // "Blocker/" entry in the catalogue.
  static const char* const names[] = {"Stone",          "Iron",           "Void",         "Sticky",
                                      "Spike",          "Rock",           "Skull",        "EnergyReset",
                                      "LandMine",       "SmokeBomb",      "NuclearBomb",  "SmokeFactory",
                                      "IceFactory",     "MinusSignFactory", "IceTimedBomb", "MinusSignTimedBomb",
                                      "SmokeTimedBomb", "StoneFactory",   "RockFactory",  "IronFactory",
                                      "SkullFactory",   "SpikeFactory"};
  return Pick(names, "Blocker/", t);
}

std::string Art::BoosterKey(int t) {
  static const char* const names[] = {"Bomb", "HorizontalBomb", "ColorBomb", "EnergyFill", "Treasure", "AddBubble"};
  return Pick(names, "Booster/", t);
}

std::string Art::PurchasableBoosterKey(int t) {
  // Shares the folder with BoosterKey but not the numbering: HorizontalBomb is 2 here and 1 there,
  // so an index of one kind must not be passed to the other.
  static const char* const names[] = {"SuperAim", "Rainbow", "HorizontalBomb", "CircleBomb"};
  return Pick(names, "Booster/", t);
}

std::string Art::CollectableKey(int t) {
  static const char* const names[] = {"Fish"};
  return Pick(names, "Collectable/", t);
}

std::string Art::MapKey(int mapIndex) {
  // In C++ the remainder of a negative number is negative, hence the second step. With five looks,
  // index -1 would give -1, then 4, and so the fifth map; index 5 starts again at the first.
  const int look = ((mapIndex % art::kMapLooks) + art::kMapLooks) % art::kMapLooks;
  return "Map/Map" + std::to_string(look + 1);
}

bool Art::Has(const std::string& key) { return Catalogue().count(key) > 0; }

const std::vector<std::string>& Art::Keys() {
  // The catalogue never changes once made.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    // The map is ordered, so the keys come out sorted.
    for (auto& [k, e] : Catalogue()) out.push_back(k);
    return out;
  }();
  return keys;
}

std::shared_ptr<const pf::Image> Art::Picture(const std::string& key) {
  auto& pictures = Pictures();
  auto it = pictures.find(key);
  if (it != pictures.end()) return it->second;
  auto entry = Catalogue().find(key);
  if (entry == Catalogue().end()) {
    static std::set<std::string> warned;
    // insert reports whether the key is new, so a wrong key asked for on every frame is logged
    // once.
    if (warned.insert(key).second) pf::Log::Error("art: no picture named '" + key + "'");
    return nullptr;
  }
  // The drawing may call Picture again for another key and so add to the cache meanwhile; the
  // result is therefore stored through a fresh lookup. An entry that asked for its own key would
  // recurse without end.
  auto image = std::make_shared<const pf::Image>(entry->second.draw());
  pictures[key] = image;
  return image;
}

pf::SpritePtr Art::Sprite(const std::string& key) {
  auto& sprites = Sprites();
  auto it = sprites.find(key);
  if (it != sprites.end()) return it->second;
  auto image = Picture(key);
  // A failure is not cached, so an unknown key goes through the lookups again each time.
  if (!image) return nullptr;
  // kTileSize is passed for every picture, the 96-texel panels included. SliceImage divides by the
  // same number, so the two have to change together.
  auto sprite = pf::Sprite::FromImage(image, static_cast<float>(kTileSize), key);
  sprites[key] = sprite;
  return sprite;
}

pf::TexturePtr Art::Texture(const std::string& key) {
  pf::Renderer* r = pf::CurrentRenderer();
  // Without a renderer nothing is drawn or cached, not even the picture.
  if (!r) return nullptr;
  auto sprite = Sprite(key);
  return sprite ? sprite->TextureFor(*r) : nullptr;
}

Art::Slices Art::NineSlice(const std::string& key) {
  auto it = Catalogue().find(key);
  // An unknown key gives the default slices and, unlike Picture, logs nothing.
  return it == Catalogue().end() ? Slices{} : it->second.slices;
}

void Art::DrawNineSlice(pf::Renderer& renderer, const std::string& key, const pf::Rect& rect, pf::Color tint) {
  auto sprite = Sprite(key);
  if (!sprite || rect.width <= 0 || rect.height <= 0) return;
  pf::TexturePtr t = sprite->TextureFor(renderer);
  if (!t) return;
  Slices s = NineSlice(key);
  float tw = static_cast<float>(t->width()), th = static_cast<float>(t->height());
  // Source columns and rows (texels, rows from the top) and destination ones (y up).
  float sx[4] = {0, static_cast<float>(s.left), tw - static_cast<float>(s.right), tw};
  float sy[4] = {0, static_cast<float>(s.top), th - static_cast<float>(s.bottom), th};
  // Shrinks the borders when the target is too small for them. With margins of 28 and 28 and a
  // width of 28, k is 0.5 and the corners become 14 each, leaving no middle. One factor for both
  // axes keeps the corners in shape, and the lower limit of 1 avoids dividing by zero when there
  // are no margins.
  float k = std::min({1.f, rect.width / std::max(1.f, static_cast<float>(s.left + s.right)),
                      rect.height / std::max(1.f, static_cast<float>(s.top + s.bottom))});
  // Whole-pixel edges, so the nine pieces meet without gaps.
  float dx[4] = {rect.x, rect.x + static_cast<float>(s.left) * k, rect.x + rect.width - static_cast<float>(s.right) * k,
                 rect.x + rect.width};
  float top = rect.y + rect.height;
  // Runs from the top edge downwards, so that row 0 here is row 0 of the texture although y points
  // up.
  float dy[4] = {top, top - static_cast<float>(s.top) * k, rect.y + static_cast<float>(s.bottom) * k, rect.y};
  for (float& v : dx) v = std::round(v);
  for (float& v : dy) v = std::round(v);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      float w = dx[col + 1] - dx[col], h = dy[row] - dy[row + 1];
      float sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
      // Skips pieces with no area on either side, such as the middle column of a very narrow panel
      // or the border cells of a picture without margins.
      if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) continue;
      pf::Rect src{sx[col], sy[row], sw, sh};
      // The position is the centre of the piece, so half the size is added to its left and lower
      // edges.
      renderer.DrawTexture(*t, {dx[col] + w / 2, dy[row + 1] + h / 2}, {w, h}, 0, tint, &src);
    }
}

void Art::SliceImage(pf::UIImage& image, const std::string& key, float unitsPerTexel) {
  image.SetSprite(Sprite(key));
  image.type = pf::ImageType::Sliced;
  const Slices s = NineSlice(key);
  // The order here is left, right, top, bottom.
  image.border = {static_cast<float>(s.left), static_cast<float>(s.right), static_cast<float>(s.top),
                  static_cast<float>(s.bottom)};
  // unitsPerTexel must not be 0. kTileSize cancels the value given to the sprite, which leaves
  // unitsPerTexel as the size of a border texel: doubling it halves the multiplier and makes the
  // borders twice as wide.
  image.pixelsPerUnitMultiplier = pf::UIImage::kReferencePixelsPerUnit / (kTileSize * unitsPerTexel);
}
