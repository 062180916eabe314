#pragma once
// The offers' popup templates and their connection to the purchase pipeline.
#include <string>
#include <vector>


namespace OfferPopups {

// "Popups/PiggyBankPopup", the four pack popups and the two month-card popups.
void RegisterTemplates();
const std::vector<std::string>& TemplateKeys();

}  // namespace OfferPopups
