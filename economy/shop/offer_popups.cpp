/*
 * Registers the popup templates of the piggy bank, the packs and the subscriptions in one call,
 * and lists seven popup keys.
 */
#include "economy/shop/offer_popups.h"

#include "economy/shop/packs.h"
#include "economy/shop/piggy_bank.h"
#include "economy/shop/subscriptions.h"

namespace OfferPopups {

void RegisterTemplates() {
  PiggyBank::RegisterTemplate();
  Packs::RegisterTemplates();
  Subscriptions::RegisterTemplates();
}

const std::vector<std::string>& TemplateKeys() {
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const std::vector<std::string> keys = {
      "Popups/PiggyBankPopup",         "Popups/BeginnerPackPopup",   "Popups/BoosterPackPopup",
      "Popups/AreaPackPopup",          "Popups/GoldenWeekSpecialPackPopup", "Popups/DiamondMonthCardPopup",
      "Popups/VIPMonthCardPopup"};
  return keys;
}

}  // namespace OfferPopups
