#pragma once
// The store's product records as the configuration holds them: the four product lists of
// "Configuration/GameConfiguration", the simulated store's catalogue
// ("Configuration/StoreCatalogue") and the item shop's rows ("Configuration/ProductSystem").
#include <optional>
#include <string>
#include <vector>

#include "economy/entity_type.h"
#include "economy/iap_manager.h"
#include "platform/core/json.h"
#include "platform/store/store.h"

namespace ProductConfig {

// The lists "IapItems", "IapPacks", "SpecialIapItems" and "subscriptionItems" of a game
// configuration. A record with a wrong field, or a pack whose rewards cannot all be granted, refuses
// the whole lists with a reason in error.
std::optional<IapProductLists> ListsFromJson(const pf::Json& configuration, std::string& error);
// The lists of the configuration asset; empty lists (with an error line) when it is missing or refused.
IapProductLists LoadLists(const std::string& key = "Configuration/GameConfiguration");

// {"products": [{"id": "...", "type": "Consumable"|"NonConsumable"|"Subscription", "price": 4.99,
//  "currency": "USD", "title": {"English": "60 Diamonds", "Japanese": "..."}}]}; the title is optional.
std::optional<std::vector<pf::StoreProduct>> CatalogueFromJson(const pf::Json& json, std::string& error);
std::vector<pf::StoreProduct> LoadCatalogue(const std::string& key = "Configuration/StoreCatalogue");

// Every store id of the four lists, in list order (IapItems, IapPacks, SpecialIapItems, subscriptions).
std::vector<std::string> StoreIds(const IapProductLists& lists);

}  // namespace ProductConfig

// The item shop's rows: an item sold for coins or diamonds.
class ProductSystem {
 public:
  struct Product {
    int itemId = 0;   // catalogue item sold
    int amount = 1;   // items per unit bought
    EntityType entityType = EntityType::Coin;  // currency of the price
    int price = 0;    // of one unit
  };
  std::vector<Product> products;

  // {"products": [{"itemId": 2, "amount": 1, "entityType": "Coin", "price": 300}]}; a row priced in
  // anything but coins or diamonds, or with a price or amount below 1, refuses the asset.
  static std::optional<ProductSystem> FromJson(const pf::Json& json, std::string& error);
  // Empty rows (with an error line) when the asset is missing or refused.
  static ProductSystem Load(const std::string& key = "Configuration/ProductSystem");
};
