// Two games against one pellmora-server: remote configuration from the server's settings, and
// level statistics that two players update at the same moment.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "online/realtime_database_manager.h"
#include "online/remote_config.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "support/cloud_test.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace {

// One server process runs for the whole suite, and the tests reach it over HTTP on the local host.
// The settings are written before the start because the server is given their path then. Each test
// builds its own clouds from Remote(), while the process and its data are shared.
class ServerBackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = std::make_unique<TempDir>();
    WriteBytes(*dir / "server.json", R"({"remote_config": {"regions_with_star_conditions": true, "ad_cooldown_period": 20}})");
    server = std::make_unique<ServerProcess>();
    started = server->Start(*dir / "data", *dir / "server.log", *dir / "server.json");
  }
  static void TearDownTestSuite() {
    // The server goes before the folder, which holds its data, log and settings.
    server.reset();
    dir.reset();
  }
  void SetUp() override {
    pf::Log::SetQuiet(true);
    // The suite set-up only records whether the start worked; asserting here stops each test
    // before it uses a server that is not running.
    ASSERT_TRUE(started);
  }
  std::shared_ptr<pf::cloud::Transport> Remote() {
    return pf::cloud::MakeRemoteTransport("http://127.0.0.1:" + std::to_string(server->port()));
  }

  static inline std::unique_ptr<TempDir> dir;
  static inline std::unique_ptr<ServerProcess> server;
  static inline bool started = false;
  pf::HeadlessRunner runner;
};

TEST_F(ServerBackendTest, RemoteConfigurationComesFromTheServersSettings) {
  // Both defaults differ from the server's settings, false against true and 45 against 20, so a
  // read shows which source it came from.
  RemoteConfig::SetDefaults({{"regions_with_star_conditions", "false"}, {"ad_cooldown_period", "45"}});
  pf::cloud::Cloud cloud(Remote());
  std::optional<bool> ok;
  RemoteConfig::Fetch(cloud, [&](bool fetched, const std::string&) { ok = fetched; });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return ok.has_value(); }));
  ASSERT_TRUE(*ok);
  EXPECT_FALSE(RemoteConfig::GetBool("regions_with_star_conditions", true));  // the in-app default until activation
  RemoteConfig::Activate();
  EXPECT_EQ(RemoteConfig::GetLong("ad_cooldown_period", 0), 20);
  EXPECT_TRUE(RemoteConfig::GetBool("regions_with_star_conditions", false));
}

TEST_F(ServerBackendTest, TwoPlayersUpdatingOneLevelAtOnceBothCount) {
  auto make = [&] {
    auto* m = pf::GameObject::Create("rtdb")->AddComponent<FirebaseRealTimeDatabaseManager>();
    m->SetCloud(SignedInCloud(runner, Remote()));
    m->Init();
    return m;
  };
  FirebaseRealTimeDatabaseManager *a = make(), *b = make();
  // The process id gives each run its own level node, as the totals below count from an empty
  // record.
  const FirebaseRealTimeDatabaseManager::Path path = {"level_stat", "level_" + std::to_string(::getpid())};
  int written = 0;
  auto pass = [](MainLevelStatInfo& i) {
    ++i.total_attempt_num;
    ++i.total_pass_num;
    // A mean of equal values stays 10 in whatever order the updates land, so first_pass_level_num
    // is what shows a lost one.
    i.UpdateFirstPassBubbleNum(10);
  };
  for (int round = 0; round < 4; ++round) {
    a->UpdateData<MainLevelStatInfo>(path, pass, [&](bool ok) { written += ok; });
    b->UpdateData<MainLevelStatInfo>(path, pass, [&](bool ok) { written += ok; });
  }
  // Four rounds of two updates give 8 only if each reports success; the stored counts are then
  // checked against that.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return written == 8; }));
  std::optional<MainLevelStatInfo> stored;
  a->LoadData<MainLevelStatInfo>(path, {}, [&](const MainLevelStatInfo& v) { stored = v; });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return stored.has_value(); }));
  EXPECT_EQ(stored->total_attempt_num, 8);
  EXPECT_EQ(stored->first_pass_level_num, 8);
  EXPECT_DOUBLE_EQ(stored->avg_first_pass_bubble_num, 10);
}

}  // namespace
