/*
 * Starts three outside SDKs, each from the Start of its own manager, which a flag limits to one
 * run. After that they react to events: a purchase is unpacked from its store receipt and reported
 * to attribution, analytics events reach the second analytics SDK by name through a sink, and push
 * callbacks become a game event or a log line. Awake comes first and settles whether the object is
 * kept across scene loads.
 */
#include "economy/ads/sdk_managers.h"

#include <exception>

#include "economy/ads/ad_settings.h"
#include "online/firebase_manager.h"
#include "platform/core/json.h"
#include "platform/core/log.h"

namespace {

// A missing key and a value that is not a string both give an empty string, so callers need no
// type checks of their own.
std::string TextField(const pf::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// Hands every event the analytics facade sends on to the second analytics SDK.
class FlurrySink : public IAnalyticsSink {
 public:
  // Only the name goes on; the two parameters are dropped. The manager is looked up for each
  // event, so the sink holds no pointer to it.
  void LogEvent(const std::string& eventName, const std::string&, const std::string&) override {
    if (FlurryManager* flurry = FlurryManager::Instance()) flurry->Log(eventName);
  }
};

}  // namespace

// ---- Attribution ----

const std::string& TenjinManager::API_KEY() { return AdSettings::Current().attributionKey; }

void TenjinManager::Awake() { KeepAcrossLoadsOrDestroy("TenjinManager"); }

void TenjinManager::Start() {
  if (started) return;
  started = true;
  TenjinConnect();
}

void TenjinManager::TenjinConnect() { pf::sdk::Attribution().Connect(API_KEY()); }

// The receipt is JSON inside JSON: the wrapper's "Payload" is a string that is parsed again for
// "json" and "signature". From {"Payload":"{\"json\":\"J\",\"signature\":\"S\"}"} it reports
// receipt J and signature S, with a quantity of 1.
void TenjinManager::OnProcessPurchase(const pf::StoreProduct& product, const pf::StoreTransaction& transaction) {
  const double unitPrice = product.price;
  const std::string& currency = product.currency;
  const pf::Json wrapper = pf::Json::parse(transaction.receipt, nullptr, false);
  if (!wrapper.is_object()) {
    pf::Log::Error("wrapper is still null after trying to correct it");
    return;
  }
  const std::string payload = TextField(wrapper, "Payload");
  if (payload.empty()) {
    pf::Log::Info("no key payload exists in wrapper");
    return;
  }
  try {
    // This parse throws on bad text, unlike the one above, and the catch below turns that into log
    // lines.
    const pf::Json data = pf::Json::parse(payload);
    const std::string receipt = data.is_object() ? TextField(data, "json") : "";
    const std::string signature = data.is_object() ? TextField(data, "signature") : "";
    CompletedAndroidPurchase(product.id, currency, 1, unitPrice, receipt, signature);
    // Leaves the receipt and the signature out of the log; a price of 1.99 appears as 1.990000.
    pf::Log::Debug("Complete sending message : Android Transaction " + product.id + ", " + currency + ", 1, " +
                   std::to_string(unitPrice));
  } catch (const std::exception& e) {
    pf::Log::Error("sending the transaction to the attribution SDK failed");
    pf::Log::Error(e.what());
  }
}

void TenjinManager::CompletedAndroidPurchase(const std::string& productId, const std::string& currencyCode,
                                             int quantity, double unitPrice, const std::string& receipt,
                                             const std::string& signature) {
  // An Android purchase is sent with receipt and signature, so the transaction id stays empty; for
  // iOS the signature does.
  pf::sdk::Attribution().Transaction({productId, currencyCode, quantity, unitPrice, "", receipt, signature});
}

void TenjinManager::CompletedIosPurchase(const std::string& productId, const std::string& currencyCode, int quantity,
                                         double unitPrice, const std::string& transactionId,
                                         const std::string& receipt) {
  pf::sdk::Attribution().Transaction({productId, currencyCode, quantity, unitPrice, transactionId, receipt, ""});
}

// ---- Analytics and messaging ----

bool FlurryManager::MessagingListener::OnNotificationReceived(const pf::sdk::AnalyticsMessage& message) {
  pf::Log::Info("analytics notification received: " + message.title);
  return false;
}

bool FlurryManager::MessagingListener::OnNotificationClicked(const pf::sdk::AnalyticsMessage& message) {
  pf::Log::Info("analytics notification clicked: " + message.title);
  return false;
}

void FlurryManager::MessagingListener::OnNotificationCancelled(const pf::sdk::AnalyticsMessage& message) {
  pf::Log::Info("analytics notification cancelled: " + message.title);
}

void FlurryManager::MessagingListener::OnTokenRefresh(const std::string&) {
  pf::Log::Info("analytics messaging token refreshed");
}

void FlurryManager::MessagingListener::OnNonAnalyticsNotificationReceived(const std::string&) {
  pf::Log::Info("a notification of another service was received");
}

void FlurryManager::Awake() {
  // Must be set before Start, which hands apiKey to the SDK; a value assigned before Awake is
  // overwritten.
  apiKey = androidKey;
  KeepAcrossLoadsOrDestroy("FlurryManager");
}

void FlurryManager::Start() {
  if (started) return;
  started = true;
  auto& sdk = pf::sdk::AnalyticsMessaging();
  sdk.Start({true, true, false, "verbose"}, apiKey);
  pf::Log::Info("analytics-messaging agent " + sdk.AgentVersion() + ", release " + sdk.ReleaseVersion());
  sdk.SetAge(36);
  sdk.SetGender("female");
  sdk.SetReportLocation(true);
  sdk.SetUserProperty("registered_user", "True");
  sdk.SetMessagingListener(std::make_shared<MessagingListener>());
  pf::Log::Info("start-up event: " + sdk.LogEvent("app_started"));
  pf::Log::Info("timed start-up event: " +
                sdk.LogEvent("app_session", {{"Author", "Pellmora"}, {"Status", "Registered"}}, true));
  sdk.EndTimedEvent("app_session");
  // Added once, after the start-up events. FirebaseManager must exist by now: without it no sink
  // is added, and the started flag keeps a later Start from trying again.
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->AddSink(std::make_shared<FlurrySink>());
}

void FlurryManager::Log(const std::string& eventName) { pf::sdk::AnalyticsMessaging().LogEvent(eventName); }

// ---- Push ----

void OneSignalManager::Awake() { kept = KeepAcrossLoadsOrDestroy("OneSignalManager"); }

void OneSignalManager::Start() {
  // An object that Awake did not keep must not initialize the SDK a second time.
  if (!kept || started) return;
  started = true;
  auto& sdk = pf::sdk::Push();
  if (isDebugMode) sdk.SetLogLevel("info", "info");
  // The callbacks can run long after this call, so they go through a Ref and do nothing once the
  // manager is gone.
  pf::Ref<OneSignalManager> self(this);
  sdk.Initialize(
      oneSignalAppId,
      [self](const pf::sdk::PushOpenedResult& result) {
        if (auto* manager = self.Get()) manager->HandleNotificationOpened(result);
      },
      {false, false, true});
  sdk.PromptForPushNotifications([self](bool accepted) {
    if (auto* manager = self.Get()) manager->OneSignal_promptForPushNotificationsResponse(accepted);
  });
}

// Raises the event on the current instance and without the result: listeners learn only that a
// notification was opened.
void OneSignalManager::HandleNotificationOpened(const pf::sdk::PushOpenedResult&) {
  if (OneSignalManager* instance = Instance()) instance->onNotificationOpened();
}

void OneSignalManager::OneSignal_promptForPushNotificationsResponse(bool accepted) {
  pf::Log::Info(std::string("push permission ") + (accepted ? "accepted" : "declined"));
}
