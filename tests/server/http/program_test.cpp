// The back-end's contract through the program pellmora-server on a loopback port.
#include <memory>

#include "server/contract_tests.h"
#include "server/http/http_client.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace {

Transport HttpTransport(int port) {
  // A connection per request: the contract sends from several threads at once.
  return [port](const srv::Request& r) { return srv::HttpClient("127.0.0.1", port).Send(r); };
}

// One server for the whole test program.
struct ServerEnvironment : ::testing::Environment {
  TempDir dir;
  ServerProcess process;
  void SetUp() override {
    ASSERT_TRUE(process.Start(dir / "data", dir / "server.log")) << "pellmora-server did not start";
  }
  void TearDown() override { EXPECT_EQ(process.Stop(), 0); }
};
ServerEnvironment* environment =
    static_cast<ServerEnvironment*>(::testing::AddGlobalTestEnvironment(new ServerEnvironment));

}  // namespace

// The program on its own SQLite file (the table on PostgreSQL through two programs is in
// tests/server/http/cluster).
Transport ContractTransportOn(const std::string&, std::string*) { return HttpTransport(environment->process.port()); }
INSTANTIATE_TEST_SUITE_P(Sqlite, BackendContract, ::testing::Values("sqlite"));

TEST(Program, LogsOneLinePerRequestWithoutSecretsAndStopsCleanly) {
  TempDir dir;
  ServerProcess process;
  ASSERT_TRUE(process.Start(dir / "data", dir / "server.log"));
  Transport t = HttpTransport(process.port());
  Player p = Register(t);
  ASSERT_FALSE(p.password.empty());
  std::string cookie;
  srv::Reply login =
      PostForm(t, "/jp/user/login_v4",
               {{"package_name", p.package}, {"username", p.username}, {"password", p.password}, {"version", "7"}});
  ASSERT_EQ(login.status, 200);
  // The header keeps the cookie attributes; the value is uid=<id>:<token>.
  std::string header = login.Header("set-cookie");
  EXPECT_EQ(header.rfind("uid=" + p.uid + ":", 0), 0u) << header;
  cookie = "uid=" + srv::CookieValue(header, "uid");
  srv::Json window = BodyOf(login)["game_setting"]["time_played"];
  EXPECT_EQ(PostForm(t, "/jp/casual_games/add_game_play", {}, cookie).status, 200);
  EXPECT_EQ(PostForm(t, "/jp/casual_games/add_game_play", {}, "uid=" + p.uid + ":bad").status, 401);
  EXPECT_EQ(process.Stop(), 0);

  std::string log = ReadBytes(dir / "server.log");
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t pos = log.find(what); pos != std::string::npos; pos = log.find(what, pos + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("POST /jp/user/register_v4 200"), 1u) << log;
  EXPECT_EQ(count("POST /jp/user/login_v4 200"), 1u);
  EXPECT_EQ(count("POST /jp/casual_games/add_game_play 200"), 1u);
  EXPECT_EQ(count("POST /jp/casual_games/add_game_play 401"), 1u);
  EXPECT_EQ(count("player " + p.uid), 1u);
  for (const std::string& secret : {p.password, p.username, p.cookie.substr(p.cookie.find(':') + 1),
                                    cookie.substr(cookie.find(':') + 1), window["serial_code"].get<std::string>()})
    EXPECT_EQ(log.find(secret), std::string::npos);
}
