#pragma once
// Conversions between world, screen, viewport and canvas coordinates.
#include <array>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pf {
class Camera;
}

class CanvasUtils {
 public:
  // World centre of an unrotated rectangle from its world corners, in the order bottom left,
  // top left, top right, bottom right.
  static pf::Vec2 CanvasToWorldPoint(const std::array<pf::Vec3, 4>& corners);
  // A viewport point (0..1) as a position relative to the centre of a canvas of that size.
  static pf::Vec3 ViewportToCanvasPosition(pf::Vec2 canvasSize, pf::Vec3 viewport);
  // A screen point in pixels as a position relative to the canvas centre.
  static pf::Vec3 ScreenToCanvasPosition(pf::Vec2 canvasSize, pf::Vec2 screenPixels, pf::Vec3 screenPoint);
  // The same on the game screen.
  static pf::Vec3 ScreenToCanvasPosition(pf::Vec2 canvasSize, pf::Vec3 screenPoint);
  // A world point seen by the camera (the main camera when null) relative to the canvas centre;
  // (0, 0, 0) when there is no camera.
  static pf::Vec3 WorldToCanvasPosition(pf::Vec2 canvasSize, pf::Vec3 world, const pf::Camera* camera = nullptr);
  // The topmost ancestor (t itself when it has no parent).
  static pf::Transform& GetCanvasTransform(pf::Transform& t);
};
