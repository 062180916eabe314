// pellmora-admin: the list file, and the program against a pellmora-server the test starts.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "server/backend_client.h"
#include "server/http/http_client.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "tools/admin/compensation.h"

namespace {

// The first line is skipped as a heading, and 100 is added to the number in the last column, so 50
// becomes 150 and 0 becomes 100. An error leaves the entries empty, even when good lines came
// before the bad one. The range applies to the sum: 99901 + 100 = 100001 is one too many.
TEST(CompensationList, ReadsLinesAndStopsAtTheFirstMalformedOne) {
  struct Case {
    const char* text;
    std::vector<admin::CompensationInfo> entries;
    std::string error;
    size_t warnings = 0;
  };
  const Case cases[] = {
      {"uid,a,b,count\n123,a,b,50\n", {{"123", 150}}},
      // Space and a carriage return around the count, empty lines, a count that makes 100.
      {"h\n\n123,a,b, 7\r\n\n456,x,y,0", {{"123", 107}, {"456", 100}}},
      // A player listed twice gets one mail: the first line's.
      {"h\n123,a,b,5\n456,a,b,1\n123,a,b,9\n", {{"123", 105}, {"456", 101}}, "", 1},
      {"h\n123,50\n", {}, "token has illegal length 2"},
      {"h\n123,a,b,x\n", {}, "cannot parse diamond num of line : 123,a,b,x"},
      {"h\n123,a,b,5\n12x,a,b,5\n", {}, "not a player id in line : 12x,a,b,5"},
      {"h\n123,a,b,5\n456,a,b,99901\n", {}, "diamond num out of 0 to 100000 of line : 456,a,b,99901"},
      {"uid,a,b,count\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    admin::CompensationList list = admin::ReadCompensationList(c.text);
    // Fatal on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(list.entries.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(list.entries[i].uid, c.entries[i].uid);
      EXPECT_EQ(list.entries[i].diamondNum, c.entries[i].diamondNum);
    }
    EXPECT_EQ(list.error, c.error);
    EXPECT_EQ(list.warnings.size(), c.warnings);
  }
}

// The status stays -1 when the program could not be started, and is also -1 when a signal ended
// it.
struct AdminRun {
  int status = -1;
  std::string out;
};

// Runs pellmora-admin with the token in its environment; its output and exit status.
AdminRun RunAdmin(const std::vector<std::string>& args, const std::string& token) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output and errors share one pipe, so a test can search a single string for either.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> all = {PELLMORA_ADMIN_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers reach into the strings of `all`, which must not change or go away before the
  // spawn.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string tokenVar = "PELLMORA_ADMIN_TOKEN=" + token;
  std::vector<char*> env;
  // An inherited token is dropped, so the child sees only the one given here, whatever the shell
  // that started the tests had set.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PELLMORA_ADMIN_TOKEN=", 0) != 0) env.push_back(*e);
  env.push_back(tokenVar.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds the write end open, the read loop below never sees the end of the
  // output.
  close(out[1]);
  AdminRun run;
  if (rc != 0) {
    close(out[0]);
    return run;
  }
  char buf[4096];
  // Reads to the end before waiting: a child blocked on a full pipe would never exit, and waitpid
  // would hang.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Each test gets a server of its own on a free port, with fresh data and a config file that sets
// the admin token. Tests act as the administrator through RunAdmin and as a player through the
// transport `t`.
class AdminProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The config must be on disk before Start, which passes its path to the server.
    WriteBytes(dir / "config.json", srv::Json{{"admin_token", kToken}}.dump());
    ASSERT_TRUE(server.Start(dir / "data", dir / "server.log", dir / "config.json"));
    port = server.port();
    // Makes a new client for each request and reads the port from the fixture at that moment.
    t = [this](const srv::Request& r) { return srv::HttpClient("127.0.0.1", port).Send(r); };
    url = "http://127.0.0.1:" + std::to_string(port);
  }

  // The player's own view of its box.
  srv::Json Box(const Player& p, const std::string& collection) {
    // The path is made per player, such as "jp_users/<uid>/mails", and the request carries that
    // player's own cookie.
    srv::Reply r = PostJson(t, "/store/query", {{"query", {{"collection", collection + "/" + p.uid + "/mails"}}}}, p.cookie);
    EXPECT_EQ(r.status, 200) << r.body;
    return BodyOf(r).value("documents", srv::Json::array());
  }

  // Looks only at the first reward of a mail.
  static srv::Json RewardOf(const srv::Json& doc) { return doc["fields"]["Rewards"]["array"][0]["map"]; }

  static constexpr const char* kToken = "a-long-admin-token-4f9c2e";
  // Declared before the server, so it is destroyed after it: the server is stopped before its data
  // folder is removed.
  TempDir dir;
  ServerProcess server;
  int port = 0;
  Transport t;
  std::string url;
};

// Player a is listed twice, with 50 and then 70. The first line counts, so a gets 50 + 100 = 150
// and b gets 10 + 100 = 110. Running the same command again must add nothing to either box.
TEST_F(AdminProgram, RepeatedIdsAndASecondRunGiveOneMailPerPlayer) {
  Player a = Register(t), b = Register(t);
  ASSERT_FALSE(a.uid.empty());
  ASSERT_FALSE(b.uid.empty());
  const std::string list = dir / "march_bug.csv";
  WriteBytes(list, "uid,name,level,diamonds\n" + a.uid + ",x,1,50\r\n" + b.uid + ",y,2,10\r\n" + a.uid + ",x,1,70\r\n");
  // Without --release the mails go to the "jp_temp_users" box; with it, further down, to
  // "jp_users".
  const std::vector<std::string> send = {"send", "--server", url, "--region", "jp", list};

  AdminRun first = RunAdmin(send, kToken);
  EXPECT_EQ(first.status, 0) << first.out;
  EXPECT_NE(first.out.find("All compensation mails are sent!"), std::string::npos) << first.out;
  AdminRun second = RunAdmin(send, kToken);
  EXPECT_EQ(second.status, 0) << second.out;
  // Two rather than three, since the repeated line of player a is not counted as a mail.
  EXPECT_NE(second.out.find("0 sent, 2 sent before"), std::string::npos) << second.out;

  for (auto [player, amount] : {std::pair{a, 150}, std::pair{b, 110}}) {
    srv::Json box = Box(player, "jp_temp_users");
    // Still one mail after two runs; fatal, because the lines below read box[0].
    ASSERT_EQ(box.size(), 1u) << box.dump();
    EXPECT_EQ(box[0]["fields"]["Title"]["map"]["English"]["string"], "Bug Compensation");
    EXPECT_EQ(box[0]["fields"]["IsClaimed"]["boolean"], false);
    EXPECT_EQ(RewardOf(box[0])["rewardType"]["string"], "Gem");
    EXPECT_EQ(RewardOf(box[0])["amount"]["integer"], amount);
  }
  // The runs so far must not have touched the live box, so the single mail found there later can
  // only come from the --release run.
  EXPECT_TRUE(Box(a, "jp_users").empty());

  // Another campaign is another mail; a coin one into the live box here.
  AdminRun coins = RunAdmin({"send", "--server", url, "--region", "jp", "--release", "--coin", "--campaign", "april", list},
                       kToken);
  EXPECT_EQ(coins.status, 0) << coins.out;
  srv::Json live = Box(a, "jp_users");
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(RewardOf(live[0])["rewardType"]["string"], "Coin");

  AdminRun check = RunAdmin({"check", "--server", url, "--region", "jp", list}, kToken);
  EXPECT_EQ(check.status, 0) << check.out;
  // Matched as one string, so the order of the three titles and the commas between them count too.
  EXPECT_NE(check.out.find("User " + b.uid + "'s mailbox : \nMail title : 遊戲錯誤補償,Bug Compensation,バグのお詫び\n"),
            std::string::npos)
      << check.out;
}

TEST_F(AdminProgram, AWrongTokenIsRefusedAndNeverLogged) {
  Player a = Register(t);
  const std::string list = dir / "bug.csv";
  WriteBytes(list, "uid,a,b,n\n" + a.uid + ",a,b,5\n");
  const std::string wrong = "guessed-token-0000";
  // Both commands must be turned away, the reading one as well as the sending one.
  for (const char* command : {"send", "check"}) {
    AdminRun run = RunAdmin({command, "--server", url, "--region", "jp", list}, wrong);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("wrong admin token (403)"), std::string::npos) << run.out;
  }
  // The refused send must have left no mail behind.
  EXPECT_TRUE(Box(a, "jp_temp_users").empty());
  // Without a token the path is closed to a player's cookie as well.
  EXPECT_EQ(PostJson(t, "/admin/mail", {{"collection", "jp_temp_users"}, {"uid", a.uid}, {"key", "k"}, {"fields", srv::Json::object()}},
                     a.cookie)
                .status,
            403);
  // The same list goes through with the right token, so the token alone caused the refusals above.
  // It also means the server has seen the right token before its log is searched.
  EXPECT_EQ(RunAdmin({"send", "--server", url, "--region", "jp", list}, kToken).status, 0);
  // Stopped before the log is read, so that nothing more can be written to it; status 0 means the
  // server ended by itself on SIGTERM. The fixture's own stop then finds nothing left to do.
  EXPECT_EQ(server.Stop(), 0);
  std::string log = ReadBytes(dir / "server.log");
  // The refusal itself must be logged, which also shows that the two searches below do not pass
  // merely on an empty log.
  EXPECT_NE(log.find("admin: refused a request with a wrong admin token"), std::string::npos) << log;
  EXPECT_EQ(log.find(wrong), std::string::npos);
  EXPECT_EQ(log.find(kToken), std::string::npos);
}

}  // namespace
