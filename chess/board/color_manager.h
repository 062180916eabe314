#pragma once
// The chess board's colours and the manager that holds them for the scene.
#include "foundation/singleton.h"
#include "platform/core/math.h"

namespace Chess {

struct ColorPalette {
  pf::Color DarkTileColor{0.46f, 0.31f, 0.20f, 1};
  pf::Color brightTileColor{0.93f, 0.85f, 0.70f, 1};
  pf::Color DarkPieceColor{0.12f, 0.10f, 0.09f, 1};
  pf::Color brightPieceColor{0.98f, 0.97f, 0.94f, 1};
};

class ColorManager : public Singleton<ColorManager> {
 public:
  ColorPalette colorPalette;
};

}  // namespace Chess
