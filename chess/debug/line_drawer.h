#pragma once
// Debug lines made of objects: a bar between two points and a marker on each point, copies of
// the drawer's templates placed as its children, relative to its position. Nothing removes them.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace Chess {

class LineDrawer : public pf::Component {
 public:
  static constexpr const char* kLineTemplate = "Debug/Line";    // a bar one unit long
  static constexpr const char* kPointTemplate = "Debug/Point";  // a round marker
  // Registers the two default templates, drawn on a sorting layer in front of the others.
  static void RegisterTemplates();

  std::string lineTemplate = kLineTemplate;
  std::string pointTemplate = kPointTemplate;

  // A bar between each pair of consecutive points of each polyline, then one marker for each
  // distinct point of them all.
  void DrawLines(const std::vector<std::vector<pf::Vec2>>& lines);
  // A bar 0.15 wide from one point to the other, 0.15 longer than their distance.
  pf::GameObject* DrawLine(pf::Vec2 from, pf::Vec2 to);
  void DrawCircles(const std::vector<pf::Vec2>& points);
  // One marker, coloured white.
  pf::GameObject* HighLightPosition(pf::Vec2 pos);

 private:
  pf::GameObject* PlaceAt(const std::string& key, pf::Vec2 offset);
};

// An empty component the puzzle scenes carry.
class GravityController : public pf::Component {};

}  // namespace Chess
