// Leaderboard windows at regional midnight, with a clock the test moves.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "server/backend_client.h"
#include "server/core/service.h"

namespace {

using srv::Json;

// 2026-12-21 is a Monday; 00:00 UTC.
constexpr long long kMonday = 1'797'811'200'000LL;
constexpr long long kHour = 3'600'000LL;

// The clock lambda holds this and reads now on each call, so the member order matters: now is
// built before backend and destroyed after it. A test moves time by assigning f.now, and the next
// request sees the new hour without any sleep.
struct Fixture {
  std::atomic<long long> now{kMonday};
  srv::Backend backend{srv::OpenSqliteStorage(":memory:"), srv::ServerConfig{}, [this] { return now.load(); }};
  Transport t = [this](const srv::Request& r) { return backend.Handle(r); };

  // Posts one game record, which the tests below expect to raise the player's score by 1. The
  // ASSERT leaves just this helper on a failure, not the calling test, so a refused record also
  // shows up later as a wrong score.
  void Win(const Player& p) {
    srv::Reply r = PostForm(t, "/casual_games/add_game_record",
                            {{"game_id", "0"}, {"special_event_1", "1"}, {"special_event_2", "0"}, {"special_event_3", "4"},
                             {"special_event_4", "0"}, {"special_event_5", "0"}},
                            p.cookie);
    ASSERT_EQ(r.status, 200) << r.body;
  }
  // The type picks the window: 0 is today, 1 yesterday, 2 this week and 3 last week, as the rows
  // of the first test pair them. The window is worked out at the time the clock shows when the
  // score is asked for.
  long long Score(const Player& p, int type) {
    Json b = BodyOf(PostForm(t, "/casual_games/get_leaderboard",
                             {{"leaderboard_type", std::to_string(type)}, {"leaderboard_class", "0"}}, p.cookie));
    return b["current_user"]["score"];
  }
};

// Two players win at the same instant, and just the clock moves afterwards. Any difference between
// their boards must then come from the country of their package.
TEST(Leaderboard, DaysAndWeeksTurnAtTheRegionalMidnightOfTheCallersCountry) {
  Fixture f;
  Player jp = Register(f.t, "com.pellmora.jp"), us = Register(f.t, "com.pellmora.us");
  // Monday 14:30 UTC: 23:30 in Japan, 06:30 on the US west coast.
  f.now = kMonday + 14 * kHour + kHour / 2;
  // Both wins carry the same time, Monday 14:30 UTC, because the clock stands still between the
  // two calls.
  f.Win(jp), f.Win(us);
  // One hour later Japan has a new day, the US has not.
  f.now += kHour;
  // Japan is at UTC+9, so 15:30 UTC is 00:30 on Tuesday there: the win is yesterday's but still
  // this week's. On the US west coast it is 07:30 on the same Monday, so the win is still today's.
  // The rows refer to jp and us and must not outlive them.
  struct Row {
    const Player& who;
    int today, yesterday, this_week, last_week;
  } rows[] = {{jp, 0, 1, 1, 0}, {us, 1, 0, 1, 0}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.who.package);
    EXPECT_EQ(f.Score(r.who, 0), r.today);
    EXPECT_EQ(f.Score(r.who, 1), r.yesterday);
    EXPECT_EQ(f.Score(r.who, 2), r.this_week);
    EXPECT_EQ(f.Score(r.who, 3), r.last_week);
  }
  // A week later the win is last week's.
  f.now += 7 * 24 * kHour;
  // The clock now shows 15:30 UTC on the following Monday. That is Tuesday in Japan and Monday
  // morning in the US, so both regions are one week further on and the win has left the current
  // week.
  EXPECT_EQ(f.Score(jp, 2), 0);
  EXPECT_EQ(f.Score(jp, 3), 1);
  EXPECT_EQ(f.Score(us, 3), 1);
}

// Uses one game id twice, first by the wrong player and then by its owner. The second post shows
// that the refused one did not use the id up.
TEST(Leaderboard, GamePlayOfAnotherPlayerIsNotRecorded) {
  Fixture f;
  Player a = Register(f.t), b = Register(f.t);
  // The reply gives the id as a number while the form takes text, hence the way through long long
  // and back to a string.
  std::string id = std::to_string(BodyOf(PostForm(f.t, "/casual_games/add_game_play", {}, a.cookie))["game_id"].get<long long>());
  srv::Fields record = {{"game_id", id}, {"special_event_1", "1"}, {"special_event_2", "0"}, {"special_event_3", "4"},
                        {"special_event_4", "0"}, {"special_event_5", "0"}};
  EXPECT_EQ(PostForm(f.t, "/casual_games/add_game_record", record, b.cookie).status, 403);
  // A 403 alone would not prove that nothing was written, so the score is read as well.
  EXPECT_EQ(f.Score(b, 0), 0);
  EXPECT_EQ(PostForm(f.t, "/casual_games/add_game_record", record, a.cookie).status, 200);
  EXPECT_EQ(f.Score(a, 0), 1);
}

// The backend lives in an inner scope so that it is closed before the database file is read as raw
// bytes. Password and token are declared outside it because the search needs them afterwards.
TEST(Accounts, LogInKeepsRecentCookiesValidAndStoresNoSecretInClear) {
  // The random part keeps runs that share a temporary directory from opening each other's
  // database.
  std::string file = ::testing::TempDir() + "accounts-" + srv::RandomHex(4) + ".db";
  std::string password, token;
  {
    srv::Backend backend(srv::OpenSqliteStorage(file), srv::ServerConfig{});
    Transport t = [&](const srv::Request& r) { return backend.Handle(r); };
    Player p = Register(t);
    password = p.password;
    // The token is what follows the first colon of the cookie. The search below looks for this
    // part alone, since the rest of the cookie is no secret to look for.
    token = p.cookie.substr(p.cookie.find(':') + 1);
    // Log-ins in flight together each get a cookie that works.
    std::vector<std::string> cookies = {p.cookie};
    for (int i = 0; i < 3; ++i) {
      srv::Reply r = PostForm(t, "/user/login_v4", {{"package_name", p.package}, {"username", p.username},
                                                    {"password", p.password}, {"version", "1"}});
      // The header also carries cookie attributes, so just the uid value is taken out and put back
      // into the form a request sends.
      cookies.push_back("uid=" + srv::CookieValue(r.Header("set-cookie"), "uid"));
    }
    for (auto& c : cookies) EXPECT_EQ(PostForm(t, "/casual_games/add_game_play", {}, c).status, 200) << c;
  }
  // In write-ahead mode SQLite may hold recent pages in the -wal file, so both files are searched.
  // If the -wal file is gone after closing, its stream yields no bytes and the append adds
  // nothing.
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ifstream wal(file + "-wal", std::ios::binary);
  bytes.append((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
  // Without this check an unreadable file would let both searches below pass on an empty string.
  EXPECT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find(password), std::string::npos);
  EXPECT_EQ(bytes.find(token), std::string::npos);
  std::remove(file.c_str());
  std::remove((file + "-wal").c_str());
  std::remove((file + "-shm").c_str());
}

// Log-ins of one account at the same moment each keep their token: none writes over another's.
TEST(Accounts, LogInsAtOnceEachGetACookieThatWorks) {
  std::string file = ::testing::TempDir() + "accounts-" + srv::RandomHex(4) + ".db";
  srv::Backend backend(srv::OpenSqliteStorage(file), srv::ServerConfig{});
  Transport t = [&](const srv::Request& r) { return backend.Handle(r); };
  Player p = Register(t);
  // A lost update depends on timing, so ten rounds of three log-ins give the race more chances to
  // show.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    // Sized before the threads start: each thread writes to its own element, and the vector must
    // not grow while they hold references into it.
    std::vector<std::string> cookies(3);
    std::vector<std::thread> threads;
    for (auto& cookie : cookies)
      threads.emplace_back([&] {
        srv::Reply r = PostForm(t, "/user/login_v4", {{"package_name", p.package}, {"username", p.username},
                                                      {"password", p.password}, {"version", "1"}});
        cookie = "uid=" + srv::CookieValue(r.Header("set-cookie"), "uid");
      });
    // The cookies may be read just after the joins. Checking them once all three log-ins are done
    // also catches a token that a later log-in overwrote.
    for (auto& th : threads) th.join();
    for (auto& c : cookies) EXPECT_EQ(PostForm(t, "/casual_games/add_game_play", {}, c).status, 200) << c;
  }
  std::remove(file.c_str());
  std::remove((file + "-wal").c_str());
  std::remove((file + "-shm").c_str());
}

TEST(Accounts, AccountsDocumentsAndCookiesSurviveARestart) {
  std::string file = ::testing::TempDir() + "restart-" + srv::RandomHex(4) + ".db";
  // Declared outside the block so that the id, password and cookie outlive the first backend.
  Player p;
  {
    srv::Backend backend(srv::OpenSqliteStorage(file), srv::ServerConfig{});
    Transport t = [&](const srv::Request& r) { return backend.Handle(r); };
    p = Register(t);
    PostJson(t, "/store/commit", {{"writes", {SetWrite("jp_users/" + p.uid, {{"FriendUids", Arr({Str("3")})}})}}}, p.cookie);
  }
  // The first backend is destroyed at the end of the block above, so this one starts from what the
  // file holds and not from memory shared with it.
  srv::Backend backend(srv::OpenSqliteStorage(file), srv::ServerConfig{});
  Transport t = [&](const srv::Request& r) { return backend.Handle(r); };
  // The cookie of before the restart is checked against the stored hash.
  srv::Reply doc = PostJson(t, "/store/get", {{"path", "jp_users/" + p.uid}}, p.cookie);
  ASSERT_EQ(doc.status, 200) << doc.body;
  EXPECT_EQ(BodyOf(doc)["document"]["fields"]["FriendUids"], Arr({Str("3")}));
  EXPECT_EQ(PostForm(t, "/user/login_v4", {{"package_name", p.package}, {"username", p.username}, {"password", p.password},
                                           {"version", "1"}})
                .status,
            200);
  // Ids keep counting from where they were.
  EXPECT_GT(std::stoll(Register(t).uid), std::stoll(p.uid));
  std::remove(file.c_str());
  std::remove((file + "-wal").c_str());
  std::remove((file + "-shm").c_str());
}

}  // namespace
