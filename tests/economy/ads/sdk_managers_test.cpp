// The attribution, second analytics and push managers over the recording SDKs.
#include "economy/ads/sdk_managers.h"

#include <gtest/gtest.h>

#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"

namespace {

// The recorders are reached through the pf::sdk functions and not through the fixture, so what one
// test recorded would still be there for the next. That is why they are reset both before and
// after a test, while the log and the saved values are replaced in SetUp alone.
class SdkManagersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::sdk::ResetAll();
  }
  void TearDown() override { pf::sdk::ResetAll(); }
  pf::HeadlessRunner runner;
};

}  // namespace

TEST_F(SdkManagersTest, APurchaseIsReportedWithTheReceiptsDataAndSignature) {
  struct Case {
    const char* name;
    std::string receipt;
    bool reported;
    std::string data, signature, logged;
  };
  // A receipt is JSON nested in strings: Payload is a string holding a JSON object, and its json
  // member is again a string. In the first case two layers of escaping come off, so the SDK must
  // receive exactly {"orderId":1}. A missing signature still reports the purchase, with an empty
  // signature; a missing or unreadable Payload reports nothing.
  const Case cases[] = {
      {"complete", R"({"Store":"SimulatedStore","Payload":"{\"json\":\"{\\\"orderId\\\":1}\",\"signature\":\"ab12\"}"})",
       true, R"({"orderId":1})", "ab12", ""},
      {"no signature", R"({"Payload":"{\"json\":\"d\"}"})", true, "d", "", ""},
      {"no payload", R"({"Store":"SimulatedStore"})", false, "", "", "no key payload exists in wrapper"},
      {"not an object", "receipt?", false, "", "", "wrapper is still null after trying to correct it"},
      {"payload not JSON", R"({"Payload":"{oops"})", false, "", "",
       "sending the transaction to the attribution SDK failed"},
  };
  // One component serves all five cases, so it must not carry anything over from a refused receipt
  // to the next purchase.
  auto* tenjin = pf::GameObject::Create("Tenjin")->AddComponent<TenjinManager>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pf::sdk::ResetAll();
    pf::Log::ClearCaptured();
    tenjin->OnProcessPurchase({"gems_100", pf::ProductType::Consumable, 4.99, "EUR"}, {"tx-1", "gems_100", c.receipt});
    // Fetched after the reset inside the loop, so the reference belongs to the recorder as this
    // case left it.
    const auto& purchases = pf::sdk::RecordedAttribution()->purchases;
    // An ASSERT, because the checks below index purchases[0].
    ASSERT_EQ(purchases.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(purchases[0].productId, "gems_100");
      EXPECT_EQ(purchases[0].currencyCode, "EUR");
      EXPECT_EQ(purchases[0].quantity, 1);
      EXPECT_DOUBLE_EQ(purchases[0].unitPrice, 4.99);
      EXPECT_EQ(purchases[0].receipt, c.data);
      EXPECT_EQ(purchases[0].signature, c.signature);
      // The order carries the id "tx-1", but it is not passed on to the SDK.
      EXPECT_TRUE(purchases[0].transactionId.empty());
    } else {
      // The captured log is cleared for each case, so the message must come from this receipt and
      // not from an earlier one.
      EXPECT_TRUE(pf::Log::Contains(c.logged));
    }
  }
}

TEST_F(SdkManagersTest, AttributionStartsOnceWithTheKeyAndNeverLogsIt) {
  pf::GameObject::Create("Tenjin")->AddComponent<TenjinManager>();
  runner.Step(2);
  EXPECT_EQ(pf::sdk::RecordedAttribution()->connects, 1);
  EXPECT_EQ(pf::sdk::RecordedAttribution()->connectedKey, TenjinManager::API_KEY());
  EXPECT_EQ(TenjinManager::API_KEY().size(), 32u);
  for (const auto& line : pf::Log::Captured()) EXPECT_EQ(line.text.find(TenjinManager::API_KEY()), std::string::npos);
}

TEST_F(SdkManagersTest, TheSecondAnalyticsSdkStartsAndReceivesEveryEventTheGameSends) {
  const bool release = Values::IsReleaseVersion;
  Values::IsReleaseVersion = true;  // only a release build sends
  // The pointer is kept because the later level_start event is sent through this manager and must
  // still arrive at the second SDK.
  auto* analytics = pf::GameObject::Create("Firebase")->AddComponent<FirebaseManager>();
  analytics->OnBackendReady();
  pf::GameObject::Create("Flurry")->AddComponent<FlurryManager>();
  runner.Step(2);
  auto* sdk = pf::sdk::RecordedAnalyticsMessaging();
  ASSERT_TRUE(sdk->started);
  EXPECT_EQ(sdk->apiKey, "pellmora-analytics-android");
  EXPECT_TRUE(sdk->config.crashReporting && !sdk->config.messaging);
  EXPECT_EQ(sdk->age, 36);
  EXPECT_EQ(sdk->properties["registered_user"], "True");
  ASSERT_EQ(sdk->events.size(), 2u) << "the two start-up events";
  EXPECT_TRUE(sdk->events[1].timed);
  EXPECT_EQ(sdk->events[1].params["Status"], "Registered");
  // The timed event is also ended within the two steps, and it is the one event that is.
  EXPECT_EQ(sdk->ended, std::vector<std::string>{sdk->events[1].name});
  analytics->Log("level_start");
  runner.Step(2);
  EXPECT_EQ(sdk->events.back().name, "level_start");
  Values::IsReleaseVersion = release;
}

TEST_F(SdkManagersTest, PushStartsWithoutAutomaticPromptAndASecondManagerRemovesItself) {
  auto* first = pf::GameObject::Create("Push")->AddComponent<OneSignalManager>();
  int opened = 0;
  // Subscribed on the first manager alone, so the count at the end shows which of the two is still
  // listening.
  first->onNotificationOpened += [&] { ++opened; };
  runner.Step(2);
  auto* push = pf::sdk::RecordedPush();
  EXPECT_EQ(push->initializations, 1);
  EXPECT_FALSE(push->options.autoPrompt);
  EXPECT_FALSE(push->options.inAppLaunchUrl);
  EXPECT_TRUE(push->options.showInFocusAsSystemNotification);
  // One prompt is recorded although autoPrompt is off, so the request is made apart from the SDK's
  // own start.
  EXPECT_EQ(push->prompts, 1);
  EXPECT_TRUE(pf::Log::Contains("push permission accepted"));

  pf::GameObject* later = pf::GameObject::Create("Push2");
  later->AddComponent<OneSignalManager>();
  runner.Step(2);
  EXPECT_EQ(pf::GameObject::FindObjectsOfType<OneSignalManager>().size(), 1u);
  EXPECT_EQ(push->initializations, 1);
  // Opened after the second manager is gone: its removal must neither drop the first one's handler
  // nor make it fire twice.
  push->Open({"n1", "Hi", "there"});
  EXPECT_EQ(opened, 1);
}
