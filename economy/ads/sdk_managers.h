#pragma once
// The managers of three small outside SDKs: install attribution (TenjinManager), the second
// analytics-and-messaging SDK (FlurryManager, one event per analytics event the game sends) and
// push notifications (OneSignalManager). Each is a manager kept across scene loads.
#include <string>

#include "foundation/singleton.h"
#include "platform/core/event.h"
#include "platform/sdks/sdks.h"
#include "platform/store/store.h"

class TenjinManager : public Singleton<TenjinManager> {
 public:
  // The attribution key (the setting PELLMORA_ATTRIBUTION_KEY over the built-in one); never logged.
  static const std::string& API_KEY();

  void Awake() override;
  void Start() override;
  void TenjinConnect();
  // Reports a completed purchase: the product's price and currency with the receipt's purchase
  // data and signature. A receipt that cannot be read is logged and not reported.
  void OnProcessPurchase(const pf::StoreProduct& product, const pf::StoreTransaction& transaction);
  void CompletedAndroidPurchase(const std::string& productId, const std::string& currencyCode, int quantity,
                                double unitPrice, const std::string& receipt, const std::string& signature);
  void CompletedIosPurchase(const std::string& productId, const std::string& currencyCode, int quantity,
                            double unitPrice, const std::string& transactionId, const std::string& receipt);

 private:
  bool started = false;
};

class FlurryManager : public Singleton<FlurryManager> {
 public:
  std::string androidKey = "pellmora-analytics-android";
  std::string iosKey = "pellmora-analytics-ios";
  std::string otherKey = "pellmora-analytics";
  std::string apiKey;

  // The SDK's messaging listener: logs each notification; handles none.
  class MessagingListener : public pf::sdk::IAnalyticsMessagingListener {
   public:
    bool OnNotificationReceived(const pf::sdk::AnalyticsMessage& message) override;
    bool OnNotificationClicked(const pf::sdk::AnalyticsMessage& message) override;
    void OnNotificationCancelled(const pf::sdk::AnalyticsMessage& message) override;
    void OnTokenRefresh(const std::string& token) override;
    void OnNonAnalyticsNotificationReceived(const std::string& source) override;
  };

  void Awake() override;
  void Start() override;
  void Log(const std::string& eventName);

 private:
  bool started = false;
};

class OneSignalManager : public Singleton<OneSignalManager> {
 public:
  bool isDebugMode = false;
  std::string oneSignalAppId = "pellmora-push";
  pf::Event<> onNotificationOpened;

  void Awake() override;
  void Start() override;
  void HandleNotificationOpened(const pf::sdk::PushOpenedResult& result);
  void OneSignal_promptForPushNotificationsResponse(bool accepted);

 private:
  bool kept = false, started = false;
};
