#include "foundation/canvas_utils.h"

pf::Vec2 CanvasUtils::CanvasToWorldPoint(const std::array<pf::Vec3, 4>& c) {
  return {c[0].x + (c[3].x - c[0].x) * 0.5f, c[0].y + (c[2].y - c[3].y) * 0.5f};
}

pf::Vec3 CanvasUtils::ViewportToCanvasPosition(pf::Vec2 canvasSize, pf::Vec3 viewport) {
  return {(viewport.x - 0.5f) * canvasSize.x, (viewport.y - 0.5f) * canvasSize.y, 0};
}

pf::Vec3 CanvasUtils::ScreenToCanvasPosition(pf::Vec2 canvasSize, pf::Vec2 screenPixels, pf::Vec3 screenPoint) {
  if (screenPixels.x <= 0 || screenPixels.y <= 0) return {};
  return ViewportToCanvasPosition(canvasSize, {screenPoint.x / screenPixels.x, screenPoint.y / screenPixels.y, 0});
}

pf::Transform& CanvasUtils::GetCanvasTransform(pf::Transform& t) {
  pf::Transform* top = &t;
  while (top->parent()) top = top->parent();
  return *top;
}
