// The mailbox self-test: its six cases pass against the store on both ways to the back-end, and a
// store broken on purpose fails the cases that guard it while the run still ends with its count.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "devtools/selftest_mail/mailbox_test.h"
#include "economy/item_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/runner.h"
#include "social/mailbox/mailbox_manager.h"
#include "support/cloud_test.h"
#include "support/temp_dir.h"

namespace {

using devtools::MailboxTest;

// The self-test on the object of a MailboxManager, beside the items that claims grant to.
struct MailSelfTestRun {
  // Members are built from top to bottom: the runner needs the path of dir, and the two components
  // of the self-test need object. Keep this order when adding members.
  TempDir dir;
  pf::HeadlessRunner runner{1, 1.0 / 60, dir.path.string()};
  ItemManager* items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  pf::GameObject* object = pf::GameObject::Create("mailbox self-test");
  MailboxManager* mailbox = object->AddComponent<MailboxManager>();
  MailboxTest* test = object->AddComponent<MailboxTest>();

  // Returns whether the run came to its end, not whether its cases passed; callers read
  // LastSummary for that. The captured log is cleared first, so checks see this run's lines alone.
  bool Run(std::shared_ptr<pf::cloud::Transport> transport) {
    pf::Log::ClearCaptured();
    test->SetTransport(std::move(transport));
    test->Test();
    return StepUntilReal(runner, [&] { return test->LastSummary().ended; }, 120);
  }
};

class MailSelfTest : public BothWaysTest {};

TEST_P(MailSelfTest, EveryCasePasses) {
  pf::Log::SetQuiet(true);
  MailSelfTestRun run;
  TempDir backend;
  ASSERT_TRUE(run.Run(suiteServer->Transport(GetParam(), backend.path.string())));
  EXPECT_EQ(run.test->LastSummary().passed, 6);
  EXPECT_EQ(run.test->LastSummary().total, 6);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "All 6 tests are passed"));
  // A run could count six passes and still log an error on the way, so each captured error line is
  // made a failure with its own text.
  for (auto& line : pf::Log::Captured())
    if (line.level == pf::LogLevel::Error) ADD_FAILURE() << line.text;
  for (auto& name : MailboxTest::CaseNames()) {
    EXPECT_TRUE(pf::Log::Contains("Testing function " + name + "...")) << name;
    EXPECT_TRUE(pf::Log::Contains("function " + name + " has passed the test")) << name;
  }
  // The box of the run's own account holds the last claim sub-task's eight mails, all claimed.
  EXPECT_FALSE(run.test->testUid().empty());
  EXPECT_EQ(run.mailbox->userCollectionRef, "test_temp_users");
}

INSTANTIATE_TEST_SUITE_P(Ways, MailSelfTest, ::testing::Values(Way::Embedded, Way::Remote), WayName);

TEST(MailSelfTestBroken, EachBreakFailsItsCasesAndTheRunEndsWithItsCount) {
  pf::Log::SetQuiet(true);
  using Script = RecordingTransport::Script;
  // A null script leaves the back-end as it is, and limitOffset shifts the limit used by the
  // self-test. The last two fields are the expected number of passes and a piece of the error that
  // must be logged.
  struct Case {
    const char* what;
    int limitOffset;
    Script script;
    int passed;
    const char* logged;
  } cases[] = {
      {"the store keeps one mail more than the limit", 1, nullptr, 5, "number should be"},
      {"deletes are dropped",
       0,
       [](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
         // Returning nullopt lets the request go on to the embedded back-end. A commit containing
         // a delete is answered with success instead, so the client believes the mail is gone
         // while the store still holds it.
         if (r.path != "/store/commit" || r.body.find("\"delete\"") == std::string::npos) return std::nullopt;
         return Answer(200, "{\"seq\":1,\"commit_time\":{\"seconds\":1,\"nanos\":0},\"paths\":[]}");
       },
       0, "Mail number should be 0, but now 1"},
      {"every write fails", 0,
       [](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
         // Commits fail here but reads still go through, so the run has to end by handling the
         // errors rather than by waiting for an answer.
         if (r.path != "/store/commit") return std::nullopt;
         return Answer(500, "{\"error\":\"broken on purpose\"}");
       },
       0, "stopped by an error"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir backend;
    // The wrapper sits in front of a fresh embedded back-end for each case, so mails left behind
    // by one break cannot alter the next count.
    auto transport = std::make_shared<RecordingTransport>(pf::cloud::MakeEmbeddedTransport(backend.path.string()));
    if (c.script) transport->SetScript(c.script);
    MailSelfTestRun run;
    run.test->SetLimitOffset(c.limitOffset);
    ASSERT_TRUE(run.Run(transport));
    EXPECT_EQ(run.test->LastSummary().passed, c.passed);
    EXPECT_EQ(run.test->LastSummary().total, 6);
    // The summary is expected at error level as soon as one case fails, as with "5 / 6 tests are
    // passed!" in the first row.
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, std::to_string(c.passed) + " / 6 tests are passed!"));
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, c.logged));
  }
}

TEST(MailSelfTestChecks, KeptCountsFollowTheStoresKeepOrder) {
  struct Row {
    int limit;
    // The limit is spent from the first group onwards. With 10, the first three groups take 2 + 3
    // + 4 = 9 and one place is left for the last. With 1, the first group still keeps both its
    // mails, so the total can exceed the limit.
    MailboxTest::Counts kept;
  } rows[] = {{15, {2, 3, 4, 5}}, {10, {2, 3, 4, 1}}, {7, {2, 3, 2, 0}}, {4, {2, 2, 0, 0}}, {1, {2, 0, 0, 0}}};
  for (auto& r : rows) EXPECT_EQ(MailboxTest::KeptCounts({2, 3, 4, 5}, r.limit), r.kept) << r.limit;

  using E = EntityType;
  // The order of rewards does not matter, but type, id and amount do. The last two checks below
  // each change a single field, first the type and then the id.
  EXPECT_TRUE(MailboxTest::CheckRewards({{E::Item, 2, 15}, {E::Gem, -1, 30}}, {{E::Gem, -1, 30}, {E::Item, 2, 15}}));
  EXPECT_TRUE(MailboxTest::CheckRewards({}, {}));
  EXPECT_FALSE(MailboxTest::CheckRewards({{E::Gem, -1, 30}}, {}));
  EXPECT_FALSE(MailboxTest::CheckRewards({{E::Gem, -1, 30}}, {{E::Coin, -1, 30}}));
  EXPECT_FALSE(MailboxTest::CheckRewards({{E::Item, 1, 11}}, {{E::Item, 2, 11}}));
}

}  // namespace
