#pragma once
// The offers' popup templates and their connection to the purchase pipeline.
#include <string>
#include <vector>

#include "economy/iap_manager.h"
#include "platform/core/json.h"

namespace OfferPopups {

// "Popups/PiggyBankPopup", the four pack popups and the two month-card popups.
void RegisterTemplates();
const std::vector<std::string>& TemplateKeys();
// The special products of the configuration's records; a record that cannot be read is logged
// and left out.
std::vector<SpecialIapItem> SpecialItemsFromJson(const std::vector<pf::Json>& records);

}  // namespace OfferPopups
