#pragma once
// The store: a product catalogue, purchases with completed and failed events, signed receipts,
// subscription information and pending purchases.
//
// The embedded store is simulated. Each answer to a purchase is scripted (success, a failure
// reason, deferred); with nothing scripted a purchase succeeds. A completed transaction stays
// pending in the store's own file ("store/transactions.json" in the data folder, written
// atomically) until the game confirms it, and a pending one is delivered again when the store is
// next initialised. A deferred purchase holds a receipt marked as waiting, which grants nothing,
// until it is approved and gets its own.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/storage/data_files.h"

namespace pf {

enum class ProductType { Consumable, NonConsumable, Subscription };

struct StoreProduct {
  std::string id;
  ProductType type = ProductType::Consumable;
  double price = 0;              // in the currency below
  std::string currency = "USD";  // ISO code
  // The product's name as the store shows it, by language ("English", "Japanese", ...).
  std::map<std::string, std::string> titles;
  // The currency code, one blank and the price with two decimals: "USD 4.99".
  std::string PriceText() const;
  // The name in the language, else in English, else in the first language it has, else the id.
  const std::string& Title(const std::string& language) const;
};

enum class PurchaseFailureReason {
  PurchasingUnavailable,
  ExistingPurchasePending,
  ProductUnavailable,
  SignatureInvalid,
  UserCancelled,
  PaymentDeclined,
  DuplicateTransaction,
  Unknown,
};
// "PurchasingUnavailable", ..., "Unknown".
const char* ReasonName(PurchaseFailureReason reason);

// What the store says of one subscription question.
enum class StoreAnswer { True, False, Unsupported };

struct SubscriptionInfo {
  StoreAnswer subscribed = StoreAnswer::Unsupported;
  StoreAnswer expired = StoreAnswer::Unsupported;
  StoreAnswer cancelled = StoreAnswer::Unsupported;
  int64_t purchaseDate = 0;    // seconds since the epoch, UTC
  int64_t expirationDate = 0;  // seconds since the epoch, UTC
};

struct StoreTransaction {
  std::string transactionId;
  std::string productId;
  // {"Store": "SimulatedStore", "TransactionID": id, "Payload": text of
  //  {"json": text of the purchase data, "signature": HMAC-SHA-256 hex of that text}}
  // The purchase data: {"orderId": transaction id, "productId": id, "purchaseTime": seconds}.
  std::string receipt;
};

// The purchase a receipt's signed data names.
struct SignedPurchase {
  std::string transactionId;  // "orderId"
  std::string productId;
  int64_t purchaseTime = 0;  // seconds since the epoch, UTC
};

// How the simulated store answers the next purchase.
struct ScriptedAnswer {
  enum class Kind { Success, Failure, Deferred } kind = Kind::Success;
  PurchaseFailureReason reason = PurchaseFailureReason::Unknown;
  static ScriptedAnswer Success() { return {}; }
  static ScriptedAnswer Fail(PurchaseFailureReason why) { return {Kind::Failure, why}; }
  static ScriptedAnswer Deferred() { return {Kind::Deferred}; }
};

class SimulatedStore {
 public:
  static inline const char* const FILE_NAME = "store/transactions.json";
  // The receipt key: $PELLMORA_STORE_KEY, else the built-in local key.
  static std::string SigningKey();
  static constexpr int64_t kSubscriptionPeriod = 30 * 24 * 3600;
  // Dates run from the epoch to the end of the year 9999; a clock outside is held at the nearer end.
  static constexpr int64_t kLatestDate = 253'402'300'799;

  // Files in `files`' folder; the key signs and checks receipts.
  explicit SimulatedStore(DataFiles files = DataFiles(), std::string key = SigningKey());

  // Raised on the caller's thread (the main thread).
  std::function<void(const StoreTransaction&)> onPurchaseCompleted;
  std::function<void(const std::string& productId, PurchaseFailureReason)> onPurchaseFailed;
  // The clock of purchase and subscription dates (tests set it); default: the system clock.
  std::function<int64_t()> now;
  // Asks the player to confirm a purchase that has no scripted answer (the overlay in a window);
  // answer(true) buys, answer(false) fails it as UserCancelled. Unset: such a purchase succeeds.
  std::function<void(const StoreProduct&, std::function<void(bool buy)> answer)> confirm;
  // A purchase waits for the player's answer.
  bool IsConfirming() const { return !confirming.empty(); }

  // Takes the catalogue, reads the store's file and delivers every pending transaction that is
  // not deferred, oldest first. Set the events before. An entry of the file that is malformed, whose
  // receipt does not verify or names another transaction, product or date, or that repeats a
  // transaction, is dropped with a log line (the file as it was is kept aside).
  void Initialize(std::vector<StoreProduct> catalogue);
  bool IsInitialized() const { return initialized; }
  const std::vector<StoreProduct>& Products() const { return catalogue; }
  const StoreProduct* GetProduct(const std::string& productId) const;

  // Answers of the next purchases, in order.
  void Script(ScriptedAnswer answer) { script.push_back(answer); }
  // Starts a purchase. Before initialisation: PurchasingUnavailable; an id not in the catalogue:
  // ProductUnavailable; a product with an unconfirmed transaction, or while another purchase waits
  // for the player: ExistingPurchasePending; an owned non-consumable or running subscription:
  // DuplicateTransaction.
  void Purchase(const std::string& productId);
  // The deferred purchases are approved and delivered.
  void CompleteDeferred();
  // The game has granted the transaction: it leaves the pending list (non-consumables and
  // subscriptions are kept as owned). Unknown ids are ignored.
  void ConfirmPendingPurchase(const std::string& transactionId);
  // The game refused the transaction (its receipt, or its grant): it leaves the pending list and is
  // not kept, so the product can be bought again. Unknown ids are ignored.
  void DiscardPendingPurchase(const std::string& transactionId);

  // Transactions waiting for confirmation (deferred ones included), oldest first.
  std::vector<StoreTransaction> Pending() const;
  // A pending or owned transaction of the product exists.
  bool HasReceipt(const std::string& productId) const;
  // Information of an owned subscription; nothing without one.
  std::optional<SubscriptionInfo> GetSubscriptionInfo(const std::string& productId) const;
  // A subscription renews at the end of each period until the player cancels it; then it runs to
  // the end of that period.
  void CancelSubscription(const std::string& productId);
  // The player turned renewal back on before the period ran out.
  void ResumeSubscription(const std::string& productId);
  // Whether the receipt's signature matches its purchase data under this store's key.
  bool VerifyReceipt(const std::string& receipt) const { return ReadReceipt(receipt).has_value(); }
  // The purchase data of a receipt whose signature matches under this store's key, and whose
  // wrapper names the same transaction; nothing otherwise (the reason in `why`).
  std::optional<SignedPurchase> ReadReceipt(const std::string& receipt, std::string* why = nullptr) const;

 private:
  struct Entry {
    StoreTransaction tx;
    int64_t purchased = 0;
    bool deferred = false;
    bool cancelled = false;
    int64_t cancelledAt = 0;
  };
  // A signed receipt; a deferred one is marked so, and is no receipt to grant until it is approved.
  std::string NewReceipt(const std::string& transactionId, const std::string& productId, int64_t at,
                         bool deferred) const;
  // ReadReceipt that also takes a receipt marked deferred, and tells whether it is.
  std::optional<SignedPurchase> ReadSigned(const std::string& receipt, bool& deferred, std::string* why) const;
  // A file entry; nothing (the reason in `why`) when it is malformed or its receipt does not match.
  std::optional<Entry> ReadEntry(const Json& e, bool owned, std::string& why) const;
  // A pending or owned entry has this transaction id.
  bool Knows(const std::string& transactionId) const;
  void Load();
  void Save() const;
  void Deliver(const Entry& entry);
  void Complete(const std::string& productId, const ScriptedAnswer& answer);
  void Fail(const std::string& productId, PurchaseFailureReason why);
  int64_t Now() const;

  DataFiles files;
  std::string key;
  bool initialized = false;
  std::vector<StoreProduct> catalogue;
  std::deque<ScriptedAnswer> script;
  std::vector<Entry> pending;
  std::vector<Entry> owned;
  std::string confirming;  // the product waiting for the player's answer
  std::shared_ptr<int> alive = std::make_shared<int>(0);  // answers after destruction are dropped
};

}  // namespace pf
