/*
 * Paints the animal portraits and the skin pictures in code and keeps them as sprites. Animal and
 * Skin look in their own cache first; on a miss they have the picture painted shape by shape on a
 * canvas, turn it into a sprite and store it for the rest of the run. The name lists and the
 * painters' if chains are separate, so a new picture needs an entry in both. The two sides treat
 * unknown names differently: an animal falls back to the fox, a skin gives null and an error line.
 */
#include "characters/roster/character_art.h"

#include <algorithm>
#include <map>

#include "platform/core/log.h"
#include "ui/art/art.h"
#include "ui/art/canvas.h"

namespace CharacterArt {
namespace {

using art::Canvas;
using pf::Color;
using pf::Vec2;
namespace sdf = art::sdf;

// Side of the square pictures in pixels. The canvases get half of it as their scale, so shapes are
// placed in units from about -1 to 1 around the centre and keep their proportions if this number
// changes. At 128, an offset of 0.25 is 16 pixels.
constexpr int kSize = 128;

using art::Lit;

// Picks the drawing by the full key, prefix included, so "Wolf" without "Character/" ends in the
// last branch. Fills are painted in order and later ones cover earlier ones: ears and horns mostly
// come before the head so that it hides their lower ends, and eyes and noses come last. Positive y
// is up. Left and right parts are pairs with x negated, and a tilted pair also needs its angle
// negated.
pf::Image PaintAnimal(const std::string& key) {
  Canvas c(kSize, kSize, kSize / 2.f);
  // Near-black shared by the branches, for several noses as well as for the eyes.
  const Color eye{0.1f, 0.08f, 0.08f, 1};
  if (key == "Character/Elephant") {
    const Color skin{0.62f, 0.66f, 0.76f, 1};
    // The ears reach from 0.24 to 1.0 on each side and the head, painted later, covers them up to
    // 0.55 at its widest. The pink inner ears end at 0.84, which leaves a grey edge outside them.
    c.Fill(sdf::Ellipse({-0.62f, 0.1f}, {0.38f, 0.5f}), Lit({0.55f, 0.58f, 0.7f, 1}));
    c.Fill(sdf::Ellipse({0.62f, 0.1f}, {0.38f, 0.5f}), Lit({0.55f, 0.58f, 0.7f, 1}));
    c.Fill(sdf::Ellipse({-0.62f, 0.1f}, {0.22f, 0.32f}), Color{0.85f, 0.65f, 0.7f, 1});
    c.Fill(sdf::Ellipse({0.62f, 0.1f}, {0.22f, 0.32f}), Color{0.85f, 0.65f, 0.7f, 1});
    c.Fill(sdf::Circle({0, 0.12f}, 0.55f), Lit(skin));
    // The trunk has to follow the head: it starts inside the face at y 0 and runs down past the
    // chin, which lies at 0.12 - 0.55 = -0.43.
    c.Fill(sdf::Polyline({{0, 0.0f}, {0.02f, -0.4f}, {0.15f, -0.72f}, {0.32f, -0.75f}}, 0.12f), Lit(skin));
    c.Fill(sdf::Circle({-0.2f, 0.25f}, 0.07f), eye);
    c.Fill(sdf::Circle({0.2f, 0.25f}, 0.07f), eye);
  } else if (key == "Character/Giraffe") {
    const Color skin{0.98f, 0.8f, 0.35f, 1}, spot{0.72f, 0.45f, 0.2f, 1};
    // The horns start at y 0.55, inside the head ellipse painted below, so their lower ends are
    // hidden and they seem to grow out of it.
    c.Fill(sdf::Segment({-0.22f, 0.55f}, {-0.3f, 0.9f}, 0.05f), spot);
    c.Fill(sdf::Segment({0.22f, 0.55f}, {0.3f, 0.9f}, 0.05f), spot);
    c.Fill(sdf::Circle({-0.3f, 0.9f}, 0.09f), spot);
    c.Fill(sdf::Circle({0.3f, 0.9f}, 0.09f), spot);
    c.Fill(sdf::Ellipse({-0.55f, 0.45f}, {0.22f, 0.1f}, 25), Lit(skin));
    c.Fill(sdf::Ellipse({0.55f, 0.45f}, {0.22f, 0.1f}, -25), Lit(skin));
    c.Fill(sdf::Ellipse({0, 0.15f}, {0.48f, 0.6f}), Lit(skin));
    c.Fill(sdf::Circle({-0.25f, 0.45f}, 0.1f), spot);
    c.Fill(sdf::Circle({0.3f, -0.05f}, 0.09f), spot);
    c.Fill(sdf::Circle({-0.32f, -0.05f}, 0.07f), spot);
    c.Fill(sdf::Ellipse({0, -0.3f}, {0.32f, 0.22f}), Color{0.95f, 0.72f, 0.5f, 1});
    c.Fill(sdf::Circle({-0.1f, -0.3f}, 0.04f), eye);
    c.Fill(sdf::Circle({0.1f, -0.3f}, 0.04f), eye);
    c.Fill(sdf::Circle({-0.18f, 0.22f}, 0.07f), eye);
    c.Fill(sdf::Circle({0.18f, 0.22f}, 0.07f), eye);
  } else if (key == "Character/Lion") {
    const Color mane{0.75f, 0.38f, 0.12f, 1}, fur{0.98f, 0.75f, 0.3f, 1};
    c.Fill(sdf::RegularPolygon({0, 0.05f}, 0.92f, 12, 0), Lit(mane));
    // The ears lie between mane and face in the order. Their centres are about 0.60 from the
    // face's centre and the face radius is 0.58, so roughly half of each ear stays visible.
    c.Fill(sdf::Circle({-0.42f, 0.45f}, 0.15f), Lit(fur));
    c.Fill(sdf::Circle({0.42f, 0.45f}, 0.15f), Lit(fur));
    c.Fill(sdf::Circle({0, 0.02f}, 0.58f), Lit(fur));
    c.Fill(sdf::Ellipse({0, -0.25f}, {0.28f, 0.2f}), Color{1, 0.92f, 0.75f, 1});
    c.Fill(sdf::Polygon({{-0.1f, -0.1f}, {0.1f, -0.1f}, {0, -0.2f}}), Color{0.55f, 0.25f, 0.2f, 1});
    c.Fill(sdf::Circle({-0.22f, 0.15f}, 0.07f), eye);
    c.Fill(sdf::Circle({0.22f, 0.15f}, 0.07f), eye);
  } else if (key == "Character/Shiba") {
    const Color fur{0.9f, 0.6f, 0.3f, 1}, cream{1, 0.95f, 0.85f, 1};
    // The inner corner of each ear lies inside the head circle, which covers it; the tip at y 0.9
    // stands clear of the head's top at 0.69.
    c.Fill(sdf::Polygon({{-0.68f, 0.2f}, {-0.5f, 0.9f}, {-0.15f, 0.5f}}), Lit(fur));
    c.Fill(sdf::Polygon({{0.68f, 0.2f}, {0.5f, 0.9f}, {0.15f, 0.5f}}), Lit(fur));
    c.Fill(sdf::Circle({0, 0.05f}, 0.64f), Lit(fur));
    c.Fill(sdf::Ellipse({0, -0.25f}, {0.45f, 0.32f}), cream);
    c.Fill(sdf::Ellipse({-0.25f, 0.35f}, {0.1f, 0.05f}), cream);
    c.Fill(sdf::Ellipse({0.25f, 0.35f}, {0.1f, 0.05f}), cream);
    c.Fill(sdf::Ellipse({0, -0.12f}, {0.1f, 0.07f}), eye);
    c.Fill(sdf::Circle({-0.24f, 0.18f}, 0.07f), eye);
    c.Fill(sdf::Circle({0.24f, 0.18f}, 0.07f), eye);
  } else if (key == "Character/Tiger") {
    const Color fur{0.98f, 0.55f, 0.12f, 1}, stripe{0.2f, 0.12f, 0.08f, 1};
    c.Fill(sdf::Circle({-0.48f, 0.5f}, 0.2f), Lit(fur));
    c.Fill(sdf::Circle({0.48f, 0.5f}, 0.2f), Lit(fur));
    c.Fill(sdf::Circle({0, 0.02f}, 0.68f), Lit(fur));
    // The forehead stripe starts at 0.65, just under the head's top edge at 0.70. The side stripes
    // start at x 0.68, the head's radius, so they run inwards from the outline.
    c.Fill(sdf::Segment({0, 0.65f}, {0, 0.4f}, 0.05f), stripe);
    c.Fill(sdf::Segment({-0.2f, 0.6f}, {-0.12f, 0.42f}, 0.04f), stripe);
    c.Fill(sdf::Segment({0.2f, 0.6f}, {0.12f, 0.42f}, 0.04f), stripe);
    c.Fill(sdf::Segment({-0.68f, 0.05f}, {-0.42f, 0.0f}, 0.04f), stripe);
    c.Fill(sdf::Segment({0.68f, 0.05f}, {0.42f, 0.0f}, 0.04f), stripe);
    c.Fill(sdf::Ellipse({0, -0.28f}, {0.36f, 0.24f}), Color{1, 0.96f, 0.9f, 1});
    c.Fill(sdf::Ellipse({0, -0.14f}, {0.1f, 0.07f}), Color{0.85f, 0.4f, 0.45f, 1});
    c.Fill(sdf::Circle({-0.25f, 0.15f}, 0.07f), eye);
    c.Fill(sdf::Circle({0.25f, 0.15f}, 0.07f), eye);
  } else if (key == "Character/Wolf") {
    const Color fur{0.55f, 0.58f, 0.66f, 1}, light{0.88f, 0.9f, 0.94f, 1};
    c.Fill(sdf::Polygon({{-0.65f, 0.25f}, {-0.5f, 0.95f}, {-0.1f, 0.45f}}), Lit(fur));
    c.Fill(sdf::Polygon({{0.65f, 0.25f}, {0.5f, 0.95f}, {0.1f, 0.45f}}), Lit(fur));
    c.Fill(sdf::Ellipse({0, 0.1f}, {0.62f, 0.55f}), Lit(fur));
    // The muzzle's tip at -0.7 reaches below the head, which ends at 0.1 - 0.55 = -0.45. The nose
    // at -0.58 therefore sits on the muzzle alone and has to move with it.
    c.Fill(sdf::Polygon({{-0.42f, 0.0f}, {0.42f, 0.0f}, {0, -0.7f}}), light);
    c.Fill(sdf::Circle({0, -0.58f}, 0.09f), eye);
    // The yellow irises go first and the pupils, at half their radius, on top; in the other order
    // the pupils would vanish.
    c.Fill(sdf::Circle({-0.24f, 0.22f}, 0.07f), Color{0.95f, 0.8f, 0.2f, 1});
    c.Fill(sdf::Circle({0.24f, 0.22f}, 0.07f), Color{0.95f, 0.8f, 0.2f, 1});
    c.Fill(sdf::Circle({-0.24f, 0.22f}, 0.035f), eye);
    c.Fill(sdf::Circle({0.24f, 0.22f}, 0.035f), eye);
  } else if (key == "Character/Panda") {
    const Color white{0.97f, 0.97f, 0.97f, 1}, black{0.12f, 0.12f, 0.14f, 1};
    c.Fill(sdf::Circle({-0.5f, 0.52f}, 0.22f), black);
    c.Fill(sdf::Circle({0.5f, 0.52f}, 0.22f), black);
    c.Fill(sdf::Circle({0, 0.02f}, 0.7f), Lit(white));
    // The dark patches carry the eyes, so these are small white dots here instead of the shared
    // eye colour, which would hardly show on black.
    c.Fill(sdf::Ellipse({-0.26f, 0.12f}, {0.16f, 0.2f}, -30), black);
    c.Fill(sdf::Ellipse({0.26f, 0.12f}, {0.16f, 0.2f}, 30), black);
    c.Fill(sdf::Circle({-0.24f, 0.14f}, 0.05f), Color::White());
    c.Fill(sdf::Circle({0.24f, 0.14f}, 0.05f), Color::White());
    c.Fill(sdf::Ellipse({0, -0.2f}, {0.1f, 0.07f}), black);
    c.Fill(sdf::Segment({-0.08f, -0.36f}, {0.08f, -0.36f}, 0.025f), black);
  } else if (key == "Character/Brown") {
    const Color fur{0.55f, 0.36f, 0.2f, 1};
    c.Fill(sdf::Circle({-0.5f, 0.55f}, 0.25f), Lit(fur));
    c.Fill(sdf::Circle({0.5f, 0.55f}, 0.25f), Lit(fur));
    c.Fill(sdf::Circle({0, 0.02f}, 0.7f), Lit(fur));
    c.Fill(sdf::Ellipse({0, -0.22f}, {0.32f, 0.24f}), Color{0.85f, 0.7f, 0.52f, 1});
    c.Fill(sdf::Ellipse({0, -0.12f}, {0.1f, 0.07f}), eye);
    c.Fill(sdf::Circle({-0.25f, 0.18f}, 0.07f), eye);
    c.Fill(sdf::Circle({0.25f, 0.18f}, 0.07f), eye);
  } else if (key == "Character/Rabbit") {
    const Color fur{0.96f, 0.94f, 0.92f, 1}, pink{0.97f, 0.68f, 0.74f, 1};
    // The head is set lower than in the other portraits because the ears need the room: they reach
    // from 0.24 up to about 1.0, and the head's top at 0.5 hides their roots.
    c.Fill(sdf::Ellipse({-0.24f, 0.62f}, {0.14f, 0.38f}, 8), Lit(fur));
    c.Fill(sdf::Ellipse({0.24f, 0.62f}, {0.14f, 0.38f}, -8), Lit(fur));
    c.Fill(sdf::Ellipse({-0.24f, 0.62f}, {0.07f, 0.28f}, 8), pink);
    c.Fill(sdf::Ellipse({0.24f, 0.62f}, {0.07f, 0.28f}, -8), pink);
    c.Fill(sdf::Circle({0, -0.1f}, 0.6f), Lit(fur));
    // The alpha of 0.8 lets some fur colour through the cheeks.
    c.Fill(sdf::Ellipse({-0.36f, -0.28f}, {0.12f, 0.07f}), Color{0.98f, 0.75f, 0.78f, 0.8f});
    c.Fill(sdf::Ellipse({0.36f, -0.28f}, {0.12f, 0.07f}), Color{0.98f, 0.75f, 0.78f, 0.8f});
    c.Fill(sdf::Polygon({{-0.07f, -0.2f}, {0.07f, -0.2f}, {0, -0.28f}}), pink);
    c.Fill(sdf::Box({0, -0.42f}, {0.08f, 0.07f}, 0.02f), Color::White());
    c.Fill(sdf::Circle({-0.22f, 0.0f}, 0.07f), eye);
    c.Fill(sdf::Circle({0.22f, 0.0f}, 0.07f), eye);
  } else if (key == "Character/Deer") {
    const Color fur{0.78f, 0.5f, 0.28f, 1}, antler{0.55f, 0.38f, 0.22f, 1}, cream{0.98f, 0.9f, 0.78f, 1};
    c.Fill(sdf::Polyline({{-0.2f, 0.5f}, {-0.4f, 0.85f}, {-0.62f, 0.95f}}, 0.05f), antler);
    // The side branch starts almost on the main antler, which passes x -0.36 at y 0.78, so the two
    // strokes join without a gap. Moving one means moving the other.
    c.Fill(sdf::Segment({-0.37f, 0.78f}, {-0.28f, 0.98f}, 0.045f), antler);
    c.Fill(sdf::Polyline({{0.2f, 0.5f}, {0.4f, 0.85f}, {0.62f, 0.95f}}, 0.05f), antler);
    c.Fill(sdf::Segment({0.37f, 0.78f}, {0.28f, 0.98f}, 0.045f), antler);
    c.Fill(sdf::Ellipse({-0.58f, 0.3f}, {0.24f, 0.11f}, 20), Lit(fur));
    c.Fill(sdf::Ellipse({0.58f, 0.3f}, {0.24f, 0.11f}, -20), Lit(fur));
    c.Fill(sdf::Ellipse({0, 0.08f}, {0.46f, 0.56f}), Lit(fur));
    c.Fill(sdf::Circle({-0.2f, 0.42f}, 0.05f), cream);
    c.Fill(sdf::Circle({0.22f, 0.38f}, 0.04f), cream);
    c.Fill(sdf::Ellipse({0, -0.28f}, {0.27f, 0.22f}), cream);
    c.Fill(sdf::Ellipse({0, -0.2f}, {0.09f, 0.06f}), eye);
    c.Fill(sdf::Circle({-0.2f, 0.12f}, 0.075f), eye);
    c.Fill(sdf::Circle({0.2f, 0.12f}, 0.075f), eye);
    // Both glints are shifted by the same +0.02 and +0.03 from their eye, not mirrored, so the
    // light seems to come from one side. The fox does the same with +0.03 and +0.04.
    c.Fill(sdf::Circle({-0.18f, 0.15f}, 0.022f), Color::White());
    c.Fill(sdf::Circle({0.22f, 0.15f}, 0.022f), Color::White());
  } else if (key == "Character/Owl") {
    const Color feather{0.42f, 0.32f, 0.52f, 1}, belly{0.85f, 0.78f, 0.9f, 1}, beak{0.98f, 0.72f, 0.2f, 1};
    c.Fill(sdf::Polygon({{-0.55f, 0.45f}, {-0.45f, 0.9f}, {-0.2f, 0.55f}}), Lit(feather));
    c.Fill(sdf::Polygon({{0.55f, 0.45f}, {0.45f, 0.9f}, {0.2f, 0.55f}}), Lit(feather));
    c.Fill(sdf::Ellipse({0, 0.0f}, {0.62f, 0.7f}), Lit(feather));
    c.Fill(sdf::Ellipse({0, -0.32f}, {0.38f, 0.36f}), belly);
    // Each eye is three discs on one centre with radii 0.2, 0.1 and 0.055, painted from large to
    // small so that each leaves a ring of the one before.
    c.Fill(sdf::Circle({-0.24f, 0.18f}, 0.2f), Color{1, 0.98f, 0.9f, 1});
    c.Fill(sdf::Circle({0.24f, 0.18f}, 0.2f), Color{1, 0.98f, 0.9f, 1});
    c.Fill(sdf::Circle({-0.24f, 0.18f}, 0.1f), Color{0.95f, 0.6f, 0.1f, 1});
    c.Fill(sdf::Circle({0.24f, 0.18f}, 0.1f), Color{0.95f, 0.6f, 0.1f, 1});
    c.Fill(sdf::Circle({-0.24f, 0.18f}, 0.055f), eye);
    c.Fill(sdf::Circle({0.24f, 0.18f}, 0.055f), eye);
    c.Fill(sdf::Polygon({{-0.08f, 0.02f}, {0.08f, 0.02f}, {0, -0.16f}}), beak);
    c.Fill(sdf::Polyline({{-0.2f, -0.3f}, {-0.1f, -0.38f}, {0, -0.3f}, {0.1f, -0.38f}, {0.2f, -0.3f}}, 0.02f),
           Color{0.6f, 0.5f, 0.7f, 1});
  } else {
    // The fox doubles as the fallback: "Character/Fox" has no test of its own, and a listed key
    // without a branch above would also show a fox, with no error.
    const Color fur{0.95f, 0.52f, 0.16f, 1};
    c.Fill(sdf::Polygon({{-0.7f, 0.25f}, {-0.55f, 0.95f}, {-0.12f, 0.5f}}), Lit(fur));
    c.Fill(sdf::Polygon({{0.7f, 0.25f}, {0.55f, 0.95f}, {0.12f, 0.5f}}), Lit(fur));
    c.Fill(sdf::Polygon({{-0.58f, 0.38f}, {-0.52f, 0.75f}, {-0.28f, 0.5f}}), Color{0.35f, 0.2f, 0.15f, 1});
    c.Fill(sdf::Polygon({{0.58f, 0.38f}, {0.52f, 0.75f}, {0.28f, 0.5f}}), Color{0.35f, 0.2f, 0.15f, 1});
    c.Fill(sdf::Ellipse({0, 0.1f}, {0.68f, 0.55f}), Lit(fur));
    c.Fill(sdf::Polygon({{-0.6f, 0.05f}, {0.6f, 0.05f}, {0, -0.62f}}), Color{1, 0.96f, 0.9f, 1});
    c.Fill(sdf::Circle({0, -0.5f}, 0.09f), eye);
    c.Fill(sdf::Circle({-0.26f, 0.2f}, 0.08f), eye);
    c.Fill(sdf::Circle({0.26f, 0.2f}, 0.08f), eye);
    c.Fill(sdf::Circle({-0.23f, 0.24f}, 0.025f), Color::White());
    c.Fill(sdf::Circle({0.29f, 0.24f}, 0.025f), Color::White());
  }
  return c.ToImage();
}


// Paints the named skin on the caller's canvas. For an unknown name it returns false with nothing
// painted, so the caller can report it; there is no default picture as there is for animals.
bool PaintSkin(const std::string& name, Canvas& c) {
  const Color rim{0.15f, 0.12f, 0.2f, 1}, gold{1, 0.8f, 0.2f, 1}, red{0.88f, 0.2f, 0.25f, 1};
  if (name == "Glasses") {
    c.Fill(sdf::Outline(sdf::Circle({-0.42f, 0}, 0.32f), 0.07f), rim);
    c.Fill(sdf::Outline(sdf::Circle({0.42f, 0}, 0.32f), 0.07f), rim);
    // The lenses are mostly transparent at alpha 0.35, so what lies behind the glasses stays
    // visible.
    c.Fill(sdf::Circle({-0.42f, 0}, 0.26f), Color{0.7f, 0.9f, 1, 0.35f});
    c.Fill(sdf::Circle({0.42f, 0}, 0.26f), Color{0.7f, 0.9f, 1, 0.35f});
    c.Fill(sdf::Segment({-0.12f, 0.05f}, {0.12f, 0.05f}, 0.05f), rim);
  } else if (name == "Blush") {
    c.Fill(sdf::Ellipse({0, 0}, {0.6f, 0.35f}), Color{1, 0.5f, 0.6f, 0.7f});
    c.Fill(sdf::Ellipse({-0.15f, 0.1f}, {0.15f, 0.08f}), Color{1, 1, 1, 0.5f});
  } else if (name == "StarSticker") {
    // The star grown by 0.06 goes underneath, and what sticks out past the gold one becomes the
    // white sticker edge.
    c.Fill(sdf::Grow(sdf::Star({0, 0}, 0.7f, 0.32f, 5), 0.06f), Color::White());
    c.Fill(sdf::Star({0, 0}, 0.7f, 0.32f, 5), Lit(gold));
  } else if (name == "Mustache") {
    c.Fill(sdf::Ellipse({-0.35f, 0}, {0.42f, 0.2f}, 15), Color{0.25f, 0.15f, 0.1f, 1});
    c.Fill(sdf::Ellipse({0.35f, 0}, {0.42f, 0.2f}, -15), Color{0.25f, 0.15f, 0.1f, 1});
    c.Fill(sdf::Circle({-0.78f, 0.12f}, 0.1f), Color{0.25f, 0.15f, 0.1f, 1});
    c.Fill(sdf::Circle({0.78f, 0.12f}, 0.1f), Color{0.25f, 0.15f, 0.1f, 1});
  } else if (name == "Bandage") {
    // Strip and pad are turned by the same 30 degrees about the same point, which keeps the pad
    // square to the strip.
    c.Fill(sdf::Rotate(sdf::Box({0, 0}, {0.7f, 0.26f}, 0.12f), {0, 0}, 30), Color{0.98f, 0.85f, 0.7f, 1});
    c.Fill(sdf::Rotate(sdf::Box({0, 0}, {0.22f, 0.22f}, 0.05f), {0, 0}, 30), Color{0.92f, 0.72f, 0.58f, 1});
  } else if (name == "Crown") {
    auto crown = sdf::Polygon({{-0.7f, -0.5f}, {0.7f, -0.5f}, {0.8f, 0.45f}, {0.4f, 0.05f}, {0, 0.6f},
                               {-0.4f, 0.05f}, {-0.8f, 0.45f}});
    // The same outline serves twice, grown by 0.05 for the dark edge and then as it is for the
    // gold, so a change of its points keeps the two in step.
    c.Fill(sdf::Grow(crown, 0.05f), Color{0.6f, 0.4f, 0.05f, 1});
    c.Fill(crown, Lit(gold));
    c.Fill(sdf::Circle({0, -0.22f}, 0.12f), red);
    c.Fill(sdf::Circle({-0.42f, -0.25f}, 0.08f), Color{0.3f, 0.6f, 1, 1});
    c.Fill(sdf::Circle({0.42f, -0.25f}, 0.08f), Color{0.3f, 0.8f, 0.4f, 1});
  } else if (name == "Bow") {
    // The loops meet in a point at the centre, which the knot painted last covers.
    c.Fill(sdf::Polygon({{0, 0}, {-0.8f, 0.45f}, {-0.8f, -0.45f}}), Lit(red));
    c.Fill(sdf::Polygon({{0, 0}, {0.8f, 0.45f}, {0.8f, -0.45f}}), Lit(red));
    c.Fill(sdf::Circle({0, 0}, 0.2f), Color{0.7f, 0.12f, 0.18f, 1});
  } else if (name == "Monocle") {
    c.Fill(sdf::Outline(sdf::Circle({0, 0.1f}, 0.5f), 0.08f), gold);
    c.Fill(sdf::Circle({0, 0.1f}, 0.42f), Color{0.8f, 0.95f, 1, 0.3f});
    c.Fill(sdf::Polyline({{0.35f, -0.3f}, {0.5f, -0.7f}, {0.3f, -0.95f}}, 0.03f), gold);
  } else if (name == "Eyepatch") {
    // The slanted strap passes the centre at y 0.275, behind the patch, whose top is at 0.36; the
    // patch hides that stretch.
    c.Fill(sdf::Segment({-0.95f, 0.45f}, {0.95f, 0.1f}, 0.05f), rim);
    c.Fill(sdf::Ellipse({0, 0}, {0.42f, 0.36f}), rim);
  } else if (name == "AngelWings") {
    // One wing is described for the right and multiplied by side. For -1 the x positions and the
    // tilt change sign together: 0.62 at -25 degrees becomes -0.62 at 25.
    for (float side : {-1.f, 1.f}) {
      c.Fill(sdf::Ellipse({0.62f * side, 0.15f}, {0.36f, 0.5f}, -25 * side), Lit({0.97f, 0.97f, 1, 1}, 0.2f));
      c.Fill(sdf::Ellipse({0.78f * side, -0.1f}, {0.2f, 0.35f}, -35 * side), Lit({0.9f, 0.92f, 1, 1}, 0.2f));
    }
  } else if (name == "BatWings") {
    for (float side : {-1.f, 1.f}) {
      c.Fill(sdf::Polygon({{0.2f * side, 0.3f}, {0.98f * side, 0.7f}, {0.9f * side, 0.1f}, {0.75f * side, -0.2f},
                           {0.55f * side, 0.0f}, {0.4f * side, -0.3f}, {0.25f * side, -0.05f}}),
             Lit({0.35f, 0.22f, 0.45f, 1}));
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

const std::vector<std::string>& SkinNames() {
  // Each name needs its branch in PaintSkin. With a name listed here but not painted there,
  // HasSkin would say true while Skin returns null.
  static const std::vector<std::string> names{"Glasses", "Blush",   "StarSticker", "Mustache", "Bandage", "Crown",
                                              "Bow",     "Monocle", "Eyepatch",    "AngelWings", "BatWings"};
  return names;
}

bool HasSkin(const std::string& name) {
  const auto& names = SkinNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

pf::SpritePtr Skin(const std::string& name) {
  static std::map<std::string, pf::SpritePtr> cache;
  // Looks up with find, since operator[] would leave an empty entry behind for an unknown name. A
  // failure is not remembered, so each further request for that name paints nothing and logs
  // again.
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  Canvas c(kSize, kSize, kSize / 2.f);
  if (!PaintSkin(name, c)) {
    pf::Log::Error("no picture for the skin " + name);
    return nullptr;
  }
  return cache[name] = pf::Sprite::FromImage(c.ToImage(), kSize, "Skin/" + name);
}

const std::vector<std::string>& AnimalKeys() {
  // The keys are the exact strings that PaintAnimal compares. HasAnimal is the way to tell a real
  // animal from the fallback, because Animal draws something for any key.
  static const std::vector<std::string> keys{"Character/Brown",  "Character/Deer",   "Character/Elephant",
                                             "Character/Fox",    "Character/Giraffe", "Character/Lion",
                                             "Character/Owl",    "Character/Panda",  "Character/Rabbit",
                                             "Character/Shiba",  "Character/Tiger",  "Character/Wolf"};
  return keys;
}

bool HasAnimal(const std::string& key) {
  const auto& keys = AnimalKeys();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

pf::SpritePtr Animal(const std::string& key) {
  static std::map<std::string, pf::SpritePtr> cache;
  // The reference is to the map's own slot, so the assignment below fills the cache directly. An
  // unknown key gets a slot too, holding a fox picture under that key's name.
  auto& sprite = cache[key];
  if (!sprite) sprite = pf::Sprite::FromImage(PaintAnimal(key), kSize, key);
  return sprite;
}

}  // namespace CharacterArt
