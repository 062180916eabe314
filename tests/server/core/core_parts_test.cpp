// Pieces of the back-end below the requests: wire encoding, storage transactions, in-process
// listeners, settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/backend_client.h"
#include "server/core/service.h"
#include "support/temp_dir.h"

namespace {

using srv::Json;

// "xuid=9:zz" contains the text "uid=9:zz", so a plain substring search would return the other
// cookie's value. A name that is absent, or an empty header, gives an empty string.
TEST(Wire, CookieIsFoundByItsWholeName) {
  struct Case {
    const char* header;
    const char* value;
  } cases[] = {
      {"uid=123:abc; Path=/", "123:abc"},
      {"xuid=9:zz; uid=77", "77"},
      {"xuid=9:zz", ""},
      {"Path=/; uid=5:t; HttpOnly", "5:t"},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(srv::CookieValue(c.header, "uid"), c.value) << c.header;
}

// The first value holds the characters that separate and escape form fields, plus a non-ASCII
// letter. If one of them went out raw, parsing would split or change the field and the round trip
// would differ. The empty value must also come back as a field, not vanish.
TEST(Wire, FormKeepsOrderAndSurvivesSpecialCharacters) {
  srv::Fields form = {{"nickname", "A&B=C d+é%"}, {"uid_list", "1,2,3"}, {"empty", ""}};
  std::string encoded = srv::EncodeForm(form);
  // rfind with position 0 matches only at the very start, so "nickname" must be written first
  // although "empty" sorts before it.
  EXPECT_EQ(encoded.rfind("nickname=", 0), 0u);
  EXPECT_EQ(srv::ParseForm(encoded), form);
  // "%zz" is no hex escape, so it stays as plain text and does not stop the parsing: the field
  // after it still decodes, "%41" to "A".
  EXPECT_EQ(srv::FieldValue(srv::ParseForm("a=%zz&b=%41"), "a"), "%zz");
  EXPECT_EQ(srv::FieldValue(srv::ParseForm("a=%zz&b=%41"), "b"), "A");
}

TEST(Crypto, SaltedHashesVerifyAndMatchTheStandardHmac) {
  // The well-known HMAC-SHA-256 example, stored as "salt$digest".
  EXPECT_TRUE(srv::VerifySecret("The quick brown fox jumps over the lazy dog",
                                "key$f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8"));
  EXPECT_EQ(srv::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The stored form must not reveal the plain text, and it carries its own salt, so verifying
  // needs nothing but this string.
  std::string stored = srv::HashSecret("secret");
  EXPECT_EQ(stored.find("secret"), std::string::npos);
  EXPECT_TRUE(srv::VerifySecret("secret", stored));
  EXPECT_FALSE(srv::VerifySecret("secreT", stored));
  EXPECT_NE(srv::HashSecret("secret"), stored);  // a fresh salt each time
  // Without a "$" there is no salt to split off; that counts as a mismatch, not as an error.
  EXPECT_FALSE(srv::VerifySecret("secret", "no-separator"));
}

// Three transactions put one key each: returning true commits "a", returning false drops "b", and
// an exception drops "c" and still reaches the caller. The final scan therefore finds only "a".
TEST(Storage, TransactionCommitsWholeOrNotAtAll) {
  auto storage = srv::OpenSqliteStorage(":memory:");
  storage->Transact([](srv::StorageTxn& t) {
    t.Put("s", "a", "1");
    return true;
  });
  storage->Transact([](srv::StorageTxn& t) {
    t.Put("s", "b", "2");
    return false;
  });
  // The lambda has no return statement, so without the written-out bool it would be deduced as
  // void and would not fit the callback type.
  EXPECT_THROW(storage->Transact([](srv::StorageTxn& t) -> bool {
    t.Put("s", "c", "3");
    throw std::runtime_error("boom");
  }),
               std::runtime_error);
  std::vector<std::string> keys;
  storage->Transact([&](srv::StorageTxn& t) {
    t.Scan("s", "", "", false, [&](std::string_view k, std::string_view) {
      keys.emplace_back(k);
      return true;
    });
    // Nothing was written here, so ending without a commit loses nothing; the keys were already
    // copied out.
    return false;
  });
  EXPECT_EQ(keys, std::vector<std::string>{"a"});
}

// The document listener ends with three calls: the first state, the owner's write and the other
// player's write to the same document. The query listener gets a fourth, because the other
// player's own document belongs to the same collection.
TEST(InProcess, ListenersAreCalledAfterEveryCommitThatTouchesThem) {
  srv::Backend backend(srv::OpenSqliteStorage(":memory:"), srv::ServerConfig{});
  Transport t = [&](const srv::Request& r) { return backend.Handle(r); };
  Player me = Register(t), other = Register(t);
  std::string mine = "jp_users/" + me.uid;
  std::vector<Json> docs, queries;
  long long d = backend.documents().Watch({{"doc", mine}}, [&](const Json& s) { docs.push_back(s); });
  long long q = backend.documents().Watch({{"query", {{"collection", "jp_users"}}}}, [&](const Json& s) { queries.push_back(s); });
  // Watch reports the current state before it returns, here a document that does not exist yet.
  // Index 0 is therefore the first state, and commits start at index 1.
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_FALSE(docs[0]["exists"]);
  PostJson(t, "/store/commit", {{"writes", {SetWrite(mine, {{"FriendUids", Arr({})}})}}}, me.cookie);
  // Another player may add their own uid to this list, while the same player's plain write to the
  // document further down is refused with 403.
  PostJson(t, "/store/commit", {{"writes", {UpdateWrite(mine, {{"PendingFriendUids", {{"arrayUnion", {Str(other.uid)}}}}})}}},
           other.cookie);
  PostJson(t, "/store/commit", {{"writes", {SetWrite("jp_users/" + other.uid, {{"FriendUids", Arr({})}})}}}, other.cookie);
  ASSERT_EQ(docs.size(), 3u);
  EXPECT_EQ(docs[2]["fields"]["PendingFriendUids"], Arr({Str(other.uid)}));
  EXPECT_LT(docs[1]["seq"], docs[2]["seq"]);
  // One first state plus three commits. The last commit touched only the other player's document,
  // which is why the document listener stayed at three.
  ASSERT_EQ(queries.size(), 4u);
  EXPECT_EQ(queries[3]["documents"].size(), 2u);
  // A refused write notifies nobody; after Unwatch nothing arrives.
  EXPECT_EQ(PostJson(t, "/store/commit", {{"writes", {SetWrite(mine, {{"Coins", Int(9)}})}}}, other.cookie).status, 403);
  backend.documents().Unwatch(d);
  backend.documents().Unwatch(q);
  PostJson(t, "/store/commit", {{"writes", {SetWrite(mine, Json::object())}}}, me.cookie);
  EXPECT_EQ(docs.size(), 3u);
  EXPECT_EQ(queries.size(), 4u);

  std::vector<std::string> children;
  const std::string node = "online/" + me.uid;
  // Written before the watch starts, so that the first report has an existing child to deliver.
  PostJson(t, "/rtdb/set", {{"path", node + "/first"}, {"value", {{"t", "first"}}}}, me.cookie);
  long long c = backend.realtime().WatchChildren(node, [&](const std::string& key, const Json&) { children.push_back(key); });
  EXPECT_EQ(children.size(), 1u);
  PostJson(t, "/rtdb/set", {{"path", node + "/second"}, {"value", {{"t", "second"}}}}, me.cookie);
  PostJson(t, "/rtdb/set", {{"path", node + "/second/t"}, {"value", "edited"}}, me.cookie);  // not a new child
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[1], "second");
  backend.realtime().Unwatch(c);
}

TEST(Config, FileValuesOverrideDefaultsAndBadFilesFallBack) {
  TempDir dir;
  // The region "xx" is 9999 minutes off, almost seven days, which no time zone can be. Only that
  // entry is dropped and logged; the rest of the file still counts.
  WriteBytes(dir / "good.json", R"({"remote_config": {"min_version": 12}, "regions": {"jp": 540, "xx": 9999},
                                   "time_played": {"period": 30}, "measurement_secret": "s3cret"})");
  WriteBytes(dir / "bad.json", "{not json");
  std::vector<std::string> lines;
  srv::LogFn log = [&](std::string_view l) { lines.emplace_back(l); };
  srv::ServerConfig good = srv::LoadConfig(dir / "good.json", log);
  EXPECT_EQ(good.remote_values["min_version"], 12);
  EXPECT_EQ(good.time_played_period, 30);
  // The file's "time_played" object names only the period, so the gems keep their default: objects
  // are merged key by key, not replaced.
  EXPECT_EQ(good.time_played_gems, 10);
  EXPECT_FALSE(good.region_offset_minutes.count("xx"));
  EXPECT_EQ(lines.size(), 1u);  // the bad region
  // A file that cannot be parsed gives a usable config without remote values and one more log
  // line, two in total, instead of an exception.
  srv::ServerConfig bad = srv::LoadConfig(dir / "bad.json", log);
  EXPECT_TRUE(bad.remote_values.empty());
  EXPECT_EQ(lines.size(), 2u);

  srv::Backend backend(srv::OpenSqliteStorage(":memory:"), good);
  Transport t = [&](const srv::Request& r) { return backend.Handle(r); };
  srv::Request fetch;
  fetch.method = "GET";
  fetch.path = "/config/fetch";
  EXPECT_EQ(BodyOf(t(fetch))["values"]["min_version"], 12);
  Json events = {{"app_instance_id", "abc"}, {"events", {{{"name", "Total_Ads_Revenue_001"}, {"params", {{"value", "0.01"}}}}}}};
  srv::Request collect;
  collect.path = "/mp/collect";
  collect.body = events.dump();
  // The two collect calls differ only in api_secret, so the step from 403 to 200 comes from its
  // comparison with the configured value.
  collect.query = "api_secret=wrong&firebase_app_id=x";
  EXPECT_EQ(t(collect).status, 403);
  collect.query = "api_secret=s3cret&firebase_app_id=x";
  EXPECT_EQ(t(collect).status, 200);
}

TEST(Clock, TheTimeIsTheBackEndsOwnForAnyCaller) {
  // The clock is passed in as a function, so the reply can be compared with an exact millisecond
  // value.
  srv::Backend backend(srv::OpenSqliteStorage(":memory:"), srv::ServerConfig{}, [] { return 1772000000123LL; });
  for (const char* method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    // The request has no cookie: asking for the time needs no player.
    srv::Request r;
    r.method = method;
    r.path = "/time";
    srv::Reply reply = backend.Handle(r);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(BodyOf(reply)["now_ms"], 1772000000123LL);
  }
}

TEST(Links, InvitationLinkCarriesTheInvitersIdAndResolves) {
  srv::Backend backend(srv::OpenSqliteStorage(":memory:"), srv::ServerConfig{});
  Transport t = [&](const srv::Request& r) { return backend.Handle(r); };
  Player p = Register(t);
  Json link = BodyOf(PostJson(t, "/links/create", Json::object(), p.cookie));
  std::string deep = link["deep_link"];
  // "invitedby=" is ten characters long and the rest of the link is compared whole, so the uid
  // must come last with nothing after it.
  EXPECT_EQ(deep.substr(deep.find("invitedby=") + 10), p.uid);
  // Creating again gives the same player the same short link, so links already shared stay valid.
  EXPECT_EQ(BodyOf(PostJson(t, "/links/create", Json::object(), p.cookie))["short_link"], link["short_link"]);
  // Resolving works without a cookie, unlike creating, which answers 401 without one.
  EXPECT_EQ(BodyOf(PostJson(t, "/links/resolve", {{"link", link["short_link"]}}))["deep_link"], deep);
  EXPECT_EQ(PostJson(t, "/links/resolve", {{"link", "https://x/nothing"}}).status, 404);
  EXPECT_EQ(PostJson(t, "/links/create", Json::object()).status, 401);
}

}  // namespace

namespace {

TEST(Links, InvitationIsFiledByTheBackendAfterItsOwnChecks) {
  srv::ServerConfig config;
  // Two places are enough to let the third invited player run into the limit.
  config.invite_reward_limit = 2;
  srv::Backend backend(srv::OpenSqliteStorage(":memory:"), config);
  Transport t = [&](const srv::Request& r) { return backend.Handle(r); };
  const std::string users = FreshUsers();
  // "nobody" has an account but never writes a document in the users collection, which is what
  // makes it "no_inviter" below.
  Player inviter = Register(t), a = Register(t), b = Register(t), c = Register(t), nobody = Register(t);
  ASSERT_EQ(PostJson(t, "/store/commit", {{"writes", {SetWrite(users + "/" + inviter.uid, {{"FriendUids", Arr({})}})}}},
                     inviter.cookie)
                .status,
            200);
  // Rule outcomes arrive as a result text in a 200 reply, malformed requests as an error status.
  // Both become one string so that a single table can hold them.
  auto file = [&](const Player& who, const std::string& target) {
    srv::Reply r = PostJson(t, "/store/invitation", {{"collection", users}, {"inviter", target}}, who.cookie);
    return r.status == 200 ? BodyOf(r).value("result", "") : "HTTP " + std::to_string(r.status);
  };
  // The rows run in order on one backend and build on each other: a takes the first place, b the
  // second, and c finds 2 of 2 used. The failed try for "nobody" does not use up b's chance. A uid
  // with an extra zero or trailing text is refused as malformed, not looked up.
  struct Case {
    const Player* who;
    std::string target, expected;
  } cases[] = {
      {&a, inviter.uid, "filed"},
      {&a, inviter.uid, "already_rewarded"},
      {&inviter, inviter.uid, "own_id"},
      {&b, nobody.uid, "no_inviter"},
      {&b, inviter.uid, "filed"},
      {&c, inviter.uid, "limit_reached"},
      {&b, "0" + inviter.uid, "HTTP 400"},
      {&b, inviter.uid + "&x", "HTTP 400"},
  };
  for (auto& k : cases) EXPECT_EQ(file(*k.who, k.target), k.expected) << k.who->uid << " -> " << k.target;
  EXPECT_EQ(PostJson(t, "/store/invitation", {{"collection", users}, {"inviter", inviter.uid}}).status, 401);

  // Once filed, a player is not filed again for another inviter.
  ASSERT_EQ(PostJson(t, "/store/commit", {{"writes", {SetWrite(users + "/" + c.uid, {{"FriendUids", Arr({})}})}}}, c.cookie)
                .status,
            200);
  // c has a document and no invitations yet, so only a's earlier filing can cause this answer.
  // Repeating the same inviter gave "already_rewarded" instead.
  EXPECT_EQ(file(a, c.uid), "already_invited");

  Json doc = BodyOf(PostJson(t, "/store/get", {{"path", users + "/" + inviter.uid}}, inviter.cookie))["document"];
  Json entries = doc["fields"]["InvitationRewards"]["array"];
  // Two calls answered "filed", so there are two entries; the refused ones left nothing behind.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["map"]["Uid"], Str(a.uid));
  EXPECT_EQ(entries[0]["map"]["IsClaimed"], (Json{{"boolean", false}}));
  EXPECT_EQ(doc["fields"]["FriendUids"], Arr({}));  // the rest of the document stays
  // Filing also puts one mail per invited player into the inviter's own subcollection, next to the
  // entry in the document.
  Json mails = BodyOf(PostJson(t, "/store/query", {{"query", {{"collection", users + "/" + inviter.uid + "/mails"}}}},
                               inviter.cookie))["documents"];
  ASSERT_EQ(mails.size(), 2u);
  Json mail = mails[0]["fields"];
  EXPECT_EQ(mail["Title"]["map"]["English"], Str("Invitation Reward"));
  EXPECT_EQ(mail["IsClaimed"], (Json{{"boolean", false}}));
  EXPECT_EQ(mail["Rewards"]["array"][0]["map"]["amount"], Int(50));
  EXPECT_EQ(mail["Rewards"]["array"][0]["map"]["rewardType"], Str("Gem"));
}

TEST(Realtime, ExpectedValueGuardsTheWrite) {
  srv::Backend backend(srv::OpenSqliteStorage(":memory:"), srv::ServerConfig{});
  Transport t = [&](const srv::Request& r) { return backend.Handle(r); };
  Player p = Register(t);
  auto set = [&](const Json& expect, const Json& value) {
    // "expect" is compared with the stored value before writing. On a mismatch nothing is written
    // and the reply carries the current value, so a caller can recompute and try again.
    return BodyOf(PostJson(t, "/rtdb/set", {{"path", "level_stat/level_1"}, {"value", value}, {"expect", expect}}, p.cookie));
  };
  const char* n = "total_attempt_num";
  const char* avg = "avg_first_pass_bubble_num";
  EXPECT_EQ(set(nullptr, {{n, 1}})["written"], true);          // nothing there, as expected
  Json stale = set(nullptr, {{n, 5}});                           // someone came first
  EXPECT_EQ(stale["written"], false);
  EXPECT_EQ(stale["value"], (Json{{n, 1}}));
  EXPECT_EQ(set({{n, 1.0}}, {{n, 2}, {avg, 2.5}})["written"], true);  // 1 and 1.0 are the same number
  // The node holds exactly the third call's value; the refused 5 left no trace.
  EXPECT_EQ(BodyOf(PostJson(t, "/rtdb/get", {{"path", "level_stat/level_1"}}, p.cookie))["value"], (Json{{avg, 2.5}, {n, 2}}));
}

TEST(Analytics, IntakeTakesEveryNameTheGameSendsAndRefusesOthers) {
  srv::Backend backend(srv::OpenSqliteStorage(":memory:"), srv::ServerConfig{});
  Transport t = [&](const srv::Request& r) { return backend.Handle(r); };
  struct Case {
    // Held as Json rather than a string so that the table can also send a number as the name.
    Json name;
    bool accepted;
  } cases[] = {
      // The advertisement rules' own names, longer than 40 characters.
      {"rewarded_video_not_loaded_when_user_request", true},
      {"rewarded_ad_button_onclick_when_not_loaded", true},
      {"Total_Ads_Revenue_001", true},
      {"d1_passed_level_num_10", true},
      {std::string(256, 'a'), true},
      {std::string(257, 'a'), false},
      {"", false},
      {"two words", false},
      {"line\nbreak", false},
      {"quote\"", false},
      {"ねこ", false},
      {42, false},
  };
  for (const auto& c : cases) {
    // One event per request, so an accepted name must give a count of exactly 1 and a refused one
    // fails the whole request with 400.
    Json body = {{"app_instance_id", "abc"}, {"events", {{{"name", c.name}, {"params", {{"value", "1"}}}}}}};
    // Both routes must apply the same name rule.
    for (const char* path : {"/analytics/log", "/mp/collect"}) {
      srv::Reply r = PostJson(t, path, body);
      EXPECT_EQ(r.status, c.accepted ? 200 : 400) << path << " " << c.name.dump();
      if (c.accepted) {
        EXPECT_EQ(BodyOf(r)["accepted"], 1) << c.name.dump();
      }
    }
  }
}

}  // namespace

namespace {

// The store folder's plain files are served; a path that leaves the folder, a hidden file or a
// back-end without a store gets 404, as the raw request reaches the core (nothing folded away).
TEST(RemoteAssets, OnlyPlainFilesOfTheStoreFolderAreServed) {
  TempDir dir;
  std::filesystem::create_directories(dir.path / "store" / "bundles");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // backend reads it.
  std::ofstream(dir.path / "store" / "manifest.json") << "{\"bundles\": []}";
  std::ofstream(dir.path / "store" / "bundles" / "a.bundle") << "bytes";
  std::ofstream(dir.path / "store" / ".hidden") << "hidden";
  // Lies beside the store folder, one ".." away from it. Its content is the word the refused
  // replies are searched for.
  std::ofstream(dir.path / "secret.txt") << "secret";
  srv::ServerConfig config;
  config.remote_assets_dir = (dir.path / "store").string();
  auto backend = srv::Backend::Open((dir.path / "data").string(), "s.db", config);
  auto get = [&](const std::string& path) {
    srv::Request request;
    request.method = "GET";
    request.path = path;
    return backend->Handle(request);
  };
  EXPECT_EQ(get("/remote_assets/manifest.json").body, "{\"bundles\": []}");
  EXPECT_EQ(get("/remote_assets/bundles/a.bundle").body, "bytes");
  EXPECT_EQ(get("/remote_assets/bundles/a.bundle").content_type, "application/octet-stream");
  // Besides climbing out with "..", the list has a double slash, which leaves "/secret.txt" after
  // the prefix: joined as a filesystem path, an absolute path would replace the folder. An empty
  // name and a directory are not plain files either.
  for (const char* path : {"/remote_assets/../secret.txt", "/remote_assets/bundles/../../secret.txt",
                           "/remote_assets/.hidden", "/remote_assets/", "/remote_assets//secret.txt",
                           "/remote_assets/bundles", "/remote_assets/missing"}) {
    srv::Reply reply = get(path);
    EXPECT_EQ(reply.status, 404) << path;
    EXPECT_EQ(reply.body.find("secret"), std::string::npos) << path;
  }
  // The same path that was served above gives 404 once no assets folder is configured.
  auto none = srv::Backend::Open((dir.path / "data2").string(), "s.db", srv::ServerConfig{});
  srv::Request request;
  request.method = "GET";
  request.path = "/remote_assets/manifest.json";
  EXPECT_EQ(none->Handle(request).status, 404);
}

}  // namespace
