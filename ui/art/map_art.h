#pragma once
// The pictures of the level map: one landscape per map (meadow, beach, forest, snow, desert,
// lake, mountains, autumn, volcano, clouds), each with its own palette and scenery, seen from
// above and tall enough to fill a portrait screen once scaled. No path: the map screen draws the
// way between its level buttons itself. The area pictures of the map selection are strips of
// the same landscapes.
#include "platform/render/renderer.h"

namespace art {

constexpr int kMapLooks = 10;
constexpr int kMapWidth = 270, kMapHeight = 480;
constexpr int kAreaWidth = 270, kAreaHeight = 96;

// Look index from 0; any index wraps onto the ten looks.
pf::Image MapPicture(int look);
pf::Image AreaPicture(int look);

}  // namespace art
