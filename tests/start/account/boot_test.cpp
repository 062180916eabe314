// The boot component: the country chosen once, the hub launch intent (only the hub app gets a
// reply, hands an account over or changes the country), and the start of the account client.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "foundation/values.h"
#include "start/account/orvik_stat_initializer.h"
#include "online/online_saves.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/core/scene.h"
#include "platform/storage/prefs.h"
#include "support/cloud_test.h"
#include "support/temp_dir.h"

using pf::PlayerPrefs;

namespace {

// Runs the boot component against a fresh preference store and reads the outcome back from the
// stored keys, the reply file, the log and the account client. The table tests call
// SetupCountryInfo or CheckIntents directly, with a new component and emptied preferences for each
// case. The last two tests let the runner's frames perform a whole start instead, so the
// component's fields have to be filled in before the first step.
const std::string kJpUser = "__com.pellmora.jp__username__";
const std::string kJpPass = "__com.pellmora.jp__password__";
const std::string kJpPrevUser = "__com.pellmora.jp__previous_username__";
const std::string kJpPrevPass = "__com.pellmora.jp__previous_password__";
const std::string kHub = "com.nexarb.hub";

class BootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // A new store per test, so no country or account from an earlier test is found.
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    OrvikStat::settings() = OrvikStat::Settings{};
    // CheckIntents treats a caller as the hub when it matches this package name.
    HubLinkSettings::Current().hubPackageName = kHub;
    const char* lang = std::getenv("LANGUAGE");
    // The optional keeps "not set" apart from "set but empty", and the copy stays valid when the
    // tests overwrite the variable.
    savedLanguage = lang ? std::optional<std::string>(lang) : std::nullopt;
  }
  void TearDown() override {
    if (savedLanguage) {
      setenv("LANGUAGE", savedLanguage->c_str(), 1);
    } else {
      unsetenv("LANGUAGE");
    }
  }
  // The start itself runs with the runner's steps, so callers can still set the intent and the
  // other fields on the returned component.
  OrvikStatInitializer* MakeBoot() {
    return pf::GameObject::Create("boot")->AddComponent<OrvikStatInitializer>();
  }
  pf::HeadlessRunner runner;
  std::optional<std::string> savedLanguage;
};

TEST_F(BootTest, TheCountryIsChosenOnceFromTheSystemLanguageOrTheSetting) {
  struct Case {
    const char* language;
    bool autoCountry;
    int stored;  // -1: none
    int expected;
  };
  // A stored country wins, even 0. Otherwise Japanese gives 1 and other languages give 2, and with
  // autoCountry off the component's own setting applies: the last case is Japanese yet yields 2,
  // for US.
  const Case cases[] = {
      {"ja_JP.UTF-8", true, -1, 1}, {"en_GB.UTF-8", true, -1, 2}, {"zh_CN", true, -1, 2},
      {"ja_JP", true, 0, 0},        {"ja_JP", true, 2, 2},        {"ja_JP", false, -1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    PlayerPrefs::DeleteAll();
    setenv("LANGUAGE", c.language, 1);
    if (c.stored >= 0) PlayerPrefs::SetInt("__Country__", c.stored);
    auto* boot = MakeBoot();
    boot->autoCountry = c.autoCountry;
    boot->country = OrvikStat::Country::US;
    boot->SetupCountryInfo();
    // The default of -1 tells a key that was not written from a stored 0.
    EXPECT_EQ(PlayerPrefs::GetInt("__Country__", -1), c.expected);
  }
}

TEST_F(BootTest, OnlyTheHubGetsTheReplyHandsOverTheAccountOrChangesTheCountry) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string caller;
    std::map<std::string, std::string> extras;
    bool stops;
    int country;           // after the check (stored before: 2, US)
    std::string jpUser;    // after the check (stored before: "old")
    bool reply;
    bool previousKept;
  };
  const std::map<std::string, std::string> both = {{"username", "hubUser"}, {"password", "hubPass"}};
  auto with = [&](std::map<std::string, std::string> extras, bool account) {
    if (account) extras.insert(both.begin(), both.end());
    return extras;
  };
  // The country and the account are decided separately. A hub launch with another connect method,
  // or without a password, still moves the country from 2 to 1 but leaves "old" in place. Of these
  // cases just the hub's own NexarbHubCall stops the start and writes a reply.
  const Case cases[] = {
      {"hub call from the hub", kHub, with({{"NexarbHubCall", "tok"}}, true), true, 1, "hubUser", true, true},
      {"hub call from another app", "com.other", with({{"NexarbHubCall", "tok"}}, true), true, 2, "old", false, false},
      {"hand-over from the hub", kHub, with({{"connect_method", "0"}}, true), false, 1, "hubUser", false, true},
      {"hand-over from another app", "com.other", with({{"connect_method", "0"}}, true), false, 2, "old", false, false},
      {"hand-over without a password", kHub, {{"connect_method", "0"}, {"username", "hubUser"}}, false, 1, "old", false,
       false},
      {"hub launch, other method", kHub, with({{"connect_method", "7"}}, true), false, 1, "old", false, false},
      {"no hub extras", kHub, with({}, true), false, 2, "old", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("__Country__", 2);
    PlayerPrefs::SetString(kJpUser, "old");
    PlayerPrefs::SetString(kJpPass, "oldPass");
    // The pointer difference is the case's index, giving reply-0, reply-1 and so on, so a reply
    // from one case is not taken for that of the next.
    const std::string replyPath = dir / (std::string("reply-") + std::to_string(&c - cases));
    auto* boot = MakeBoot();
    boot->intent = LaunchIntent{c.extras, c.caller, replyPath};
    EXPECT_EQ(boot->CheckIntents(), c.stops);
    EXPECT_EQ(PlayerPrefs::GetInt("__Country__", -1), c.country);
    EXPECT_EQ(PlayerPrefs::GetString(kJpUser, ""), c.jpUser);
    // The replaced account moves to the previous keys; when nothing was replaced they stay unset.
    EXPECT_EQ(PlayerPrefs::GetString(kJpPrevUser, ""), c.previousKept ? "old" : "");
    EXPECT_EQ(PlayerPrefs::GetString(kJpPrevPass, ""), c.previousKept ? "oldPass" : "");
    struct stat info {};
    // stat returns 0 when the file exists. This has to be an ASSERT, because the lines below read
    // the file.
    ASSERT_EQ(::stat(replyPath.c_str(), &info) == 0, c.reply);
    if (c.reply) {
      // The mask drops the file type bits. The reply carries a password, so its owner alone may
      // read or write it.
      EXPECT_EQ(info.st_mode & 0777, 0600u);
      pf::Json reply = pf::Json::parse(ReadBytes(replyPath));
      EXPECT_EQ(reply["resultCode"], -1);
      // The account held before the hand-over, of the JP package.
      EXPECT_EQ(reply["extras"]["username"], "old");
      EXPECT_EQ(reply["extras"]["password"], "oldPass");
      EXPECT_EQ(reply["extras"]["NexarbHubCall"], "tok");
    }
    if (c.extras.count("NexarbHubCall")) {
      EXPECT_EQ(PlayerPrefs::GetString("nexarb_token", ""), "tok");
    }
  }
  // SetUp is what clears the captured log, so these two checks cover the output of the whole
  // table.
  EXPECT_FALSE(pf::Log::Contains("hubPass"));
  EXPECT_FALSE(pf::Log::Contains("oldPass"));
}

TEST_F(BootTest, HubValuesAreStoredOnlyWhenNotEmpty) {
  struct Case {
    std::map<std::string, std::string> extras;
    std::string syncCheck, nxToken, appInstanceId;
  };
  const Case cases[] = {
      {{{"connect_method", "3"}, {"nexarb_hub_sync_check", "sync"}}, "sync", "", ""},
      {{{"connect_method", "3"}, {"nexarb_hub_sync_check", ""}}, "", "", ""},
      {{{"nexarb_hub_token", "nx"}, {"nx_app_instance_id", "inst"}}, "", "nx", "inst"},
      {{{"nexarb_hub_token", ""}, {"nx_app_instance_id", ""}}, "", "", ""},
  };
  for (const auto& c : cases) {
    PlayerPrefs::DeleteAll();
    auto* boot = MakeBoot();
    boot->intent = LaunchIntent{c.extras, kHub, ""};
    // None of these launches carries NexarbHubCall, so the start goes on.
    EXPECT_FALSE(boot->CheckIntents());
    EXPECT_EQ(PlayerPrefs::GetString("nexarb_hub_sync_check", ""), c.syncCheck);
    // The extra nexarb_hub_token is stored under a different key, nxToken.
    EXPECT_EQ(PlayerPrefs::GetString("nxToken", ""), c.nxToken);
    EXPECT_EQ(StatSaves::AppInstanceId().Get(), c.appInstanceId);
  }
}

TEST_F(BootTest, AHubCallEndsTheStartBeforeTheAccountAndTheNextScene) {
  bool loaded = false;
  runner.engine().RegisterScene("Next", [&](pf::Scene&) { loaded = true; });
  auto* call = MakeBoot();
  call->intent = LaunchIntent{{{"NexarbHubCall", "tok"}}, kHub, ""};
  call->autoLoadScene = true;
  call->loadSceneName = "Next";
  runner.Step(3);
  EXPECT_TRUE(runner.engine().quitRequested());
  EXPECT_TRUE(pf::Log::Contains("should terminate app signal detected, wait for activity finish"));
  // The package name is filled in when the account client starts, as the next test shows, so an
  // empty one means the start ended before that.
  EXPECT_TRUE(OrvikStat::Instance()->packageName.empty());
  EXPECT_FALSE(loaded);
}

TEST_F(BootTest, ANormalStartStartsTheAccountAndLoadsTheNextScene) {
  auto transport = std::make_shared<RecordingTransport>();
  // The transport has to be in place before the boot component starts the client, or the first
  // request would not reach the recorder.
  OrvikStat::Instance()->SetCloud(std::make_shared<pf::cloud::Cloud>(transport));
  bool loaded = false;
  runner.engine().RegisterScene("Next", [&](pf::Scene&) { loaded = true; });
  auto* boot = MakeBoot();
  boot->intent = LaunchIntent{};
  boot->bundleVersion = 1002010;
  boot->autoLoadScene = true;
  boot->loadSceneName = "Next";
  runner.Step(3);
  EXPECT_FALSE(runner.engine().quitRequested());
  EXPECT_TRUE(loaded);
  EXPECT_EQ(OrvikStat::Instance()->Version(), 1002010);
  EXPECT_FALSE(OrvikStat::Instance()->packageName.empty());
  // The store holds no account, so the client registers instead of logging in. The request may
  // need longer than the three frames above, hence the separate wait.
  EXPECT_TRUE(StepUntilReal(runner, [&] { return !transport->To("/user/register_v4").empty(); }, 5));
}

}  // namespace
