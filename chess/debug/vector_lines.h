#pragma once
// Debug lines drawn straight on the screen after the world, through the renderer's geometry
// (coloured lines and quads, alpha blended, no culling, no depth). Nothing is drawn without a
// renderer.
//
// LineRenderer: a fan of lineCount lines of the given radius around its object, green at angle 0
// running to red as the angle grows, through the main camera.
// VectorLines, on a camera: polylines in that camera's viewport ((0, 0) lower left, (1, 1) upper
// right), one pixel lines, or quads lineWidth pixels wide.
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/draw_passes.h"

namespace pf {
class Camera;
class Renderer;
}  // namespace pf

namespace Chess {

// After the world pass, before the UI.
inline constexpr int kDebugLinesPass = pf::DrawPasses::kWorld + 50;

class LineRenderer : public pf::Component {
 public:
  int lineCount = 100;
  float radius = 3;

  struct Segment {
    pf::Vec3 from, to;  // world
    pf::Color color;
  };
  // The lines of the fan, in world space.
  std::vector<Segment> Segments() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  void Draw(pf::Renderer& renderer) const;
  pf::DrawPassId pass_ = 0;
};

class VectorLines : public pf::Component {
 public:
  pf::Color lineColor = pf::Color::White();
  int lineWidth = 1;
  bool drawLines = true;
  pf::Ref<pf::Camera> cam;
  std::vector<std::vector<pf::Vec2>> linePoints;

  // One shape per segment: two points for a thin line, four corners for a quad.
  struct Shape {
    std::vector<pf::Vec2> points;  // viewport
  };
  // What the drawing step draws on a screen that many pixels wide.
  std::vector<Shape> Shapes(int screenWidth) const;

  void InitializeLines(const std::vector<std::vector<pf::Vec2>>& newPointsList);
  // Takes each point from the same place of updatedPoints, which has at least the same shape.
  void UpdateLines(const std::vector<std::vector<pf::Vec2>>& updatedPoints);

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Draw(pf::Renderer& renderer) const;
  pf::DrawPassId pass_ = 0;
};

}  // namespace Chess
