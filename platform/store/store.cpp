/*
 * Simulates a shop: purchases become signed transactions that wait in pending until the game
 * confirms them. Purchase checks the request and gets an answer from the script, the confirm
 * callback or a default success; Complete then signs, saves and delivers the entry. Confirming
 * moves a lasting product to owned, while a consumable just leaves pending. Both lists are saved
 * after they change, and Initialize must run first, since it loads them and delivers again what
 * was not confirmed. Load accepts an entry only if its signed receipt agrees with it.
 */
#include "platform/store/store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/core/crypto.h"
#include "platform/core/json.h"
#include "platform/core/log.h"

namespace pf {

// Two decimals after the currency: 4.5 with "EUR" gives "EUR 4.50".
std::string StoreProduct::PriceText() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", price);
  return currency + " " + buf;
}

// Tries the language asked for, then English, then the first title that is not empty, and finally
// the id. Empty titles count as missing. The reference points into the product, so it must not
// outlive it.
const std::string& StoreProduct::Title(const std::string& language) const {
  for (const std::string& wanted : {language, std::string("English")})
    if (auto it = titles.find(wanted); it != titles.end() && !it->second.empty()) return it->second;
  for (const auto& [name, title] : titles)
    if (!title.empty()) return title;
  return id;
}

const char* ReasonName(PurchaseFailureReason reason) {
  switch (reason) {
    case PurchaseFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
    case PurchaseFailureReason::ExistingPurchasePending: return "ExistingPurchasePending";
    case PurchaseFailureReason::ProductUnavailable: return "ProductUnavailable";
    case PurchaseFailureReason::SignatureInvalid: return "SignatureInvalid";
    case PurchaseFailureReason::UserCancelled: return "UserCancelled";
    case PurchaseFailureReason::PaymentDeclined: return "PaymentDeclined";
    case PurchaseFailureReason::DuplicateTransaction: return "DuplicateTransaction";
    case PurchaseFailureReason::Unknown: break;
  }
  return "Unknown";
}

// An empty variable counts as unset. Receipts are tied to the key: a store built with another one
// refuses the saved entries when it loads them.
std::string SimulatedStore::SigningKey() {
  if (const char* k = std::getenv("PELLMORA_STORE_KEY"); k && *k) return k;
  return "pellmora-simulated-store-local-key";
}

SimulatedStore::SimulatedStore(DataFiles dataFiles, std::string signingKey)
    : files(std::move(dataFiles)), key(std::move(signingKey)) {}

// Uses the replaceable clock if one is set. Without the clamp, a badly set clock could date a
// purchase outside the range that ReadEntry accepts, and the next Load would refuse it.
int64_t SimulatedStore::Now() const {
  const int64_t raw = now ? now()
                          : std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
  return std::clamp<int64_t>(raw, 0, kLatestDate);
}

// The pointer leads into catalogue, so it is valid until Initialize replaces the products; null
// means an unknown id.
const StoreProduct* SimulatedStore::GetProduct(const std::string& productId) const {
  for (const auto& p : catalogue)
    if (p.id == productId) return &p;
  return nullptr;
}

// The purchase is turned into text first and that text is signed and embedded as a string, so
// ReadSigned can hash exactly the same bytes without depending on how JSON is formatted. The
// deferred mark is inside the signed part.
std::string SimulatedStore::NewReceipt(const std::string& transactionId, const std::string& productId, int64_t at,
                                       bool deferred) const {
  Json purchase = {{"orderId", transactionId}, {"productId", productId}, {"purchaseTime", at}};
  if (deferred) purchase["deferred"] = true;
  const std::string data = purchase.dump();
  const std::string payload = Json{{"json", data}, {"signature", HmacSha256Hex(key, data)}}.dump();
  return OrderedJson{{"Store", "SimulatedStore"}, {"TransactionID", transactionId}, {"Payload", payload}}.dump();
}

namespace {

// The text member of an object; nothing when it is missing or not a text.
std::optional<std::string> TextOf(const Json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<SignedPurchase> Refuse(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return std::nullopt;
}

}  // namespace

// A correctly signed purchase is still refused here while it waits for approval; ReadSigned itself
// accepts it and reports the mark, which ReadEntry needs.
std::optional<SignedPurchase> SimulatedStore::ReadReceipt(const std::string& receipt, std::string* why) const {
  bool deferred = false;
  auto purchase = ReadSigned(receipt, deferred, why);
  if (purchase && deferred) return Refuse(why, "the purchase waits for approval");
  return purchase;
}

// Unwraps the receipt from the outside in: wrapper, payload, signature, purchase data. deferred is
// set only on the way to success, so callers give it a starting value.
std::optional<SignedPurchase> SimulatedStore::ReadSigned(const std::string& receipt, bool& deferred,
                                                         std::string* why) const {
  std::string error;
  auto wrapper = TryParseJson(receipt, error);
  if (!wrapper || !wrapper->is_object()) return Refuse(why, "the receipt is not a JSON object");
  auto payloadText = TextOf(*wrapper, "Payload");
  if (!payloadText) return Refuse(why, "the receipt has no payload");
  auto payload = TryParseJson(*payloadText, error);
  if (!payload || !payload->is_object()) return Refuse(why, "the payload is not a JSON object");
  auto data = TextOf(*payload, "json");
  auto signature = TextOf(*payload, "signature");
  if (!data || !signature) return Refuse(why, "the payload has no purchase data or no signature");
  if (!SameSecret(HmacSha256Hex(key, *data), *signature)) return Refuse(why, "the signature does not match");
  // Signed by this store, so well formed unless the key leaked; read with the checks all the same.
  auto purchase = TryParseJson(*data, error);
  if (!purchase || !purchase->is_object()) return Refuse(why, "the purchase data is not a JSON object");
  SignedPurchase out;
  auto order = TextOf(*purchase, "orderId");
  auto product = TextOf(*purchase, "productId");
  // A missing or unusable time becomes -1, which the range check below refuses; 0 remains a valid
  // date.
  const int64_t time =
      purchase->contains("purchaseTime") ? JsonToInt<int64_t>((*purchase)["purchaseTime"]).value_or(-1) : -1;
  if (!order || order->empty() || !product || product->empty() || time < 0 || time > kLatestDate)
    return Refuse(why, "the purchase data lacks its transaction, product or date");
  // The wrapper's id is outside the signed text, so it must equal the signed one. A missing id
  // compares unequal and is refused too.
  if (TextOf(*wrapper, "TransactionID") != order) return Refuse(why, "the receipt names another transaction");
  auto mark = purchase->find("deferred");
  deferred = mark != purchase->end() && *mark == true;
  out.transactionId = *order;
  out.productId = *product;
  out.purchaseTime = time;
  return out;
}

// Turns one saved object into an entry, or returns nothing with the first reason in why. The
// fields are read first and then held against the signed receipt.
std::optional<SimulatedStore::Entry> SimulatedStore::ReadEntry(const Json& e, bool isOwned, std::string& why) const {
  if (!e.is_object()) {
    why = "not an object";
    return std::nullopt;
  }
  Entry entry;
  // A missing optional text passes and leaves the target as it was; a required one must be present
  // and not empty.
  auto text = [&](const char* name, std::string& into, bool required) {
    auto it = e.find(name);
    if (it == e.end() && !required) return true;
    if (it == e.end() || !it->is_string() || (required && it->get_ref<const std::string&>().empty())) {
      why = std::string("\"") + name + "\" is not a text";
      return false;
    }
    into = it->get<std::string>();
    return true;
  };
  auto flag = [&](const char* name, bool& into) {
    auto it = e.find(name);
    if (it == e.end()) return true;
    if (!it->is_boolean()) {
      why = std::string("\"") + name + "\" is not true or false";
      return false;
    }
    into = it->get<bool>();
    return true;
  };
  // A missing date also passes and keeps the value already in the target, which the reading of
  // cancelledAt relies on.
  auto date = [&](const char* name, int64_t& into) {
    auto it = e.find(name);
    if (it == e.end()) return true;
    auto n = JsonToInt<int64_t>(*it);
    if (!n || *n < 0 || *n > kLatestDate) {
      why = std::string("\"") + name + "\" " + it->dump() + " is not a date";
      return false;
    }
    into = *n;
    return true;
  };
  if (!text("transaction", entry.tx.transactionId, true) || !text("product", entry.tx.productId, true) ||
      !text("receipt", entry.tx.receipt, false) || !date("purchased", entry.purchased) ||
      !flag("deferred", entry.deferred) || !flag("cancelled", entry.cancelled))
    return std::nullopt;
  // The default for entries without this date, so it has to follow the reading of "purchased". A
  // cancelled entry lacking it then ends with its first period.
  entry.cancelledAt = entry.purchased;
  if (!date("cancelledAt", entry.cancelledAt)) return std::nullopt;
  if (entry.deferred && isOwned) {
    why = "an owned purchase cannot wait for approval";
    return std::nullopt;
  }
  // A deferred entry holds the signed mark of its wait, which is no receipt to grant (or, saved by
  // an older game, its receipt); an approved one its receipt.
  std::string receiptWhy;
  bool signedDeferred = false;
  auto signedPurchase = ReadSigned(entry.tx.receipt, signedDeferred, &receiptWhy);
  // Changing the flag in the file is not enough to approve a waiting purchase: the signed mark
  // still says deferred, and the entry is refused.
  if (signedPurchase && signedDeferred && !entry.deferred) {
    signedPurchase.reset();
    receiptWhy = "it waits for approval";
  }
  if (!signedPurchase) {
    why = "its receipt is refused: " + receiptWhy;
    return std::nullopt;
  }
  if (signedPurchase->transactionId != entry.tx.transactionId || signedPurchase->productId != entry.tx.productId ||
      signedPurchase->purchaseTime != entry.purchased) {
    why = "it does not match its signed purchase (" + signedPurchase->transactionId + " of " +
          signedPurchase->productId + ")";
    return std::nullopt;
  }
  return entry;
}

// Searches both lists, so a transaction id is accepted once across the whole file.
bool SimulatedStore::Knows(const std::string& transactionId) const {
  for (const auto* list : {&pending, &owned})
    for (const auto& e : *list)
      if (e.tx.transactionId == transactionId) return true;
  return false;
}

void SimulatedStore::Load() {
  pending.clear();
  owned.clear();
  auto text = files.Read(FILE_NAME);
  if (!text) return;
  auto json = ParseJson(*text, "store transactions");
  // A missing list is fine and reads as empty. The lambda dereferences json, so the null test must
  // stay ahead of it in the condition below.
  auto isList = [&](const char* name) { return !json->contains(name) || (*json)[name].is_array(); };
  if (!json || !json->is_object() || !isList("pending") || !isList("owned")) {
    Log::Error("store transactions unreadable, kept aside: not an object of lists");
    files.MoveAside(FILE_NAME);
    return;
  }
  int refused = 0;
  auto read = [&](const char* name, std::vector<Entry>& into, bool isOwned) {
    if (!json->contains(name)) return;
    for (const Json& e : (*json)[name]) {
      std::string why;
      auto entry = ReadEntry(e, isOwned, why);
      if (entry && Knows(entry->tx.transactionId)) {
        why = "it repeats transaction " + entry->tx.transactionId;
        entry.reset();
      }
      if (!entry) {
        ++refused;
        Log::Error(std::string("store: a ") + (isOwned ? "owned" : "pending") + " transaction is refused: " + why);
        continue;
      }
      into.push_back(std::move(*entry));
    }
  };
  // Owned goes first: if a transaction stands in both lists, the owned entry is kept and the
  // pending one is refused as a repeat.
  read("owned", owned, true);
  read("pending", pending, false);
  if (refused == 0) return;
  // The file as it was stays aside; the entries that were accepted are written anew.
  files.MoveAside(FILE_NAME);
  Save();
}

// Writes both lists whole. A failure is logged and not reported to the caller; the lists in memory
// stay in effect.
void SimulatedStore::Save() const {
  auto write = [](const std::vector<Entry>& list) {
    Json out = Json::array();
    for (const auto& e : list)
      out.push_back({{"transaction", e.tx.transactionId}, {"product", e.tx.productId}, {"receipt", e.tx.receipt},
                     {"purchased", e.purchased}, {"deferred", e.deferred}, {"cancelled", e.cancelled},
                     {"cancelledAt", e.cancelledAt}});
    return out;
  };
  if (!files.Write(FILE_NAME, Json{{"pending", write(pending)}, {"owned", write(owned)}}.dump()))
    Log::Error("store transactions could not be saved");
}

// Delivery does not remove the entry from pending. Until it is confirmed or discarded, the next
// Initialize delivers it again, so a handler can see the same transaction more than once.
void SimulatedStore::Deliver(const Entry& entry) {
  if (onPurchaseCompleted) onPurchaseCompleted(entry.tx);
}

void SimulatedStore::Initialize(std::vector<StoreProduct> products) {
  catalogue = std::move(products);
  Load();
  // Set before the deliveries, so a handler that starts a purchase is not turned away as
  // PurchasingUnavailable.
  initialized = true;
  const auto waiting = pending;  // a handler may confirm while we deliver
  for (const auto& e : waiting)
    if (!e.deferred) Deliver(e);
}

void SimulatedStore::Fail(const std::string& productId, PurchaseFailureReason why) {
  Log::Info(std::string("purchase of ") + productId + " failed: " + ReasonName(why));
  if (onPurchaseFailed) onPurchaseFailed(productId, why);
}

// The checks run from the general to the particular, and the first that fails decides the reason
// reported. A scripted answer is taken off the queue before them, so a refused purchase uses one
// up as well.
void SimulatedStore::Purchase(const std::string& productId) {
  std::optional<ScriptedAnswer> scripted;
  if (!script.empty()) {
    scripted = script.front();
    script.pop_front();
  }
  if (!initialized) return Fail(productId, PurchaseFailureReason::PurchasingUnavailable);
  const StoreProduct* product = GetProduct(productId);
  if (!product) return Fail(productId, PurchaseFailureReason::ProductUnavailable);
  // One open question blocks purchases of every product, not just the one being asked about.
  if (!confirming.empty()) return Fail(productId, PurchaseFailureReason::ExistingPurchasePending);
  // This holds for consumables and deferred entries too: the same product can be bought again once
  // its earlier transaction is confirmed or discarded.
  for (const auto& e : pending)
    if (e.tx.productId == productId) return Fail(productId, PurchaseFailureReason::ExistingPurchasePending);
  // Pending entries were ruled out above, so HasReceipt here means owned. A subscription blocks a
  // new purchase only while it runs; a lapsed one may be bought again.
  if (product->type != ProductType::Consumable) {
    auto info = GetSubscriptionInfo(productId);
    bool owns = product->type == ProductType::NonConsumable ? HasReceipt(productId)
                                                             : info && info->expired == StoreAnswer::False;
    if (owns) return Fail(productId, PurchaseFailureReason::DuplicateTransaction);
  }
  if (scripted || !confirm) return Complete(productId, scripted.value_or(ScriptedAnswer::Success()));
  // Set before the callback is called, because it may answer at once and the lambda compares
  // against this value.
  confirming = productId;
  // The answer may come after the store is destroyed. The weak pointer detects that, and it has to
  // be tested first, since confirming is a member of the store.
  confirm(*product, [this, productId, alive = std::weak_ptr<int>(alive)](bool buy) {
    if (alive.expired() || confirming != productId) return;
    // Cleared before Complete, whose handlers may start another purchase that would otherwise fail
    // as ExistingPurchasePending.
    confirming.clear();
    Complete(productId, buy ? ScriptedAnswer::Success() : ScriptedAnswer::Fail(PurchaseFailureReason::UserCancelled));
  });
}

// The entry is saved before it is delivered, so a crash in between loses nothing: the next
// Initialize finds it in pending. A deferred one stops after the save and waits for
// CompleteDeferred.
void SimulatedStore::Complete(const std::string& productId, const ScriptedAnswer& answer) {
  if (answer.kind == ScriptedAnswer::Kind::Failure) return Fail(productId, answer.reason);
  Entry entry;
  entry.purchased = Now();
  entry.tx.transactionId = "SIM." + RandomId(20);
  entry.tx.productId = productId;
  entry.deferred = answer.kind == ScriptedAnswer::Kind::Deferred;
  entry.tx.receipt = NewReceipt(entry.tx.transactionId, productId, entry.purchased, entry.deferred);
  pending.push_back(entry);
  Save();
  if (entry.deferred) {
    Log::Info("purchase of " + productId + " deferred");
    return;
  }
  // Delivers the local copy, because the handler may confirm and thereby erase the element in
  // pending.
  Deliver(entry);
}

// Approves all waiting purchases, keeping their ids and dates. Copies are delivered after the
// save, since handlers may change pending.
void SimulatedStore::CompleteDeferred() {
  std::vector<Entry> ready;
  for (auto& e : pending)
    if (e.deferred) {
      e.deferred = false;
      // Signed anew without the mark; with the old receipt ReadReceipt would keep refusing the
      // purchase, and so would the next Load.
      e.tx.receipt = NewReceipt(e.tx.transactionId, e.tx.productId, e.purchased, false);
      ready.push_back(e);
    }
  if (ready.empty()) return;
  Save();
  for (const auto& e : ready) Deliver(e);
}

// Finishes a delivered transaction; an unknown id changes nothing, so confirming twice does no
// harm.
void SimulatedStore::ConfirmPendingPurchase(const std::string& transactionId) {
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (it->tx.transactionId != transactionId) continue;
    const StoreProduct* product = GetProduct(it->tx.productId);
    if (product && product->type != ProductType::Consumable) {
      // The new entry replaces older ones of the same product, as when a lapsed subscription is
      // bought again. The iterator belongs to pending and survives changes to owned.
      std::erase_if(owned, [&](const Entry& o) { return o.tx.productId == it->tx.productId; });
      owned.push_back(*it);
    }
    pending.erase(it);
    Save();
    return;
  }
}

// Drops the transaction without making the product owned and without calling a handler.
void SimulatedStore::DiscardPendingPurchase(const std::string& transactionId) {
  auto it = std::find_if(pending.begin(), pending.end(),
                         [&](const Entry& e) { return e.tx.transactionId == transactionId; });
  if (it == pending.end()) return;
  Log::Info("transaction " + transactionId + " of " + it->tx.productId + " discarded");
  pending.erase(it);
  Save();
}

std::vector<StoreTransaction> SimulatedStore::Pending() const {
  std::vector<StoreTransaction> out;
  for (const auto& e : pending) out.push_back(e.tx);
  return out;
}

// Entries in pending count as well, including deferred ones that are not yet approved.
bool SimulatedStore::HasReceipt(const std::string& productId) const {
  for (const auto* list : {&pending, &owned})
    for (const auto& e : *list)
      if (e.tx.productId == productId) return true;
  return false;
}

std::optional<SubscriptionInfo> SimulatedStore::GetSubscriptionInfo(const std::string& productId) const {
  const StoreProduct* product = GetProduct(productId);
  if (!product || product->type != ProductType::Subscription) return std::nullopt;
  // The newest: one bought and not yet confirmed, else the owned one.
  const Entry* found = nullptr;
  // The order of the lists decides: pending comes first, so a fresh purchase wins over the lapsed
  // one it is about to replace. Deferred entries are passed over.
  for (const auto* list : {&pending, &owned})
    for (const auto& e : *list)
      if (!found && e.tx.productId == productId && !e.deferred) found = &e;
  if (!found) return std::nullopt;
  // It renews at the end of each period until cancelled; a cancelled one runs to the end of the
  // period it was cancelled in. Every date lies in [0, kLatestDate] (the clock is held there and the
  // file's dates are checked), so the sums below stay far inside int64_t.
  const int64_t now = Now();
  const int64_t until = found->cancelled ? found->cancelledAt : now;
  // Counts whole periods gone by. Running for 2.5 periods gives 2, so it ends after period 3.
  // Cancelled at 0.5 it gives 0 and ends after period 1. A clock set before the purchase also
  // gives 0.
  const int64_t periods = until > found->purchased ? (until - found->purchased) / kSubscriptionPeriod : 0;
  SubscriptionInfo info;
  info.purchaseDate = found->purchased;
  info.expirationDate = found->purchased + (periods + 1) * kSubscriptionPeriod;
  // Without a cancellation the end lies beyond now by construction, so only a cancelled
  // subscription can expire. It does so at the very second of its end.
  const bool expired = now >= info.expirationDate;
  info.expired = expired ? StoreAnswer::True : StoreAnswer::False;
  info.cancelled = found->cancelled ? StoreAnswer::True : StoreAnswer::False;
  info.subscribed = expired ? StoreAnswer::False : StoreAnswer::True;
  return info;
}

// Already cancelled entries are passed over: a second call would otherwise move the date and could
// lengthen the paid time.
void SimulatedStore::CancelSubscription(const std::string& productId) {
  for (auto& e : owned)
    if (e.tx.productId == productId && !e.cancelled) {
      e.cancelled = true;
      e.cancelledAt = Now();
    }
  Save();
}

void SimulatedStore::ResumeSubscription(const std::string& productId) {
  for (auto& e : owned)
    if (e.tx.productId == productId && e.cancelled) {
      // Asked while the entry still counts as cancelled; with the flag cleared first, a lapsed
      // subscription would look as if it had been renewing all along.
      auto info = GetSubscriptionInfo(productId);
      if (info && info->expired == StoreAnswer::True) continue;  // lapsed: buy it again
      e.cancelled = false;
    }
  Save();
}

}  // namespace pf
