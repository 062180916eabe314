// The realtime database by path segments, and the shared level statistics and top lists kept
// through it and the document store, against the back-end in process.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/values.h"
#include "online/firestore_manager.h"
#include "online/orvik_stat.h"
#include "online/online_saves.h"
#include "online/pending_level_stats.h"
#include "online/realtime_database_manager.h"
#include "online/resource_manager.h"
#include "platform/cloud/transport.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "support/cloud_test.h"
#include "support/temp_dir.h"

namespace {

using Path = FirebaseRealTimeDatabaseManager::Path;

// The fixture gives each test a fresh preference store, a temporary folder and a signed-in client
// of an embedded back-end. Its helpers turn callback calls into plain results by stepping the
// runner until a callback has run. Tests drive the database manager directly, or ResourceManager
// on top of it, and then read the stored node back through Raw, which goes past the typed layer.
// What counts as a first try or a first pass depends on flags in PlayerPrefs, so replacing that
// store stands for another player. Changes that do not reach the server are followed into
// PendingLevelStats and out again.
class RealtimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    // The sign-in fills uid, which the tests put into paths and into OrvikStat. The data belongs
    // to the folder rather than to the transport, so a second transport made on the same folder
    // works on the same nodes.
    db = NewDatabase(SignedInCloud(runner, pf::cloud::MakeEmbeddedTransport(dir.path.string()), &uid));
  }

  // Each call makes its own game object and manager, which lets a test hold two clients at once.
  // The cloud has to be set before Init.
  FirebaseRealTimeDatabaseManager* NewDatabase(std::shared_ptr<pf::cloud::Cloud> cloud) {
    auto* m = pf::GameObject::Create("rtdb")->AddComponent<FirebaseRealTimeDatabaseManager>();
    m->SetCloud(std::move(cloud));
    m->Init();
    return m;
  }
  // What LoadData<T> gave: the value, "failed" or "missing".
  template <class T>
  std::string Load(const Path& path, bool withMissingHandler = false) {
    // The handlers all write this one outcome, so the wait ends whichever of them runs. If none
    // does, the wait fails the test and the returned text matches no expected value.
    std::optional<std::string> outcome;
    std::function<void()> missing;
    // Left empty, the function stands for a caller that gave no missing handler. The same absent
    // node then yields the default, 0 for a number, where a caller with the handler gets
    // "missing".
    if (withMissingHandler) missing = [&] { outcome = "missing"; };
    db->LoadData<T>(
        path, [&] { outcome = "failed"; }, [&](const T& v) { outcome = pf::Json(v).dump(); }, missing);
    EXPECT_TRUE(StepUntilReal(runner, [&] { return outcome.has_value(); }));
    return outcome.value_or("");
  }
  template <class T>
  void Save(const Path& path, const T& value) {
    bool done = false;
    // The callback carries no result, so done says only that the call has finished. Reading the
    // node back is what shows the stored value.
    db->SaveData<T>(path, value, [&] { done = true; });
    EXPECT_TRUE(StepUntilReal(runner, [&] { return done; }));
  }
  pf::Json Raw(const std::string& path) {
    std::optional<pf::Json> value;
    // A null pointer becomes the text "failed", which keeps it apart from a JSON null that was
    // really read.
    db->db().Read(path, [&](const pf::Json* v, const std::string&) { value = v ? *v : pf::Json("failed"); });
    EXPECT_TRUE(StepUntilReal(runner, [&] { return value.has_value(); }));
    return value.value_or(pf::Json());
  }

  // Declared first, so it is built before the other members and destroyed after them.
  pf::HeadlessRunner runner;
  TempDir dir;
  std::string uid;
  FirebaseRealTimeDatabaseManager* db = nullptr;
};

// Saves one value of each kind and loads it under matching and other types. Both kind and range
// count: a stored 3 is refused as a double, 2.5 is refused as a whole number, and 5,000,000,000 is
// above the largest 32-bit value, 2,147,483,647, while 2,000,000,000 still fits.
TEST_F(RealtimeTest, LoadAndSaveBySegmentsWithTypeChecks) {
  // The player's own online node, where it may write what it likes.
  auto Own = [&](const std::string& leaf) { return Path{"online", uid, leaf}; };
  Save<long long>(Own("passes"), 3);
  Save<double>(Own("half"), 2.5);
  Save<int>(Own("big"), 2'000'000'000);
  Save<long long>(Own("huge"), 5'000'000'000LL);
  MainLevelStatInfo info;
  info.total_pass_num = 4;
  info.avg_first_pass_bubble_num = 12.5;
  Save<MainLevelStatInfo>(Own("record"), info);
  // Read without the typed layer, the record shows up as an object with a named field for each
  // count looked at.
  EXPECT_EQ(Raw("online/" + uid + "/record")["total_pass_num"], 4);

  // Cleared after the saves, so the messages looked for below can come only from the loads.
  pf::Log::ClearCaptured();
  // The cases hold closures because each calls a different instantiation of Load. They run in the
  // loop, not while the table is built.
  struct Case {
    std::function<std::string()> load;
    const char* expected;
  } cases[] = {
      {[&] { return Load<long long>(Own("passes")); }, "3"},
      {[&] { return Load<int>(Own("big")); }, "2000000000"},
      {[&] { return Load<int>(Own("huge")); }, "failed"},  // beyond 32 bits
      {[&] { return Load<long long>(Own("half")); }, "failed"},
      {[&] { return Load<double>(Own("half")); }, "2.5"},
      {[&] { return Load<double>(Own("passes")); }, "failed"},  // stored whole
      {[&] { return Load<long long>(Own("none")); }, "0"},
      {[&] { return Load<long long>(Own("none"), true); }, "missing"},
      {[&] { return Load<long long>(Own("bad.key")); }, "failed"},
      {[&] { return Load<MainLevelStatInfo>(Own("passes")); }, "failed"},
  };
  for (auto& c : cases) EXPECT_EQ(c.load(), c.expected);
  // Comes from the case that reads the whole number 3 as a double.
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "try to load type : integer, but the return type is : double"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "a non-existing node is queried and the default(T) is returned"));
  // A dot is not allowed in a Realtime Database key, so this load fails, and the message gives the
  // full path joined with slashes.
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Query failed with : online/" + uid + "/bad.key"));

  std::optional<MainLevelStatInfo> back;
  // No failure handler is given; a failed load would show as the wait running out.
  db->LoadData<MainLevelStatInfo>(Own("record"), {}, [&](const MainLevelStatInfo& v) { back = v; });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return back.has_value(); }));
  // Comparing whole records also covers the fields the test never set.
  EXPECT_EQ(*back, info);
}

// Two managers with separate transports on one folder act as two clients of the same node. The
// updates are started without waiting in between, so a plain read followed by an unconditional
// write would lose some of them and leave the total below 10.
TEST_F(RealtimeTest, UpdatesFromTwoClientsAtOnceBothCount) {
  std::string other;
  auto* second = NewDatabase(SignedInCloud(runner, pf::cloud::MakeEmbeddedTransport(dir.path.string()), &other));
  int done = 0;
  auto bump = [](MainLevelStatInfo& i) { ++i.total_attempt_num; };
  for (int round = 0; round < 5; ++round) {
    // Adding ok counts 1 for a success and 0 for a failure, so 5 rounds of 2 updates reach 10 only
    // if each one reports success.
    db->UpdateData<MainLevelStatInfo>({"level_stat", "level_3"}, bump, [&](bool ok) { done += ok; });
    second->UpdateData<MainLevelStatInfo>({"level_stat", "level_3"}, bump, [&](bool ok) { done += ok; });
  }
  ASSERT_TRUE(StepUntilReal(runner, [&] { return done == 10; }, 5)) << done;
  EXPECT_EQ(Raw("level_stat/level_3")["total_attempt_num"], 10);
}

// Follows one node through a loss, two wins and two continues, then one attempt in a debug build.
// The expected numbers build on each other, so the steps cannot change places.
TEST_F(RealtimeTest, LevelStatisticsOfAttemptsPassesAndContinues) {
  OrvikStat::SetTrimmedUid(uid);
  auto* resources = pf::GameObject::Create("resources")->AddComponent<ResourceManager>();
  resources->firebaseRealTimeDatabaseManager = pf::Ref<FirebaseRealTimeDatabaseManager>(db);
  // The attempt and continue calls are given no callback, so their effect is found by polling.
  // Each poll is a full read through Raw, which steps the same runner from inside the outer wait.
  // A node that is not an object yet counts as not settled, and -1 stands for an absent field.
  auto settle = [&](const std::string& path, const std::string& field, int value) {
    return StepUntilReal(runner, [&] {
      pf::Json v = Raw(path);
      return v.is_object() && v.value(field, -1) == value;
    });
  };
  const pf::Json zero = pf::Json(MainLevelStatInfo{});
  // Laying the named changes over a default record and comparing the whole node also catches a
  // counter that moved when it should have stayed.
  auto expect = [&](const std::string& path, pf::Json changes) {
    pf::Json want = zero;
    want.update(changes);
    EXPECT_EQ(Raw(path), want);
  };

  // The first attempt ever on level 7, lost.
  pf::PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, 2);  // another level: the first try is level 7's own
  resources->AttemptMainLevel(7, false, 0);
  ASSERT_TRUE(settle("level_stat/level_7", "total_attempt_num", 1));
  expect("level_stat/level_7", {{"user_attempt_num", 1}, {"total_attempt_num", 1}, {"one_shot_trial_user_num", 1}});
  EXPECT_TRUE(Values::IsTriggered(Values::GetLevelAttemptedEntryName(7)));
  // Despite its name, this entry is set after a lost first try. For the player below who passes at
  // the first go it stays unset.
  EXPECT_TRUE(Values::IsTriggered(Values::GetLevelFirstPassRewardClaimedEntryName(7)));

  // The next attempt, won with 20 bubbles.
  resources->AttemptMainLevel(7, true, 20);
  ASSERT_TRUE(settle("level_stat/level_7", "total_attempt_num", 2));
  // The player was counted by the first attempt, so user_attempt_num and one_shot_trial_user_num
  // stay at 1 while the total goes to 2. The pass is the first one but not a first-try pass, so
  // one_shot_pass_user_num is still zero, and the mean over one pass is 20.
  expect("level_stat/level_7", {{"user_attempt_num", 1}, {"total_attempt_num", 2}, {"one_shot_trial_user_num", 1},
                                {"total_pass_num", 1}, {"user_pass_num", 1}, {"first_pass_level_num", 1},
                                {"avg_first_pass_bubble_num", 20.0}});

  // Another player (fresh flags) passes at the first go with 30: the mean is 25 over 2.
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  resources->AttemptMainLevel(7, true, 30);
  ASSERT_TRUE(settle("level_stat/level_7", "total_attempt_num", 3));
  pf::Json now = Raw("level_stat/level_7");
  EXPECT_EQ(now["first_pass_level_num"], 2);
  // The mean and its count are enough to take in one more value: (20 * 1 + 30) / 2 = 25.
  EXPECT_DOUBLE_EQ(now["avg_first_pass_bubble_num"].get<double>(), 25);
  // Two players have attempted the level, but only the second passed on the first try.
  EXPECT_EQ(now["one_shot_pass_user_num"], 1);
  EXPECT_EQ(now["user_attempt_num"], 2);
  EXPECT_FALSE(Values::IsTriggered(Values::GetLevelFirstPassRewardClaimedEntryName(7)));  // passed

  // Continues: the player's first one counts a player.
  resources->ContinueMainLevel(7);
  ASSERT_TRUE(settle("level_stat/level_7", "total_continue_level_num", 1));
  // The test sets the entry itself to mark the earlier continue. The next one then raises the
  // total to 2 and leaves the number of players at 1.
  pf::PlayerPrefs::SetInt(Values::GetContinueLevelEntryName(7), 1);
  resources->ContinueMainLevel(7);
  ASSERT_TRUE(settle("level_stat/level_7", "total_continue_level_num", 2));
  EXPECT_EQ(Raw("level_stat/level_7")["continue_level_user_num"], 1);

  // A debug build keeps its own statistics.
  Values::IsReleaseVersion = false;
  resources->AttemptMainLevel(7, false, 0);
  ASSERT_TRUE(settle("debug_level_stat/level_7", "total_attempt_num", 1));
  // The debug attempt started a node of its own at 1, and the release node keeps its three
  // attempts.
  EXPECT_EQ(Raw("level_stat/level_7")["total_attempt_num"], 3);
}

// Three stages on one faulty connection: refused changes merge into one kept change, a later write
// that succeeds takes it along, and a change kept while offline outlives the ResourceManager that
// made it.
TEST_F(RealtimeTest, ChangesTheServerDoesNotTakeAreKeptAndSentOnTheNextConnection) {
  auto faulty = std::make_shared<pf::cloud::FaultyTransport>(pf::cloud::MakeEmbeddedTransport(dir.path.string()));
  // The sign-in goes through the faulty transport too, so the fault is set only after it.
  db->SetCloud(SignedInCloud(runner, faulty, &uid));
  auto* resources = pf::GameObject::Create("resources")->AddComponent<ResourceManager>();
  resources->firebaseRealTimeDatabaseManager = pf::Ref<FirebaseRealTimeDatabaseManager>(db);
  // Loads the saved queue anew on each call, because the queue changes while the runner is
  // stepped.
  auto kept = [] { return PendingLevelStats::Load(); };

  // The server is down: a lost first try, a bought continue and the win, none of them written.
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::Refused);
  pf::PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, 4);
  resources->AttemptMainLevel(4, false, 0);
  resources->ContinueMainLevel(4);
  resources->AttemptMainLevel(4, true, 25);
  // Waits for all three changes in one entry, 2 attempts and 1 continue. Waiting for the size
  // alone would end as soon as the first of them was kept.
  ASSERT_TRUE(StepUntilReal(runner, [&] {
    auto q = kept();
    return q.stats.size() == 1 && q.stats[0].change.counts.total_attempt_num == 2 &&
           q.stats[0].change.counts.total_continue_level_num == 1;
  }));
  // Counted by the kept change, so a later attempt does not count the player again.
  EXPECT_TRUE(Values::IsTriggered(Values::GetLevelAttemptedEntryName(4)));
  EXPECT_EQ(kept().stats[0].node, "level_stat/level_4");

  // Back: the next write that goes through sends the kept one too, once.
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::None);
  resources->AttemptMainLevel(5, false, 0);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return kept().Empty(); }));
  // An emptied queue leaves no saved value behind, not even an empty list.
  EXPECT_FALSE(StatSaves::PendingStats().Exists());
  // The merged change has to give what three direct writes would: the loss counts the player, one
  // attempt and the first try, the win adds an attempt and a first pass with 25 bubbles, and the
  // continue adds one player and one continue.
  MainLevelStatInfo want;
  want.user_attempt_num = 1;
  want.total_attempt_num = 2;
  want.one_shot_trial_user_num = 1;
  want.user_pass_num = 1;
  want.total_pass_num = 1;
  want.first_pass_level_num = 1;
  want.avg_first_pass_bubble_num = 25;
  want.continue_level_user_num = 1;
  want.total_continue_level_num = 1;
  EXPECT_EQ(Raw("level_stat/level_4"), pf::Json(want));
  // With nothing kept, sending again must change nothing. There is no event to wait for, so the
  // runner is stepped for a fixed time before the numbers are compared again.
  resources->SendPendingLevelStats();
  StepFor(runner, 0.3);
  EXPECT_EQ(Raw("level_stat/level_4"), pf::Json(want));
  EXPECT_EQ(Raw("level_stat/level_5")["total_attempt_num"], 1);

  // Kept across a restart: the next start with a player id sends it.
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::Offline);
  resources->AttemptMainLevel(6, false, 0);
  // The fault may be lifted only once the change is seen in the queue; before that, the attempt
  // could still reach the server directly.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return kept().stats.size() == 1; }));
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::None);
  // Whatever the old manager held in its members goes with it, so the new one can send only what
  // was saved.
  pf::DestroyImmediate(resources->gameObject());
  OrvikStat::SetTrimmedUid(uid);
  auto* next = pf::GameObject::Create("resources")->AddComponent<ResourceManager>();
  next->firebaseRealTimeDatabaseManager = pf::Ref<FirebaseRealTimeDatabaseManager>(db);
  // Started by hand, after the player id and the database have been set.
  next->StartCoroutine(next->PendingLevelStatsRoutine());
  ASSERT_TRUE(StepUntilReal(runner, [&] { return kept().Empty(); }));
  EXPECT_EQ(Raw("level_stat/level_6")["total_attempt_num"], 1);
}

TEST(PendingLevelStatsTest, TheQueueIsBoundedMergedPerNodeAndReadSafely) {
  pf::Log::SetQuiet(true);
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  using PendingLevelStats::StatChange;
  StatChange attempt;
  attempt.counts.total_attempt_num = 1;
  StatChange pass = attempt;
  pass.counts.total_pass_num = 1;
  pass.firstPassBubbles = {12};
  // The loop includes kLimit and so adds one node more than fits. Level 0 drops out, and level n
  // then stands at index n - 1, which puts level 9 at index 8.
  for (size_t n = 0; n <= PendingLevelStats::kLimit; ++n) PendingLevelStats::AddStat("level_stat/level_" + std::to_string(n), attempt);
  // Level 9 is queued already, so this merges into its entry: neither the size nor the position
  // changes.
  PendingLevelStats::AddStat("level_stat/level_9", pass);
  auto queue = PendingLevelStats::Load();
  ASSERT_EQ(queue.stats.size(), PendingLevelStats::kLimit);
  EXPECT_EQ(queue.stats.front().node, "level_stat/level_1");  // the oldest went
  // Refers into queue, so it may be used only until queue is loaded again below.
  const auto& nine = queue.stats[8].change;
  EXPECT_EQ(queue.stats[8].node, "level_stat/level_9");
  EXPECT_EQ(nine.counts.total_attempt_num, 2);
  EXPECT_EQ(nine.firstPassBubbles, std::vector<int>{12});

  // A part sent while more came: only what was sent leaves.
  PendingLevelStats::AddStat("level_stat/level_9", attempt);
  // Removal subtracts. The entry holds 3 attempts, 1 pass and the bubbles {12}; taking away the 2
  // attempts, the pass and the {12} leaves one attempt, still at index 8.
  PendingLevelStats::RemoveStat("level_stat/level_9", nine);
  queue = PendingLevelStats::Load();
  ASSERT_EQ(queue.stats.size(), PendingLevelStats::kLimit);
  EXPECT_EQ(queue.stats[8].node, "level_stat/level_9");
  EXPECT_EQ(queue.stats[8].change, attempt);

  struct Case {
    const char* saved;
    size_t stats, offers;
  } cases[] = {
      {"not json", 0, 0},
      {"[1,2]", 0, 0},
      {R"({"stats": [{"node": "level_stat/level_1", "counts": {"total_attempt_num": 2}, "bubbles": []},
                     {"node": "level_stat/level_2", "counts": {"total_attempt_num": -3}, "bubbles": []},
                     {"node": "level_stat/level_3", "counts": {}, "bubbles": [1.5]},
                     {"counts": {}, "bubbles": []}],
          "offers": [{"level": 3, "score": {"Uid": "", "CharacterName": "Fox", "CharacterLevel": 1,
                      "SkillLevel": 1, "Score": 10, "OperationNum": 4}, "shots": null},
                     {"level": 4, "score": null, "shots": null}, {"level": "x"}]})",
       1, 1},
  };
  // Text that cannot be read as a queue gives an empty one, but a bad entry costs only itself. Of
  // the four statistics the first stays, the others having a negative count, a bubble number that
  // is not whole, or no node. Of the three offers the first stays, and its null shots are
  // accepted. An error is logged even when something could be kept.
  for (const auto& c : cases) {
    pf::Log::ClearCaptured();
    StatSaves::PendingStats().Set(c.saved);
    queue = PendingLevelStats::Load();
    EXPECT_EQ(queue.stats.size(), c.stats) << c.saved;
    EXPECT_EQ(queue.offers.size(), c.offers) << c.saved;
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "level statistics")) << c.saved;
  }
}

// CheckUpdateData returns the index the entry took, or -1 if it was not taken. After a, b and c
// the scores stand at 300, 200, 100, so d with 50 finds no place. When a returns with 400, its 100
// is removed first, which leaves a 400, b 300, c 200.
TEST(PassLevelRankingTest, CandidateTakesItsRankInEachList) {
  using Orvik::PassLevelData;
  using Type = Orvik::PassLevelRanking::RankingType;
  Orvik::PassLevelRanking r;
  auto entry = [](const char* uid, int score, int shots) { return PassLevelData{uid, "Fox", 1, 1, score, shots}; };
  EXPECT_EQ(r.CheckUpdateData(entry("a", 100, 30), Type::Score), 0);
  EXPECT_EQ(r.CheckUpdateData(entry("b", 300, 20), Type::Score), 0);
  EXPECT_EQ(r.CheckUpdateData(entry("c", 200, 10), Type::Score), 1);
  EXPECT_EQ(r.CheckUpdateData(entry("d", 50, 10), Type::Score), -1);  // three better ones held
  EXPECT_EQ(r.CheckUpdateData(entry("a", 400, 10), Type::Score), 0);  // its earlier entry goes
  ASSERT_EQ(r.ScoreDatas.size(), 3u);
  EXPECT_EQ(r.ScoreDatas[0].Uid, "a");
  EXPECT_EQ(r.ScoreDatas[2].Uid, "c");
  // Shots sort the other way, in a list of their own: e with 15 leads until f with 5 moves it to
  // index 1.
  EXPECT_EQ(r.CheckUpdateData(entry("e", 0, 15), Type::Operation), 0);
  EXPECT_EQ(r.CheckUpdateData(entry("f", 0, 5), Type::Operation), 0);  // fewer shots first
  EXPECT_EQ(r.OperationDatas[1].Uid, "e");
}

// Each result is measured against the player's saved bests. Those of level 9 go from 500 points
// and 40 shots to 500 and 30, then 900 and 30, then 900 and 10, and each step relies on the one
// before.
TEST_F(RealtimeTest, PassLevelDataGoesToTheListsItImprovesOnly) {
  // Forces the network state, so the outcome does not depend on the machine. The setting is global
  // and is lifted at the end.
  pf::Network::SetForced(true);
  auto faulty = std::make_shared<pf::cloud::FaultyTransport>(pf::cloud::MakeEmbeddedTransport(dir.path.string()));
  auto* store = pf::GameObject::Create("store")->AddComponent<Orvik::FireStoreManager>();
  store->SetCloud(SignedInCloud(runner, faulty, &uid));
  store->Init("t", true);
  OrvikStat::SetTrimmedUid(uid);
  auto* resources = pf::GameObject::Create("resources")->AddComponent<ResourceManager>();
  resources->fireStoreManager = pf::Ref<Orvik::FireStoreManager>(store);
  // Queries once and gives an empty optional when either of the other two handlers runs. Callers
  // that wait for a change have to call it again on each poll.
  auto ranking = [&](int level) -> std::optional<Orvik::PassLevelRanking> {
    std::optional<Orvik::PassLevelRanking> got;
    bool done = false;
    store->GetPassLevelRanking(
        level, [&](const Orvik::PassLevelRanking& r) {
          got = r;
          done = true;
        }, [&] { done = true; }, [&] { done = true; });
    EXPECT_TRUE(StepUntilReal(runner, [&] { return done; }));
    return got;
  };
  // With these bests, 400 points and 30 shots improve only the shots, so the score list stays
  // empty.
  pf::PlayerPrefs::SetInt(Values::GetLevelHighScoreEntryName(9), 500);
  pf::PlayerPrefs::SetInt(Values::GetLevelOperationNumEntryName(9), 40);

  resources->SetPassLevelData(9, {uid, "Fox", 3, 2, 400, 30});  // fewer shots only
  ASSERT_TRUE(StepUntilReal(runner, [&] { auto r = ranking(9); return r && r->OperationDatas.size() == 1; }));
  auto first = ranking(9);
  EXPECT_TRUE(first->ScoreDatas.empty());
  EXPECT_EQ(first->OperationDatas[0].OperationNum, 30);
  EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::GetLevelOperationNumEntryName(9)), 30);
  EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::GetLevelHighScoreEntryName(9)), 500);

  pf::Log::ClearCaptured();
  resources->SetPassLevelData(9, {uid, "Fox", 3, 2, 450, 35});  // improves neither best: nothing sent
  StepFor(runner, 0.3);
  EXPECT_FALSE(pf::Log::Contains("refresh"));
  // The result is not kept as an offer either, so it cannot turn up in a later send.
  EXPECT_TRUE(PendingLevelStats::Load().Empty());

  // Two results of one level at once both reach its lists: the second waits for the first.
  resources->SetPassLevelData(12, {uid, "Fox", 3, 2, 800, 50});
  // If the two ran over each other, either the 800 or the 12 could be lost. The player holds one
  // place per list, so 12 replaces 50 and the size stays 1.
  resources->SetPassLevelData(12, {uid, "Fox", 3, 2, 100, 12});  // fewer shots only
  ASSERT_TRUE(StepUntilReal(runner, [&] {
    auto r = ranking(12);
    return r && r->OperationDatas.size() == 1 && r->OperationDatas[0].OperationNum == 12;
  }));
  auto twelve = ranking(12);
  ASSERT_EQ(twelve->ScoreDatas.size(), 1u);
  EXPECT_EQ(twelve->ScoreDatas[0].Score, 800);

  // Results the lists could not take wait in the saved values: offline, without a player id, and
  // with the server down.
  pf::Network::SetForced(false);
  resources->SetPassLevelData(9, {uid, "Fox", 3, 2, 900, 35});
  EXPECT_TRUE(pf::Log::Contains("No wifi connection available"));
  pf::Network::SetForced(true);
  resources->SetPassLevelData(10, {"", "Fox", 3, 2, 700, 20});
  EXPECT_TRUE(pf::Log::Contains("no uid info"));
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::Refused);
  resources->SetPassLevelData(9, {uid, "Fox", 3, 2, 300, 10});  // fewer shots only
  // Three results were held back but only two offers are kept: both results of level 9 share one,
  // and level 10 has the other.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return PendingLevelStats::Load().offers.size() == 2; }));
  // The saved bests move at once, even though the lists have not taken the results yet.
  EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::GetLevelHighScoreEntryName(9)), 900);
  EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::GetLevelOperationNumEntryName(9)), 10);

  // Back: every kept result reaches its lists, under the player id of the moment.
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::None);
  resources->SendPendingLevelStats();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return PendingLevelStats::Load().Empty(); }));
  auto nine = ranking(9), ten = ranking(10);
  ASSERT_TRUE(nine && ten);
  ASSERT_EQ(nine->ScoreDatas.size(), 1u);
  EXPECT_EQ(nine->ScoreDatas[0].Score, 900);
  ASSERT_EQ(nine->OperationDatas.size(), 1u);
  // The one offer brought the best of two plays, 900 points from the first and 10 shots from the
  // second.
  EXPECT_EQ(nine->OperationDatas[0].OperationNum, 10);
  ASSERT_EQ(ten->ScoreDatas.size(), 1u);
  EXPECT_EQ(ten->ScoreDatas[0].Uid, uid);
  EXPECT_EQ(ten->OperationDatas[0].OperationNum, 20);

  // A kept result that a later one has bettered never takes the better one's place.
  pf::Network::SetForced(false);
  resources->SetPassLevelData(11, {uid, "Fox", 3, 2, 300, 40});
  pf::Network::SetForced(true);
  // Betters the kept 300 points and 40 shots in both measures. Both results have to leave the
  // queue, and the lists must end with 400 and 30.
  resources->SetPassLevelData(11, {uid, "Fox", 3, 2, 400, 30});
  ASSERT_TRUE(StepUntilReal(runner, [&] { return PendingLevelStats::Load().Empty(); }));
  // Gives a late write of the older result time to show before the lists are read.
  StepFor(runner, 0.3);
  auto eleven = ranking(11);
  ASSERT_TRUE(eleven && eleven->ScoreDatas.size() == 1 && eleven->OperationDatas.size() == 1);
  EXPECT_EQ(eleven->ScoreDatas[0].Score, 400);
  EXPECT_EQ(eleven->OperationDatas[0].OperationNum, 30);
  pf::Network::SetForced(std::nullopt);
}

}  // namespace
