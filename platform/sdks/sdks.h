#pragma once
// Small outside SDKs: install attribution, a second analytics-and-messaging SDK, and push
// notifications. Each is an interface with a recording default (a log line and an in-memory list
// for tests); a build that reaches a real service installs its own with Set.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pf::sdk {

// ---- Install attribution ----

struct AttributionPurchase {
  std::string productId, currencyCode;
  int quantity = 0;
  double unitPrice = 0;
  std::string transactionId, receipt, signature;
};

class IAttribution {
 public:
  virtual ~IAttribution() = default;
  // Starts tracking under the build's key.
  virtual void Connect(const std::string& apiKey) = 0;
  virtual void Transaction(const AttributionPurchase& purchase) = 0;
};

// Keeps what it was told; the key is held, never logged.
class RecordingAttribution : public IAttribution {
 public:
  void Connect(const std::string& apiKey) override;
  void Transaction(const AttributionPurchase& purchase) override;
  std::string connectedKey;
  int connects = 0;
  std::vector<AttributionPurchase> purchases;
};

IAttribution& Attribution();
RecordingAttribution* RecordedAttribution();  // null when another one is installed
void SetAttribution(std::unique_ptr<IAttribution> sdk);

// ---- Analytics and messaging ----

struct AnalyticsConfig {
  bool crashReporting = false, logging = false, messaging = false;
  std::string logLevel = "info";
};

// A push message as the messaging listener sees it.
struct AnalyticsMessage {
  std::string title, body;
};

class IAnalyticsMessagingListener {
 public:
  virtual ~IAnalyticsMessagingListener() = default;
  // True when handled.
  virtual bool OnNotificationReceived(const AnalyticsMessage& message) = 0;
  virtual bool OnNotificationClicked(const AnalyticsMessage& message) = 0;
  virtual void OnNotificationCancelled(const AnalyticsMessage& message) = 0;
  virtual void OnTokenRefresh(const std::string& token) = 0;
  virtual void OnNonAnalyticsNotificationReceived(const std::string& source) = 0;
};

class IAnalyticsMessaging {
 public:
  virtual ~IAnalyticsMessaging() = default;
  virtual void Start(const AnalyticsConfig& config, const std::string& apiKey) = 0;
  virtual std::string AgentVersion() const = 0;
  virtual std::string ReleaseVersion() const = 0;
  virtual void SetAge(int age) = 0;
  virtual void SetGender(const std::string& gender) = 0;
  virtual void SetReportLocation(bool on) = 0;
  virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
  virtual void SetMessagingListener(std::shared_ptr<IAnalyticsMessagingListener> listener) = 0;
  // "Recorded" when taken, "NotStarted" before Start.
  virtual std::string LogEvent(const std::string& name, const std::map<std::string, std::string>& params = {},
                               bool timed = false) = 0;
  virtual void EndTimedEvent(const std::string& name) = 0;
};

class RecordingAnalyticsMessaging : public IAnalyticsMessaging {
 public:
  void Start(const AnalyticsConfig& config, const std::string& apiKey) override;
  std::string AgentVersion() const override { return "embedded-1"; }
  std::string ReleaseVersion() const override { return "1.0"; }
  void SetAge(int a) override { age = a; }
  void SetGender(const std::string& g) override { gender = g; }
  void SetReportLocation(bool on) override { reportLocation = on; }
  void SetUserProperty(const std::string& name, const std::string& value) override { properties[name] = value; }
  void SetMessagingListener(std::shared_ptr<IAnalyticsMessagingListener> l) override { listener = std::move(l); }
  std::string LogEvent(const std::string& name, const std::map<std::string, std::string>& params, bool timed) override;
  void EndTimedEvent(const std::string& name) override { ended.push_back(name); }

  bool started = false;
  AnalyticsConfig config;
  std::string apiKey;
  int age = 0;
  std::string gender;
  bool reportLocation = false;
  std::map<std::string, std::string> properties;
  std::shared_ptr<IAnalyticsMessagingListener> listener;
  struct Event {
    std::string name;
    std::map<std::string, std::string> params;
    bool timed = false;
  };
  std::vector<Event> events;
  std::vector<std::string> ended;
};

IAnalyticsMessaging& AnalyticsMessaging();
RecordingAnalyticsMessaging* RecordedAnalyticsMessaging();
void SetAnalyticsMessaging(std::unique_ptr<IAnalyticsMessaging> sdk);

// ---- Push notifications ----

struct PushOpenedResult {
  std::string notificationId, title, body;
};

struct PushOptions {
  bool autoPrompt = true;
  bool inAppLaunchUrl = true;
  bool showInFocusAsSystemNotification = false;
};

class IPush {
 public:
  virtual ~IPush() = default;
  virtual void SetLogLevel(const std::string& logLevel, const std::string& alertLevel) = 0;
  virtual void Initialize(const std::string& appId, std::function<void(const PushOpenedResult&)> onOpened,
                          const PushOptions& options) = 0;
  // Asks the player; the answer comes to answered.
  virtual void PromptForPushNotifications(std::function<void(bool accepted)> answered) = 0;
};

// Answers the prompt with `accept` at once; a test opens a notification with Open.
class RecordingPush : public IPush {
 public:
  void SetLogLevel(const std::string& logLevel, const std::string& alertLevel) override;
  void Initialize(const std::string& appId, std::function<void(const PushOpenedResult&)> onOpened,
                  const PushOptions& options) override;
  void PromptForPushNotifications(std::function<void(bool accepted)> answered) override;
  void Open(const PushOpenedResult& result) {
    if (onOpened) onOpened(result);
  }

  bool accept = true;
  std::string appId, logLevel, alertLevel;
  PushOptions options;
  int initializations = 0, prompts = 0;
  std::function<void(const PushOpenedResult&)> onOpened;
};

IPush& Push();
RecordingPush* RecordedPush();
void SetPush(std::unique_ptr<IPush> sdk);

// Back to fresh recording defaults (tests).
void ResetAll();

}  // namespace pf::sdk
