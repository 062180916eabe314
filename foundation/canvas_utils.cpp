#include "foundation/canvas_utils.h"

#include "platform/render/camera.h"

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

pf::Vec3 CanvasUtils::ScreenToCanvasPosition(pf::Vec2 canvasSize, pf::Vec3 screenPoint) {
  return ScreenToCanvasPosition(
      canvasSize, {static_cast<float>(pf::Screen::width()), static_cast<float>(pf::Screen::height())}, screenPoint);
}

pf::Vec3 CanvasUtils::WorldToCanvasPosition(pf::Vec2 canvasSize, pf::Vec3 world, const pf::Camera* camera) {
  if (!camera) camera = pf::Camera::main();
  if (!camera) return {};
  return ViewportToCanvasPosition(canvasSize, camera->WorldToViewport(world));
}

pf::Transform& CanvasUtils::GetCanvasTransform(pf::Transform& t) {
  pf::Transform* top = &t;
  while (top->parent()) top = top->parent();
  return *top;
}
