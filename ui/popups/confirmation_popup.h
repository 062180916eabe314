#pragma once
// A question with an accept button; the popup stays open after accepting (the action closes it
// when it wants), the close button declines.
#include <functional>
#include <string>

#include "ui/screens/popup.h"

namespace pf {
class Text;
}

class ConfirmationPopup : public Popup {
 public:
  pf::Ref<pf::Text> primaryText;    // optional
  pf::Ref<pf::Text> secondaryText;  // optional
  std::function<void()> onAcceptAction;

  // Sets each text whose label exists and stores the action.
  void SetInfo(const std::string& primary, const std::string& secondary, std::function<void()> onAccept);
  void OnAcceptButtonPressed();
};
