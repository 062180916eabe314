#pragma once
// A message with one button (and a close button that may be hidden).
#include <functional>
#include <string>

#include "ui/screens/popup.h"

namespace pf {
class Text;
}

class AlertPopup : public IAlertPopup {
 public:
  pf::Ref<pf::Text> textLabel;
  pf::Ref<pf::Text> buttonText;
  std::function<void()> buttonAction;

  void Init(const std::string& text, const std::string& buttonStr, std::function<void()> buttonAction,
            bool hideCloseButton);
  // Sets the message; the button reads the translation of "OK".
  void SetText(const std::string& text) override;
  void HideCloseButton(bool hide) override;

  // Runs the button's action, then closes.
  void OnButtonPressed();
  void OnCloseButtonPressed();
};
