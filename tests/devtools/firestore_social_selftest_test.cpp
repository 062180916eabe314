// The social self-test: its whole catalogue passes against the back-end on both ways, and it
// reports a failure count when the behaviour a case guards is broken on purpose.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "devtools/selftest/firestore_social_test.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/runner.h"
#include "support/cloud_test.h"
#include "support/temp_dir.h"

namespace {

using devtools::FirestoreSocialTest;
using Ids = std::vector<std::string>;

// Runs the self-test over `transport` until its summary; false when it never ends.
struct SelfTestRun {
  pf::HeadlessRunner runner;
  // The pointer is borrowed: the component belongs to its game object, and this struct does not
  // delete it. Members are built in order, so the runner exists before the object is created.
  FirestoreSocialTest* test = pf::GameObject::Create("selftest")->AddComponent<FirestoreSocialTest>();

  // The log is cleared first so that later checks see this run's lines only, and the transport is
  // set before any case starts. An empty list takes the menu's entry, Test(). When one SelfTestRun
  // is used twice, starting must reset the summary, or the wait would end at once on the old one.
  bool Run(std::shared_ptr<pf::cloud::Transport> transport, const std::vector<std::string>& cases) {
    pf::Log::ClearCaptured();
    test->SetTransport(std::move(transport));
    if (cases.empty()) test->Test();
    else test->Run(cases);
    return StepUntilReal(runner, [&] { return test->LastSummary().ended; }, 120);
  }
};

class SocialSelfTest : public BothWaysTest {};

TEST_P(SocialSelfTest, EveryCasePassesWithAccountsOfTheirOwn) {
  pf::Log::SetQuiet(true);
  TempDir dir;
  SelfTestRun run;
  auto names = FirestoreSocialTest::CaseNames();
  ASSERT_TRUE(run.Run(suiteServer->Transport(GetParam(), dir.path.string()), names));
  auto summary = run.test->LastSummary();
  EXPECT_EQ(summary.passed, summary.total);
  // Passed equal to total would also hold for a run of nothing, so the total is tied to the number
  // of names as well.
  EXPECT_EQ(summary.total, static_cast<int>(names.size()));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "All " + std::to_string(names.size()) + " tests are passed"));
  // A logged error fails the test even when every case counted itself as passed.
  for (auto& line : pf::Log::Captured())
    if (line.level == pf::LogLevel::Error) ADD_FAILURE() << line.text;
  for (auto& name : names) EXPECT_TRUE(pf::Log::Contains("function " + name + " has passed the test")) << name;

  // The menu's entry runs the registered case on a new set of accounts.
  ASSERT_TRUE(run.Run(suiteServer->Transport(GetParam(), dir.path.string()), {}));
  EXPECT_EQ(run.test->LastSummary().passed, 1);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "All 1 tests are passed"));
  EXPECT_TRUE(pf::Log::Contains("Testing function QueryRandomPlayersWithPagination..."));
}

INSTANTIATE_TEST_SUITE_P(Ways, SocialSelfTest, ::testing::Values(Way::Embedded, Way::Remote), WayName);

// The back-end, or the limits the cases pass, broken on purpose: the run still ends with its
// summary, and the broken cases count as failed.
TEST(SocialSelfTestBroken, EachBreakFailsTheCasesItGuardsAndTheRunEndsWithItsCount) {
  pf::Log::SetQuiet(true);
  using Script = RecordingTransport::Script;
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  struct Case {
    const char* what;
    FirestoreSocialTest::Limits limits;
    // Each row gives a function that builds its script, because the embedded transport a script
    // may forward to is made afresh for each row in the loop below. A script returns its own
    // reply, or nullopt for requests it leaves alone.
    std::function<Script(std::shared_ptr<pf::cloud::Transport>)> script;
    std::vector<std::string> cases;
    const char* logged;
  } cases[] = {
      {"the small limit raised by one", {50, 3}, nullptr,
       {"AddFriendRequestExceedFriendLimit", "AddFriendRequestExceedPendingLimit", "AcceptFriendRequestExceedFriendLimit",
        "AcceptAllFriendRequestExceedFriendLimit"},
       "is not as expected result : ExceedFriendLimit"},
      {"the recently-online pages oldest first", {},
       [&](std::shared_ptr<pf::cloud::Transport> inner) -> Script {
         return [inner, replace](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
           if (r.path != "/store/query") return std::nullopt;
           auto changed = r;
           // Only the sort direction in a copy of the query is turned round. The store still
           // answers with real records, so the cases must notice the wrong order and not an error.
           changed.body = replace(r.body, "\"descending\":true", "\"descending\":false");
           return inner->Exchange(changed);
         };
       },
       {"QueryRandomPlayers", "QueryRandomPlayersWithPagination"}, "RecommendedFriendUid"},
      {"a request list that keeps a declined request", {},
       [&](std::shared_ptr<pf::cloud::Transport> inner) -> Script {
         return [inner](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
           if (r.path != "/store/commit" || r.body.find("arrayRemove") == std::string::npos) return std::nullopt;
           // The client is told that the commit succeeded, though nothing was written. The removal
           // is lost without an error, and only a case that reads the list again can tell.
           return Answer(200, "{\"seq\":1,\"commit_time\":{\"seconds\":1,\"nanos\":0},\"paths\":[]}");
         };
       },
       {"DeclineFriendRequest", "RemoveGift"}, "enumerable is not as expected"},
      {"every document read failing", {},
       [&](std::shared_ptr<pf::cloud::Transport>) -> Script {
         return [](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
           if (r.path != "/store/get") return std::nullopt;
           return Answer(500, "{\"error\":\"broken on purpose\"}");
         };
       },
       {"AddFriendRequestAlreadyBeFriend", "RemoveAllGifts"}, "stopped by an error"},
      {"no account registered", {},
       [&](std::shared_ptr<pf::cloud::Transport>) -> Script {
         return [](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
           if (r.path.find("register") == std::string::npos) return std::nullopt;
           // Registration is refused, so the case stops in its set-up and never reaches its own
           // checks; it must still be counted as failed.
           return Answer(403, "{}");
         };
       },
       {"RemoveAllGifts"}, "set-up stopped"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    auto inner = pf::cloud::MakeEmbeddedTransport(dir.path.string());
    auto transport = std::make_shared<RecordingTransport>(inner);
    // The first row has no script and breaks the limits instead. Calling an empty std::function
    // would throw, hence the test before the call.
    if (c.script) transport->SetScript(c.script(inner));
    SelfTestRun run;
    run.test->SetLimits(c.limits);
    ASSERT_TRUE(run.Run(transport, c.cases));
    const int total = static_cast<int>(c.cases.size());
    // Every case listed in a row must fail, not just one of them. The first row lists four, so its
    // summary line reads "0 / 4 tests are passed!".
    EXPECT_EQ(run.test->LastSummary().passed, 0);
    EXPECT_EQ(run.test->LastSummary().total, total);
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "0 / " + std::to_string(total) + " tests are passed!"));
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, c.logged));
  }
}

TEST(SocialSelfTestChecks, SequencesKeepOrderAndKeysMatchExactly) {
  pf::Log::SetQuiet(true);
  using Opt = std::optional<Ids>;
  struct Seq {
    Opt actual, expected;
    bool pass;
  } seqs[] = {
      {Ids{"test_0", "test_2"}, Ids{"test_0", "test_2"}, true},
      {Ids{"test_2", "test_0"}, Ids{"test_0", "test_2"}, false},
      {Ids{"test_0"}, Ids{"test_0", "test_2"}, false},
      {std::nullopt, Ids{}, true},
      {std::nullopt, std::nullopt, true},
      {std::nullopt, Ids{"test_0"}, false},
      {Ids{}, std::nullopt, true},
  };
  for (auto& s : seqs) {
    pf::Log::ClearCaptured();
    // An absent list and an empty one count as equal in both directions, while an absent list
    // against test_0 fails. Order matters: the same two ids swapped are a mismatch. The error must
    // be logged for the failing rows and for no others.
    EXPECT_EQ(FirestoreSocialTest::VerifyEnumerable("test_1", "friend uid", s.actual, s.expected), s.pass);
    EXPECT_EQ(pf::Log::Contains(pf::LogLevel::Error, "friend uid enumerable is not as expected"), !s.pass);
  }
  pf::Log::ClearCaptured();
  FirestoreSocialTest::VerifyEnumerable<std::string>("test_1", "friend uid", Ids{"test_2", "test_0"}, Ids{"test_0", "test_2"});
  // The actual list is logged in the order it was given, so a wrong order can be read from the
  // message.
  EXPECT_TRUE(pf::Log::Contains("In userData test_1, friend uid enumerable : test_2,test_0"));
  EXPECT_TRUE(pf::Log::Contains("UserData test_1 is expected to have friend uid enumerable : test_0,test_2"));

  std::map<std::string, int> ac = {{"a", 1}, {"c", 2}}, abc = {{"a", 1}, {"b", 2}, {"c", 3}}, none;
  // Both sides have two keys, so comparing sizes would not be enough: b is missing and c is extra.
  // The next line has every expected key plus an extra c and fails too, while the one after shows
  // that the order of the expected keys is ignored.
  EXPECT_FALSE(FirestoreSocialTest::VerifyDictionaryKeys(ac, Opt(Ids{"a", "b"})));
  EXPECT_FALSE(FirestoreSocialTest::VerifyDictionaryKeys(abc, Opt(Ids{"a", "b"})));
  EXPECT_TRUE(FirestoreSocialTest::VerifyDictionaryKeys(abc, Opt(Ids{"c", "a", "b"})));
  EXPECT_TRUE(FirestoreSocialTest::VerifyDictionaryKeys(none, std::nullopt));
  // No expected list means that no keys may be present; it does not switch the check off.
  EXPECT_FALSE(FirestoreSocialTest::VerifyDictionaryKeys(ac, std::nullopt));

  EXPECT_TRUE(FirestoreSocialTest::CheckAddFriendResult(FirestoreSocialTest::AddFriendResult::NoFriendsToAdd,
                                                        FirestoreSocialTest::AddFriendResult::NoFriendsToAdd));
  pf::Log::ClearCaptured();
  EXPECT_FALSE(FirestoreSocialTest::CheckAddFriendResult(FirestoreSocialTest::AddFriendResult::Success,
                                                         FirestoreSocialTest::AddFriendResult::ExceedPendingFriendLimit));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "addFriendResult Success is not as expected result : ExceedPendingFriendLimit"));
}

}  // namespace
