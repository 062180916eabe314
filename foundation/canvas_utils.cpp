/*
 * Converts screen, world and viewport points to positions measured from the canvas centre. Screen
 * and world points first become viewport fractions and then go through one shared formula, so a
 * change to ViewportToCanvasPosition moves the results of all these conversions. The overloads
 * that take a canvas look up its sizes and pass them on.
 */
#include "foundation/canvas_utils.h"

#include "platform/core/input.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace {

pf::Vec2 CanvasSizeOf(const pf::Canvas& canvas) {
  const pf::RectTransform* rect = canvas.rectTransform();
  // A canvas without a rect transform counts as size zero, which puts each converted point at the
  // centre.
  return rect ? rect->size() : pf::Vec2{};
}

}  // namespace

pf::Vec2 CanvasUtils::CanvasToWorldPoint(const std::array<pf::Vec3, 4>& c) {
  // Corners (10, 20), (10, 60), (110, 60), (110, 20) give x = 10 + 100 * 0.5 = 60 and y = 20 + 40
  // * 0.5 = 40.
  return {c[0].x + (c[3].x - c[0].x) * 0.5f, c[0].y + (c[2].y - c[3].y) * 0.5f};
}

pf::Vec2 CanvasUtils::CanvasToWorldPoint(const pf::RectTransform& rect) {
  return CanvasToWorldPoint(rect.GetWorldCorners());
}

pf::Vec3 CanvasUtils::ViewportToCanvasPosition(pf::Vec2 canvasSize, pf::Vec3 viewport) {
  return {(viewport.x - 0.5f) * canvasSize.x, (viewport.y - 0.5f) * canvasSize.y, 0};
}

pf::Vec3 CanvasUtils::ViewportToCanvasPosition(const pf::Canvas& canvas, pf::Vec3 viewport) {
  return ViewportToCanvasPosition(CanvasSizeOf(canvas), viewport);
}

pf::Vec3 CanvasUtils::ScreenToCanvasPosition(pf::Vec2 canvasSize, pf::Vec2 screenPixels, pf::Vec3 screenPoint) {
  // A screen without area would mean dividing by zero, so the canvas centre is returned.
  if (screenPixels.x <= 0 || screenPixels.y <= 0) return {};
  return ViewportToCanvasPosition(canvasSize, {screenPoint.x / screenPixels.x, screenPoint.y / screenPixels.y, 0});
}

pf::Vec3 CanvasUtils::ScreenToCanvasPosition(pf::Vec2 canvasSize, pf::Vec3 screenPoint) {
  return ScreenToCanvasPosition(
      canvasSize, {static_cast<float>(pf::Screen::width()), static_cast<float>(pf::Screen::height())}, screenPoint);
}

pf::Vec3 CanvasUtils::ScreenToCanvasPosition(const pf::Canvas& canvas, pf::Vec3 screenPoint) {
  return ScreenToCanvasPosition(CanvasSizeOf(canvas), canvas.screenSize(), screenPoint);
}

pf::Vec3 CanvasUtils::WorldToCanvasPosition(pf::Vec2 canvasSize, pf::Vec3 world, const pf::Camera* camera) {
  if (!camera) camera = pf::Camera::main();
  if (!camera) return {};
  return ViewportToCanvasPosition(canvasSize, camera->WorldToViewport(world));
}

pf::Vec3 CanvasUtils::WorldToCanvasPosition(const pf::Canvas& canvas, pf::Vec3 world, const pf::Camera* camera) {
  return WorldToCanvasPosition(CanvasSizeOf(canvas), world, camera);
}

std::vector<pf::RaycastResult> CanvasUtils::GetMouseRaycastResults() {
  return pf::EventSystem::RaycastAll(pf::Input::mousePosition());
}

pf::Transform& CanvasUtils::GetCanvasTransform(pf::Transform& t) {
  // Climbs to the root of the hierarchy, past the canvas itself when that has a parent.
  pf::Transform* top = &t;
  while (top->parent()) top = top->parent();
  return *top;
}

pf::Transform& CanvasUtils::GetCanvasTransform(pf::RectTransform& rect) { return GetCanvasTransform(rect.transform()); }
