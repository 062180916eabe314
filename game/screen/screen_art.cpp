/*
 * Paints the screen's small pictures from simple shapes and puts game art on the bubbles the pools
 * build. Sprite paints a picture on its first request and keeps it, Arms does the same for one
 * shared image, and Animal hands its key to the character art. DressPools walks the pool lists and
 * has Dress wrap each template builder, so the art is applied whenever a copy is built. Copies
 * built before that call keep their plain look, so it has to come before the pools are filled.
 */
#include "game/screen/screen_art.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "characters/roster/character_art.h"
#include "game/board/bubble_pools.h"
#include "ui/art/art.h"
#include "ui/art/canvas.h"

namespace ScreenArt {
namespace {

using art::Canvas;
using pf::Color;
using pf::Vec2;
namespace sdf = art::sdf;

// The side of each painted image in pixels, also handed over when the sprite is made. Half of it
// is the canvas's third argument, and the shapes are laid out in coordinates from about -1 to 1.
constexpr int kSize = 128;

using art::Lit;

pf::Image Paint(Picture picture) {
  Canvas c(kSize, kSize, kSize / 2.f);
  switch (picture) {
    case Picture::StarOn:
    case Picture::StarOff: {
      // Both stars share one outline and differ only in colours and in the strength of the
      // highlight, so switching between them on screen does not shift the shape.
      const bool on = picture == Picture::StarOn;
      auto star = sdf::Star({0, -0.04f}, 0.92f, 0.42f, 5);
      c.Fill(sdf::Grow(star, 0.07f), on ? Color{0.55f, 0.3f, 0.05f, 1} : Color{0.2f, 0.2f, 0.28f, 1});
      c.Fill(star, Lit(on ? Color{1, 0.82f, 0.2f, 1} : Color{0.45f, 0.47f, 0.58f, 1}));
      c.Fill(sdf::Ellipse({-0.22f, 0.25f}, {0.16f, 0.09f}, 30), Color{1, 1, 1, on ? 0.7f : 0.25f});
      break;
    }
    case Picture::Tick:
      c.Fill(sdf::Circle({0, 0}, 0.95f), Color{0.1f, 0.55f, 0.2f, 1});
      c.Fill(sdf::Circle({0, 0}, 0.82f), Lit({0.3f, 0.85f, 0.35f, 1}));
      c.Fill(sdf::Polyline({{-0.45f, 0.02f}, {-0.12f, -0.32f}, {0.48f, 0.38f}}, 0.13f), Color::White());
      break;
    case Picture::Cross:
      c.Fill(sdf::Circle({0, 0}, 0.95f), Color{0.55f, 0.1f, 0.1f, 1});
      c.Fill(sdf::Circle({0, 0}, 0.82f), Lit({0.9f, 0.3f, 0.3f, 1}));
      c.Fill(sdf::Union(sdf::Segment({-0.4f, -0.4f}, {0.4f, 0.4f}, 0.12f), sdf::Segment({-0.4f, 0.4f}, {0.4f, -0.4f}, 0.12f)),
             Color::White());
      break;
    case Picture::Lock:
      // The ring goes first so that the body painted next hides its lower part and only the arch
      // shows above it; the keyhole comes last to stay on top.
      c.Fill(sdf::Outline(sdf::Ellipse({0, 0.25f}, {0.36f, 0.42f}), 0.1f), Color{0.75f, 0.75f, 0.8f, 1});
      c.Fill(sdf::Box({0, -0.3f}, {0.55f, 0.42f}, 0.1f), Lit({0.75f, 0.62f, 0.3f, 1}));
      c.Fill(sdf::Circle({0, -0.25f}, 0.1f), Color{0.3f, 0.2f, 0.1f, 1});
      break;
    case Picture::Coin:
      c.Fill(sdf::Circle({0, 0}, 0.95f), Color{0.6f, 0.38f, 0.05f, 1});
      c.Fill(sdf::Circle({0, 0}, 0.84f), Lit({1, 0.8f, 0.2f, 1}));
      c.Fill(sdf::Outline(sdf::Circle({0, 0}, 0.6f), 0.05f), Color{0.8f, 0.55f, 0.1f, 1});
      c.Fill(sdf::Star({0, 0}, 0.4f, 0.18f, 5), Color{1, 0.95f, 0.6f, 1});
      break;
    case Picture::Glow:
      c.Fill(sdf::Circle({0, 0}, 1.0f), [](Vec2 p) {
        // Opacity falls in a straight line from the centre: 0.9 at distance 0, 0.45 at 0.5 and 0
        // at the rim. The clamp keeps it from going negative beyond distance 1.
        const float d = std::sqrt(p.x * p.x + p.y * p.y);
        return Color{1, 0.95f, 0.6f, std::clamp(1 - d, 0.f, 1.f) * 0.9f};
      });
      break;
    case Picture::Plus:
      c.Fill(sdf::Circle({0, 0}, 0.95f), Color{0.1f, 0.45f, 0.1f, 1});
      c.Fill(sdf::Circle({0, 0}, 0.82f), Lit({0.35f, 0.8f, 0.3f, 1}));
      c.Fill(sdf::Union(sdf::Box({0, 0}, {0.48f, 0.13f}, 0.05f), sdf::Box({0, 0}, {0.13f, 0.48f}, 0.05f)), Color::White());
      break;
    case Picture::Leaf:
      c.Fill(sdf::Ellipse({0, 0}, {0.85f, 0.45f}, 35), Lit({0.3f, 0.72f, 0.25f, 1}));
      c.Fill(sdf::Segment({-0.6f, -0.42f}, {0.6f, 0.42f}, 0.04f), Color{0.15f, 0.4f, 0.1f, 1});
      break;
    case Picture::Ring:
      c.Fill(sdf::Outline(sdf::Circle({0, 0}, 0.8f), 0.1f), Color{1, 1, 1, 0.9f});
      break;
    case Picture::Footprint: {
      const Color pad{0.42f, 0.36f, 0.4f, 0.9f};
      c.Fill(sdf::Ellipse({0, -0.2f}, {0.62f, 0.55f}), pad);
      for (int i = 0; i < 4; ++i) {
        const float a = 0.45f + 0.75f * static_cast<float>(i) / 3.f;
        c.Fill(sdf::Circle({std::cos(a * 3.14159f) * 0.68f, 0.3f + std::sin(a * 3.14159f) * 0.45f}, 0.17f), pad);
      }
      break;
    }
    case Picture::Bomb:
      c.Fill(sdf::Segment({0.25f, 0.5f}, {0.5f, 0.8f}, 0.06f), Color{0.55f, 0.4f, 0.25f, 1});
      c.Fill(sdf::Star({0.55f, 0.85f}, 0.22f, 0.09f, 6), Color{1, 0.75f, 0.15f, 1});
      c.Fill(sdf::Circle({-0.05f, -0.12f}, 0.72f), Lit({0.2f, 0.2f, 0.28f, 1}));
      c.Fill(sdf::Box({0.22f, 0.45f}, {0.16f, 0.12f}, 0.04f), Color{0.35f, 0.35f, 0.42f, 1});
      c.Fill(sdf::Ellipse({-0.3f, 0.15f}, {0.18f, 0.1f}, 35), Color{1, 1, 1, 0.45f});
      break;
    case Picture::Claws:
      for (int i = 0; i < 3; ++i) {
        // The three stripes are centred at -0.45, 0 and 0.45. Each is a wide dark stroke with a
        // shorter, thinner light one on top, which leaves a dark border at the ends too.
        const float x = -0.45f + 0.45f * static_cast<float>(i);
        c.Fill(sdf::Segment({x - 0.3f, -0.7f}, {x + 0.3f, 0.7f}, 0.09f), Color{0.75f, 0.1f, 0.1f, 1});
        c.Fill(sdf::Segment({x - 0.28f, -0.62f}, {x + 0.28f, 0.62f}, 0.04f), Color{1, 0.9f, 0.85f, 1});
      }
      break;
    case Picture::Band:
      c.Fill(sdf::Box({0, 0}, {1, 1}), [](Vec2 p) {
        // The distance to the nearer long edge, 0 at the top and bottom. The fill has opacity 0.18
        // and brightens over the last 0.1: at y 0.95 the distance is 0.05, giving 0.18 + 0.3 * 0.5
        // = 0.33, and at the very edge 0.48.
        const float edge = std::clamp(1 - std::abs(p.y), 0.f, 1.f);
        return Color{1, 0.95f, 0.55f, 0.18f + 0.3f * (edge < 0.1f ? 1 - edge * 10 : 0)};
      });
      break;
  }
  return c.ToImage();
}

pf::Image PaintArms() {
  Canvas c(kSize, kSize, kSize / 2.f);
  const Color fur{0.95f, 0.52f, 0.16f, 1};
  // The right arm mirrors the left: both the x position and the tilt change sign, so an edit to
  // one side needs the same edit on the other.
  c.Fill(sdf::Ellipse({-0.62f, -0.5f}, {0.3f, 0.2f}, 20), Lit(fur));
  c.Fill(sdf::Ellipse({0.62f, -0.5f}, {0.3f, 0.2f}, -20), Lit(fur));
  c.Fill(sdf::Circle({-0.78f, -0.55f}, 0.14f), Color{1, 0.96f, 0.9f, 1});
  c.Fill(sdf::Circle({0.78f, -0.55f}, 0.14f), Color{1, 0.96f, 0.9f, 1});
  return c.ToImage();
}

}  // namespace

namespace {

// The template builds as before; its first child (the picture) then shows the art.
void Dress(ObjectPool* pool, const std::string& key, float scale = 1) {
  // With no pool, no key or no template there is nothing to wrap, and the pool stays as it was.
  if (!pool || key.empty() || !pool->Prefab) return;
  pf::TemplateBuilder inner = pool->Prefab;
  // The old builder is captured by value before Prefab is replaced, so the wrapper calls the old
  // one and not itself. Wrappers nest: dressing a pool twice applies its scale twice.
  pool->Prefab = [inner, key, scale](pf::GameObject* parent) {
    pf::GameObject* object = inner(parent);
    if (!object || object->transform().childCount() < 1) return object;
    if (auto* renderer = object->GetChild(0)->GetComponent<pf::SpriteRenderer>()) {
      // The size is read before the sprite changes, so the art takes over the room of the plain
      // shape.
      const pf::Vec2 size = renderer->size();
      renderer->SetSprite(Art::Sprite(key));
      // White removes the template's tint, which would otherwise colour the art.
      renderer->SetColor(pf::Color::White());
      // The art becomes a square on the longer side: a 0.8 by 0.5 shape with scale 1.6 gets a side
      // of 1.28. A shape without a size falls back to the scale itself.
      const float side = std::max(size.x, size.y) > 0 ? std::max(size.x, size.y) * scale : scale;
      renderer->SetSize({side, side});
    }
    return object;
  };
}

// A pool's position in its list is the number its art key is made from, so reordering a list
// changes which picture its bubbles show.
template <class F>
void DressList(PoolList& list, F key) {
  for (size_t i = 0; i < list.size(); ++i) Dress(list[i].Get(), key(static_cast<int>(i)));
}

}  // namespace

void DressPools(BubblePool& pools) {
  DressList(pools.ColorBubblePools, [](int i) { return Art::BubbleKey(i); });
  DressList(pools.BlockerBubblePools, [](int i) { return Art::BlockerKey(i); });
  DressList(pools.BoosterBubblePools, [](int i) { return Art::BoosterKey(i); });
  DressList(pools.CollectableBubblePools, [](int i) { return Art::CollectableKey(i); });
  DressList(pools.CoverPools, [](int i) { return Art::CoverKey(i); });
  DressList(pools.PurchasableBoosterBubblePools, [](int i) { return Art::PurchasableBoosterKey(i); });
  Dress(pools.EnergyBubblePool.Get(), "Bubble/Rainbow");
  Dress(pools.LeafPool.Get(), "Collectable/Leaf", 1.6f);
}

pf::SpritePtr Sprite(Picture picture) {
  static std::map<Picture, pf::SpritePtr> cache;
  // The lookup inserts an empty entry for a picture not asked for before, and the test below fills
  // it in place, so later requests skip the painting.
  auto& sprite = cache[picture];
  if (!sprite) sprite = pf::Sprite::FromImage(Paint(picture), kSize, "ScreenArt");
  return sprite;
}

pf::SpritePtr Animal(const std::string& key) { return CharacterArt::Animal(key); }

// An empty key gives null. The other keys share one image, painted at the first such request; that
// first key is the one passed on when the sprite is made.
pf::SpritePtr Arms(const std::string& key) {
  if (key.empty()) return nullptr;
  static pf::SpritePtr arms;
  if (!arms) arms = pf::Sprite::FromImage(PaintArms(), kSize, key);
  return arms;
}

}  // namespace ScreenArt
