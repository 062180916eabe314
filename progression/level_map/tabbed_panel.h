#pragma once
// A panel of the level map's panel group with tabs of its own, which the map's links switch
// (the profile tab's hub implements it).

namespace PellmoraKit {

class TabbedPanel {
 public:
  virtual ~TabbedPanel() = default;
  // Switches to that tab as its button would; the current tab, one out of range or a locked bar
  // change nothing.
  virtual void ToTab(int tabIdx) = 0;
};

}  // namespace PellmoraKit
