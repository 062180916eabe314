/*
 * Holds one current implementation for each of three services: attribution, analytics messaging
 * and push. Callers reach it through an accessor, and each service starts with a recorder that
 * keeps the calls in memory and writes debug lines. A Set function swaps in another
 * implementation, and passing null brings back a fresh recorder.
 */
#include "platform/sdks/sdks.h"

#include "platform/core/log.h"

namespace pf::sdk {

namespace {

template <class Interface, class Recording>
struct Slot {
  std::unique_ptr<Interface> sdk = std::make_unique<Recording>();
  Interface& Get() { return *sdk; }
  // Null once another kind of implementation has been set, so callers must check before reading
  // records.
  Recording* Recorded() { return dynamic_cast<Recording*>(sdk.get()); }
  // Never leaves the slot empty, which is what lets Get() dereference without a check. The
  // previous object is destroyed here, so references taken from Get() earlier must not be used
  // afterwards.
  void Set(std::unique_ptr<Interface> s) { sdk = s ? std::move(s) : std::make_unique<Recording>(); }
};

Slot<IAttribution, RecordingAttribution>& AttributionSlot() {
  // Built on first use, so it also works when called during static initialization.
  static Slot<IAttribution, RecordingAttribution> slot;
  return slot;
}
Slot<IAnalyticsMessaging, RecordingAnalyticsMessaging>& AnalyticsSlot() {
  static Slot<IAnalyticsMessaging, RecordingAnalyticsMessaging> slot;
  return slot;
}
Slot<IPush, RecordingPush>& PushSlot() {
  static Slot<IPush, RecordingPush> slot;
  return slot;
}

}  // namespace

void RecordingAttribution::Connect(const std::string& apiKey) {
  // Only the latest key is kept, while the counter shows how often Connect was called.
  connectedKey = apiKey;
  ++connects;
  Log::Debug("attribution: tracking started");
}

void RecordingAttribution::Transaction(const AttributionPurchase& purchase) {
  purchases.push_back(purchase);
  Log::Debug("attribution: purchase of " + purchase.productId + " recorded");
}

IAttribution& Attribution() { return AttributionSlot().Get(); }
RecordingAttribution* RecordedAttribution() { return AttributionSlot().Recorded(); }
void SetAttribution(std::unique_ptr<IAttribution> sdk) { AttributionSlot().Set(std::move(sdk)); }

void RecordingAnalyticsMessaging::Start(const AnalyticsConfig& c, const std::string& key) {
  config = c;
  apiKey = key;
  started = true;
  Log::Debug("analytics-messaging: started");
}

std::string RecordingAnalyticsMessaging::LogEvent(const std::string& name, const std::map<std::string, std::string>& params,
                                                  bool timed) {
  // Events sent before Start are not stored, and the returned text is the only sign of it.
  if (!started) return "NotStarted";
  events.push_back({name, params, timed});
  Log::Debug("analytics-messaging: event " + name);
  return "Recorded";
}

IAnalyticsMessaging& AnalyticsMessaging() { return AnalyticsSlot().Get(); }
RecordingAnalyticsMessaging* RecordedAnalyticsMessaging() { return AnalyticsSlot().Recorded(); }
void SetAnalyticsMessaging(std::unique_ptr<IAnalyticsMessaging> sdk) { AnalyticsSlot().Set(std::move(sdk)); }

void RecordingPush::SetLogLevel(const std::string& log, const std::string& alert) {
  logLevel = log;
  alertLevel = alert;
}

void RecordingPush::Initialize(const std::string& id, std::function<void(const PushOpenedResult&)> opened,
                               const PushOptions& o) {
  appId = id;
  // The callback is only stored here; initializing does not call it.
  onOpened = std::move(opened);
  options = o;
  ++initializations;
  Log::Debug("push: started");
}

void RecordingPush::PromptForPushNotifications(std::function<void(bool)> answered) {
  ++prompts;
  // Answers before returning, with the value of accept, so the callback runs inside the caller's
  // own call.
  if (answered) answered(accept);
}

IPush& Push() { return PushSlot().Get(); }
RecordingPush* RecordedPush() { return PushSlot().Recorded(); }
void SetPush(std::unique_ptr<IPush> sdk) { PushSlot().Set(std::move(sdk)); }

// Replaces all three with new recorders, which discards everything recorded so far along with any
// other implementation in use.
void ResetAll() {
  SetAttribution(nullptr);
  SetAnalyticsMessaging(nullptr);
  SetPush(nullptr);
}

}  // namespace pf::sdk
