#pragma once
// Conversions between world, screen, viewport and canvas coordinates, and the UI elements under
// the pointer.
#include <array>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/event_system.h"

namespace pf {
class Camera;
class Canvas;
class RectTransform;
}  // namespace pf

class CanvasUtils {
 public:
  // World centre of an unrotated rectangle from its world corners, in the order bottom left,
  // top left, top right, bottom right.
  static pf::Vec2 CanvasToWorldPoint(const std::array<pf::Vec3, 4>& corners);
  // The world centre of a UI rectangle from its world corners (screen pixels on an overlay
  // canvas; scene world points on a canvas that stands in front of a camera).
  static pf::Vec2 CanvasToWorldPoint(const pf::RectTransform& rect);

  // A viewport point (0..1) as a position relative to the centre of a canvas of that size.
  static pf::Vec3 ViewportToCanvasPosition(pf::Vec2 canvasSize, pf::Vec3 viewport);
  // The same for a canvas, sized by its rect transform.
  static pf::Vec3 ViewportToCanvasPosition(const pf::Canvas& canvas, pf::Vec3 viewport);

  // A screen point in pixels as a position relative to the canvas centre.
  static pf::Vec3 ScreenToCanvasPosition(pf::Vec2 canvasSize, pf::Vec2 screenPixels, pf::Vec3 screenPoint);
  // The same on the game screen.
  static pf::Vec3 ScreenToCanvasPosition(pf::Vec2 canvasSize, pf::Vec3 screenPoint);
  // The same for a canvas, on the screen it covers.
  static pf::Vec3 ScreenToCanvasPosition(const pf::Canvas& canvas, pf::Vec3 screenPoint);

  // A world point seen by the camera (the main camera when null) relative to the canvas centre;
  // (0, 0, 0) when there is no camera.
  static pf::Vec3 WorldToCanvasPosition(pf::Vec2 canvasSize, pf::Vec3 world, const pf::Camera* camera = nullptr);
  static pf::Vec3 WorldToCanvasPosition(const pf::Canvas& canvas, pf::Vec3 world, const pf::Camera* camera = nullptr);

  // Every UI element under the current pointer position, topmost first.
  static std::vector<pf::RaycastResult> GetMouseRaycastResults();

  // The topmost ancestor (t itself when it has no parent).
  static pf::Transform& GetCanvasTransform(pf::Transform& t);
  static pf::Transform& GetCanvasTransform(pf::RectTransform& rect);
};
