/*
 * Shows a message with one button whose stored action runs before the popup closes, while the
 * close button just closes.
 */
#include "ui/popups/alert_popup.h"

#include "foundation/localization.h"
#include "platform/ui/text.h"

void AlertPopup::Init(const std::string& text, const std::string& buttonStr, std::function<void()> action,
                      bool hideCloseButton) {
  buttonAction = std::move(action);
  if (pf::Text* label = textLabel.Get()) label->text = text;
  if (pf::Text* label = buttonText.Get()) label->text = buttonStr;
  HideCloseButton(hideCloseButton);
}

void AlertPopup::SetText(const std::string& text) {
  if (pf::Text* label = textLabel.Get()) label->text = text;
  // Replaces the button text given to Init, so a call after Init keeps the action but not its
  // label.
  if (pf::Text* label = buttonText.Get()) label->text = Translations::Translate("OK", "OK");
}

void AlertPopup::HideCloseButton(bool hide) {
  if (pf::GameObject* button = GetCloseButton()) button->SetActive(!hide);
}

void AlertPopup::OnButtonPressed() {
  // A second press during the closing must not run the action again.
  if (IsClosing()) return;
  if (buttonAction) buttonAction();
  Close();
}

void AlertPopup::OnCloseButtonPressed() { Close(); }
