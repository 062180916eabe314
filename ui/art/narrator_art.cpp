/*
 * Paints the fox, the bear and the pointing hand from signed distance shapes on square canvases,
 * back to front, so a later fill covers what lies under it and the order of the calls is part of
 * each picture. Outlined and Eyes serve both portraits. The sprite functions draw a picture on
 * first use and keep the sprite in a function-local static, so later calls return the same one.
 */
#include "ui/art/narrator_art.h"

#include <map>

#include "ui/art/canvas.h"

namespace art {
namespace {

using pf::Color;
using pf::Vec2;

constexpr Color kInk{0.20f, 0.13f, 0.09f, 1};
constexpr Color kWhite{0.98f, 0.97f, 0.94f, 1};

// A shape with a dark rim: the rim first, then the lit face over it.
void Outlined(Canvas& c, const Sdf& shape, Color face, float rim = 0.035f) {
  // The rim is in canvas units: 0.035 at the portraits' 128 pixels per unit gives about 4.5
  // pixels.
  c.Fill(sdf::Grow(shape, rim), kInk);
  c.Fill(shape, Lit(face, 0.25f));
}

// The glint is shifted left in both eyes rather than mirrored, so they look lit from one side:
// with x 0.24 and r 0.07 the glints lie at x -0.261 and 0.219.
void Eyes(Canvas& c, float x, float y, float r) {
  for (float side : {-1.f, 1.f}) {
    c.Fill(sdf::Ellipse({side * x, y}, {r, r * 1.25f}), kInk);
    c.Fill(sdf::Circle({side * x - r * 0.3f, y + r * 0.45f}, r * 0.35f), kWhite);
  }
}

pf::Image Fox() {
  Canvas c(kPortraitSize, kPortraitSize, kPortraitSize / 2.f);
  const Color orange{0.93f, 0.50f, 0.18f, 1}, dark{0.55f, 0.24f, 0.10f, 1};
  // Shoulders and the white ruff.
  Outlined(c, sdf::Ellipse({0, -1.05f}, {0.78f, 0.42f}), orange);
  c.Fill(sdf::Ellipse({0, -0.78f}, {0.34f, 0.2f}), kWhite);
  // Ears, then the head between them.
  for (float side : {-1.f, 1.f}) {
    Outlined(c, sdf::Polygon({{side * 0.62f, 0.10f}, {side * 0.18f, 0.42f}, {side * 0.58f, 0.92f}}), orange);
    c.Fill(sdf::Polygon({{side * 0.52f, 0.22f}, {side * 0.30f, 0.40f}, {side * 0.53f, 0.72f}}), dark);
  }
  // A single union gets a single rim, with no line where skull and muzzle meet. It also clips the
  // white fills: a cheek circle reaches x 0.6, while the head at that height ends near 0.44.
  const Sdf head = sdf::Union(sdf::Ellipse({0, 0.02f}, {0.6f, 0.5f}), sdf::Ellipse({0, -0.3f}, {0.34f, 0.3f}));
  Outlined(c, head, orange);
  // White cheeks and muzzle, the nose and the eyes.
  c.Fill(sdf::Intersect(head, sdf::Union(sdf::Circle({-0.3f, -0.32f}, 0.3f), sdf::Circle({0.3f, -0.32f}, 0.3f))), kWhite);
  c.Fill(sdf::Intersect(head, sdf::Ellipse({0, -0.38f}, {0.22f, 0.24f})), kWhite);
  c.Fill(sdf::Ellipse({0, -0.42f}, {0.09f, 0.065f}), kInk);
  Eyes(c, 0.24f, 0.02f, 0.07f);
  return c.ToImage();
}

pf::Image Bear() {
  Canvas c(kPortraitSize, kPortraitSize, kPortraitSize / 2.f);
  const Color brown{0.58f, 0.38f, 0.22f, 1}, tan{0.86f, 0.70f, 0.50f, 1};
  Outlined(c, sdf::Ellipse({0, -1.05f}, {0.8f, 0.44f}), brown);
  for (float side : {-1.f, 1.f}) {
    Outlined(c, sdf::Circle({side * 0.48f, 0.48f}, 0.22f), brown);
    c.Fill(sdf::Circle({side * 0.48f, 0.48f}, 0.12f), tan);
  }
  Outlined(c, sdf::Ellipse({0, 0}, {0.62f, 0.58f}), brown);
  c.Fill(sdf::Ellipse({0, -0.24f}, {0.3f, 0.22f}), Lit(tan, 0.2f));
  c.Fill(sdf::Ellipse({0, -0.15f}, {0.11f, 0.08f}), kInk);
  c.Fill(sdf::Segment({0, -0.2f}, {0, -0.3f}, 0.018f), kInk);
  // Cuts the upper half off a ring around y -0.22, which leaves the lower arc as the mouth.
  c.Fill(sdf::Subtract(sdf::Outline(sdf::Circle({0, -0.22f}, 0.12f), 0.018f), sdf::Box({0, -0.1f}, {0.2f, 0.12f})), kInk);
  Eyes(c, 0.24f, 0.1f, 0.065f);
  return c.ToImage();
}

}  // namespace

pf::Image NarratorPortrait(const std::string& narratorName) { return narratorName == "Bear" ? Bear() : Fox(); }

// A fixed share, not worked out from the shapes: a change to the finger or to the turn in
// PointingHand needs a new value here.
Vec2 HandFingertip() { return {0.12f, 0.88f}; }

pf::Image PointingHand() {
  Canvas c(kHandSize, kHandSize, kHandSize / 2.f);
  // A gloved hand, drawn pointing straight up, then turned to the upper left.
  const Sdf finger = sdf::Segment({0, 0.05f}, {0, 0.80f}, 0.12f);
  const Sdf fist = sdf::Box({0.12f, -0.28f}, {0.32f, 0.30f}, 0.16f);
  const Sdf thumb = sdf::Segment({-0.18f, -0.18f}, {-0.36f, 0.06f}, 0.1f);
  const Sdf cuff = sdf::Box({0.14f, -0.72f}, {0.30f, 0.13f}, 0.05f);
  auto turn = [](Sdf s) { return sdf::Rotate(std::move(s), {0, 0}, 45); };
  // Joined before the rim is grown, so no dark line shows where finger, thumb and fist overlap.
  const Sdf hand = turn(sdf::Union({finger, fist, thumb}));
  c.Fill(sdf::Grow(turn(cuff), 0.04f), kInk);
  c.Fill(turn(cuff), Lit({0.35f, 0.6f, 0.95f, 1}, 0.3f));
  c.Fill(sdf::Grow(hand, 0.04f), kInk);
  c.Fill(hand, Lit(kWhite, 0.2f));
  // The knuckle lines of the folded fingers.
  for (float y : {-0.18f, -0.36f}) c.Fill(turn(sdf::Segment({0.02f, y}, {0.36f, y}, 0.012f)), kInk);
  return c.ToImage();
}

pf::SpritePtr NarratorSprite(const std::string& narratorName) {
  static std::map<std::string, pf::SpritePtr> cache;
  // Folds unknown names onto Fox, so the cache holds at most two entries and the fox is not drawn
  // again for each new name.
  const std::string key = narratorName == "Bear" ? "Bear" : "Fox";
  pf::SpritePtr& sprite = cache[key];
  if (!sprite) sprite = pf::Sprite::FromImage(NarratorPortrait(key), 100, "Narrator/" + key);
  return sprite;
}

pf::SpritePtr HandSprite() {
  static pf::SpritePtr sprite;
  if (!sprite) sprite = pf::Sprite::FromImage(PointingHand(), 100, "Story/Hand");
  return sprite;
}

}  // namespace art
