/*
 * Drives the OrvikStat client through registration, log-in, hub connect, reports and queries, and
 * checks both what it sends and what it keeps from the replies. A common base resets log,
 * preferences and settings and makes a new client; on it stand tests against the real back-end,
 * embedded or remote, and tests against scripted, broken or delayed replies. The transport under
 * the client records the traffic, and the checks read it back by path. Results arrive while the
 * runner is stepped, so a test waits for a reply before it looks at its effect. The client is a
 * single instance over static state, so the reset has to come before Fresh.
 */
#include "online/orvik_stat.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/values.h"
#include "platform/cloud/transport.h"
#include "platform/core/crash_keys.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "support/cloud_test.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace {

using pf::PlayerPrefs;
using pf::cloud::Fields;
using pf::cloud::Reply;
using pf::cloud::Request;

// A fixed value the tests can search for: it must appear in the query of the revenue report and in
// no log line.
const char* kSecret = "Ab3dEf6hIj9-Lm2oPq5-tU";

// Not a gtest fixture itself: the derived classes bring in their own gtest base, and a second one
// would make it ambiguous. The set-up is in the constructor, so it is finished before the body of
// a derived constructor stores preferences or makes a client.
class OrvikStatBase {
 protected:
  OrvikStatBase() {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    // The built-in settings, whatever the environment says.
    OrvikStat::settings() = OrvikStat::Settings{};
    // Comes after the reset above, which would otherwise wipe it.
    OrvikStat::settings().measurementSecret = kSecret;
  }
  // A new OrvikStat over its own client (the previous one is gone, as after a restart).
  OrvikStat* Fresh(std::shared_ptr<pf::cloud::Transport> transport) {
    // Destroyed at once and not at the end of a frame, so the next Instance() cannot hand back the
    // old object. The preferences stay, and with them the account; the static player id stays too,
    // so a test of a real restart clears it separately.
    if (auto* old = OrvikStat::Instance()) pf::DestroyImmediate(old->gameObject());
    OrvikStat* stat = OrvikStat::Instance();
    stat->SetCloud(std::make_shared<pf::cloud::Cloud>(transport));
    return stat;
  }
  // The fields keep the order in which they were sent; the tests rely on that when they pick one
  // by index.
  static Fields Form(const Request& r) { return pf::cloud::ParseForm(r.body); }
  static std::vector<std::string> Names(const Fields& form) {
    std::vector<std::string> names;
    for (auto& [k, v] : form) names.push_back(k);
    return names;
  }

  pf::HeadlessRunner runner;
};

// ---- Every request of the service, against the real back-end both ways ----

class OrvikStatRequestTest : public OrvikStatBase, public BothWaysTest {
 protected:
  std::shared_ptr<pf::cloud::Transport> Base() { return suiteServer->Transport(GetParam(), dir.path.string()); }
  TempDir dir;
};

// Takes one client through its whole set of requests. The first three come from Init, the others
// are sent row by row and compared with the table; then the same senders are used again with the
// gates closed, when nothing may go out. Each part needs the state left by the one before.
TEST_P(OrvikStatRequestTest, EveryRequestGoesOutAsTheTableSaysAndTheServiceTakesIt) {
  if (GetParam() == Way::Remote) {
    ASSERT_TRUE(suiteServer->started);
  }
  // Records and passes on, so the table is checked against what was sent and the real service
  // still has to accept it.
  auto recorder = std::make_shared<RecordingTransport>(Base());
  // These are stored before Init, which reads them: country 1 gives the /jp paths, the token
  // brings about the hub connect, and level 12 comes back as passed_level in the purchase report.
  PlayerPrefs::SetInt("__Country__", 1);
  PlayerPrefs::SetString("nexarb_token", "hub-token-1");
  PlayerPrefs::SetString(Values::APP_INSTANCE_ID, "app-1");
  PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, 12);
  OrvikStat* stat = Fresh(recorder);

  // First start: registration, the hub connect its stored token asks for, and the log-in after it.
  stat->Init(7, false, false);
  // Register, connect and log-in make three replies. The hub setting is waited for separately, as
  // the play time report needs it.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return recorder->Replies().size() == 3; }));
  ASSERT_TRUE(StepUntilReal(runner, [&] { return stat->NexarbSetting.has_value(); }));
  std::string id = OrvikStat::TrimmedUid();
  ASSERT_FALSE(id.empty());

  // The receipt is JSON inside a string inside JSON, two levels deep. The purchase report must
  // carry only the innermost text, {"orderId":1}.
  OrvikStat::Product product{"com.pellmora.gems_100", "tx-1", R"({"Payload":"{\"json\":\"{\\\"orderId\\\":1}\"}"})"};
  bool board = false, names = false;
  // A row without a sender stands for a request that Init has already caused. The fields are
  // compared in order, names included.
  struct Row {
    std::string path;
    std::function<void()> send;
    Fields fields;  // "*": any value
    bool cookie;
    int timeout;
  };
  std::vector<Row> rows = {
      {"/user/register_v4", nullptr, {{"package_name", "com.pellmora.jp"}, {"version", "7"}}, false, 30},
      {"/nexarb_center/connect_game",
       nullptr,
       {{"token", "hub-token-1"},
        {"package_name", "com.pellmora"},
        {"version", "7"},
        {"username", "*"},
        {"password", "*"}},
       false,
       30},
      {"/user/login_v4",
       nullptr,
       {{"package_name", "com.pellmora.jp"}, {"username", "*"}, {"password", "*"}, {"version", "7"}},
       false,
       30},
      {"/casual_games/add_game_play", [&] { stat->SendGameStart(); }, {}, true, 0},
      {"/casual_games/add_game_record",
       [&] { stat->SendGameEnd(1, 0, 12, 0, 0); },
       {{"game_id", "*"},
        {"special_event_1", "1"},
        {"special_event_2", "0"},
        {"special_event_3", "12"},
        {"special_event_4", "0"},
        {"special_event_5", "0"}},
       true,
       0},
      {"/casual_games/get_leaderboard",
       [&] {
         // The enum values go out as numbers: ThisWeek as 2, CompleteLevelNum as 0.
         stat->GetLeaderboard(OrvikStat::LeaderboardType::ThisWeek, OrvikStat::LeaderboardClass::CompleteLevelNum,
                              [&](const OrvikStat::LeaderBoardData* d) { board = d != nullptr; });
       },
       {{"leaderboard_type", "2"}, {"leaderboard_class", "0"}},
       true,
       0},
      {"/rewarded_video/back_interstitial_log",
       [&] { stat->SendOpenInterstitialAd("unit-a", 0); },
       {{"version", "7"}, {"position", "0"}, {"impression", "1"}, {"adunitid", "unit-a"}, {"price", "0"}},
       true,
       0},
      {"/rewarded_video/back_rewarded_video_log",
       [&] { stat->SendOpenRewardedAd(0); },
       {{"vid_type", "44"}, {"price", "0"}},
       true,
       0},
      {"/log/record_iap_log",
       [&] { stat->SendIapPurchase(product, 1234.5, true, std::nullopt); },
       {{"price", "1,234.50"},
        {"is_success", "true"},
        {"iap_data",
         R"({"product_id":"com.pellmora.gems_100","transaction_id":"tx-1","receipt":"{\"orderId\":1}",)"
         R"("passed_level":12,"challenge_level_record":0,"completed_level_num":0,"completed_challenge_num":0,"when_lose":false})"}},
       true,
       0},
      {"/log/record_iap_diamond_log",
       [&] { stat->SendDiamondPurchase(30, "buy_diamond_gacha_10", true); },
       {{"diamond_usage", "30"}, {"product_name", "buy_diamond_gacha_10"}, {"is_success", "true"}},
       true,
       0},
      {"/user/set_basic_information",
       [&] { stat->SendUserSetBasicInformation("Ann@2@3", 0, 25); },
       {{"nickname", "Ann@2@3"}, {"gender", "0"}, {"age", "25"}},
       true,
       0},
      {"/user/get_nicknames_by_uids",
       [&] {
         // The repeated id stays in the list as given; the client neither sorts nor thins it out.
         stat->SendBatchUserGetBasicInformation(
             {id, "1", id}, [&](const OrvikStat::BatchedUserBasicInfo* info) { names = info && !info->result.empty(); },
             nullptr);
       },
       {{"uid_list", id + ",1," + id}},
       true,
       5},
      {"/casual_games/add_time_played",
       [&] { stat->SendCompleteRewardSessions(3); },
       {{"serial_code", "*"}, {"second", "30"}},
       true,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    if (row.send) {
      // Counted before sending, so the wait is for the reply to this row and not an earlier one.
      size_t before = recorder->Replies().size();
      row.send();
      ASSERT_TRUE(StepUntilReal(runner, [&] { return recorder->Replies().size() == before + 1; }));
      // Two more frames for the client to handle the reply; board and names are set there and
      // checked after the loop.
      runner.Step(2);
    }
    auto sent = recorder->To(row.path);
    // Exactly one: a request sent twice, or already sent by an earlier row, fails here.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/jp" + row.path);
    Fields form = Form(sent[0]);
    // Stops the test on a difference, because the loop below indexes both lists with one counter.
    ASSERT_EQ(Names(form), Names(row.fields));
    for (size_t i = 0; i < form.size(); ++i)
      if (row.fields[i].second != "*") {
        EXPECT_EQ(form[i].second, row.fields[i].second) << form[i].first;
      }
    // Account requests carry no cookie, and everything after the log-in carries the full uid
    // cookie.
    EXPECT_EQ(sent[0].Header("cookie"), row.cookie ? stat->uid : "");
    EXPECT_EQ(sent[0].timeout_seconds, row.timeout);
    for (auto& [path, reply] : recorder->Replies())
      if (path == sent[0].path) {
        EXPECT_TRUE(reply.Ok()) << reply.status << " " << reply.body;
      }
  }
  // The table accepts any game_id; this adds that the record carries the id of the play started
  // one row earlier, not the 0 used when there is none.
  EXPECT_NE(Form(recorder->To("/add_game_record")[0])[0].second, "0");
  EXPECT_TRUE(board);
  EXPECT_TRUE(names);

  // The revenue report: JSON to the collect endpoint, no cookie.
  stat->CheckSendCumulativeRevenueLog(0.99f);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return !recorder->To("/mp/collect").empty(); }));
  Request collect = recorder->To("/mp/collect")[0];
  EXPECT_EQ(collect.Header("cookie"), "");
  // The colons of the app id 1:pellmora:linux have to be percent-encoded in the query.
  EXPECT_EQ(collect.query, std::string("api_secret=") + kSecret + "&firebase_app_id=1%3Apellmora%3Alinux");
  pf::Json body = pf::Json::parse(collect.body);
  EXPECT_EQ(body["app_instance_id"], "app-1");
  EXPECT_EQ(body["events"][0]["name"], "Total_Ads_Revenue_001");
  EXPECT_EQ(body["events"][0]["params"], (pf::Json{{"currency", "USD"}, {"value", "0.99"}}));
  // The default of -1 tells a total that was reset to 0 from a key that is missing.
  EXPECT_EQ(PlayerPrefs::GetFloat(Values::CUMULATIVE_REV, -1), 0.f);
  // One reply for each of the 13 rows, the first three of them from Init, and one for the revenue
  // report: 14.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return recorder->Replies().size() == rows.size() + 1; }));
  EXPECT_TRUE(recorder->Replies().back().second.Ok());

  // No log line carries a secret.
  std::vector<std::string> secrets = {PlayerPrefs::GetString("__com.pellmora.jp__password__"),
                                      PlayerPrefs::GetString("__com.pellmora.jp__username__"),
                                      stat->uid.substr(stat->uid.find(':') + 1),
                                      "hub-token-1",
                                      stat->NexarbSetting->serial_code,
                                      kSecret};
  for (const auto& line : pf::Log::Captured())
    for (const auto& secret : secrets) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;

  // Gate (c): without a cookie no report goes out, and the two queries answer at once locally.
  recorder->Clear();
  // An empty uid is what closes the gate; country and settings stay as they were.
  stat->uid.clear();
  // Preset to true, so only a callback that really ran with a null record can turn it false.
  board = true;
  bool emptyNames = false;
  // Starts at 3, because the first three rows have no sender and calling an empty std::function
  // throws. The two queries are left out here and called below with callbacks of their own.
  for (size_t i = 3; i < rows.size(); ++i)
    if (rows[i].path != "/casual_games/get_leaderboard" && rows[i].path != "/user/get_nicknames_by_uids")
      rows[i].send();
  stat->GetLeaderboard(OrvikStat::LeaderboardType::Today, OrvikStat::LeaderboardClass::CompleteLevelNum,
                       [&](const OrvikStat::LeaderBoardData* d) { board = d != nullptr; });
  stat->SendBatchUserGetBasicInformation(
      {id}, [&](const OrvikStat::BatchedUserBasicInfo* info) { emptyNames = info && info->result.empty(); }, nullptr);
  // Checked before the runner is stepped, so both answers must have been given inside the calls.
  // They differ: the leaderboard gives null, the nicknames an empty record.
  EXPECT_FALSE(board);
  EXPECT_TRUE(emptyNames);
  // Real time for a wrong request to show up before the count is taken.
  StepFor(runner, 0.2);
  EXPECT_EQ(recorder->Requests().size(), 0u);

  // Gate (a): inside the development editor without debug mode even the log-in stays home.
  OrvikStat::settings().inEditor = true;
  stat->Init(7, false, false);
  StepFor(runner, 0.2);
  EXPECT_EQ(recorder->Requests().size(), 0u);
  // The second argument is the debug mode; with it the same client, still in the editor, may log
  // in.
  stat->Init(7, true, false);
  EXPECT_TRUE(StepUntilReal(runner, [&] { return recorder->To("/user/login_v4").size() == 1; }));
}

INSTANTIATE_TEST_SUITE_P(BothWays, OrvikStatRequestTest, ::testing::Values(Way::Embedded, Way::Remote), WayName);

// ---- The account flow against the embedded back-end ----

class OrvikStatFlowTest : public OrvikStatBase, public ::testing::Test {
 protected:
  // A test keeps one recorder across its restarts, so the accounts made at the first start are
  // still known at the second.
  std::shared_ptr<RecordingTransport> Recorder() {
    return std::make_shared<RecordingTransport>(pf::cloud::MakeEmbeddedTransport(dir.path.string()));
  }
  // A failed ASSERT ends only this helper; the test itself goes on with the empty uid.
  void WaitForUid(OrvikStat* stat) {
    ASSERT_TRUE(StepUntilReal(runner, [&] { return !stat->uid.empty(); }));
  }
  TempDir dir;
};

TEST_F(OrvikStatFlowTest, FirstStartRegistersSecondLogsInOtherSendsNothing) {
  auto recorder = Recorder();
  PlayerPrefs::SetInt("__Country__", 1);
  OrvikStat* stat = Fresh(recorder);
  stat->Init(7, false, false);
  WaitForUid(stat);
  // The flag is set together with the stored account. A failed registration must leave it unset,
  // which the tests of broken servers check.
  EXPECT_EQ(PlayerPrefs::GetInt("__com.pellmora.jp__"), 1);
  std::string username = PlayerPrefs::GetString("__com.pellmora.jp__username__");
  EXPECT_FALSE(username.empty());
  EXPECT_FALSE(PlayerPrefs::GetString("__com.pellmora.jp__password__").empty());
  EXPECT_FALSE(PlayerPrefs::GetString("__com.pellmora.jp__nickname__").empty());
  EXPECT_EQ(stat->GetNickName(), PlayerPrefs::GetString("__com.pellmora.jp__nickname__"));
  EXPECT_TRUE(stat->gameObject()->IsKeptAcrossLoads());
  std::string id = OrvikStat::TrimmedUid();
  // rfind with position 0 is a test for a prefix: the cookie must start with uid=, the player id
  // and a colon.
  EXPECT_EQ(stat->uid.rfind("uid=" + id + ":", 0), 0u);
  // No hub token is stored, so the log-in brings about no connect.
  EXPECT_EQ(recorder->To("/connect_game").size(), 0u);

  // Second start: a log-in with the stored account, the same player id.
  recorder->Clear();
  // The id is static and outlives the client object. Without this the comparison with the first id
  // would hold even if the log-in had set nothing.
  OrvikStat::ClearTrimmedUid();
  stat = Fresh(recorder);
  stat->Init(7, false, false);
  WaitForUid(stat);
  ASSERT_EQ(recorder->Requests().size(), 1u);
  EXPECT_EQ(recorder->Requests()[0].path, "/jp/user/login_v4");
  // Field 0 is the package name, field 1 the user name.
  EXPECT_EQ(Form(recorder->Requests()[0])[1].second, username);
  EXPECT_EQ(OrvikStat::TrimmedUid(), id);

  // Country OTHER: nothing at all goes out.
  recorder->Clear();
  OrvikStat::ClearTrimmedUid();
  // Country 0 has no server: the server text stays empty and the package name keeps its bare form
  // without a country ending.
  PlayerPrefs::SetInt("__Country__", 0);
  stat = Fresh(recorder);
  stat->Init(7, false, false);
  stat->SendGameStart();
  stat->SendUserSetBasicInformation("Ann", 0, 25);
  StepFor(runner, 0.2);
  EXPECT_EQ(recorder->Requests().size(), 0u);
  EXPECT_EQ(OrvikStat::TrimmedUid(), "");
  EXPECT_EQ(stat->server, "");
  EXPECT_EQ(OrvikStat::GetPackageName(), "com.pellmora");
}

TEST_F(OrvikStatFlowTest, AnotherCountryIsAnotherAccountWithItsOwnPlayerId) {
  auto recorder = Recorder();
  PlayerPrefs::SetInt("__Country__", 1);
  OrvikStat* stat = Fresh(recorder);
  stat->Init(7, false, false);
  WaitForUid(stat);
  std::string jp = OrvikStat::TrimmedUid();

  PlayerPrefs::SetInt("__Country__", 2);
  // Init without arguments reads the country again. The account is looked up under the new package
  // name, none is found, and so the client registers.
  stat->Init();
  // Read straight after Init with no frame in between, so the old id has to be dropped inside the
  // call and not when the reply comes.
  EXPECT_EQ(OrvikStat::TrimmedUid(), "");  // the JP id is not the US account's
  WaitForUid(stat);
  EXPECT_EQ(recorder->Requests().back().path, "/dev/user/register_v4");
  EXPECT_EQ(Form(recorder->Requests().back())[0].second, "com.pellmora.us");
  EXPECT_EQ(stat->packageName, "com.pellmora.us");
  EXPECT_NE(OrvikStat::TrimmedUid(), jp);
  EXPECT_EQ(OrvikStat::TrimmedUid(), stat->GetTrimmedUid());
  EXPECT_FALSE(PlayerPrefs::GetString("__com.pellmora.us__username__").empty());

  // The test server keeps the country's package name.
  stat->Init(7, false, true);
  // The US account is already stored, so this is a log-in and no new registration; only the path
  // changes, to /test.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return recorder->Requests().back().path == "/test/user/login_v4"; }));
  EXPECT_EQ(Form(recorder->Requests().back())[0].second, "com.pellmora.us");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "You are using test server"));
}

// The first start only makes an account, so that the second one logs in. That log-in finds the
// stored check, connects with it and logs in again, which makes three requests.
TEST_F(OrvikStatFlowTest, HubSyncCheckConnectsOnceThenLogsInAgain) {
  auto recorder = Recorder();
  PlayerPrefs::SetInt("__Country__", 1);
  OrvikStat* stat = Fresh(recorder);
  stat->Init(7, false, false);
  WaitForUid(stat);
  recorder->Clear();

  PlayerPrefs::SetString("nexarb_hub_sync_check", "sync-1");
  stat = Fresh(recorder);
  stat->Init(7, false, false);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return recorder->Replies().size() == 3; }));
  // A client that went on connecting would send a fourth request in this time.
  StepFor(runner, 0.2);
  std::vector<std::string> paths;
  for (auto& r : recorder->Requests()) paths.push_back(r.path);
  EXPECT_EQ(paths,
            (std::vector<std::string>{"/jp/user/login_v4", "/jp/nexarb_center/connect_game", "/jp/user/login_v4"}));
  // The check is used once: it goes out as the token of the connect and is then removed from the
  // preferences.
  EXPECT_FALSE(PlayerPrefs::HasKey("nexarb_hub_sync_check"));
  EXPECT_EQ(Form(recorder->Requests()[1])[0].second, "sync-1");
  // After a connect the service offers the hub play time.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return stat->NexarbSetting.has_value(); }));
  EXPECT_TRUE(stat->IsNexarbUser());
}

// ---- Replies the client must not believe, from a scripted service ----

class OrvikStatReplyTest : public OrvikStatBase, public ::testing::Test {
 protected:
  // The stored user name decides which way Init goes: with it the client logs in. Tests that want
  // a registration delete this key first.
  OrvikStatReplyTest() {
    PlayerPrefs::SetInt("__Country__", 1);
    PlayerPrefs::SetString("__com.pellmora.jp__username__", "u");
    stat = Fresh(service);
  }
  // Answers requests to `path` with `reply`.
  void Answer(const std::string& path, Reply reply) {
    // Answers add up over a test, and a later one for the same path replaces the earlier. The
    // script gets its own copy of the map, so it has to be set again after each change. Paths are
    // matched by their end, because the client puts the country in front: /jp/user/login_v4
    // matches /user/login_v4.
    replies[path] = std::move(reply);
    service->SetScript([map = replies](const Request& r) -> std::optional<Reply> {
      for (auto& [path, reply] : map)
        if (r.path.size() >= path.size() && r.path.compare(r.path.size() - path.size(), path.size(), path) == 0)
          return reply;
      return std::nullopt;
    });
  }
  // Scripts the log-in reply with these headers and starts the client. In a second call the wait
  // is already met by the earlier request, so the frames and the 0.05 s after it are what lets the
  // new reply be handled.
  void LogIn(Fields headers) {
    Answer("/user/login_v4", ::Answer(200, "{}", std::move(headers)));
    stat->Init(7, false, false);
    ASSERT_TRUE(StepUntilReal(runner, [&] { return !service->To("/user/login_v4").empty(); }));
    runner.Step(3);
    StepFor(runner, 0.05);
  }
  // Built before the constructor's body runs, which hands it to Fresh.
  std::shared_ptr<RecordingTransport> service = std::make_shared<RecordingTransport>();
  std::map<std::string, Reply> replies;
  OrvikStat* stat = nullptr;
};

// The name must match as a whole, so xuid is not uid, and the value ends at the semicolon. The
// player id is the part up to the colon, or all of it when there is none, as in uid=77.
TEST_F(OrvikStatReplyTest, TheCookieIsFoundByNameOverEverySetCookieLine) {
  struct Case {
    std::string header;
    std::string uid, id;
  };
  for (const Case& c :
       {Case{"uid=123:abc; Path=/", "uid=123:abc", "123"}, Case{"uid=77", "uid=77", "77"},
        Case{"xuid=9:zz; Path=/", "", ""}, Case{"session=1; uid=5:k", "uid=5:k", "5"}, Case{"", "", ""}}) {
    EXPECT_EQ(OrvikStat::GetUid(c.header), c.uid) << c.header;
    stat->uid = c.uid;
    EXPECT_EQ(stat->GetTrimmedUid(), c.id) << c.header;
  }
  // Two lines with the same header name: a client that looked at the first alone would find no
  // uid.
  LogIn({{"set-cookie", "xuid=9:zz; Path=/"}, {"set-cookie", "uid=5:aa; HttpOnly"}});
  EXPECT_EQ(stat->uid, "uid=5:aa");
  EXPECT_EQ(OrvikStat::TrimmedUid(), "5");
  // A reply without the hub setting: a warning, and no hub user.
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "No game setting info is included!"));
  EXPECT_FALSE(stat->IsNexarbUser());
  // A later log-in with another cookie keeps the first player id of the run.
  LogIn({{"set-cookie", "uid=6:bb"}});
  EXPECT_EQ(stat->uid, "uid=6:bb");
  EXPECT_EQ(OrvikStat::TrimmedUid(), "5");
  // An empty id does not displace the one already held; emptying it takes ClearTrimmedUid.
  OrvikStat::SetTrimmedUid("");
  EXPECT_EQ(OrvikStat::TrimmedUid(), "5");
  // No cookie at all: no cookie value, with a log line.
  LogIn({});
  EXPECT_EQ(stat->uid, "");
  EXPECT_TRUE(pf::Log::Contains("log-in reply without a uid cookie"));
}

TEST_F(OrvikStatReplyTest, ASilentOrBrokenServerEndsTheAccountRequestsWithALogLine) {
  auto faulty = std::make_shared<pf::cloud::FaultyTransport>(service);
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::NoAnswer);
  stat->SetCloud(std::make_shared<pf::cloud::Cloud>(faulty));
  // A stored check would lead to a connect after a log-in; the service never answers, so the
  // log-in has to end by its time-out.
  PlayerPrefs::SetString("nexarb_hub_sync_check", "s");
  stat->Init(7, false, false);
  EXPECT_TRUE(StepUntilReal(runner, [&] { return pf::Log::Contains(pf::LogLevel::Error, "request error : Timeout"); }));
  // The transport holds on to unanswered requests, so zero means the timed-out one was really let
  // go.
  EXPECT_EQ(faulty->held(), 0);  // nothing waits for ever
  EXPECT_EQ(stat->uid, "");
  for (auto fault : {pf::cloud::FaultyTransport::Fault::Offline, pf::cloud::FaultyTransport::Fault::Malformed}) {
    pf::Log::ClearCaptured();
    faulty->SetFault(fault);
    // Without a user name Init registers, so each of the two faults hits a registration this time.
    PlayerPrefs::DeleteKey("__com.pellmora.jp__username__");
    stat->Init();
    EXPECT_TRUE(StepUntilReal(runner, [&] { return pf::Log::Contains(pf::LogLevel::Error, "registration error : "); }));
    // A registration that failed must not be marked as done, or the next start would have no
    // account to log in with.
    EXPECT_FALSE(PlayerPrefs::HasKey("__com.pellmora.jp__"));
  }
}

// A registration lost to the network, or to a failing server, is sent again after 2 s, 4 s, ...,
// with a line each time, until it gets an account; a refusal is not sent again.
TEST_F(OrvikStatReplyTest, ALostRegistrationIsSentAgainWithGrowingWaitsUntilItSucceeds) {
  PlayerPrefs::DeleteKey("__com.pellmora.jp__username__");
  // The good answer is scripted from the start; it stays out of reach as long as the transport in
  // front is offline.
  Answer("/user/register_v4", ::Answer(200, R"({"uid":5,"username":"u5","password":"p","nickname":"n","cookie":"c"})",
                                       {{"set-cookie", "uid=5:aa"}}));
  auto faulty = std::make_shared<pf::cloud::FaultyTransport>(service);
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::Offline);
  stat->SetCloud(std::make_shared<pf::cloud::Cloud>(faulty));
  // Waits for the log line of one failed attempt, which names both its number and the wait that
  // follows.
  auto attempt = [&](int n, int wait) {
    return StepUntilReal(runner, [&] {
      return pf::Log::Contains(pf::LogLevel::Error, "attempt " + std::to_string(n) + ", sent again in " +
                                                        std::to_string(wait) + " s");
    });
  };
  stat->Init(7, false, false);
  ASSERT_TRUE(attempt(1, 2));
  // 60 frames of 1/60 s are half of the 2 s wait.
  runner.Step(60);  // 1 s: not yet
  StepFor(runner, 0.05);
  EXPECT_FALSE(pf::Log::Contains("attempt 2,"));
  // With the 60 above this makes 121 frames, one more than the 120 of 2 s.
  runner.Step(61);
  ASSERT_TRUE(attempt(2, 4));
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::None);
  // One frame more than the 240 of the 4 s wait. The network is put back first, so this third
  // attempt gets through.
  runner.Step(241);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return PlayerPrefs::GetString("__com.pellmora.jp__username__") == "u5"; }));
  // One and not three: the two lost attempts ended in the transport and never reached the service.
  EXPECT_EQ(service->To("/user/register_v4").size(), 1u);
  EXPECT_EQ(stat->uid, "uid=5:aa");

  // Refused: one line, no second request.
  PlayerPrefs::DeleteKey("__com.pellmora.jp__username__");
  Answer("/user/register_v4", ::Answer(400, R"({"status":"error"})"));
  pf::Log::ClearCaptured();
  stat->Init();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return pf::Log::Contains(pf::LogLevel::Error, "registration error : "); }));
  // 600 frames are 10 s, well beyond the waits of 2 s and 4 s after which a repeat would have been
  // sent.
  runner.Step(600);
  StepFor(runner, 0.1);
  // The one that succeeded and the one refused.
  EXPECT_EQ(service->To("/user/register_v4").size(), 2u);
  EXPECT_FALSE(pf::Log::Contains("sent again"));
}

TEST_F(OrvikStatReplyTest, OnlyASoundPlayTimeReplyReplacesTheWindow) {
  LogIn({{"set-cookie", "uid=5:aa"}});
  // The window is set by hand: the scripted log-in brings none. The third value, 10, is the
  // seconds of one session.
  stat->NexarbSetting = OrvikStat::NexarbHubSetting{true, 60, 10, "abcdefgh", 2, 5};
  // In the refused replies the window does not fit: the code is empty, its three characters end
  // before 4, or start lies after end. The last reply has six characters and a window from 1 to 4,
  // which fits.
  struct Case {
    int status;
    std::string body;
    bool replaced;
  };
  for (const Case& c :
       {Case{500, R"({"status":"error"})", false}, Case{200, R"({"serial_code":"","start":0,"end":0})", false},
        Case{200, R"({"serial_code":"xyz","start":1,"end":4})", false},
        Case{200, R"({"serial_code":"xyz","start":2,"end":1})", false}, Case{200, "not json", false},
        Case{200, R"({"status":"ok","total_entry":3,"serial_code":"qrstuv","start":1,"end":4})", true}}) {
    SCOPED_TRACE(c.body);
    Answer("/casual_games/add_time_played", ::Answer(c.status, c.body));
    // The loop sends to the same path six times, so the wait is for one request more than before.
    size_t before = service->To("/add_time_played").size();
    stat->SendCompleteRewardSessions(2);
    ASSERT_TRUE(StepUntilReal(runner, [&] { return service->To("/add_time_played").size() == before + 1; }));
    StepFor(runner, 0.05);
    Fields form = Form(service->To("/add_time_played").back());
    // Two sessions of 10 s each.
    EXPECT_EQ(form[1].second, "20");
    // A refused reply must leave the whole old setting in place, so code and start are checked
    // together.
    EXPECT_EQ(stat->NexarbSetting->serial_code, c.replaced ? "qrstuv" : "abcdefgh");
    EXPECT_EQ(stat->NexarbSetting->start, c.replaced ? 1 : 2);
  }
  // The proof is the digest of the window, never the serial code itself.
  EXPECT_EQ(Form(service->To("/add_time_played")[0])[0].second.size(), 64u);
  // The setting is also copied into the crash keys, where the code must not be readable either.
  EXPECT_EQ(pf::CrashKeys::Get("NexarbSetting").find("abcdefgh"), std::string::npos);

  // Without a setting there is no session length and no code to work from, so the call ends with
  // an error line.
  stat->NexarbSetting.reset();
  stat->SendCompleteRewardSessions(1);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "nexarb setting is absent, abort"));
}

TEST_F(OrvikStatReplyTest, QueriesGiveNothingForFailedOrUnreadableReplies) {
  LogIn({{"set-cookie", "uid=5:aa"}});
  const std::string board = R"({"current_user":{"nickname":"Ann","rank":2,"score":9,"user_id":5},"leaders":[)"
                            R"({"nickname":"Bo","rank":1,"score":12,"user_id":8}],"status":"success"})";
  // Record says whether the callback gets data. Good JSON is not enough: a failed status, leaders
  // of the wrong type and lists nested 300 deep all have to give null.
  struct Case {
    int status;
    std::string body;
    bool record;
  };
  for (const Case& c : {Case{503, R"({"status":"error","leaders":[]})", false}, Case{200, "", false},
                        Case{200, "<html>", false}, Case{200, R"({"leaders":"none"})", false},
                        Case{200, R"({"leaders":)" + std::string(300, '[') + std::string(300, ']') + "}", false},
                        Case{200, board, true}}) {
    SCOPED_TRACE(c.body);
    Answer("/casual_games/get_leaderboard", ::Answer(c.status, c.body));
    // An optional around a pointer, to tell a callback that has not run yet from one that ran with
    // null.
    std::optional<const OrvikStat::LeaderBoardData*> got;
    std::optional<OrvikStat::LeaderBoardData> copy;
    stat->GetLeaderboard(OrvikStat::LeaderboardType::Today, OrvikStat::LeaderboardClass::ChallengeModeRecord,
                         [&](const OrvikStat::LeaderBoardData* d) {
                           got = d;
                           // Copied inside the callback; afterwards the pointer is only compared
                           // with null and never followed.
                           if (d) copy = *d;
                         });
    ASSERT_TRUE(StepUntilReal(runner, [&] { return got.has_value(); }));
    EXPECT_EQ(*got != nullptr, c.record);
    if (copy) {
      EXPECT_EQ(copy->current_user.ToString(), "nickname Ann is of rank 2, score 9, uid 5");
      // The reply names no higher-ranked player: nobody stands in for one.
      EXPECT_TRUE(copy->hasCurrentUser);
      EXPECT_FALSE(copy->hasHigherRankedUser);
      ASSERT_EQ(copy->leaders.size(), 1u);
      EXPECT_EQ(copy->leaders[0].user_id, 8);
    }
  }

  // Nicknames: an unreadable body gives nothing and keeps the text for the crash report; a silent
  // service ends in the 5 s time-out and the failure callback.
  Answer("/user/get_nicknames_by_uids", ::Answer(200, "oops"));
  // Empty until the callback runs, then false for a null record.
  std::optional<bool> received;
  stat->SendBatchUserGetBasicInformation(
      {"1"}, [&](const OrvikStat::BatchedUserBasicInfo* i) { received = i != nullptr; }, nullptr);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return received.has_value(); }));
  EXPECT_FALSE(*received);
  EXPECT_EQ(pf::CrashKeys::Get("return text when batched info is null"), "oops");

  auto faulty = std::make_shared<pf::cloud::FaultyTransport>(service);
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::NoAnswer);
  stat->SetCloud(std::make_shared<pf::cloud::Cloud>(faulty));
  std::string failure;
  // Emptied again, so that the last check can show that only the failure callback ran.
  received.reset();
  stat->SendBatchUserGetBasicInformation(
      {"1", "2", "3"}, [&](const OrvikStat::BatchedUserBasicInfo*) { received = true; },
      [&](const std::string& e) { failure = e; });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return !failure.empty(); }));
  EXPECT_NE(failure.find("Timeout"), std::string::npos);
  EXPECT_FALSE(received.has_value());
}

// Each call adds to a stored total, and the total goes out once it reaches a cent, an app instance
// id is there and the client is logged in. Until then it is kept, so no revenue is lost.
TEST_F(OrvikStatReplyTest, RevenueWaitsForACentAnIdAndAnOpenGate) {
  auto sent = [&] { return service->To("/mp/collect").size(); };
  // Without a cookie the gate is closed: the money stays.
  PlayerPrefs::SetString(Values::APP_INSTANCE_ID, "app-1");
  stat->CheckSendCumulativeRevenueLog(2.5f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(Values::CUMULATIVE_REV), 2.5f);
  // Takes the 2.5 out again, so the sums below start from zero.
  PlayerPrefs::SetFloat(Values::CUMULATIVE_REV, 0.f);

  LogIn({{"set-cookie", "uid=5:aa"}});
  // 0.004 and 0.008 stay under a cent. The third call makes 0.012, which is sent and sets the
  // total back to zero.
  for (float expected : {0.004f, 0.008f}) {
    stat->CheckSendCumulativeRevenueLog(0.004f);
    EXPECT_NEAR(PlayerPrefs::GetFloat(Values::CUMULATIVE_REV), expected, 1e-6);
  }
  stat->CheckSendCumulativeRevenueLog(0.004f);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return sent() == 1; }));
  EXPECT_EQ(PlayerPrefs::GetFloat(Values::CUMULATIVE_REV), 0.f);
  pf::Json body = pf::Json::parse(service->To("/mp/collect")[0].body);
  // The value travels as text and comes from summed floats, so it is parsed and compared with a
  // tolerance.
  EXPECT_NEAR(std::stod(body["events"][0]["params"]["value"].get<std::string>()), 0.012, 1e-6);

  // No app instance id yet: kept until the hub app gives one.
  PlayerPrefs::DeleteKey(Values::APP_INSTANCE_ID);
  stat->CheckSendCumulativeRevenueLog(1.f);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "No app instance id, abort sending revenue log"));
  PlayerPrefs::SetString(Values::APP_INSTANCE_ID, "app-1");
  // The 1.0 kept above is added to this 0.5, and one report carries both: 1.5.
  stat->CheckSendCumulativeRevenueLog(0.5f);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return sent() == 2; }));
  body = pf::Json::parse(service->To("/mp/collect")[1].body);
  EXPECT_EQ(body["events"][0]["params"]["value"], "1.5");

  // Neither release build nor editor: nothing happens at all.
  Values::IsReleaseVersion = false;
  // Not even added to the total, unlike the closed gate at the start of the test, where the money
  // was kept.
  stat->CheckSendCumulativeRevenueLog(3.f);
  EXPECT_EQ(PlayerPrefs::GetFloat(Values::CUMULATIVE_REV), 0.f);
}

TEST_F(OrvikStatReplyTest, GameRecordsGoUnderTheirOwnGamePlay) {
  LogIn({{"set-cookie", "uid=5:aa"}});
  // The game ids of the records so far, in order of arrival; game_id is the first field of the
  // form.
  auto ids = [&] {
    std::vector<std::string> out;
    for (auto& r : service->To("/add_game_record")) out.push_back(Form(r)[0].second);
    return out;
  };
  stat->SendGameEnd(0, 0, 3, 0, 0);  // before any game play: 0
  Answer("/casual_games/add_game_play", ::Answer(200, R"({"game_id":77})"));
  stat->SendGameStart();
  // Called before the reply to the start can have been handled, so the record has to be held back
  // until the id 77 is known.
  stat->SendGameEnd(1, 0, 7, 0, 0);  // waits for its play's id
  ASSERT_TRUE(StepUntilReal(runner, [&] { return ids().size() == 2; }));
  EXPECT_EQ(ids(), (std::vector<std::string>{"0", "77"}));
  EXPECT_EQ(stat->game_id, 77);

  // A play without an id, or with one that does not fit: its record is never filed under 77.
  size_t filed = ids().size();
  // 4294967303 is 2^32 + 7, so cutting it down to 32 bits would give a believable 7. The others
  // are a missing id, a fraction and a number far too large.
  for (const char* body : {"{}", R"({"game_id": 4294967303})", R"({"game_id": 7.5})", R"({"game_id": 1e30})"}) {
    SCOPED_TRACE(body);
    // The second character tells the bodies apart: only {} has a closing brace there, and it goes
    // out with status 500.
    Answer("/casual_games/add_game_play", ::Answer(body[1] == '}' ? 500 : 200, body));
    stat->SendGameStart();
    stat->SendGameEnd(0, 0, 8, 0, 0);
    ASSERT_TRUE(StepUntilReal(runner, [&] { return ids().size() == filed + 1; }));
    // The index moves on with each pass, so every record is checked once, in its own place.
    EXPECT_EQ(ids()[filed++], "0");
  }
}

// Holds each game-play request until the test answers it; everything else gets 200 "{}".
class HeldPlays : public pf::cloud::Transport {
 public:
  // Blocks the calling thread until the answer is there, so it must not run on the thread that
  // steps the test. The wait gives up the mutex, which lets the test read and answer, and lets
  // further plays come in, while earlier ones are held.
  Reply Exchange(const Request& r) override {
    std::unique_lock lock(mutex);
    if (r.path.find("/add_game_play") == std::string::npos) {
      if (r.path.find("/add_game_record") != std::string::npos) {
        Fields form = pf::cloud::ParseForm(r.body);
        // Field 3 is special_event_3, which carries the level, and field 0 is the game id.
        records.push_back({form[3].second, form[0].second});
      }
      return ::Answer(200, "{}");
    }
    // Plays are numbered by arrival, so the numbers match the order of the starts only if the test
    // lets each one arrive before the next.
    int index = plays++;
    changed.notify_all();
    changed.wait(lock, [&] { return answers.count(index) || stopped; });
    // After an interrupt the body is empty, so a released play brings no id.
    return ::Answer(200, stopped ? "" : answers[index]);
  }
  // Lets go of every held play and holds none from then on, since stopped is never set back;
  // otherwise a thread could stay blocked when the client is taken down.
  void Interrupt() override {
    std::lock_guard lock(mutex);
    stopped = true;
    changed.notify_all();
  }
  std::string Describe() const override { return "held plays"; }
  void AnswerPlay(int index, const std::string& body) {
    std::lock_guard lock(mutex);
    answers[index] = body;
    // All are woken, because several plays can be waiting and each looks only for its own number.
    changed.notify_all();
  }
  using Filed = std::vector<std::pair<std::string, std::string>>;  // level value, game id
  // Returned as a copy made under the lock, as records may be added from another thread while the
  // test compares.
  Filed Records() {
    std::lock_guard lock(mutex);
    return records;
  }
  int Plays() {
    std::lock_guard lock(mutex);
    return plays;
  }

 private:
  // Guards all the members below; every access goes through it.
  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, std::string> answers;
  Filed records;
  int plays = 0;
  bool stopped = false;
};

class OrvikStatGamePlayTest : public OrvikStatBase, public ::testing::Test {};

TEST_F(OrvikStatGamePlayTest, EachRecordGoesUnderItsOwnStartWhenStartsOverlap) {
  auto held = std::make_shared<HeldPlays>();
  OrvikStat* stat = Fresh(held);
  // Country and cookie are set directly to open the gate, so there is no log-in among the
  // requests.
  stat->country = OrvikStat::Country::JP;
  stat->uid = "uid=5:aa";
  using Filed = HeldPlays::Filed;
  // Compares the whole list, so a record that is extra, out of order or under the wrong id is
  // noticed.
  auto until = [&](const Filed& expected) {
    EXPECT_TRUE(StepUntilReal(runner, [&] { return held->Records() == expected; })) << held->Records().size();
  };

  // Each start waits until the one before reached the server, so the held plays are numbered in order.
  stat->SendGameStart();  // play 0
  // The reply to play 0 is still held, so this record has no id to go under yet. The next start
  // must not take it over.
  stat->SendGameEnd(0, 0, 1, 0, 0);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return held->Plays() == 1; }));
  stat->SendGameStart();  // play 1, a replay before the first reply
  ASSERT_TRUE(StepUntilReal(runner, [&] { return held->Plays() == 2; }));
  held->AnswerPlay(0, R"({"game_id": 11})");
  until({{"1", "11"}});
  stat->SendGameEnd(0, 0, 2, 0, 0);  // the second game's record waits for its own id
  StepFor(runner, 0.1);
  // The first id is known by now; a client that used the latest id would have filed level 2 under
  // 11.
  EXPECT_EQ(held->Records(), (Filed{{"1", "11"}}));
  held->AnswerPlay(1, R"({"game_id": 12})");
  until({{"1", "11"}, {"2", "12"}});
  EXPECT_EQ(stat->game_id, 12);

  // Replies in the other order.
  stat->SendGameStart();  // play 2
  stat->SendGameEnd(0, 0, 3, 0, 0);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return held->Plays() == 3; }));
  stat->SendGameStart();  // play 3
  stat->SendGameEnd(0, 0, 4, 0, 0);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return held->Plays() == 4; }));
  // Play 3 is answered first, so its record overtakes that of play 2, which goes on waiting for
  // its own reply.
  held->AnswerPlay(3, R"({"game_id": 14})");
  until({{"1", "11"}, {"2", "12"}, {"4", "14"}});
  held->AnswerPlay(2, R"({"game_id": 13})");
  until({{"1", "11"}, {"2", "12"}, {"4", "14"}, {"3", "13"}});
  // The late reply to play 2 filed its own record but did not put the current id back to 13.
  EXPECT_EQ(stat->game_id, 14);  // the last play started
}

// Prices have two decimals, rounded, with a comma between thousands: 4.999 becomes 5.00 and
// 1234567.891 becomes 1,234,567.89.
TEST(OrvikStatFormatTest, PriceTextAndPurchaseProgress) {
  struct Case {
    double price;
    const char* text;
  };
  for (const Case& c : {Case{0.99, "0.99"}, Case{0, "0.00"}, Case{4.999, "5.00"}, Case{999.5, "999.50"},
                        Case{1234.5, "1,234.50"}, Case{1234567.891, "1,234,567.89"}})
    EXPECT_EQ(OrvikStat::PriceText(c.price), c.text) << c.price;

  pf::Log::SetQuiet(true);
  PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  // The only progress value stored, so it is the only one that is not 0 in the text below.
  PlayerPrefs::SetInt(Values::COMPLETED_LEVEL_NUM, 4);
  // What comes in, the receipt text expected out of it, and a log line to look for. A null log
  // means that no line is checked.
  struct Receipt {
    const char* receipt;
    const char* data;
    const char* log;
  };
  // The first wrapper has both levels and gives abc. The others lack the payload, are no JSON at
  // all, or have a payload without the inner text, and each gives an empty receipt instead of an
  // exception.
  for (const Receipt& r : {Receipt{R"({"Payload":"{\"json\":\"abc\"}"})", "abc", nullptr},
                           Receipt{R"({"Store":"x"})", "", "no key payload exists in wrapper"},
                           Receipt{"garbage", "", "wrapper is still null after trying to correct it"},
                           Receipt{R"({"Payload":"{}"})", "", nullptr}}) {
    pf::Log::ClearCaptured();
    OrvikStat::GameProgress p(OrvikStat::Product{"id", "tx", r.receipt}, true);
    EXPECT_EQ(p.receipt, r.data);
    if (r.log) {
      EXPECT_TRUE(pf::Log::Contains(r.log));
    }
    // Compared as text and not as parsed JSON, so the order of the keys and the missing spaces are
    // part of what is checked.
    EXPECT_EQ(p.ToJson(), std::string(R"({"product_id":"id","transaction_id":"tx","receipt":")") + r.data +
                              R"(","passed_level":0,"challenge_level_record":0,"completed_level_num":4,)"
                              R"("completed_challenge_num":0,"when_lose":true})");
  }
}

}  // namespace
