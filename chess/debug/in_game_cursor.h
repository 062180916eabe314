#pragma once
// Makes its object follow the pointer over a canvas, in the canvas's plane.
#include "platform/core/object.h"

namespace pf {
class Canvas;
}

namespace Chess {

class InGameCursor : public pf::Component {
 public:
  pf::Ref<pf::Canvas> myCanvas;

  void Update() override;
};

}  // namespace Chess
