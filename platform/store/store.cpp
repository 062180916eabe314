#include "platform/store/store.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/core/json.h"
#include "platform/core/log.h"
#include "server/core/crypto.h"

namespace pf {

std::string StoreProduct::PriceText() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", price);
  return currency + " " + buf;
}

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

std::string SimulatedStore::SigningKey() {
  if (const char* k = std::getenv("PELLMORA_STORE_KEY"); k && *k) return k;
  return "pellmora-simulated-store-local-key";
}

SimulatedStore::SimulatedStore(DataFiles dataFiles, std::string signingKey)
    : files(std::move(dataFiles)), key(std::move(signingKey)) {}

int64_t SimulatedStore::Now() const {
  if (now) return now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

const StoreProduct* SimulatedStore::GetProduct(const std::string& productId) const {
  for (const auto& p : catalogue)
    if (p.id == productId) return &p;
  return nullptr;
}

StoreTransaction SimulatedStore::NewTransaction(const std::string& productId, int64_t at) const {
  StoreTransaction tx;
  tx.transactionId = "SIM." + srv::RandomId(20);
  tx.productId = productId;
  const std::string data = Json{{"orderId", tx.transactionId}, {"productId", productId}, {"purchaseTime", at}}.dump();
  const std::string payload = Json{{"json", data}, {"signature", srv::Hmac(key, data)}}.dump();
  tx.receipt = OrderedJson{{"Store", "SimulatedStore"}, {"TransactionID", tx.transactionId}, {"Payload", payload}}.dump();
  return tx;
}

bool SimulatedStore::VerifyReceipt(const std::string& receipt) const {
  std::string error;
  auto wrapper = TryParseJson(receipt, error);
  if (!wrapper || !wrapper->is_object() || !wrapper->contains("Payload") || !(*wrapper)["Payload"].is_string())
    return false;
  auto payload = TryParseJson((*wrapper)["Payload"].get<std::string>(), error);
  if (!payload || !payload->is_object()) return false;
  auto data = payload->find("json");
  auto sig = payload->find("signature");
  if (data == payload->end() || sig == payload->end() || !data->is_string() || !sig->is_string()) return false;
  return srv::SameSecret(srv::Hmac(key, data->get<std::string>()), sig->get<std::string>());
}

void SimulatedStore::Load() {
  pending.clear();
  owned.clear();
  auto text = files.Read(FILE_NAME);
  if (!text) return;
  auto json = ParseJson(*text, "store transactions");
  auto read = [&](const Json& list, std::vector<Entry>& into) {
    for (const auto& e : list) {
      Entry entry;
      entry.tx.transactionId = e.value("transaction", "");
      entry.tx.productId = e.value("product", "");
      entry.tx.receipt = e.value("receipt", "");
      entry.purchased = e.value("purchased", int64_t{0});
      entry.deferred = e.value("deferred", false);
      entry.cancelled = e.value("cancelled", false);
      entry.cancelledAt = e.value("cancelledAt", entry.purchased);
      if (entry.tx.transactionId.empty() || entry.tx.productId.empty()) throw std::runtime_error("entry without ids");
      into.push_back(std::move(entry));
    }
  };
  try {
    if (!json || !json->is_object()) throw std::runtime_error("not an object");
    read(json->value("pending", Json::array()), pending);
    read(json->value("owned", Json::array()), owned);
  } catch (const std::exception& e) {
    Log::Error(std::string("store transactions unreadable, kept aside: ") + e.what());
    pending.clear();
    owned.clear();
    files.MoveAside(FILE_NAME);
  }
}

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

void SimulatedStore::Deliver(const Entry& entry) {
  if (onPurchaseCompleted) onPurchaseCompleted(entry.tx);
}

void SimulatedStore::Initialize(std::vector<StoreProduct> products) {
  catalogue = std::move(products);
  Load();
  initialized = true;
  const auto waiting = pending;  // a handler may confirm while we deliver
  for (const auto& e : waiting)
    if (!e.deferred) Deliver(e);
}

void SimulatedStore::Fail(const std::string& productId, PurchaseFailureReason why) {
  Log::Info(std::string("purchase of ") + productId + " failed: " + ReasonName(why));
  if (onPurchaseFailed) onPurchaseFailed(productId, why);
}

void SimulatedStore::Purchase(const std::string& productId) {
  std::optional<ScriptedAnswer> scripted;
  if (!script.empty()) {
    scripted = script.front();
    script.pop_front();
  }
  if (!initialized) return Fail(productId, PurchaseFailureReason::PurchasingUnavailable);
  const StoreProduct* product = GetProduct(productId);
  if (!product) return Fail(productId, PurchaseFailureReason::ProductUnavailable);
  if (!confirming.empty()) return Fail(productId, PurchaseFailureReason::ExistingPurchasePending);
  for (const auto& e : pending)
    if (e.tx.productId == productId) return Fail(productId, PurchaseFailureReason::ExistingPurchasePending);
  if (product->type != ProductType::Consumable) {
    auto info = GetSubscriptionInfo(productId);
    bool owns = product->type == ProductType::NonConsumable ? HasReceipt(productId)
                                                             : info && info->expired == StoreAnswer::False;
    if (owns) return Fail(productId, PurchaseFailureReason::DuplicateTransaction);
  }
  if (scripted || !confirm) return Complete(productId, scripted.value_or(ScriptedAnswer::Success()));
  confirming = productId;
  confirm(*product, [this, productId, alive = std::weak_ptr<int>(alive)](bool buy) {
    if (alive.expired() || confirming != productId) return;
    confirming.clear();
    Complete(productId, buy ? ScriptedAnswer::Success() : ScriptedAnswer::Fail(PurchaseFailureReason::UserCancelled));
  });
}

void SimulatedStore::Complete(const std::string& productId, const ScriptedAnswer& answer) {
  if (answer.kind == ScriptedAnswer::Kind::Failure) return Fail(productId, answer.reason);
  Entry entry;
  entry.purchased = Now();
  entry.tx = NewTransaction(productId, entry.purchased);
  entry.deferred = answer.kind == ScriptedAnswer::Kind::Deferred;
  pending.push_back(entry);
  Save();
  if (entry.deferred) {
    Log::Info("purchase of " + productId + " deferred");
    return;
  }
  Deliver(entry);
}

void SimulatedStore::CompleteDeferred() {
  std::vector<Entry> ready;
  for (auto& e : pending)
    if (e.deferred) {
      e.deferred = false;
      ready.push_back(e);
    }
  if (ready.empty()) return;
  Save();
  for (const auto& e : ready) Deliver(e);
}

void SimulatedStore::ConfirmPendingPurchase(const std::string& transactionId) {
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (it->tx.transactionId != transactionId) continue;
    const StoreProduct* product = GetProduct(it->tx.productId);
    if (product && product->type != ProductType::Consumable) {
      std::erase_if(owned, [&](const Entry& o) { return o.tx.productId == it->tx.productId; });
      owned.push_back(*it);
    }
    pending.erase(it);
    Save();
    return;
  }
}

std::vector<StoreTransaction> SimulatedStore::Pending() const {
  std::vector<StoreTransaction> out;
  for (const auto& e : pending) out.push_back(e.tx);
  return out;
}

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
  for (const auto* list : {&pending, &owned})
    for (const auto& e : *list)
      if (!found && e.tx.productId == productId && !e.deferred) found = &e;
  if (!found) return std::nullopt;
  // It renews at the end of each period until cancelled; a cancelled one runs to the end of the
  // period it was cancelled in.
  const int64_t now = Now();
  const int64_t until = found->cancelled ? found->cancelledAt : now;
  const int64_t periods = until > found->purchased ? (until - found->purchased) / kSubscriptionPeriod : 0;
  SubscriptionInfo info;
  info.purchaseDate = found->purchased;
  info.expirationDate = found->purchased + (periods + 1) * kSubscriptionPeriod;
  const bool expired = now >= info.expirationDate;
  info.expired = expired ? StoreAnswer::True : StoreAnswer::False;
  info.cancelled = found->cancelled ? StoreAnswer::True : StoreAnswer::False;
  info.subscribed = expired ? StoreAnswer::False : StoreAnswer::True;
  return info;
}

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
      auto info = GetSubscriptionInfo(productId);
      if (info && info->expired == StoreAnswer::True) continue;  // lapsed: buy it again
      e.cancelled = false;
    }
  Save();
}

}  // namespace pf
