#pragma once
// A small painter for our art: shapes given as signed distance functions, filled with smooth
// (anti-aliased) edges into an RGBA image.
//
// Shape coordinates are "units": the image centre is (0, 0), y goes up, and one unit is
// unit_pixels pixels (for a square picture of side S with unit_pixels = S / 2 the image spans
// -1..1). A distance function returns how far a point lies outside the shape (negative inside).
#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/renderer.h"

namespace art {

using Sdf = std::function<float(pf::Vec2)>;
using Shader = std::function<pf::Color(pf::Vec2)>;

namespace sdf {
Sdf Circle(pf::Vec2 center, float radius);
Sdf Ellipse(pf::Vec2 center, pf::Vec2 radii, float rotation_degrees = 0);
Sdf Box(pf::Vec2 center, pf::Vec2 half_size, float corner_radius = 0);
Sdf Segment(pf::Vec2 a, pf::Vec2 b, float half_width);
Sdf Polyline(std::vector<pf::Vec2> points, float half_width);
Sdf Polygon(std::vector<pf::Vec2> points);  // any simple polygon, either winding
Sdf RegularPolygon(pf::Vec2 center, float radius, int sides, float rotation_degrees = 90);
Sdf Star(pf::Vec2 center, float outer, float inner, int points, float rotation_degrees = 90);
Sdf Heart(pf::Vec2 center, float size);
Sdf Drop(pf::Vec2 center, float radius);  // a water drop, point up
Sdf Union(Sdf a, Sdf b);
Sdf Union(std::vector<Sdf> shapes);
Sdf Intersect(Sdf a, Sdf b);
Sdf Subtract(Sdf a, Sdf b);
Sdf Outline(Sdf shape, float half_width);
Sdf Grow(Sdf shape, float amount);
Sdf Move(Sdf shape, pf::Vec2 offset);
Sdf Rotate(Sdf shape, pf::Vec2 center, float degrees);
}  // namespace sdf

class Canvas {
 public:
  Canvas(int width, int height, float unit_pixels);

  void Fill(const Sdf& shape, pf::Color color);
  void Fill(const Sdf& shape, const Shader& shader);
  // Paints an image scaled into a square of the given side (units) centred at center.
  void Paint(const pf::Image& image, pf::Vec2 center, float side, float alpha = 1);
  // Multiplies the alpha of everything outside the shape away (keeps what lies inside).
  void Mask(const Sdf& shape);

  pf::Image ToImage() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  pf::Vec2 UnitOf(int x, int y) const;  // centre of pixel (x, y), rows from the top
  void Blend(size_t index, pf::Color color, float coverage);

  int width_, height_;
  float unit_;
  std::vector<float> rgba_;  // premultiplied
};

// Colour helpers.
pf::Color Mix(pf::Color a, pf::Color b, float t);
pf::Color Shade(pf::Color c, float factor);  // < 1 darker, > 1 lighter (towards white)
pf::Color Hue(float hue01, float saturation = 1, float value = 1);
float SmoothStep(float edge0, float edge1, float x);
// Shades a colour from a light top-left to a darker bottom-right, as the bubbles are lit.
Shader Lit(pf::Color base, float amount = 0.35f);

}  // namespace art
