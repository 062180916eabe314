#pragma once
// A sheet of every picture of the game's art with its name, for looking the art over.
#include <string>
#include <vector>

#include "platform/render/renderer.h"

namespace ArtGallery {

struct Cell {
  std::string key;    // the art key, e.g. "Blocker/Stone"
  std::string label;  // what is written under it
  pf::Rect cell;      // the cell on the screen (pixels, lower-left origin)
  pf::Rect picture;
  pf::Rect labelBox;
  pf::TextStyle style;  // the label's; it fits in labelBox
};

// The smallest label text, in pixels, on the game's 540 pixels wide screen; larger screens scale
// it up.
constexpr float kMinLabelPixels = 12;

// Cells in rows from the top of the renderer's screen, one per art key.
std::vector<Cell> Layout(pf::Renderer& renderer);
void Draw(pf::Renderer& renderer);

}  // namespace ArtGallery
