#pragma once
// The templates of the game's standard popups, under the resource folder "Popups":
// "Popups/AlertPopup", "Popups/ConfirmationPopup", "Popups/FlashAlertPopup",
// "Popups/LoadingPopup" and "Popups/InfoPopup".
#include <string>
#include <vector>

namespace StandardPopups {

// Registers the templates (again: the same builders) with the resources.
void RegisterTemplates();
const std::vector<std::string>& TemplateKeys();

}  // namespace StandardPopups
