// A player whose stored account the back-end no longer knows (a server reset, a deleted cloud.db, a
// switch from the embedded back-end to a server) gets a new account at the next start, the old one
// kept aside, and the title's start gate reaches its Play button.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/cloud/cloud.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/text.h"
#include "start/account/version_checker.h"
#include "support/cloud_test.h"
#include "support/temp_dir.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

using pf::PlayerPrefs;

namespace {

const std::string kUser = "__com.pellmora.jp__username__";
const std::string kPass = "__com.pellmora.jp__password__";
const std::string kPrevUser = "__com.pellmora.jp__previous_username__";
const std::string kPrevPass = "__com.pellmora.jp__previous_password__";

class AccountRecoveryTest : public BothWaysTest {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    OrvikStat::settings() = OrvikStat::Settings{};
    pf::Network::SetForced(true);
    PlayerPrefs::SetInt("__Country__", 1);
    StandardPopups::RegisterTemplates();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
    screen = pf::GameObject::Create("Screen")->AddComponent<BaseScreen>();
  }
  void TearDown() override { pf::Network::SetForced(std::nullopt); }
  // A new start: a new statistics client over the transport, its player id not yet known.
  OrvikStat* Start(std::shared_ptr<pf::cloud::Transport> transport) {
    if (auto* old = OrvikStat::Instance()) pf::DestroyImmediate(old->gameObject());
    OrvikStat::ClearTrimmedUid();
    OrvikStat* stat = OrvikStat::Instance();
    stat->SetCloud(std::make_shared<pf::cloud::Cloud>(std::move(transport)));
    stat->Init(1002010, false, false);
    return stat;
  }

  pf::HeadlessRunner runner;
  BaseScreen* screen = nullptr;
};

TEST_P(AccountRecoveryTest, AnAccountTheBackEndForgotIsReplacedAndTheGateReachesPlay) {
  if (GetParam() == Way::Remote) {
    ASSERT_TRUE(suiteServer->started);
  }
  // The account as an earlier back-end handed it out; that back-end's storage is gone since.
  {
    TempDir earlier;
    Start(pf::cloud::MakeEmbeddedTransport(earlier.path.string()));
    ASSERT_TRUE(StepUntilReal(runner, [] { return !OrvikStat::TrimmedUid().empty(); }));
  }
  const std::string oldUser = PlayerPrefs::GetString(kUser), oldPass = PlayerPrefs::GetString(kPass);
  ASSERT_FALSE(oldUser.empty());

  // The title's gate, over the back-end that never had that account.
  TempDir now;
  auto recorder = std::make_shared<RecordingTransport>(suiteServer->Transport(GetParam(), now.path.string()));
  pf::GameObject* button = pf::GameObject::Create("StartButton");
  auto* text = pf::GameObject::Create("Preparing")->AddComponent<pf::Text>();
  auto* gate = pf::GameObject::Create("VersionChecker")->AddComponent<VersionChecker>();
  gate->startButtonObj = pf::Ref<pf::GameObject>(button);
  gate->preparingText = pf::Ref<pf::Text>(text);
  gate->labels = {};
  gate->waitLimit = 0.5f;
  Start(recorder);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return gate->stage() == VersionChecker::Stage::Open; }));
  EXPECT_TRUE(button->activeSelf());
  StepFor(runner, 0.5);
  EXPECT_EQ(screen->GetCurrentPopup(), nullptr);

  const auto replies = recorder->Replies();
  ASSERT_GE(replies.size(), 2u);
  EXPECT_EQ(replies[0].first, "/jp/user/login_v4");
  EXPECT_EQ(replies[0].second.status, 401);
  EXPECT_EQ(replies[1].first, "/jp/user/register_v4");
  EXPECT_EQ(PlayerPrefs::GetString(kPrevUser), oldUser);
  EXPECT_EQ(PlayerPrefs::GetString(kPrevPass), oldPass);
  const std::string newUser = PlayerPrefs::GetString(kUser);
  EXPECT_FALSE(newUser.empty());
  EXPECT_NE(newUser, oldUser);
  const std::string id = OrvikStat::TrimmedUid();

  // The next start logs in with the new account and registers nothing.
  recorder = std::make_shared<RecordingTransport>(suiteServer->Transport(GetParam(), now.path.string()));
  Start(recorder);
  ASSERT_TRUE(StepUntilReal(runner, [] { return !OrvikStat::TrimmedUid().empty(); }));
  EXPECT_EQ(OrvikStat::TrimmedUid(), id);
  EXPECT_TRUE(recorder->To("/user/register_v4").empty());
  EXPECT_EQ(PlayerPrefs::GetString(kUser), newUser);
  pf::DestroyImmediate(gate->gameObject());
}

TEST_P(AccountRecoveryTest, ALogInThatFailsForTheNetworkKeepsTheAccount) {
  if (GetParam() == Way::Remote) {
    ASSERT_TRUE(suiteServer->started);
  }
  TempDir folder;
  Start(suiteServer->Transport(GetParam(), folder.path.string()));
  ASSERT_TRUE(StepUntilReal(runner, [] { return !OrvikStat::TrimmedUid().empty(); }));
  const std::string user = PlayerPrefs::GetString(kUser);

  // The server does not take the connection: no answer, so nothing to replace.
  auto faulty = std::make_shared<pf::cloud::FaultyTransport>(suiteServer->Transport(GetParam(), folder.path.string()));
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::Refused);
  auto recorder = std::make_shared<RecordingTransport>(faulty);
  Start(recorder);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return !recorder->Replies().empty() || pf::Log::Contains("request error"); }));
  StepFor(runner, 0.3);
  EXPECT_TRUE(recorder->To("/user/register_v4").empty());
  EXPECT_EQ(PlayerPrefs::GetString(kUser), user);
  EXPECT_FALSE(PlayerPrefs::HasKey(kPrevUser));
  EXPECT_TRUE(OrvikStat::TrimmedUid().empty());
}

INSTANTIATE_TEST_SUITE_P(BothWays, AccountRecoveryTest, ::testing::Values(Way::Embedded, Way::Remote), WayName);

}  // namespace
