/*
 * Draws debug polylines by instantiating bar and point templates as children of the drawer.
 * DrawLines feeds DrawLine and DrawCircles, and these, like HighLightPosition, go through PlaceAt,
 * which resolves the template key and sets the position. With the default keys, RegisterTemplates
 * has to run first, or PlaceAt logs an error and gives null.
 */
#include "chess/debug/line_drawer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"
#include "ui/animation/animation_manager.h"

namespace Chess {
namespace {

constexpr float kBarWidth = 0.15f;
constexpr const char* kDebugLayer = "Debug";

pf::GameObject* Marker(pf::GameObject* parent, const char* name, pf::SpriteShape shape, pf::Vec2 size, pf::Color color) {
  pf::GameObject* o = pf::GameObject::Create(name, parent);
  auto* sprite = o->AddComponent<pf::SpriteRenderer>();
  sprite->SetSprite(pf::Sprite::FromShape(shape, name));
  sprite->SetSize(size);
  sprite->SetColor(color);
  sprite->SetSortingLayerName(kDebugLayer);
  return o;
}

}  // namespace

void LineDrawer::RegisterTemplates() {
  pf::SortingLayers::Add(kDebugLayer);
  pf::Resources::RegisterTemplate(kLineTemplate, [](pf::GameObject* parent) {
    return Marker(parent, "Line", pf::SpriteShape::Square, {1, 1}, {1.0f, 0.35f, 0.2f, 0.85f});
  });
  pf::Resources::RegisterTemplate(kPointTemplate, [](pf::GameObject* parent) {
    pf::GameObject* o = Marker(parent, "Point", pf::SpriteShape::Circle, {0.3f, 0.3f}, {1.0f, 0.85f, 0.1f, 1});
    // Above the bars, which share the layer, so a point stays visible where lines meet.
    o->GetComponent<pf::SpriteRenderer>()->SetSortingOrder(1);
    return o;
  });
}

// The offset is added in world axes to the drawer's position; the drawer's rotation and scale do
// not turn or stretch it.
pf::GameObject* LineDrawer::PlaceAt(const std::string& key, pf::Vec2 offset) {
  pf::GameObject* made = pf::Resources::Instantiate(key, gameObject());
  if (!made) {
    pf::Log::Error("line drawer: no template " + key);
    return nullptr;
  }
  pf::Vec3 at = transform().position();
  made->transform().SetPosition({at.x + offset.x, at.y + offset.y, at.z});
  return made;
}

void LineDrawer::DrawLines(const std::vector<std::vector<pf::Vec2>>& lines) {
  std::vector<pf::Vec2> points;
  for (const auto& line : lines) {
    // Writing i + 1 < size keeps an empty line from wrapping the unsigned size below zero.
    for (size_t i = 0; i + 1 < line.size(); ++i) DrawLine(line[i], line[i + 1]);
    // Exact comparison: a corner shared by two lines gets one marker, but points that differ by a
    // rounding error get two.
    for (pf::Vec2 p : line)
      if (std::none_of(points.begin(), points.end(), [&](pf::Vec2 q) { return q.x == p.x && q.y == p.y; }))
        points.push_back(p);
  }
  DrawCircles(points);
}

pf::GameObject* LineDrawer::DrawLine(pf::Vec2 from, pf::Vec2 to) {
  pf::GameObject* bar = PlaceAt(lineTemplate, (from + to) * 0.5f);
  if (!bar) return nullptr;
  pf::Vec2 d = to - from;
  // The bar is centred on the midpoint, so the extra width reaches 0.075 past each end and closes
  // the corners between bars. From (0, 0) to (0, 2) it is 2.15 long.
  bar->transform().SetLocalScale({kBarWidth, d.Length() + kBarWidth, 0});
  // The signed angle from straight up to the segment, counter-clockwise positive.
  float degrees = std::atan2(-d.x, d.y) * 180.f / 3.14159265358979f;
  // A segment towards (0, 1) gives 0 degrees and one towards (1, 0) gives -90.
  AnimationManager::SetLocalZDeg(&bar->transform(), degrees);
  return bar;
}

void LineDrawer::DrawCircles(const std::vector<pf::Vec2>& points) {
  for (pf::Vec2 p : points) PlaceAt(pointTemplate, p);
}

pf::GameObject* LineDrawer::HighLightPosition(pf::Vec2 pos) {
  pf::GameObject* marker = PlaceAt(pointTemplate, pos);
  // A replaced point template may lack a sprite; its marker is then returned uncoloured.
  if (marker)
    if (auto* sprite = marker->GetComponent<pf::SpriteRenderer>()) sprite->SetColor(pf::Color::White());
  return marker;
}

}  // namespace Chess
