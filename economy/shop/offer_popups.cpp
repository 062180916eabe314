#include "economy/shop/offer_popups.h"

#include "economy/shop/packs.h"
#include "economy/shop/piggy_bank.h"
#include "economy/shop/subscriptions.h"
#include "platform/core/log.h"

namespace OfferPopups {

void RegisterTemplates() {
  PiggyBank::RegisterTemplate();
  Packs::RegisterTemplates();
  Subscriptions::RegisterTemplates();
}

const std::vector<std::string>& TemplateKeys() {
  static const std::vector<std::string> keys = {
      "Popups/PiggyBankPopup",         "Popups/BeginnerPackPopup",   "Popups/BoosterPackPopup",
      "Popups/AreaPackPopup",          "Popups/GoldenWeekSpecialPackPopup", "Popups/DiamondMonthCardPopup",
      "Popups/VIPMonthCardPopup"};
  return keys;
}

std::vector<SpecialIapItem> SpecialItemsFromJson(const std::vector<pf::Json>& records) {
  std::vector<SpecialIapItem> items;
  for (const auto& record : records) {
    SpecialIapItem item;
    if (record.is_object()) {
      item.SpecialOfferName = record.value("SpecialOfferName", "");
      item.StoreId = record.value("StoreId", "");
      if (auto price = record.find("usdPrice"); price != record.end() && price->is_number())
        item.usdPrice = price->get<float>();
      if (auto amount = record.find("DiamondAmount"); amount != record.end() && amount->is_number_integer())
        item.DiamondAmount = amount->get<int>();
    }
    if (item.SpecialOfferName.empty() || item.StoreId.empty()) {
      pf::Log::Error("special iap item without a name or store id left out: " + record.dump());
      continue;
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace OfferPopups
