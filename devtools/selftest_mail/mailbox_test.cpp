/*
 * Runs scripted checks of the mailbox store one after another in a coroutine and logs a verdict
 * for each. Test starts RunRoutine, which lets SetUp register an account and hand its session to
 * the store, then sends the cases through ExecuteTest. Verdicts travel through Outcome objects
 * owned by the awaiting routine: a step that throws never reaches Finish, so its Outcome still
 * says it has not ended. All cases share one account and one box, so they must run in turn, and
 * each empties the box before it adds mails.
 */
#include "devtools/selftest_mail/mailbox_test.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "foundation/backend_client.h"
#include "online/firestore_manager.h"
#include "platform/cloud/cloud.h"
#include "platform/core/log.h"

namespace devtools {

namespace {

constexpr const char* kRegisterPath = "/jp/user/register_v4";
constexpr const char* kPackage = "com.pellmora.jp";
// Reading the box: at most this many mails, so nothing is trimmed by the read.
constexpr int kReadLimit = 100;
// A read that is not waited for shows within this time.
constexpr float kReadShowsWithin = 5.f;

// Turns a failed store call into an exception, so the case stops before it can call Finish. Wait
// for the task first. The result is handed back by reference, so callers keep the task in a local
// variable for as long as they use it.
template <class T>
const T& Require(const Orvik::RemoteTask<T>& task, const char* what) {
  if (!task.Succeeded()) throw std::runtime_error(std::string(what) + " failed: " + task.Error());
  return task.Result();
}

FirestoreMail::Texts Localized(const char* jp, const char* en, const char* ch) {
  return {{"Japanese", jp}, {"English", en}, {"Chinese", ch}};
}

// Kind, id and amount. Claimed totals are expected under the same id, so three of these come back
// as {Gem, -1, 30}.
const FirestoreReward kGem10{"Gem", -1, 10};

}  // namespace

// Nothing ties this list to the table in RunRoutine, so a case added, renamed or moved has to be
// changed in both.
std::vector<std::string> MailboxTest::CaseNames() {
  return {"AddRemoveMails",     "Mails exceed limit",
          "TestReadMailAsync",  "TestClaimMailAsync",
          "TestRemoveReadAndClaimedMailsAsync", "TestClaimRewards"};
}

FirestoreMail MailboxTest::GetTestMailTemplate(bool isRead, bool isClaimed, bool hasDefaultReward,
                                               const std::vector<FirestoreReward>* rewards) {
  FirestoreMail mail;
  mail.Title = Localized("タイトル", "title", "標題");
  mail.ShortDescription = Localized("あらすじ", "Short description", "簡述");
  mail.Description = Localized("詳しい内容", "Detailed description", "詳細內文");
  mail.Date = Orvik::Timestamp::Now();
  mail.IsRead = isRead;
  mail.IsClaimed = isClaimed;
  if (hasDefaultReward) mail.Rewards = std::vector<FirestoreReward>{kGem10};
  // An explicit list replaces the default reward; a null pointer leaves whatever the flag chose.
  if (rewards) mail.Rewards = *rewards;
  return mail;
}

// Works out the expected result without the store, spending the room left kind by kind. With {2,
// 3, 4, 5} and limit 7, the 2 rewarded leave room for 5, the 3 normal leave 2, so 2 of the 4 read
// stay and no claimed one.
MailboxTest::Counts MailboxTest::KeptCounts(Counts added, int limit) {
  Counts kept;
  kept.rewarded = added.rewarded;
  // Rewarded mails may exceed the limit by themselves. With 2 of them and limit 1 the room would
  // be -1, and without the clamp the other counts would turn negative.
  int room = std::max(limit - kept.rewarded, 0);
  kept.normal = std::min(room, added.normal);
  room -= kept.normal;
  kept.read = std::min(room, added.read);
  room -= kept.read;
  kept.claimed = std::min(room, added.claimed);
  return kept;
}

// Each condition adds 0 or 1. They are not exclusive by themselves: a claimed mail without rewards
// would count as claimed and also as normal or read. AddTestMails gives its claimed mails a
// reward, so each of its mails falls under one kind.
MailboxTest::Counts MailboxTest::CountsOf(const MailList& mails) {
  Counts c;
  for (const MailEntry& e : mails) {
    const FirestoreMail& m = e.mail;
    c.rewarded += !m.IsClaimed && m.HasReward();
    c.normal += !m.IsRead && !m.HasReward();
    c.read += m.IsRead && !m.HasReward();
    c.claimed += m.IsClaimed;
  }
  return c;
}

bool MailboxTest::CheckMailCount(int mailCount, int refMailCount, const std::string& targetName) {
  if (mailCount == refMailCount) return true;
  pf::Log::Error(targetName + " number should be " + std::to_string(refMailCount) + ", but now " +
                 std::to_string(mailCount));
  return false;
}

bool MailboxTest::ValidateMails(const MailList& mails, Counts expected) {
  // Comparing neighbours from index 1 lets an empty or one-mail list through to the counts.
  for (size_t i = 1; i < mails.size(); ++i)
    if (mails[i - 1].mail.Date < mails[i].mail.Date) {
      pf::Log::Error("Date is not ordered in descending order");
      return false;
    }
  Counts c = CountsOf(mails);
  return CheckMailCount(c.rewarded, expected.rewarded, "Rewarded Mail") &&
         CheckMailCount(c.normal, expected.normal, "Normal Mail") &&
         CheckMailCount(c.read, expected.read, "Read Mail") &&
         CheckMailCount(c.claimed, expected.claimed, "Claimed Mail");
}

// Takes both lists by value so that sorting does not reorder the caller's. Entries are not merged:
// two rewards of 15 gems do not equal one of 30, so the store has to return summed totals.
bool MailboxTest::CheckRewards(Rewards rewards, Rewards expectedRewards) {
  if (rewards.size() != expectedRewards.size()) return false;
  auto order = [](const IapPack::IapReward& a, const IapPack::IapReward& b) {
    return std::make_tuple(EntityTypeName(a.entityType), a.id, a.amount) <
           std::make_tuple(EntityTypeName(b.entityType), b.id, b.amount);
  };
  std::sort(rewards.begin(), rewards.end(), order);
  std::sort(expectedRewards.begin(), expectedRewards.end(), order);
  for (size_t i = 0; i < rewards.size(); ++i)
    if (rewards[i].entityType != expectedRewards[i].entityType || rewards[i].id != expectedRewards[i].id ||
        rewards[i].amount != expectedRewards[i].amount)
      return false;
  return true;
}

void MailboxTest::LogRewardsInfo(const Rewards& rewards) {
  for (const auto& r : rewards)
    pf::Log::Info(std::string(EntityTypeName(r.entityType)) + ", " + std::to_string(r.id) + ", " +
                  std::to_string(r.amount));
}

// ---- the run ----

void MailboxTest::Test() {
  if (running_) {
    pf::Log::Warning("the mailbox self-test is already running");
    return;
  }
  // Set before the coroutine starts and cleared at its very end, so a second call cannot touch the
  // shared box in between.
  running_ = true;
  // Clears the previous result, so LastSummary does not show an old run as ended while this one
  // works.
  summary_ = {};
  StartCoroutine(RunRoutine());
}

pf::Routine MailboxTest::RunRoutine() {
  // The table order is the order of the run, and the names here are the ones logged. Pointers to
  // members carry no object, so one static table serves all instances.
  static const std::vector<std::pair<const char*, Case>> cases = {
      {"AddRemoveMails", &MailboxTest::TestAddRemoveMails},
      {"Mails exceed limit", &MailboxTest::TestGetMailsExceedLimit},
      {"TestReadMailAsync", &MailboxTest::TestReadMailAsync},
      {"TestClaimMailAsync", &MailboxTest::TestClaimMailAsync},
      {"TestRemoveReadAndClaimedMailsAsync", &MailboxTest::TestRemoveReadAndClaimedMailsAsync},
      {"TestClaimRewards", &MailboxTest::TestClaimRewards},
  };
  const int total = static_cast<int>(cases.size());
  int passed = 0;
  Outcome setUp;
  co_await SetUp(setUp);
  // A set-up that threw is seen here only through its Outcome. The cases are skipped, but the
  // summary below is still written, with 0 passed out of the full total.
  if (!setUp.ended) {
    pf::Log::Error("the mailbox self-test's set-up stopped; no case ran");
  } else {
    for (const auto& [name, run] : cases) {
      Outcome one;
      co_await ExecuteTest(name, run, one);
      if (one.passed) ++passed;
    }
  }
  if (passed == total)
    pf::Log::Warning("All " + std::to_string(passed) + " tests are passed");
  else
    pf::Log::Error(std::to_string(passed) + " / " + std::to_string(total) + " tests are passed!");
  // The summary is filled in before the flag drops, so whoever sees IsRunning turn false finds the
  // finished result.
  summary_ = {true, passed, total};
  running_ = false;
}

// Gives the case an Outcome of its own and always finishes the caller's. A case that throws
// halfway leaves run at its defaults, not ended and not passed, so it is logged as stopped and
// counted as failed. The name is taken by value because the frame needs it across the wait.
pf::Routine MailboxTest::ExecuteTest(std::string testFunctionName, Case testTask, Outcome& out) {
  pf::Log::Info("Testing function " + testFunctionName + "...");
  Outcome run;
  co_await (this->*testTask)(run);
  if (!run.ended) pf::Log::Error("function " + testFunctionName + " stopped by an error");
  if (run.passed)
    pf::Log::Info("function " + testFunctionName + " has passed the test");
  else
    pf::Log::Error("function " + testFunctionName + " has unexpected behaviour");
  out.Finish(run.passed);
}

// A test account of the run's own, signed in on the store of this object.
pf::Routine MailboxTest::SetUp(Outcome& out) {
  mailboxManager = GetComponent<MailboxManager>();
  if (!mailboxManager) throw std::runtime_error("no MailboxManager on the self-test's object");
  // A transport given through SetTransport wins; otherwise the game's shared one is taken and kept
  // for later runs.
  if (!transport_) transport_ = BackendClient::Get().sharedTransport();
  auto cloud = std::make_shared<pf::cloud::Cloud>(transport_, 1);
  // The empty optional means that no reply has come yet. The callback holds a share of this slot,
  // so it can write there even if this frame has gone.
  auto reply = std::make_shared<std::optional<pf::cloud::Reply>>();
  pf::cloud::Request r;
  r.path = kRegisterPath;
  r.body = pf::cloud::EncodeForm({{"package_name", kPackage}, {"version", "1"}});
  r.headers = {{"content-type", "application/x-www-form-urlencoded"}};
  cloud->Send(r, [reply](const pf::cloud::Reply& rep) { *reply = rep; });
  // A plain pointer in the wait: the shared one stays owned by this frame alone.
  const std::optional<pf::cloud::Reply>* answered = reply.get();
  co_await pf::WaitUntil{[answered] { return answered->has_value(); }};
  // Stays empty both when the request fails and when no set-cookie line yields a uid, so the
  // single check below covers the two.
  std::string cookie;
  if ((*reply)->Ok())
    for (const std::string& line : (*reply)->HeaderLines("set-cookie")) {
      cookie = pf::cloud::CookieValue(line, "uid");
      if (!cookie.empty()) break;
    }
  if (cookie.empty()) throw std::runtime_error("registering the test account failed: " + (*reply)->ErrorText());
  cloud->SetSession("uid=" + cookie);
  // The session keeps the whole cookie, while the mailbox is addressed by the part before the
  // first colon: "abc:xyz" gives "abc". Without a colon, find returns npos and the whole value is
  // used.
  testUid_ = cookie.substr(0, cookie.find(':'));
  mailboxManager->SetCloud(cloud);
  mailboxManager->Init("test", false);
  out.Finish(true);
}

// ---- shared steps ----

pf::Routine MailboxTest::AddTestMails(Counts counts) {
  // All writes are started before the first is waited for, and the vector keeps their tasks until
  // then. The first failed one throws and ends the case.
  std::vector<Orvik::RemoteTask<>> writes;
  auto add = [&](int n, bool isRead, bool isClaimed, bool reward) {
    for (int i = 0; i < n; ++i)
      writes.push_back(mailboxManager->AddMailAsync(testUid_, GetTestMailTemplate(isRead, isClaimed, reward)));
  };
  // The flags per kind mirror the conditions in CountsOf, so {2, 3, 4, 5} writes 14 mails that
  // count back as the same four numbers.
  add(counts.rewarded, false, false, true);
  add(counts.normal, false, false, false);
  add(counts.read, true, false, false);
  add(counts.claimed, false, true, true);
  for (auto& w : writes) {
    co_await w.Wait();
    Require(w, "AddMailAsync");
  }
}

pf::Routine MailboxTest::EmptyBox() {
  auto cleared = mailboxManager->ClearAllMailsAsync(testUid_);
  co_await cleared.Wait();
  Require(cleared, "ClearAllMailsAsync");
}

pf::Routine MailboxTest::ReadBox(MailList& out) {
  // Reads through the trimming call, with a limit well above the mails the cases put in the box.
  auto read = mailboxManager->RemoveMailsUntilLimit(testUid_, kReadLimit, false);
  co_await read.Wait();
  // Copied out, because the task holding the result ends with this routine.
  out = Require(read, "RemoveMailsUntilLimit");
}

// ---- the cases ----

pf::Routine MailboxTest::TestAddRemoveMails(Outcome& out) {
  MailList box;
  // The box must be seen empty first, or the count of 1 further down would prove nothing about the
  // added mail.
  co_await EmptyBox();
  co_await ReadBox(box);
  if (!CheckMailCount(static_cast<int>(box.size()), 0, "Mail")) co_return out.Finish(false);
  co_await AddTestMails({0, 1, 0, 0});
  co_await ReadBox(box);
  if (!CheckMailCount(static_cast<int>(box.size()), 1, "Mail")) co_return out.Finish(false);
  co_await EmptyBox();
  co_await ReadBox(box);
  out.Finish(CheckMailCount(static_cast<int>(box.size()), 0, "Mail"));
}

pf::Routine MailboxTest::TestGetMailsExceedLimit(Outcome& out) {
  MailList box;
  co_await EmptyBox();
  co_await ReadBox(box);
  if (!CheckMailCount(static_cast<int>(box.size()), 0, "Mail")) co_return out.Finish(false);
  // The limits walk through the 14 mails kind by kind. 15 keeps all; 10 keeps 2, 3, 4 and 1; 7
  // keeps 2, 3, 2 and 0; 4 keeps 2, 2, 0 and 0; 1 still keeps both rewarded mails.
  for (int limit : {15, 10, 7, 4, 1}) {
    Outcome sub;
    co_await GetMailsExceedLimitSubTest({2, 3, 4, 5}, limit, sub);
    // An error in the sub-test shows only in its own Outcome, so it is thrown again here to have
    // the whole case reported as stopped.
    if (!sub.ended) throw std::runtime_error("the limit sub-test stopped");
    if (!sub.passed) co_return out.Finish(false);
  }
  out.Finish(true);
}

pf::Routine MailboxTest::GetMailsExceedLimitSubTest(Counts added, int limit, Outcome& out) {
  // Worked out from the plain limit, without the offset. With limit 10 and offset 1 a correct
  // store keeps 2 claimed mails where 1 is expected, and the check fails.
  const Counts expected = KeptCounts(added, limit);
  co_await AddTestMails(added);
  auto kept = mailboxManager->RemoveMailsUntilLimit(testUid_, limit + limitOffset_, true);
  co_await kept.Wait();
  pf::Log::Info("Validate returned mails");
  if (!ValidateMails(Require(kept, "RemoveMailsUntilLimit"), expected)) co_return out.Finish(false);
  pf::Log::Info("Validate remote status");
  // The returned list alone could look right while surplus mails remain stored, so the box is read
  // again and held to the same counts.
  auto all = mailboxManager->GetAllMailsAsync(testUid_);
  co_await all.Wait();
  if (!ValidateMails(Require(all, "GetAllMailsAsync"), expected)) co_return out.Finish(false);
  // The next limit adds its mails to this same box, so leftovers would spoil its counts.
  co_await EmptyBox();
  out.Finish(true);
}

pf::Routine MailboxTest::TestReadMailAsync(Outcome& out) {
  MailList box;
  co_await EmptyBox();
  co_await AddTestMails({0, 1, 0, 0});
  co_await ReadBox(box);
  if (!CheckMailCount(static_cast<int>(box.size()), 1, "Mail")) co_return out.Finish(false);
  mailboxManager->ReadMailAsync(box[0].docRef);
  // The read is not waited for: the box shows it a little later.
  for (float waited = 0; waited < kReadShowsWithin; waited += 0.1f) {
    co_await ReadBox(box);
    if (!box.empty() && box[0].mail.IsRead) co_return out.Finish(true);
    co_await pf::WaitForSecondsRealtime{0.1f};
  }
  pf::Log::Error("mail should have been read!");
  out.Finish(false);
}

pf::Routine MailboxTest::TestClaimMailAsync(Outcome& out) {
  MailList box;
  co_await EmptyBox();
  co_await AddTestMails({0, 1, 0, 0});
  co_await ReadBox(box);
  if (!CheckMailCount(static_cast<int>(box.size()), 1, "Mail")) co_return out.Finish(false);
  auto claim = mailboxManager->ClaimMailAsync(box[0]);
  co_await claim.Wait();
  Require(claim, "ClaimMailAsync");
  co_await ReadBox(box);
  // The mail carries no reward, so this case is about the flags alone: claiming has to mark an
  // unread mail as read too.
  if (box.empty() || !box[0].mail.IsRead || !box[0].mail.IsClaimed) {
    pf::Log::Error("mail should have been read and claimed!");
    co_return out.Finish(false);
  }
  out.Finish(true);
}

pf::Routine MailboxTest::TestRemoveReadAndClaimedMailsAsync(Outcome& out) {
  co_await EmptyBox();
  co_await AddTestMails({1, 2, 3, 2});
  auto removed = mailboxManager->RemoveReadAndClaimedMails(testUid_);
  co_await removed.Wait();
  Require(removed, "RemoveReadAndClaimedMails");
  auto all = mailboxManager->GetAllMailsAsync(testUid_);
  co_await all.Wait();
  // Of the eight mails the 3 read and 2 claimed ones must go, while the rewarded and the 2 unread
  // ones stay.
  out.Finish(ValidateMails(Require(all, "GetAllMailsAsync"), {1, 2, 0, 0}));
}

pf::Routine MailboxTest::TestClaimRewards(Outcome& out) {
  using E = EntityType;
  const std::vector<FirestoreReward> gems = {kGem10}, coins = {{"Coin", -1, 20}};
  const std::vector<FirestoreReward> gemAndItem = {kGem10, {"Item", 1, 2}}, twoItems = {{"Item", 1, 1}, {"Item", 2, 3}};
  struct SubTask {
    RewardRows rows;
    Rewards expected;
    bool isRead, isClaimed;
  };
  // Each row gives how many mails to write and what each one carries, then the summed claim
  // expected. In the last one item 1 comes to 3 x 2 + 5 x 1 = 11 and item 2 to 5 x 3 = 15. Being
  // read does not stop a claim, but mails already claimed must yield an empty list.
  const std::vector<SubTask> subTasks = {
      {{{3, gems}}, {{E::Gem, -1, 30}}, false, false},
      {{{3, gems}}, {{E::Gem, -1, 30}}, true, false},
      {{{3, gems}}, {}, false, true},
      {{{3, gems}}, {{E::Gem, -1, 30}}, false, false},
      {{{3, gems}, {5, coins}}, {{E::Gem, -1, 30}, {E::Coin, -1, 100}}, false, false},
      {{{3, gemAndItem}, {5, twoItems}}, {{E::Gem, -1, 30}, {E::Item, 1, 11}, {E::Item, 2, 15}}, false, false},
  };
  for (const SubTask& s : subTasks) {
    Outcome sub;
    co_await TestClaimRewardsSubTask(s.rows, s.expected, s.isRead, s.isClaimed, sub);
    if (!sub.ended) throw std::runtime_error("the claim sub-task stopped");
    if (!sub.passed) co_return out.Finish(false);
  }
  out.Finish(true);
}

pf::Routine MailboxTest::TestClaimRewardsSubTask(RewardRows rows, Rewards expected, bool isRead, bool isClaimed,
                                                 Outcome& out) {
  co_await EmptyBox();
  std::vector<Orvik::RemoteTask<>> writes;
  for (const auto& [count, rewards] : rows)
    for (int i = 0; i < count; ++i)
      writes.push_back(mailboxManager->AddMailAsync(testUid_, GetTestMailTemplate(isRead, isClaimed, false, &rewards)));
  for (auto& w : writes) {
    co_await w.Wait();
    Require(w, "AddMailAsync");
  }
  // Claims the whole box at once, which is why every write had to be confirmed first: a mail still
  // on its way would be missing from the totals.
  auto claimed = mailboxManager->BatchClaimRewardsAsync(testUid_);
  co_await claimed.Wait();
  const Rewards& rewards = Require(claimed, "BatchClaimRewardsAsync");
  if (CheckRewards(rewards, expected)) co_return out.Finish(true);
  pf::Log::Error("rewards :");
  LogRewardsInfo(rewards);
  pf::Log::Error("expected : ");
  LogRewardsInfo(expected);
  out.Finish(false);
}

}  // namespace devtools
