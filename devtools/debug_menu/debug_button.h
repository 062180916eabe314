#pragma once
// The debug menu's entry button and the marker of debug-only controls: both hide themselves while
// the release flag is set.
#include "platform/core/object.h"

namespace PellmoraKit {

class TestButtonController : public pf::Component {
 public:
  void Start() override;
  // The loaded scene's screen opens the debug menu.
  void TestButtonOnClick();
};

class DebugButton : public pf::Component {
 public:
  void Awake() override;
};

}  // namespace PellmoraKit
