#pragma once
// Covers the screen while a remote request runs; hides the screen's top bar meanwhile.
#include "ui/screens/popup.h"

class LoadingPopup : public ILoadingPopup {
 public:
  // Hides the parent screen's top bar when it has one.
  void Init() override;
  // Closes, then shows the top bar again.
  void Close() override;
};
