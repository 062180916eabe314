/*
 * Draws two kinds of debug lines through draw passes registered while the component is enabled.
 * Each kind splits the work: Segments and Shapes compute geometry without a renderer, and Draw
 * turns it into screen points and submits it. The geometry is computed afresh on every draw, so
 * changed fields show at the next one.
 */
#include "chess/debug/vector_lines.h"

#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/renderer.h"

namespace Chess {

std::vector<LineRenderer::Segment> LineRenderer::Segments() const {
  std::vector<Segment> out;
  if (lineCount <= 0) return out;
  out.reserve(static_cast<size_t>(lineCount));
  pf::Vec3 origin = transform().TransformPoint({0, 0, 0});
  for (int i = 0; i < lineCount; ++i) {
    // With 100 lines, i = 25 gives a = 0.25: a quarter turn, coloured 0.25 red and 0.75 green. a
    // stays below 1, so no line repeats the first.
    float a = static_cast<float>(i) / static_cast<float>(lineCount);
    float angle = a * 2 * 3.14159265358979f;
    out.push_back({origin, transform().TransformPoint({std::cos(angle) * radius, std::sin(angle) * radius, 0}),
                   {a, 1 - a, 0, 0.8f}});
  }
  return out;
}

void LineRenderer::OnEnable() {
  pass_ = pf::DrawPasses::Add(kDebugLinesPass, "LineRenderer", [this](pf::Renderer& r) { Draw(r); });
}

// The pass holds a raw this, so it must be removed before the component goes away.
void LineRenderer::OnDisable() { pf::DrawPasses::Remove(pass_); }

void LineRenderer::Draw(pf::Renderer& renderer) const {
  pf::Camera* camera = pf::Camera::main();
  if (!camera) return;
  for (const Segment& s : Segments()) {
    pf::Vec3 a = camera->WorldToScreen(s.from), b = camera->WorldToScreen(s.to);
    renderer.DrawLine({a.x, a.y}, {b.x, b.y}, 1, s.color);
  }
}

void VectorLines::Awake() { cam = GetComponent<pf::Camera>(); }

// Replaces whatever linePoints held, so lines of one's own must be set after Start.
void VectorLines::Start() { linePoints = {{{0, 0}, {1, 0}}, {{0, 0}, {-1, 1}}}; }

void VectorLines::InitializeLines(const std::vector<std::vector<pf::Vec2>>& newPointsList) { linePoints = newPointsList; }

// Overwrites points in place and never adds or removes any; extra lines or points in the argument
// are ignored. InitializeLines changes the shape.
void VectorLines::UpdateLines(const std::vector<std::vector<pf::Vec2>>& updatedPoints) {
  for (size_t i = 0; i < linePoints.size() && i < updatedPoints.size(); ++i)
    for (size_t j = 0; j < linePoints[i].size() && j < updatedPoints[i].size(); ++j) linePoints[i][j] = updatedPoints[i][j];
}

std::vector<VectorLines::Shape> VectorLines::Shapes(int screenWidth) const {
  std::vector<Shape> out;
  if (!drawLines) return out;
  // Half the line width as a fraction of the screen width: 4 pixels on 800 give 0.0025. A width of
  // 0 or less is replaced by 1 to avoid dividing by zero.
  float a = static_cast<float>(lineWidth) / 2 / static_cast<float>(screenWidth > 0 ? screenWidth : 1);
  for (const auto& line : linePoints) {
    if (line.size() < 2) break;  // this one and every later one stay undrawn
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      pf::Vec2 p = line[i], q = line[i + 1];
      if (lineWidth == 1) {
        out.push_back({{p, q}});
        continue;
      }
      // The unit normal of the segment; from (0, 0) to (1, 0) it is (0, -1). The four corners are
      // listed around the outline, as a polygon fill needs.
      pf::Vec2 n = pf::Vec2{q.y - p.y, p.x - q.x}.Normalized();
      out.push_back({{p - n * a, p + n * a, q + n * a, q - n * a}});
    }
  }
  return out;
}

void VectorLines::OnEnable() {
  pass_ = pf::DrawPasses::Add(kDebugLinesPass, "VectorLines", [this](pf::Renderer& r) { Draw(r); });
}

void VectorLines::OnDisable() { pf::DrawPasses::Remove(pass_); }

void VectorLines::Draw(pf::Renderer& renderer) const {
  // Only after its own camera drew the scene: the world pass draws through the main camera.
  if (!cam || cam.Get() != pf::Camera::main()) return;
  for (const Shape& shape : Shapes(cam->pixelWidth())) {
    std::vector<pf::Vec2> screen;
    for (pf::Vec2 p : shape.points) {
      pf::Vec3 s = cam->ViewportToScreen({p.x, p.y, 0});
      screen.push_back({s.x, s.y});
    }
    // Two points mean a thin line, four mean a quad.
    if (screen.size() == 2)
      renderer.DrawLine(screen[0], screen[1], 1, lineColor);
    else
      renderer.FillPolygon(screen, lineColor);
  }
}

}  // namespace Chess
