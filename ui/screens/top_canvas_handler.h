#pragma once
// Screens with a top bar (coins, lives, settings) that popups may hide while they cover it.
class ITopCanvasHandler {
 public:
  virtual ~ITopCanvasHandler() = default;
  virtual void HideTopCanvas(bool hide) = 0;
};
