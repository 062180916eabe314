#pragma once
// Developer popup "Popups/DebugEventPopup": starts every level chain of the current event over and
// adds 100 event tokens.
#include "ui/screens/popup.h"

namespace PellmoraKit {

class DebugEventPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/DebugEventPopup";
  static constexpr int kTokenGift = 100;

  // Every chain of the event that started last: its full bubble supply and level 0 (no check of
  // the event window).
  void ResetAllLevelChainsProgress();
  // Outside the event window nothing changes (the event manager logs it).
  void AddOneHundredTokens();

  static void RegisterTemplate();
};

}  // namespace PellmoraKit
