// Remote configuration: in-app defaults, a fetch that lands only on activation, typed readers and
// replies that are not what they should be.
#include "online/remote_config.h"

#include <gtest/gtest.h>

#include <optional>

#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "support/cloud_test.h"

namespace {

// Feeds scripted replies to RemoteConfig through a recording transport and reads the outcome
// through the typed getters. A value passes through stages: defaults apply first, a fetch only
// holds what it received, and Activate puts the held values in force over the defaults.
// RemoteConfig is used through static calls, so its state does not live in the fixture, and each
// test sets the defaults it needs before reading them.
class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    cloud = std::make_shared<pf::cloud::Cloud>(transport);
  }

  // Fetches with the back-end answering `status` and `body`; the result of done.
  std::optional<bool> FetchAnswered(int status, const std::string& body) {
    // Captures by copy, so the script stays valid after this function returns.
    transport->SetScript([=](const pf::cloud::Request&) { return Answer(status, body); });
    // Stays empty until the callback runs, which keeps a fetch that reported false apart from one
    // that has not answered.
    std::optional<bool> ok;
    RemoteConfig::Fetch(*cloud, [&](bool fetched, const std::string&) { ok = fetched; });
    EXPECT_TRUE(StepUntilReal(runner, [&] { return ok.has_value(); }));
    return ok;
  }

  pf::HeadlessRunner runner;
  // Shared with the cloud, so a test can still change the replies and look at the requests.
  std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
  std::shared_ptr<pf::cloud::Cloud> cloud;
};

TEST_F(RemoteConfigTest, DefaultsUntilActivationThenFetchedValuesByType) {
  RemoteConfig::SetDefaults({{"cooldown", "45"}, {"flag", "false"}, {"ratio", "0.5"}, {"kept", "yes"}});
  // Defaults are given as text and converted by the getter, here "45" to 45.
  EXPECT_EQ(RemoteConfig::GetLong("cooldown", 1), 45);
  EXPECT_FALSE(RemoteConfig::GetBool("flag", true));

  EXPECT_EQ(FetchAnswered(200, R"({"values": {"cooldown": 30, "flag": true, "ratio": 1.25, "title": "Hi",
                                              "nested": {"x": 1}}})"),
            true);
  ASSERT_EQ(transport->To("/config/fetch").size(), 1u);
  EXPECT_EQ(RemoteConfig::GetLong("cooldown", 1), 45);  // fetched, not yet in force
  EXPECT_TRUE(RemoteConfig::Activate());
  EXPECT_FALSE(RemoteConfig::Activate());  // nothing new since

  // Cleared so that the check for errors covers just the five good reads that follow.
  pf::Log::ClearCaptured();
  EXPECT_EQ(RemoteConfig::GetLong("cooldown", 1), 30);
  EXPECT_TRUE(RemoteConfig::GetBool("flag", false));
  EXPECT_DOUBLE_EQ(RemoteConfig::GetDouble("ratio", 0), 1.25);
  EXPECT_EQ(RemoteConfig::GetString("title", ""), "Hi");
  EXPECT_EQ(RemoteConfig::GetString("kept", ""), "yes");  // a default the back-end did not send
  EXPECT_FALSE(pf::Log::Contains("catch error"));

  struct Case {
    const char* key;
    const char* line;
  } unreadable[] = {
      {"nested", "[FirebaseManager][GetRemoteConfigLong] catch error: nested"},   // not sent as a value
      {"title", "[FirebaseManager][GetRemoteConfigLong] catch error: title"},     // not a number
      {"ratio", "[FirebaseManager][GetRemoteConfigLong] catch error: ratio"},     // not whole
      {"missing", "[FirebaseManager][GetRemoteConfigLong] catch error: missing"}, // nowhere
  };
  // None of these entries could yield -7, so getting it back shows that the value was refused and
  // not converted: 1.25 is not cut down to 1.
  for (auto& c : unreadable) {
    EXPECT_EQ(RemoteConfig::GetLong(c.key, -7), -7) << c.key;
    EXPECT_TRUE(pf::Log::Contains(c.line)) << c.key;
  }
  EXPECT_TRUE(RemoteConfig::GetBool("title", true));
  EXPECT_TRUE(pf::Log::Contains("[FirebaseManager][GetRemoteConfigBool] catch error: title"));
  EXPECT_DOUBLE_EQ(RemoteConfig::GetDouble("title", 2.5), 2.5);
  EXPECT_TRUE(pf::Log::Contains("[FirebaseManager][GetRemoteConfigDouble] catch error: title"));
  EXPECT_EQ(RemoteConfig::GetString("missing", "d"), "d");
  EXPECT_TRUE(pf::Log::Contains("[FirebaseManager][GetRemoteConfigString] catch error: missing"));
}

TEST_F(RemoteConfigTest, BadRepliesFailTheFetchAndKeepWhatIsInForce) {
  RemoteConfig::SetDefaults({{"cooldown", "45"}});
  ASSERT_EQ(FetchAnswered(200, R"({"values": {"cooldown": 30}})"), true);
  // Uses up the good fetch before the loop, so a true from Activate inside it could come only from
  // a bad reply. The value in force must then stay 30 and not fall back to the default 45.
  RemoteConfig::Activate();
  struct Case {
    int status;
    const char* body;
  } bad[] = {{200, "not json"}, {200, R"({"values": 3})"}, {200, R"({"status": "success"})"}, {500, "{}"}};
  for (auto& c : bad) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(FetchAnswered(c.status, c.body), false);
    EXPECT_FALSE(RemoteConfig::Activate());
    EXPECT_EQ(RemoteConfig::GetLong("cooldown", 1), 30);
  }
}

TEST_F(RemoteConfigTest, AnalyticsFacadeReadsTheSameValues) {
  pf::GameObject::Create("analytics")->AddComponent<FirebaseManager>();
  FirebaseManager* analytics = FirebaseManager::Instance();
  RemoteConfig::SetDefaults({{"no_ad_until_level", "12"}, {"ratio", "0.25"}});
  EXPECT_EQ(analytics->GetRemoteConfigLong("no_ad_until_level", 0), 12);
  EXPECT_DOUBLE_EQ(analytics->GetRemoteConfigDouble("ratio", 0), 0.25);
  // The manager's own map is consulted before the shared values, so "3" hides the default 12.
  analytics->remoteConfig["no_ad_until_level"] = "3";  // set on the manager: wins
  EXPECT_EQ(analytics->GetRemoteConfigLong("no_ad_until_level", 0), 3);
}

}  // namespace
