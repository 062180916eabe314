#include "characters/roster/character_art.h"

#include <algorithm>
#include <map>

#include "ui/art/art.h"
#include "ui/art/canvas.h"

namespace CharacterArt {
namespace {

using art::Canvas;
using pf::Color;
using pf::Vec2;
namespace sdf = art::sdf;

constexpr int kSize = 128;

using art::Lit;

pf::Image PaintAnimal(const std::string& key) {
  Canvas c(kSize, kSize, kSize / 2.f);
  const Color eye{0.1f, 0.08f, 0.08f, 1};
  if (key == "Character/Elephant") {
    const Color skin{0.62f, 0.66f, 0.76f, 1};
    c.Fill(sdf::Ellipse({-0.62f, 0.1f}, {0.38f, 0.5f}), Lit({0.55f, 0.58f, 0.7f, 1}));
    c.Fill(sdf::Ellipse({0.62f, 0.1f}, {0.38f, 0.5f}), Lit({0.55f, 0.58f, 0.7f, 1}));
    c.Fill(sdf::Ellipse({-0.62f, 0.1f}, {0.22f, 0.32f}), Color{0.85f, 0.65f, 0.7f, 1});
    c.Fill(sdf::Ellipse({0.62f, 0.1f}, {0.22f, 0.32f}), Color{0.85f, 0.65f, 0.7f, 1});
    c.Fill(sdf::Circle({0, 0.12f}, 0.55f), Lit(skin));
    c.Fill(sdf::Polyline({{0, 0.0f}, {0.02f, -0.4f}, {0.15f, -0.72f}, {0.32f, -0.75f}}, 0.12f), Lit(skin));
    c.Fill(sdf::Circle({-0.2f, 0.25f}, 0.07f), eye);
    c.Fill(sdf::Circle({0.2f, 0.25f}, 0.07f), eye);
  } else if (key == "Character/Giraffe") {
    const Color skin{0.98f, 0.8f, 0.35f, 1}, spot{0.72f, 0.45f, 0.2f, 1};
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
    c.Fill(sdf::Circle({-0.42f, 0.45f}, 0.15f), Lit(fur));
    c.Fill(sdf::Circle({0.42f, 0.45f}, 0.15f), Lit(fur));
    c.Fill(sdf::Circle({0, 0.02f}, 0.58f), Lit(fur));
    c.Fill(sdf::Ellipse({0, -0.25f}, {0.28f, 0.2f}), Color{1, 0.92f, 0.75f, 1});
    c.Fill(sdf::Polygon({{-0.1f, -0.1f}, {0.1f, -0.1f}, {0, -0.2f}}), Color{0.55f, 0.25f, 0.2f, 1});
    c.Fill(sdf::Circle({-0.22f, 0.15f}, 0.07f), eye);
    c.Fill(sdf::Circle({0.22f, 0.15f}, 0.07f), eye);
  } else if (key == "Character/Shiba") {
    const Color fur{0.9f, 0.6f, 0.3f, 1}, cream{1, 0.95f, 0.85f, 1};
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
    c.Fill(sdf::Polygon({{-0.42f, 0.0f}, {0.42f, 0.0f}, {0, -0.7f}}), light);
    c.Fill(sdf::Circle({0, -0.58f}, 0.09f), eye);
    c.Fill(sdf::Circle({-0.24f, 0.22f}, 0.07f), Color{0.95f, 0.8f, 0.2f, 1});
    c.Fill(sdf::Circle({0.24f, 0.22f}, 0.07f), Color{0.95f, 0.8f, 0.2f, 1});
    c.Fill(sdf::Circle({-0.24f, 0.22f}, 0.035f), eye);
    c.Fill(sdf::Circle({0.24f, 0.22f}, 0.035f), eye);
  } else if (key == "Character/Panda") {
    const Color white{0.97f, 0.97f, 0.97f, 1}, black{0.12f, 0.12f, 0.14f, 1};
    c.Fill(sdf::Circle({-0.5f, 0.52f}, 0.22f), black);
    c.Fill(sdf::Circle({0.5f, 0.52f}, 0.22f), black);
    c.Fill(sdf::Circle({0, 0.02f}, 0.7f), Lit(white));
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
    c.Fill(sdf::Ellipse({-0.24f, 0.62f}, {0.14f, 0.38f}, 8), Lit(fur));
    c.Fill(sdf::Ellipse({0.24f, 0.62f}, {0.14f, 0.38f}, -8), Lit(fur));
    c.Fill(sdf::Ellipse({-0.24f, 0.62f}, {0.07f, 0.28f}, 8), pink);
    c.Fill(sdf::Ellipse({0.24f, 0.62f}, {0.07f, 0.28f}, -8), pink);
    c.Fill(sdf::Circle({0, -0.1f}, 0.6f), Lit(fur));
    c.Fill(sdf::Ellipse({-0.36f, -0.28f}, {0.12f, 0.07f}), Color{0.98f, 0.75f, 0.78f, 0.8f});
    c.Fill(sdf::Ellipse({0.36f, -0.28f}, {0.12f, 0.07f}), Color{0.98f, 0.75f, 0.78f, 0.8f});
    c.Fill(sdf::Polygon({{-0.07f, -0.2f}, {0.07f, -0.2f}, {0, -0.28f}}), pink);
    c.Fill(sdf::Box({0, -0.42f}, {0.08f, 0.07f}, 0.02f), Color::White());
    c.Fill(sdf::Circle({-0.22f, 0.0f}, 0.07f), eye);
    c.Fill(sdf::Circle({0.22f, 0.0f}, 0.07f), eye);
  } else if (key == "Character/Deer") {
    const Color fur{0.78f, 0.5f, 0.28f, 1}, antler{0.55f, 0.38f, 0.22f, 1}, cream{0.98f, 0.9f, 0.78f, 1};
    c.Fill(sdf::Polyline({{-0.2f, 0.5f}, {-0.4f, 0.85f}, {-0.62f, 0.95f}}, 0.05f), antler);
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
    c.Fill(sdf::Circle({-0.18f, 0.15f}, 0.022f), Color::White());
    c.Fill(sdf::Circle({0.22f, 0.15f}, 0.022f), Color::White());
  } else if (key == "Character/Owl") {
    const Color feather{0.42f, 0.32f, 0.52f, 1}, belly{0.85f, 0.78f, 0.9f, 1}, beak{0.98f, 0.72f, 0.2f, 1};
    c.Fill(sdf::Polygon({{-0.55f, 0.45f}, {-0.45f, 0.9f}, {-0.2f, 0.55f}}), Lit(feather));
    c.Fill(sdf::Polygon({{0.55f, 0.45f}, {0.45f, 0.9f}, {0.2f, 0.55f}}), Lit(feather));
    c.Fill(sdf::Ellipse({0, 0.0f}, {0.62f, 0.7f}), Lit(feather));
    c.Fill(sdf::Ellipse({0, -0.32f}, {0.38f, 0.36f}), belly);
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

}  // namespace

const std::vector<std::string>& AnimalKeys() {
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
  auto& sprite = cache[key];
  if (!sprite) sprite = pf::Sprite::FromImage(PaintAnimal(key), kSize, key);
  return sprite;
}

}  // namespace CharacterArt
