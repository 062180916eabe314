// The operators' path in process: the token check, the requests it refuses, and the idempotency
// key of a mail surviving a run that died half-way.
#include <gtest/gtest.h>

#include "server/backend_client.h"
#include "server/core/service.h"

namespace {

constexpr const char* kToken = "the-admin-token";

// Hands the request straight to the backend without a network. An empty authorization leaves the
// header out altogether, which is a different case from a header with an empty token.
srv::Reply PostAdmin(srv::Backend& backend, const std::string& path, const srv::Json& body,
                     const std::string& authorization = std::string("Bearer ") + kToken) {
  srv::Request r;
  r.path = path;
  r.body = body.dump();
  if (!authorization.empty()) r.headers.emplace_back("authorization", authorization);
  return backend.Handle(r);
}

// Builds a mail that the path accepts, so a test can spoil one part of it and know what caused the
// refusal. The key tells one mail from another for the same player and collection.
srv::Json MailBody(const std::string& uid, const std::string& key = "march") {
  return {{"collection", "jp_temp_users"},
          {"uid", uid},
          {"key", key},
          {"fields",
           {{"Title", {{"map", {{"English", Str("Bug Compensation")}}}}},
            {"IsRead", {{"boolean", false}}},
            {"Rewards", Arr({{{"map", {{"rewardType", Str("Gem")}, {"id", Int(-1)}, {"amount", Int(150)}}}}})}}}};
}

srv::ServerConfig WithToken(const std::string& token) {
  srv::ServerConfig config;
  config.admin_token = token;
  return config;
}

// The token is part of the configuration, so each case builds its own backend. The player is
// registered and the mail is valid, which leaves the authorization as the one thing that can
// change the status.
TEST(AdminPath, OpensOnlyToTheConfiguredToken) {
  struct Case {
    const char* configured;
    std::string authorization;
    int status;
  };
  // The near misses differ from the right header in one way each: the case of the last letter, one
  // character too many, no Bearer in front, and no header at all.
  const Case cases[] = {
      {"", "Bearer ", 403},  // no token configured: closed, even to an empty one
      {"", "Bearer the-admin-token", 403},
      {kToken, "Bearer the-admin-token", 200},
      {kToken, "Bearer the-admin-tokeN", 403},
      {kToken, "Bearer the-admin-token2", 403},
      {kToken, "the-admin-token", 403},
      {kToken, "", 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.configured) + " / " + c.authorization);
    srv::Backend backend(srv::OpenSqliteStorage(":memory:"), WithToken(c.configured));
    Player p = Register([&](const srv::Request& r) { return backend.Handle(r); });
    EXPECT_EQ(PostAdmin(backend, "/admin/mail", MailBody(p.uid), c.authorization).status, c.status);
  }
}

TEST(AdminPath, RefusesWhatIsNotAMailToARegisteredPlayer) {
  srv::Backend backend(srv::OpenSqliteStorage(":memory:"), WithToken(kToken));
  Player p = Register([&](const srv::Request& r) { return backend.Handle(r); });
  // Each copy gets one fault below: a collection that takes no mail, a field that does not belong
  // to a mail, or an empty key.
  srv::Json bad_collection = MailBody(p.uid), not_mail = MailBody(p.uid), no_key = MailBody(p.uid);
  bad_collection["collection"] = "jp_level_stats";
  not_mail["fields"]["FriendUids"] = Arr({});
  no_key["key"] = "";
  struct Case {
    srv::Json body;
    int status;
  };
  // The id 4000000000 is well formed but nobody has it, hence 404. The id 01 is malformed because
  // of its leading zero, hence 400.
  const Case cases[] = {{MailBody("4000000000"), 404}, {MailBody("01"), 400}, {bad_collection, 400},
                        {not_mail, 400},               {no_key, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.dump());
    EXPECT_EQ(PostAdmin(backend, "/admin/mail", c.body).status, c.status);
  }
  // Reads the mailbox back, since a refusal that had already written its mail would still return
  // the right status.
  srv::Reply box = PostAdmin(backend, "/admin/mailbox", {{"collection", "jp_temp_users"}, {"uid", p.uid}});
  ASSERT_EQ(box.status, 200);
  EXPECT_TRUE(BodyOf(box)["documents"].empty());
}

TEST(AdminPath, AKeyLeftPendingByARunThatDiedGivesOneMail) {
  auto storage = srv::OpenSqliteStorage(":memory:");
  // The reference is taken before the move. Moving the pointer does not move the storage object,
  // so raw stays usable for as long as the backend owns it.
  srv::Storage& raw = *storage;
  srv::Backend backend(std::move(storage), WithToken(kToken));
  Player p = Register([&](const srv::Request& r) { return backend.Handle(r); });
  // A reply without a result gives an empty text here, so a refusal fails the comparison and
  // prints instead of throwing.
  auto result = [&](const std::string& key) {
    return BodyOf(PostAdmin(backend, "/admin/mail", MailBody(p.uid, key))).value("result", "");
  };
  // Writes the mark that a run leaves when it stops half-way, going past the backend. For a key
  // already sent it replaces the finished mark.
  auto pending = [&](const std::string& key) {
    raw.Transact([&](srv::StorageTxn& txn) {
      txn.Put("admin_mail", "jp_temp_users/" + p.uid + "/" + key, "pending");
      return true;
    });
  };
  // Died after keeping the key, before the mail: the mail is written.
  pending("a");
  EXPECT_EQ(result("a"), "sent");
  // Died after the mail, before marking it: not written again.
  EXPECT_EQ(result("b"), "sent");
  // The mark now looks just as it did for key a, yet the answer must differ. The mark alone cannot
  // decide it: the backend has to notice the mail that is already there.
  pending("b");
  EXPECT_EQ(result("b"), "already_sent");
  EXPECT_EQ(result("b"), "already_sent");
  srv::Json docs = BodyOf(PostAdmin(backend, "/admin/mailbox", {{"collection", "jp_temp_users"}, {"uid", p.uid}}))["documents"];
  // Four sends went out, one for a and three for b, and they must leave two mails.
  EXPECT_EQ(docs.size(), 2u) << docs.dump();
}

}  // namespace
