/*
 * Turns configuration JSON into typed product records and refuses a whole asset at its first bad
 * record. Each parser gives ReadList a lambda that fills one record through a Reader. A failure
 * travels back as text in the caller's error string, gaining the list's name and the record's
 * index on the way. The parsers then return nothing, and the loading functions log the text and
 * hand out an empty result, so callers get either a complete asset or none of it.
 */
#include "economy/shop/product_config.h"

#include "platform/core/log.h"
#include "platform/core/resources.h"

namespace ProductConfig {
namespace {

// Reads the listed members of one record; false (with the member named in error) when one is
// missing or of the wrong kind.
struct Reader {
  // Both members are references, so a Reader must not outlive the record and the text it was built
  // on. ReadList makes a new one for each record.
  const pf::Json& record;
  std::string& error;
  bool Text(const char* name, std::string& out, bool required = true) {
    auto it = record.find(name);
    // An absent optional member counts as success and leaves out untouched, so the default already
    // in the field stands. A member that is present must have the right kind even when it is
    // optional.
    if (it == record.end()) return !required || Fail(name, "missing");
    if (!it->is_string()) return Fail(name, "not a text");
    out = it->get<std::string>();
    return true;
  }
  template <class N>
  bool Number(const char* name, N& out, bool required = true) {
    auto it = record.find(name);
    if (it == record.end()) return !required || Fail(name, "missing");
    if (!it->is_number()) return Fail(name, "not a number");
    // A whole-number field refuses 2.5 instead of cutting it down to 2, while a floating-point
    // field takes any JSON number.
    if constexpr (std::is_integral_v<N>) {
      if (!it->is_number_integer()) return Fail(name, "not a whole number");
    }
    out = it->get<N>();
    return true;
  }
  // Flags have no required form: an absent one keeps the field's default, and a number such as 1
  // is refused rather than read as true.
  bool Flag(const char* name, bool& out) {
    auto it = record.find(name);
    if (it == record.end()) return true;
    if (!it->is_boolean()) return Fail(name, "not true or false");
    out = it->get<bool>();
    return true;
  }
  // An optional object of texts by language: {"English": "...", "Japanese": "..."}.
  bool Titles(const char* name, std::map<std::string, std::string>& out) {
    auto it = record.find(name);
    if (it == record.end()) return true;
    if (!it->is_object()) return Fail(name, "not an object of texts by language");
    // Languages read before a bad one are already in out when this fails; ReadList then discards
    // the half-filled entry.
    for (auto entry = it->begin(); entry != it->end(); ++entry) {
      if (!entry.value().is_string()) return Fail(name, "a language's text is not a text");
      out[entry.key()] = entry.value().get<std::string>();
    }
    return true;
  }
  // The result is false whatever the reason, so a check can end in "return Fail(...)" or
  // "condition || Fail(...)" and both set the message and stop the record.
  bool Fail(const char* name, const char* why) {
    error = std::string(name) + ": " + why;
    return false;
  }
};

// Fills out from the array under key, calling read(Reader&, T&) for each record in order. An
// absent key is a valid empty list; any other kind than an array is an error. On failure out keeps
// the records before the bad one, so a caller must drop it, as the parsers below do by returning
// nullopt.
template <class T, class F>
bool ReadList(const pf::Json& json, const char* key, std::vector<T>& out, std::string& error, F read) {
  auto it = json.find(key);
  if (it == json.end()) return true;
  if (!it->is_array()) {
    error = std::string(key) + ": not a list";
    return false;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    const pf::Json& record = (*it)[i];
    std::string why;
    T entry;
    if (!record.is_object()) why = "not an object";
    else {
      // The Reader writes into the local why, not into error, so that the list's name and index
      // can be put in front of it below.
      Reader r{record, why};
      if (read(r, entry)) {
        out.push_back(std::move(entry));
        continue;
      }
    }
    // Reached only by a refused record, since a good one continues the loop. A third IapItems
    // record without a price gives "IapItems[2]: usdPrice: missing".
    error = std::string(key) + "[" + std::to_string(i) + "]: " + why;
    return false;
  }
  return true;
}

}  // namespace

std::optional<IapProductLists> ListsFromJson(const pf::Json& json, std::string& error) {
  if (!json.is_object()) {
    error = "not an object";
    return std::nullopt;
  }
  IapProductLists lists;
  // Discount, MostPopular, BestValue and CoinIcon may be left out; the other members must be
  // present in every record.
  bool ok = ReadList(json, "IapItems", lists.IapItems, error, [](Reader& r, IapItem& e) {
    return r.Text("StoreId", e.StoreId) && r.Number("usdPrice", e.usdPrice) && r.Number("NumCoins", e.NumCoins) &&
           r.Number("Discount", e.Discount, false) && r.Flag("MostPopular", e.MostPopular) &&
           r.Flag("BestValue", e.BestValue) && r.Number("CoinIcon", e.CoinIcon, false);
  });
  // The "ok &&" skips the remaining lists after a failure, so error still holds the first reason.
  ok = ok && ReadList(json, "IapPacks", lists.IapPacks, error, [](Reader& r, IapPackItem& e) {
    if (!(r.Number("usdPrice", e.usdPrice) && r.Text("packageName", e.packageName) && r.Text("StoreId", e.StoreId)))
      return false;
    // StoreId has to be read before this point because the reward parser receives it. A pack
    // without "iapRewards" passes an empty array on.
    auto rewards = IapPack::IapReward::ListFromJson(r.record.value("iapRewards", pf::Json::array()), e.StoreId);
    if (!rewards) return r.Fail("iapRewards", "a reward that cannot be granted");
    e.iapRewards = std::move(*rewards);
    return true;
  });
  ok = ok && ReadList(json, "SpecialIapItems", lists.SpecialIapItems, error, [](Reader& r, SpecialIapItem& e) {
    return r.Text("SpecialOfferName", e.SpecialOfferName) && r.Text("StoreId", e.StoreId) &&
           r.Number("usdPrice", e.usdPrice) && r.Number("DiamondAmount", e.DiamondAmount, false);
  });
  ok = ok && ReadList(json, "subscriptionItems", lists.subscriptionItems, error, [](Reader& r, SubscriptionItem& e) {
    return r.Text("StoreId", e.StoreId) && r.Number("usdPrice", e.usdPrice) &&
           r.Text("purchaseSucceedAlertToken", e.purchaseSucceedAlertToken, false) && r.Text("entryName", e.entryName);
  });
  if (!ok) return std::nullopt;
  return lists;
}

IapProductLists LoadLists(const std::string& key) {
  if (auto json = pf::Resources::LoadJson(key)) {
    std::string error;
    // An accepted configuration may still have empty lists, because an absent list is no error.
    // The result alone therefore does not tell a refused asset from one without products.
    if (auto lists = ListsFromJson(*json, error)) return *lists;
    pf::Log::Error("store product lists of " + key + " refused: " + error);
  }
  return {};
}

std::optional<std::vector<pf::StoreProduct>> CatalogueFromJson(const pf::Json& json, std::string& error) {
  std::vector<pf::StoreProduct> products;
  if (!json.is_object()) {
    error = "not an object";
    return std::nullopt;
  }
  bool ok = ReadList(json, "products", products, error, [](Reader& r, pf::StoreProduct& p) {
    // This default survives when the record has no "type", so such a product is a consumable.
    std::string type = "Consumable";
    if (!(r.Text("id", p.id) && r.Number("price", p.price) && r.Text("currency", p.currency, false) &&
          r.Text("type", type, false) && r.Titles("title", p.titles)))
      return false;
    // The names are compared exactly, so "consumable" in lower case is refused instead of falling
    // back to the default.
    if (type == "Consumable") p.type = pf::ProductType::Consumable;
    else if (type == "NonConsumable") p.type = pf::ProductType::NonConsumable;
    else if (type == "Subscription") p.type = pf::ProductType::Subscription;
    else return r.Fail("type", "not Consumable, NonConsumable or Subscription");
    // A price of 0 is accepted; -1 in the first record refuses the catalogue with "products[0]:
    // price: below 0".
    return p.price >= 0 || r.Fail("price", "below 0");
  });
  if (!ok) return std::nullopt;
  return products;
}

std::vector<pf::StoreProduct> LoadCatalogue(const std::string& key) {
  if (auto json = pf::Resources::LoadJson(key)) {
    std::string error;
    if (auto products = CatalogueFromJson(*json, error)) return *products;
    pf::Log::Error("store catalogue " + key + " refused: " + error);
  }
  return {};
}

// An id that stands in two lists appears twice. Subscriptions are included here, unlike in
// PurchaseManager::ProductIds.
std::vector<std::string> StoreIds(const IapProductLists& lists) {
  std::vector<std::string> ids;
  for (const auto& e : lists.IapItems) ids.push_back(e.StoreId);
  for (const auto& e : lists.IapPacks) ids.push_back(e.StoreId);
  for (const auto& e : lists.SpecialIapItems) ids.push_back(e.StoreId);
  for (const auto& e : lists.subscriptionItems) ids.push_back(e.StoreId);
  return ids;
}

}  // namespace ProductConfig

std::optional<ProductSystem> ProductSystem::FromJson(const pf::Json& json, std::string& error) {
  ProductSystem system;
  if (!json.is_object()) {
    error = "not an object";
    return std::nullopt;
  }
  // All four members are required, although Product has defaults for them: a row that leaves out
  // "amount" is refused, not sold as 1.
  bool ok = ProductConfig::ReadList(json, "products", system.products, error, [](ProductConfig::Reader& r, Product& p) {
    std::string currency;
    if (!(r.Number("itemId", p.itemId) && r.Number("amount", p.amount) && r.Text("entityType", currency) &&
          r.Number("price", p.price)))
      return false;
    if (currency == "Coin") p.entityType = EntityType::Coin;
    else if (currency == "Gem") p.entityType = EntityType::Gem;
    else return r.Fail("entityType", "a price is paid in Coin or Gem");
    // Unlike the store catalogue, which accepts a price of 0, the item shop needs at least 1 for
    // both amount and price.
    if (p.amount < 1) return r.Fail("amount", "below 1");
    return p.price >= 1 || r.Fail("price", "below 1");
  });
  if (!ok) return std::nullopt;
  return system;
}

ProductSystem ProductSystem::Load(const std::string& key) {
  if (auto json = pf::Resources::LoadJson(key)) {
    std::string error;
    // One bad row empties the whole item shop, since FromJson returns no partial system.
    if (auto system = FromJson(*json, error)) return *system;
    pf::Log::Error("item shop " + key + " refused: " + error);
  }
  return {};
}
