/*
 * Fills the texts of a question and runs the stored action on accept; as accepting does not close
 * the popup, each press before closing runs it again.
 */
#include "ui/popups/confirmation_popup.h"

#include "platform/ui/text.h"

void ConfirmationPopup::SetInfo(const std::string& primary, const std::string& secondary,
                                std::function<void()> onAccept) {
  if (pf::Text* label = primaryText.Get()) label->text = primary;
  if (pf::Text* label = secondaryText.Get()) label->text = secondary;
  onAcceptAction = std::move(onAccept);
}

void ConfirmationPopup::OnAcceptButtonPressed() {
  if (IsClosing()) return;
  if (onAcceptAction) onAcceptAction();
}
