/*
 * Tries the friend and gift operations of the store manager on real accounts registered for the
 * run, and compares the documents they leave behind. Run picks the cases and starts RunRoutine,
 * which sets up the accounts, runs the cases one after another and releases the accounts again.
 * Cases speak in labels such as test_0; these become uids on the way to the store and labels again
 * on the way back. The cases share the same documents, so each one begins by writing documents of
 * its own. Results travel through Outcome objects, and one that was not ended means its routine
 * stopped on the way.
 */
#include "devtools/selftest/firestore_social_test.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/backend_client.h"
#include "platform/cloud/cloud.h"

namespace devtools {

using Orvik::FirestoreUserData;
using Orvik::PlayerDocs;

namespace {

// Seconds between the writes of the two player query cases, which expect the latest written
// profile first and so need the writes apart in time.
constexpr float waitPeriod = 0.1f;
constexpr const char* kRegisterPath = "/jp/user/register_v4";
constexpr const char* kPackage = "com.pellmora.jp";

// A store call that failed stops the step it was made in.
template <class T>
const T& Require(const Orvik::RemoteTask<T>& task, const char* what) {
  // The throw leaves the routine before it reaches Finish, so its Outcome stays unended, which is
  // what the callers look at. The result is read only after this test.
  if (!task.Succeeded()) throw std::runtime_error(std::string(what) + " failed: " + task.Error());
  return task.Result();
}

// A macro because the co_await has to suspend the calling routine itself, and because #expr puts
// the text of the call into the error. It expands to several statements and declares var in the
// surrounding scope, so a second use of the same name needs braces of its own.
#define SELFTEST_AWAIT(var, expr) \
  auto var = (expr);              \
  co_await var.Wait();            \
  Require(var, #expr)

// The friends read cases take two documents as equal when these texts are equal.
std::string Text(const FirestoreUserData& doc) { return doc.ToString(); }

// A registration on its way: the account's client and, once it came, the reply.
struct PendingAccount {
  // One client for each account, so that each can carry its own session.
  std::shared_ptr<pf::cloud::Cloud> cloud;
  // Shared with the reply callback; an empty optional means that no reply has come yet.
  std::shared_ptr<std::optional<pf::cloud::Reply>> reply;
};

// Sends every registration without waiting for replies, so they overlap. The place in the returned
// list is the account's index, whichever reply comes first.
std::vector<PendingAccount> SendRegistrations(const std::shared_ptr<pf::cloud::Transport>& transport, int count) {
  std::vector<PendingAccount> pending;
  for (int i = 0; i < count; ++i) {
    PendingAccount p{std::make_shared<pf::cloud::Cloud>(transport, 1), std::make_shared<std::optional<pf::cloud::Reply>>()};
    pf::cloud::Request r;
    r.path = kRegisterPath;
    r.body = pf::cloud::EncodeForm({{"package_name", kPackage}, {"version", "1"}});
    r.headers = {{"content-type", "application/x-www-form-urlencoded"}};
    // The callback holds its own share of the reply slot, because p is moved into the list right
    // after and a reference to it would dangle.
    p.cloud->Send(r, [reply = p.reply](const pf::cloud::Reply& rep) { *reply = rep; });
    pending.push_back(std::move(p));
  }
  return pending;
}

}  // namespace

// ---- the catalogue ----

const std::vector<FirestoreSocialTest::Entry>& FirestoreSocialTest::Catalogue() {
  // The names are the keys for Run and lack the methods' Test prefix.
  static const std::vector<Entry> all = {
      {"GetFriendsUserDataExceedsWhereInQueryEntryLimit", &FirestoreSocialTest::TestGetFriendsUserDataExceedsWhereInQueryEntryLimit},
      {"GetFriendsUserData", &FirestoreSocialTest::TestGetFriendsUserData},
      {"AddFriendRequest", &FirestoreSocialTest::TestAddFriendRequest},
      {"AddFriendRequestAlreadyBeFriend", &FirestoreSocialTest::TestAddFriendRequestAlreadyBeFriend},
      {"AddFriendRequestExceedFriendLimit", &FirestoreSocialTest::TestAddFriendRequestExceedFriendLimit},
      {"AddFriendRequestExceedPendingLimit", &FirestoreSocialTest::TestAddFriendRequestExceedPendingLimit},
      {"AcceptFriendRequest", &FirestoreSocialTest::TestAcceptFriendRequest},
      {"AcceptFriendRequestExceedFriendLimit", &FirestoreSocialTest::TestAcceptFriendRequestExceedFriendLimit},
      {"DeclineFriendRequest", &FirestoreSocialTest::TestDeclineFriendRequest},
      {"AcceptAllFriendRequest", &FirestoreSocialTest::TestAcceptAllFriendRequest},
      {"AcceptAllFriendRequestExceedFriendLimit", &FirestoreSocialTest::TestAcceptAllFriendRequestExceedFriendLimit},
      {"AcceptAllFriendRequestNoFriendsToAdd", &FirestoreSocialTest::TestAcceptAllFriendRequestNoFriendsToAdd},
      {"DeclineAllFriendRequest", &FirestoreSocialTest::TestDeclineAllFriendRequest},
      {"BatchSendFriendRequest", &FirestoreSocialTest::TestBatchSendFriendRequest},
      {"RemoveFriend", &FirestoreSocialTest::TestRemoveFriend},
      {"SendGift", &FirestoreSocialTest::TestSendGift},
      {"SendGiftBatch", &FirestoreSocialTest::TestSendGiftBatch},
      {"RemoveGift", &FirestoreSocialTest::TestRemoveGift},
      {"RemoveAllGifts", &FirestoreSocialTest::TestRemoveAllGifts},
      {"QueryRandomPlayers", &FirestoreSocialTest::TestQueryRandomPlayers},
      {"QueryRandomPlayersWithPagination", &FirestoreSocialTest::TestQueryRandomPlayersWithPagination},
  };
  return all;
}

std::vector<std::string> FirestoreSocialTest::CaseNames() {
  std::vector<std::string> names;
  for (const Entry& e : Catalogue()) names.push_back(e.name);
  return names;
}

// Runs a single case; the others are reached by name through Run.
void FirestoreSocialTest::Test() { Run({"QueryRandomPlayersWithPagination"}); }

// Returns once the routine is started, so the results are to be read from the summary later. A
// second call during a run is refused, since both runs would share the accounts and the stopped
// flag.
void FirestoreSocialTest::Run(const std::vector<std::string>& caseNames) {
  if (running_) {
    pf::Log::Warning("the social self-test is already running");
    return;
  }
  std::vector<Entry> entries;
  for (const std::string& name : caseNames) {
    auto it = std::find_if(Catalogue().begin(), Catalogue().end(), [&](const Entry& e) { return name == e.name; });
    if (it == Catalogue().end()) {
      pf::Log::Error("no social self-test case " + name);
      // An unknown name is left out of the total, so it does not count as a failure.
      continue;
    }
    entries.push_back(*it);
  }
  // Both are set before the start, because the routine writes their final values itself and a
  // later reset here could overwrite them.
  running_ = true;
  summary_ = {};
  StartCoroutine(RunRoutine(std::move(entries)));
}

// Covers a run that is cut short and does not reach its own release.
void FirestoreSocialTest::OnDestroy() { ReleaseAccounts(); }

// ---- the run ----

pf::Routine FirestoreSocialTest::RunRoutine(std::vector<Entry> entries) {
  const int total = static_cast<int>(entries.size());
  int passed = 0;
  Outcome setUp;
  co_await SetUp(setUp);
  // When set-up stops, passed stays 0 against the full total, so the run is reported as failed and
  // the accounts made so far are still released below.
  if (!setUp.ended) {
    pf::Log::Error("the social self-test's set-up stopped; no case ran");
  } else {
    for (const Entry& entry : entries) {
      Outcome one;
      co_await ExecuteTest(entry.name, entry.run, one);
      if (one.passed) ++passed;
    }
  }
  if (passed == total)
    pf::Log::Warning("All " + std::to_string(passed) + " tests are passed");
  else
    pf::Log::Error(std::to_string(passed) + " / " + std::to_string(total) + " tests are passed!");
  ReleaseAccounts();
  // The summary is written before running_ is cleared, so whoever sees the run over also finds its
  // figures.
  summary_ = {true, passed, total};
  running_ = false;
}

// The name is taken by value because the routine is suspended between its log lines and must own
// the text. The Outcome is the caller's, which waits for this routine and so keeps it alive.
pf::Routine FirestoreSocialTest::ExecuteTest(std::string testFunctionName, Case testTask, Outcome& out) {
  pf::Log::Info("Testing function " + testFunctionName + "...");
  Outcome run;
  // Cleared for each case, so a stopped write in one does not fail the next.
  stepStopped_ = false;
  co_await (this->*testTask)(run);
  // Write has no Outcome to report through, so its failure shows only in stepStopped_. A case that
  // still ended as passed after such a write is turned into a failure here.
  if (!run.ended || stepStopped_) {
    pf::Log::Error("function " + testFunctionName + " stopped by an error");
    run.passed = false;
  }
  if (run.passed) {
    pf::Log::Info("function " + testFunctionName + " has passed the test");
  } else {
    pf::Log::Error("function " + testFunctionName + " has unexpected behaviour");
  }
  out.Finish(run.passed);
}

pf::Routine FirestoreSocialTest::SetUp(Outcome& out) {
  // Drops accounts left over from an earlier run, so that each label stands for one account only.
  ReleaseAccounts();
  // Taken on the first run and kept for later ones.
  if (!transport_) transport_ = BackendClient::Get().sharedTransport();
  Outcome registered;
  co_await RegisterAccounts(registered);
  if (!registered.ended) co_return;
  Outcome prepared;
  // Has to follow the registration, because writing a profile looks up the account's uid and store
  // by label. Both early returns leave out unended, which tells RunRoutine to run no case.
  co_await InitializeTestProfiles(testUsersNum, prepared);
  if (!prepared.ended) co_return;
  out.Finish(true);
}

// Each profile is an account of its own: registered here, signed in with the credentials the
// back-end gave it, acting only for itself.
pf::Routine FirestoreSocialTest::RegisterAccounts(Outcome& out) {
  std::vector<PendingAccount> pending = SendRegistrations(transport_, testUsersNum);
  // Replies are taken in index order, so accounts_ is filled in that order too; one that arrives
  // early waits in its slot.
  for (size_t i = 0; i < pending.size(); ++i) {
    PendingAccount& p = pending[i];
    // A plain pointer is enough for the wait, since pending keeps the slot alive until the loop is
    // done.
    const std::optional<pf::cloud::Reply>* reply = p.reply.get();
    co_await pf::WaitUntil{[reply] { return reply->has_value(); }};
    AddAccount(static_cast<int>(i), p.cloud, **p.reply);
  }
  out.Finish(true);
}

void FirestoreSocialTest::AddAccount(int index, std::shared_ptr<pf::cloud::Cloud> cloud, const pf::cloud::Reply& reply) {
  std::string cookie;
  // A failed reply leaves the cookie empty, so both kinds of failure meet in the one throw below.
  // Otherwise the first set-cookie line with a non-empty uid is used.
  if (reply.Ok())
    for (const std::string& line : reply.HeaderLines("set-cookie")) {
      cookie = pf::cloud::CookieValue(line, "uid");
      if (!cookie.empty()) break;
    }
  if (cookie.empty())
    throw std::runtime_error("registering a test account failed: " + (reply.Ok() ? std::string("no uid cookie") : reply.ErrorText()));
  // The session gets the whole cookie value, while only the part before the colon becomes the uid
  // below.
  cloud->SetSession("uid=" + cookie);
  Account account;
  account.label = GetProfileName(index);
  // A cookie of "42:abc" gives "42". Without a colon find returns npos, and substr then takes the
  // whole text.
  account.uid = cookie.substr(0, cookie.find(':'));
  account.cloud = cloud;
  // Each account gets an object and a manager of its own, so an operation is sent in the name of
  // the account whose store it is called on. The client is set before Init.
  auto* store = pf::GameObject::Create("social self-test " + account.label)->AddComponent<Orvik::FireStoreManager>();
  store->SetCloud(cloud);
  store->Init("test", false);
  account.store = pf::Ref<Orvik::FireStoreManager>(store);
  accounts_.push_back(std::move(account));
}

// Can be called at any time and repeatedly: it passes over managers that are already gone and
// leaves the list empty. It only removes the local objects; the registered accounts stay on the
// service.
void FirestoreSocialTest::ReleaseAccounts() {
  for (Account& a : accounts_)
    if (a.store) pf::Destroy(a.store->gameObject());
  accounts_.clear();
}

// ---- documents ----

using Docs = std::vector<std::pair<std::string, FirestoreUserData>>;

namespace {
// Label and document pairs (kept out of the routines' own frames).
Docs Pairs() { return {}; }
template <class... Rest>
Docs Pairs(const std::string& label, const FirestoreUserData& doc, const Rest&... rest) {
  // The rest is built first and this pair put in front, so Pairs(t1, a, t2, b) keeps the order t1,
  // t2. The overload without arguments ends the recursion.
  Docs out = Pairs(rest...);
  out.insert(out.begin(), {label, doc});
  return out;
}
}  // namespace

pf::Routine FirestoreSocialTest::InitializeTestProfiles(int profileNum, Outcome& out) {
  std::vector<Orvik::RemoteTask<>> writes;
  // All writes are started before the first is awaited, so they overlap. Each goes through the
  // owner's store under the owner's uid.
  for (int i = 0; i < profileNum; ++i) writes.push_back(Store(GetProfileName(i)).SetUserProfileAsync(Id(GetProfileName(i)), FirestoreUserData()));
  for (auto& w : writes) {
    co_await w.Wait();
    Require(w, "writing an empty test profile");
  }
  out.Finish(true);
}

pf::Routine FirestoreSocialTest::InitializeTestProfiles(Outcome& out) {
  std::vector<Orvik::RemoteTask<>> writes;
  // Works like the overload above, but for the labels in testUserIds; each of them needs a
  // registered account, or Id throws.
  for (const std::string& label : testUserIds) writes.push_back(Store(label).SetUserProfileAsync(Id(label), FirestoreUserData()));
  for (auto& w : writes) {
    co_await w.Wait();
    Require(w, "writing an empty test profile");
  }
  out.Finish(true);
}

// The parameters are taken by value because the routine is suspended during the write and must own
// them.
pf::Routine FirestoreSocialTest::Write(std::string label, FirestoreUserData doc) {
  // The mark gets done only after the store has confirmed the write; this is how ExecuteTest
  // learns of a write that stopped.
  StepMark mark{&stepStopped_};
  SELFTEST_AWAIT(w, Store(label).SetUserProfileAsync(Id(label), ToIds(doc)));
  mark.done = true;
}

pf::Routine FirestoreSocialTest::WriteEach(std::vector<std::pair<std::string, FirestoreUserData>> docs) {
  // Writes one after another in list order; docs belongs to this routine, so the references stay
  // valid between the waits.
  for (auto& [label, doc] : docs) co_await Write(label, doc);
}

// Despite its name, uid is a label such as test_1, which Id turns into the real uid. The expected
// gift time keys come as an argument of their own; the keys inside expectedUserData are not looked
// at.
pf::Routine FirestoreSocialTest::RequestAndVerifyUserData(std::string uid, FirestoreUserData expectedUserData,
                                                          std::optional<Ids> expectedSendGiftTimeKeys, Outcome& out) {
  SELFTEST_AWAIT(read, Store(uid).GetUserProfileAsync(Id(uid)));
  // A missing document is an error of its own and not a mismatch: the throw leaves out unended.
  if (!read.Result()) throw std::runtime_error("the test document " + uid + " does not exist");
  // Turned back into labels first, so that the comparison and the log lines use the names the
  // cases use.
  const FirestoreUserData doc = ToLabels(*read.Result());
  bool ok = true;
  if (!VerifyDictionaryKeys(doc.SendGiftTimeDict, expectedSendGiftTimeKeys)) {
    Ids keys;
    for (auto& [key, time] : doc.SendGiftTimeDict) keys.push_back(key);
    pf::Log::Error("In " + uid + ", the SendGiftTimeDict has keys : " + Join(keys));
    pf::Log::Error("Expected : " + (expectedSendGiftTimeKeys ? Join(*expectedSendGiftTimeKeys) : std::string()));
    ok = false;
  }
  // With &= the check runs even when an earlier one failed, so one pass logs every list that
  // differs.
  ok &= VerifyEnumerable<std::string>(uid, "pending friend uid", doc.PendingFriendUids, expectedUserData.PendingFriendUids);
  ok &= VerifyEnumerable<std::string>(uid, "friend uid", doc.FriendUids, expectedUserData.FriendUids);
  ok &= VerifyEnumerable<std::string>(uid, "gift sent uid", doc.GiftSentUids, expectedUserData.GiftSentUids);
  out.Finish(ok);
}

// The order is friends, pending requests, gifts received and gift time keys, so Doc({}, {t0}) has
// one request from test_0 and nothing else.
FirestoreUserData FirestoreSocialTest::Doc(Ids friends, Ids pending, Ids gifts, Ids giftTimeKeys) {
  return FirestoreUserData(std::move(friends), std::move(pending), std::move(gifts), giftTimeKeys);
}

std::string FirestoreSocialTest::Id(const std::string& label) const {
  for (const Account& a : accounts_)
    if (a.label == label) return a.uid;
  // Thrown rather than returned as empty text, so that a mistyped label cannot reach the store as
  // an id.
  throw std::runtime_error("no test account " + label);
}

std::string FirestoreSocialTest::Label(const std::string& id) const {
  for (const Account& a : accounts_)
    if (a.uid == id) return a.label;
  // An id that is no test account's stays as it is, so it fails the comparison and shows up in the
  // log instead of being dropped.
  return id;
}

FirestoreSocialTest::Ids FirestoreSocialTest::IdsOf(const Ids& labels) const {
  Ids out;
  for (const std::string& l : labels) out.push_back(Id(l));
  return out;
}

FirestoreSocialTest::Ids FirestoreSocialTest::Labels(const Ids& ids) const {
  Ids out;
  for (const std::string& i : ids) out.push_back(Label(i));
  return out;
}

// Starts from a copy, so fields without uids carry over unchanged. Every label must have an
// account, since Id throws otherwise.
FirestoreUserData FirestoreSocialTest::ToIds(const FirestoreUserData& doc) const {
  FirestoreUserData out = doc;
  out.FriendUids = IdsOf(doc.FriendUids);
  out.PendingFriendUids = IdsOf(doc.PendingFriendUids);
  out.GiftSentUids = IdsOf(doc.GiftSentUids);
  // Emptied first because the copy still holds the entries under their labels; each time is put
  // back under the matching uid.
  out.SendGiftTimeDict.clear();
  for (auto& [key, time] : doc.SendGiftTimeDict) out.SendGiftTimeDict[Id(key)] = time;
  return out;
}

// The reverse of ToIds, in the same order of elements, except that unknown ids pass through
// instead of throwing.
FirestoreUserData FirestoreSocialTest::ToLabels(const FirestoreUserData& doc) const {
  FirestoreUserData out = doc;
  out.FriendUids = Labels(doc.FriendUids);
  out.PendingFriendUids = Labels(doc.PendingFriendUids);
  out.GiftSentUids = Labels(doc.GiftSentUids);
  out.SendGiftTimeDict.clear();
  for (auto& [key, time] : doc.SendGiftTimeDict) out.SendGiftTimeDict[Label(key)] = time;
  return out;
}

Orvik::FireStoreManager& FirestoreSocialTest::Store(const std::string& label) {
  for (Account& a : accounts_)
    if (a.label == label) {
      // The object may have been destroyed while its account is still listed, which is told apart
      // from a label that was never registered.
      if (!a.store) throw std::runtime_error("the manager of " + label + " is gone");
      return *a.store;
    }
  throw std::runtime_error("no test account " + label);
}

// ---- result codes ----

std::string FirestoreSocialTest::ResultName(AddFriendResult result) {
  switch (result) {
    case AddFriendResult::Success: return "Success";
    case AddFriendResult::AlreadyBeFriend: return "AlreadyBeFriend";
    case AddFriendResult::ExceedFriendLimit: return "ExceedFriendLimit";
    case AddFriendResult::ExceedPendingFriendLimit: return "ExceedPendingFriendLimit";
    case AddFriendResult::NoFriendsToAdd: return "NoFriendsToAdd";
  }
  // Reached by a value that has no name above, which is then shown as its number.
  return std::to_string(static_cast<int>(result));
}

bool FirestoreSocialTest::CheckAddFriendResult(AddFriendResult addFriendResult, AddFriendResult expectedAddFriendResult) {
  if (addFriendResult == expectedAddFriendResult) return true;
  pf::Log::Error("addFriendResult " + ResultName(addFriendResult) + " is not as expected result : " +
                 ResultName(expectedAddFriendResult));
  return false;
}

// ---- the cases ----
// t0 to t4 are the profiles test_0 to test_4; a check reads the document back from its owner.

namespace {
const std::string t0 = "test_0", t1 = "test_1", t2 = "test_2", t3 = "test_3";
}  // namespace

// The block gives each use its own locals, and these keep the expected document and keys alive
// while the check is awaited. It overwrites ok instead of combining it, so cases with several
// checks gather the results themselves.
#define SELFTEST_CHECK(ok, uid, doc, keys)                            \
  {                                                                   \
    Outcome check_;                                                   \
    const FirestoreUserData expect_ = doc;                            \
    const std::optional<Ids> keys_ = keys;                            \
    co_await RequestAndVerifyUserData(uid, expect_, keys_, check_);   \
    ok = check_.passed;                                               \
  }

// Ends the case as finished but failed, unlike a throw, which leaves the Outcome unended.
#define SELFTEST_STOP_UNLESS(cond) \
  if (!(cond)) co_return out.Finish(false)

pf::Routine FirestoreSocialTest::TestGetFriendsUserDataExceedsWhereInQueryEntryLimit(Outcome& out) {
  Outcome prepared;
  // Empties every profile first, because the friends' documents are compared with an empty one
  // below.
  co_await InitializeTestProfiles(testUsersNum, prepared);
  SELFTEST_STOP_UNLESS(prepared.ended);
  Ids friends;
  // Starts at 1, so test_0 is a friend of all the other profiles and not of itself.
  for (int i = 1; i < testUsersNum; ++i) friends.push_back(GetProfileName(i));
  const FirestoreUserData written = Doc(friends);
  co_await Write(t0, written);
  SELFTEST_AWAIT(read, Store(t0).GetFriendsUserDataAsync(ToIds(written)));
  PlayerDocs got;
  for (auto& [id, doc] : read.Result()) got.emplace_back(Label(id), ToLabels(doc));
  // Keeps the index of the loop below inside friends.
  if (got.size() > friends.size()) throw std::runtime_error("the friends read gave more documents than the friends written");
  // Both sides are sorted by label, so the order of the answer does not matter. The sort goes by
  // text, which puts test_10 before test_2, but it does so on both sides.
  std::sort(got.begin(), got.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::sort(friends.begin(), friends.end());
  bool ok = true;
  for (size_t i = 0; i < got.size(); ++i) {
    // A wrong name ends the case at once, since the pairs after it no longer line up; wrong
    // content is noted and the loop goes on.
    if (got[i].first != friends[i]) {
      pf::Log::Error(got[i].first + " is not " + friends[i]);
      co_return out.Finish(false);
    }
    if (Text(got[i].second) != Text(FirestoreUserData())) {
      pf::Log::Error("Queried friend data is inconsistent with target data");
      ok = false;
    }
  }
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestGetFriendsUserData(Outcome& out) {
  const FirestoreUserData mine = Doc({t1, t2});
  // The gifts a player received are its own: others read the rest of the document.
  const Docs list = Pairs(t1, Doc({t0}, {t2}, {t0}), t2, Doc({t0}));
  // Keyed by label, so the answer can come in whatever order the store gives.
  const std::map<std::string, FirestoreUserData> written(list.begin(), list.end());
  co_await Write(t0, mine);
  co_await WriteEach(list);
  SELFTEST_AWAIT(read, Store(t0).GetFriendsUserDataAsync(ToIds(mine)));
  bool ok = true;
  for (auto& [id, doc] : read.Result()) {
    auto it = written.find(Label(id));
    if (it == written.end()) throw std::runtime_error("the friends read gave " + Label(id) + ", not written by the case");
    FirestoreUserData shown = it->second;
    // Only test_1 was written with a gift, so only its expected document changes here.
    shown.GiftSentUids.clear();
    if (Text(ToLabels(doc)) != Text(shown)) {
      pf::Log::Error("Queried friend data is inconsistent with target data");
      ok = false;
    }
  }
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestAddFriendRequest(Outcome& out) {
  const int n = limits_.roomy;
  bool ok = false;
  {
    // An empty target removes friends and requests left by earlier cases, which would change the
    // lists expected below.
    const FirestoreUserData doc_ = Doc();
    co_await Write(t1, doc_);
  }
  { SELFTEST_AWAIT(r, Store(t0).SendAddFriendRequestAsync(Id(t0), Id(t1), n, n)); }
  // One request is checked alone before two more are sent, which shows that later requests are
  // added to the first and do not replace it.
  SELFTEST_CHECK(ok, t1, Doc({}, {t0}), std::nullopt);
  SELFTEST_STOP_UNLESS(ok);
  { SELFTEST_AWAIT(r, Store(t2).SendAddFriendRequestAsync(Id(t2), Id(t1), n, n)); }
  { SELFTEST_AWAIT(r, Store(t3).SendAddFriendRequestAsync(Id(t3), Id(t1), n, n)); }
  SELFTEST_CHECK(ok, t1, Doc({}, {t0, t2, t3}), std::nullopt);
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestAddFriendRequestAlreadyBeFriend(Outcome& out) {
  bool ok = false;
  {
    const FirestoreUserData doc_ = Doc({t0, t2});
    co_await Write(t1, doc_);
  }
  // test_2 is already among the friends of test_1, so the request must be refused and the document
  // stay as written.
  SELFTEST_AWAIT(r, Store(t2).SendAddFriendRequestAsync(Id(t2), Id(t1), limits_.roomy, limits_.roomy));
  SELFTEST_STOP_UNLESS(CheckAddFriendResult(r.Result(), AddFriendResult::AlreadyBeFriend));
  SELFTEST_CHECK(ok, t1, Doc({t0, t2}), std::nullopt);
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestAddFriendRequestExceedFriendLimit(Outcome& out) {
  bool ok = false;
  {
    const FirestoreUserData doc_ = Doc({t0, t2});
    co_await Write(t1, doc_);
  }
  // The target holds two friends, which the tight limit has to count as full. The pending limit
  // stays roomy, so that only the friend limit can refuse.
  SELFTEST_AWAIT(r, Store(t3).SendAddFriendRequestAsync(Id(t3), Id(t1), limits_.tight, limits_.roomy));
  SELFTEST_STOP_UNLESS(CheckAddFriendResult(r.Result(), AddFriendResult::ExceedFriendLimit));
  SELFTEST_CHECK(ok, t1, Doc({t0, t2}), std::nullopt);
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestAddFriendRequestExceedPendingLimit(Outcome& out) {
  // The friend limit is roomy and the pending one tight, the reverse of the case before. Two
  // requests must get in and the third be refused, which leaves test_0 and test_2 pending.
  const int n = limits_.roomy, few = limits_.tight;
  bool ok = false;
  {
    const FirestoreUserData doc_ = Doc();
    co_await Write(t1, doc_);
  }
  {
    SELFTEST_AWAIT(r, Store(t0).SendAddFriendRequestAsync(Id(t0), Id(t1), n, few));
    SELFTEST_STOP_UNLESS(CheckAddFriendResult(r.Result(), AddFriendResult::Success));
  }
  SELFTEST_CHECK(ok, t1, Doc({}, {t0}), std::nullopt);
  SELFTEST_STOP_UNLESS(ok);
  {
    SELFTEST_AWAIT(r, Store(t2).SendAddFriendRequestAsync(Id(t2), Id(t1), n, few));
    SELFTEST_STOP_UNLESS(CheckAddFriendResult(r.Result(), AddFriendResult::Success));
  }
  {
    SELFTEST_AWAIT(r, Store(t3).SendAddFriendRequestAsync(Id(t3), Id(t1), n, few));
    SELFTEST_STOP_UNLESS(CheckAddFriendResult(r.Result(), AddFriendResult::ExceedPendingFriendLimit));
  }
  SELFTEST_CHECK(ok, t1, Doc({}, {t0, t2}), std::nullopt);
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestAcceptFriendRequest(Outcome& out) {
  bool ok = false;
  {
    const FirestoreUserData doc_ = Doc({}, {t0, t2, t3});
    co_await Write(t1, doc_);
  }
  SELFTEST_AWAIT(r, Store(t1).AcceptFriendRequestAsync(Id(t1), Id(t0), limits_.roomy, false));
  SELFTEST_STOP_UNLESS(CheckAddFriendResult(r.Result(), AddFriendResult::Success));
  // The accepted request moves from pending to friends, and the two others stay where they were.
  SELFTEST_CHECK(ok, t1, Doc({t0}, {t2, t3}), std::nullopt);
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestAcceptFriendRequestExceedFriendLimit(Outcome& out) {
  bool a = false, b = false;
  {
    // The sender test_0 is the one at its limit, with two friends; the accepting test_1 has none.
    // This tries the limit on the other side of the friendship.
    const Docs docs_2 = Pairs(t1, Doc({}, {t0}), t0, Doc({t2, t3}));
    co_await WriteEach(docs_2);
  }
  SELFTEST_AWAIT(r, Store(t1).AcceptFriendRequestAsync(Id(t1), Id(t0), limits_.tight, false));
  SELFTEST_STOP_UNLESS(CheckAddFriendResult(r.Result(), AddFriendResult::ExceedFriendLimit));
  // The refused request is expected to be gone from the pending list and not kept for another try,
  // while test_0 stays unchanged.
  SELFTEST_CHECK(a, t1, Doc(), std::nullopt);
  SELFTEST_CHECK(b, t0, Doc({t2, t3}), std::nullopt);
  out.Finish(a && b);
}

pf::Routine FirestoreSocialTest::TestDeclineFriendRequest(Outcome& out) {
  bool ok = false;
  {
    const FirestoreUserData doc_ = Doc({}, {t0, t2, t3});
    co_await Write(t1, doc_);
  }
  { SELFTEST_AWAIT(r, Store(t1).DeclineFriendRequestAsync(Id(t1), Id(t2))); }
  // The middle request is declined, so the ones before and after it both have to survive.
  SELFTEST_CHECK(ok, t1, Doc({}, {t0, t3}), std::nullopt);
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestAcceptAllFriendRequest(Outcome& out) {
  Outcome prepared;
  // The senders' documents are checked as well and must end with test_1 as their only friend, so
  // their old friends have to be cleared first.
  co_await InitializeTestProfiles(prepared);
  SELFTEST_STOP_UNLESS(prepared.ended);
  const FirestoreUserData written = Doc({}, {t0, t2, t3});
  co_await Write(t1, written);
  SELFTEST_AWAIT(r, Store(t1).AcceptAllFriendRequestAsync(ToIds(written), Id(t1), limits_.roomy));
  SELFTEST_STOP_UNLESS(CheckAddFriendResult(r.Result(), AddFriendResult::Success));
  bool ok = true, one = false;
  SELFTEST_CHECK(one, t1, Doc({t0, t2, t3}), std::nullopt);
  ok &= one;
  // Accepting has to show on both sides, so each sender's document is read back too.
  for (const std::string& other : {t0, t2, t3}) {
    SELFTEST_CHECK(one, other, Doc({t1}), std::nullopt);
    ok &= one;
  }
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestAcceptAllFriendRequestExceedFriendLimit(Outcome& out) {
  const FirestoreUserData written = Doc({}, {t0, t2, t3});
  {
    // Under the tight limit test_0 and test_2 are full with two friends each, and test_3 has room
    // for one more.
    const Docs docs_3 = Pairs(t1, written, t0, Doc({t2, t3}), t2, Doc({t0, t3}), t3, Doc({t0}));
    co_await WriteEach(docs_3);
  }
  SELFTEST_AWAIT(r, Store(t1).AcceptAllFriendRequestAsync(ToIds(written), Id(t1), limits_.tight));
  SELFTEST_STOP_UNLESS(CheckAddFriendResult(r.Result(), AddFriendResult::ExceedFriendLimit));
  // Only test_3 becomes a friend, yet the result is ExceedFriendLimit, because the two others
  // could not be added. All three requests leave the pending list.
  const Docs expected = Pairs(t1, Doc({t3}), t0, Doc({t2, t3}), t2, Doc({t0, t3}), t3, Doc({t0, t1}));
  bool ok = true, one = false;
  for (auto& [uid, doc] : expected) {
    SELFTEST_CHECK(one, uid, doc, std::nullopt);
    ok &= one;
  }
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestAcceptAllFriendRequestNoFriendsToAdd(Outcome& out) {
  const FirestoreUserData written = Doc();
  co_await Write(t1, written);
  SELFTEST_AWAIT(r, Store(t1).AcceptAllFriendRequestAsync(ToIds(written), Id(t1), limits_.roomy));
  // With no request pending there is nothing to accept; only the result code is checked here.
  out.Finish(CheckAddFriendResult(r.Result(), AddFriendResult::NoFriendsToAdd));
}

pf::Routine FirestoreSocialTest::TestDeclineAllFriendRequest(Outcome& out) {
  const FirestoreUserData written = Doc({}, {t0, t2, t3});
  bool ok = false;
  co_await Write(t1, written);
  { SELFTEST_AWAIT(r, Store(t1).DeclineAllFriendRequestAsync(Id(t1), ToIds(written))); }
  SELFTEST_CHECK(ok, t1, Doc(), std::nullopt);
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestBatchSendFriendRequest(Outcome& out) {
  {
    // Just the three receivers are emptied, as only their documents are checked.
    const Docs docs_4 = Pairs(t1, Doc(), t2, Doc(), t3, Doc());
    co_await WriteEach(docs_4);
  }
  { SELFTEST_AWAIT(r, Store(t0).BatchSendFriendRequestAsync(Id(t0), IdsOf({t1, t2, t3}))); }
  pf::Log::Info("Testing BatchSendFriendRequestAsync");
  bool ok = true, one = false;
  for (const std::string& other : {t1, t2, t3}) {
    SELFTEST_CHECK(one, other, Doc({}, {t0}), std::nullopt);
    ok &= one;
  }
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestRemoveFriend(Outcome& out) {
  {
    // test_2 appears in the friends, gifts and gift times of test_1, and test_1 in the same three
    // of test_2, so the removal has to clean every list on both sides.
    const Docs docs_5 = Pairs(t1, Doc({t0, t2}, {t3}, {t0, t2}, {t2}), t2, Doc({t1}, {}, {t1}, {t1}));
    co_await WriteEach(docs_5);
  }
  { SELFTEST_AWAIT(r, Store(t1).RemoveFriendAsync(Id(t1), Id(t2))); }
  bool a = false, b = false;
  // The entries for test_0 and test_3 must remain, which shows that only the removed friend's were
  // taken out.
  SELFTEST_CHECK(a, t1, Doc({t0}, {t3}, {t0}), std::nullopt);
  SELFTEST_CHECK(b, t2, Doc(), std::nullopt);
  {
    // Leaves both documents empty behind the case, whatever the two checks found.
    const Docs docs_6 = Pairs(t1, Doc(), t2, Doc());
    co_await WriteEach(docs_6);
  }
  out.Finish(a && b);
}

pf::Routine FirestoreSocialTest::TestSendGift(Outcome& out) {
  Outcome prepared;
  co_await InitializeTestProfiles(prepared);
  SELFTEST_STOP_UNLESS(prepared.ended);
  bool ok = false;
  { SELFTEST_AWAIT(r, Store(t2).SendGiftAsync(Id(t2), Id(t1))); }
  // A gift shows in two places: the receiver's gift list names the sender, and the sender's gift
  // times get the receiver as a key.
  SELFTEST_CHECK(ok, t1, Doc({}, {}, {t2}), std::nullopt);
  SELFTEST_STOP_UNLESS(ok);
  SELFTEST_CHECK(ok, t2, Doc(), Ids{t1});
  SELFTEST_STOP_UNLESS(ok);
  { SELFTEST_AWAIT(r, Store(t0).SendGiftAsync(Id(t0), Id(t1))); }
  { SELFTEST_AWAIT(r, Store(t3).SendGiftAsync(Id(t3), Id(t1))); }
  SELFTEST_CHECK(ok, t0, Doc(), Ids{t1});
  SELFTEST_STOP_UNLESS(ok);
  SELFTEST_CHECK(ok, t3, Doc(), Ids{t1});
  SELFTEST_STOP_UNLESS(ok);
  // Expected in the order of sending: test_2 first, then test_0 and test_3.
  SELFTEST_CHECK(ok, t1, Doc({}, {}, {t2, t0, t3}), std::nullopt);
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestSendGiftBatch(Outcome& out) {
  Outcome prepared;
  co_await InitializeTestProfiles(prepared);
  SELFTEST_STOP_UNLESS(prepared.ended);
  { SELFTEST_AWAIT(r, Store(t0).SendGiftBatchAsync(Id(t0), IdsOf({t1, t2, t3}))); }
  bool ok = true, one = false;
  // Each receiver is checked for its one gift before the sender is checked for all three keys.
  for (const std::string& other : {t1, t2, t3}) {
    SELFTEST_CHECK(one, other, Doc({}, {}, {t0}), std::nullopt);
    ok &= one;
  }
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  SELFTEST_CHECK(one, t0, Doc(), (Ids{t1, t2, t3}));
  out.Finish(ok && one);
}

pf::Routine FirestoreSocialTest::TestRemoveGift(Outcome& out) {
  bool ok = false;
  {
    const FirestoreUserData doc_ = Doc({}, {}, {t0, t2, t3});
    co_await Write(t1, doc_);
  }
  { SELFTEST_AWAIT(r, Store(t1).RemoveGiftAsync(Id(t1), Id(t2))); }
  // One gift is taken from the middle first, then the other two, so both a shortened and an
  // emptied list are checked.
  SELFTEST_CHECK(ok, t1, Doc({}, {}, {t0, t3}), std::nullopt);
  SELFTEST_STOP_UNLESS(ok);
  { SELFTEST_AWAIT(r, Store(t1).RemoveGiftAsync(Id(t1), Id(t0))); }
  { SELFTEST_AWAIT(r, Store(t1).RemoveGiftAsync(Id(t1), Id(t3))); }
  SELFTEST_CHECK(ok, t1, Doc(), std::nullopt);
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestRemoveAllGifts(Outcome& out) {
  const FirestoreUserData written = Doc({}, {}, {t0, t2, t3});
  bool ok = false;
  co_await Write(t1, written);
  { SELFTEST_AWAIT(r, Store(t1).RemoveAllGiftsAsync(Id(t1), ToIds(written))); }
  // The whole list goes in one call and must end as empty as after the single removals of
  // TestRemoveGift.
  SELFTEST_CHECK(ok, t1, Doc(), std::nullopt);
  out.Finish(ok);
}

pf::Routine FirestoreSocialTest::TestQueryRandomPlayers(Outcome& out) {
  Outcome prepared;
  co_await InitializeTestProfiles(prepared);
  SELFTEST_STOP_UNLESS(prepared.ended);
  // The waits keep the write times apart: all profiles first, then test_1, test_2 and test_3.
  co_await pf::WaitForSecondsRealtime{waitPeriod};
  const FirestoreUserData mine = Doc({}, {}, {t0});
  co_await Write(t1, mine);
  co_await pf::WaitForSecondsRealtime{waitPeriod};
  {
    const FirestoreUserData doc_ = Doc();
    co_await Write(t2, doc_);
  }
  co_await pf::WaitForSecondsRealtime{waitPeriod};
  {
    const FirestoreUserData doc_ = Doc();
    co_await Write(t3, doc_);
  }
  SELFTEST_AWAIT(page, Store(t1).QueryRandomPlayers(ToIds(mine), Id(t1), 3, true, std::nullopt));
  Ids got;
  for (auto& [id, doc] : page.Result().queryResult) got.push_back(Label(id));
  // The later write comes first, so test_3 stands before test_2. Neither the asking test_1 nor
  // test_0, whose gift it holds, is expected.
  out.Finish(VerifyEnumerable<std::string>(t1, "RecommendedFriendUid", got, Ids{t3, t2}));
}

pf::Routine FirestoreSocialTest::TestQueryRandomPlayersWithPagination(Outcome& out) {
  // Written in index order with a wait after each, so the highest index is the latest and leads
  // the first page.
  for (int i = 0; i < testUsersNum; ++i) {
    co_await Write(GetProfileName(i), FirestoreUserData());
    co_await pf::WaitForSecondsRealtime{waitPeriod};
  }
  const std::string target = testUserIds[0];
  const int queryLimit = 2, queryIterMax = 5;
  std::optional<pf::cloud::DocumentSnapshot> cursor;
  bool firstQuery = true, result = true;
  for (int k = 0; k < queryIterMax; ++k) {
    SELFTEST_AWAIT(page, Store(target).QueryRandomPlayers(FirestoreUserData(), Id(target), queryLimit, firstQuery, cursor));
    // Each page goes on from the cursor of the page before; the first query has none and says so
    // through firstQuery.
    cursor = page.Result().endQueryCursor;
    firstQuery = false;
    Ids expected;
    for (int j = 0; j < queryLimit; ++j) {
      // Counts down from the latest profile, two to a page: if testUsersNum were 12, page 0 would
      // expect test_11 and test_10, and page 1 test_9 and test_8.
      const int index = testUsersNum - 1 - j - queryLimit * k;
      // Index 0 is the asking player, which is not expected in its own results. Once the others
      // run out, the expected page is short or empty.
      if (index < 1) break;
      expected.push_back(GetProfileName(index));
    }
    Ids got;
    for (auto& [id, doc] : page.Result().queryResult) got.push_back(Label(id));
    // A wrong page is noted and the loop goes on, so the log shows every page that differs.
    if (!VerifyEnumerable<std::string>(target, "RecommendedFriendUid iter " + std::to_string(k), got, expected)) result = false;
  }
  out.Finish(result);
}

}  // namespace devtools
