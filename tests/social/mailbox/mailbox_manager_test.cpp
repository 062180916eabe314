// The mailbox store on the back-end in process and on pellmora-server: trimming, claims and
// claim-all with their grants, bad rewards, a claim whose write fails, one left by a kill, and
// two games of one account claiming one mail at once.
#include "social/mailbox/mailbox_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <string>
#include <vector>

#include "economy/economy_saves.h"
#include "economy/item_manager.h"
#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "platform/cloud/transport.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/runner.h"
#include "support/cloud_test.h"

namespace {

using Reward = IapPack::IapReward;
using Rewards = std::vector<Reward>;

// Without rewards the Rewards field stays unset, which makes an information mail. The date is
// whole seconds with no fraction, so tests can order mails by small numbers such as 100 and 200.
FirestoreMail Mail(bool isRead, bool isClaimed, std::vector<FirestoreReward> rewards, long long seconds) {
  FirestoreMail mail;
  mail.Title = FirestoreMail::Texts{{"English", "title"}};
  mail.IsRead = isRead;
  mail.IsClaimed = isClaimed;
  if (!rewards.empty()) mail.Rewards = std::move(rewards);
  mail.Date = {seconds, 0};
  return mail;
}

// One game: its engine on a data folder of its own, a signed-in client, the mailbox and the items.
struct Game {
  // Without a session the game signs in and gets a uid of its own. With the session of another
  // game it becomes a second device of that account, with its own folder and therefore its own
  // coins.
  Game(const std::string& folder, std::shared_ptr<pf::cloud::Transport> transport, const std::string& region,
       const std::string& session = "")
      : runner(1, 1.0 / 60, folder) {
    // Comes before any object is created, so the managers below belong to this game's engine and
    // not to that of a game built earlier.
    runner.engine().MakeCurrent();
    if (session.empty()) {
      cloud = SignedInCloud(runner, transport, &uid);
    } else {
      cloud = std::make_shared<pf::cloud::Cloud>(transport);
      cloud->SetSession(session);
      // Cuts the uid out between "uid=" and the colon: for "uid=42:x" the colon is at 6, so 2
      // characters from position 4 give "42".
      uid = session.substr(4, session.find(':') - 4);
    }
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    mailbox = pf::GameObject::Create("MailboxManager")->AddComponent<MailboxManager>();
    mailbox->SetCloud(cloud);
    mailbox->Init(region, false);
  }
  // Steps this game until the task is done and expects success. The reference points into the
  // task, and callers often pass a temporary one, so the result has to be copied or used within
  // the same statement.
  template <class T>
  const T& Ok(const Orvik::RemoteTask<T>& task) {
    // Another game may have been current last, and stepping this runner under the wrong engine
    // would mix the two.
    runner.engine().MakeCurrent();
    EXPECT_TRUE(StepUntilReal(runner, [&] { return task.IsDone(); }));
    EXPECT_TRUE(task.Succeeded()) << task.Error();
    return task.Result();
  }
  template <class T>
  bool Fails(const Orvik::RemoteTask<T>& task) {
    runner.engine().MakeCurrent();
    EXPECT_TRUE(StepUntilReal(runner, [&] { return task.IsDone(); }));
    return task.Failed();
  }
  // Returns only when the write is done, so mails added one after another are all stored before
  // the test reads the box.
  void Add(const FirestoreMail& mail) { Ok(mailbox->AddMailAsync(uid, mail)); }
  MailList Box() { return Ok(mailbox->GetAllMailsAsync(uid)); }
  // Reads the save of whichever engine is current. With two games alive, the caller has to make
  // this one current first.
  int Coins() { return EconomySaves::Coins().Get(); }
  int Gems() { return EconomySaves::Diamonds().Get(); }

  // Declared first, so it is built before the other members and destroyed after them; the cloud
  // client never outlives the engine it was made under.
  pf::HeadlessRunner runner;
  std::shared_ptr<pf::cloud::Cloud> cloud;
  std::string uid;
  ItemManager* items = nullptr;
  MailboxManager* mailbox = nullptr;
};

// The merged rewards of a claim-all are compared without regard to their order, so both sides are
// sorted by kind, id and amount.
Rewards Sorted(Rewards list) {
  std::sort(list.begin(), list.end(), [](const Reward& a, const Reward& b) {
    return std::tie(a.entityType, a.id, a.amount) < std::tie(b.entityType, b.id, b.amount);
  });
  return list;
}

struct Counts {
  int rewarded, normal, read, claimed;
  bool operator==(const Counts&) const = default;
};
// Each mail written by AddTestMails falls into exactly one group, as its claimed mails carry a
// reward. A claimed mail without one would be counted twice, as claimed and as normal or read.
Counts CountsOf(const MailList& list) {
  Counts c{0, 0, 0, 0};
  for (auto& e : list) {
    const FirestoreMail& m = e.mail;
    c.rewarded += !m.IsClaimed && m.HasReward();
    c.normal += !m.IsRead && !m.HasReward();
    c.read += m.IsRead && !m.HasReward();
    c.claimed += m.IsClaimed;
  }
  return c;
}
// Equal dates pass, and so does a box with fewer than two mails.
bool NewestFirst(const MailList& list) {
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i - 1].mail.Date < list[i].mail.Date) return false;
  return true;
}

class MailboxTest : public BothWaysTest {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    if (GetParam() == Way::Remote) {
      ASSERT_TRUE(suiteServer->started) << "pellmora-server did not start";
    }
    // The server is shared by the suite, so each test works in a region of its own. The counter
    // separates tests within a process and the process id separates runs side by side.
    region = "mt" + std::to_string(++counter) + "_" + std::to_string(::getpid());
  }
  std::shared_ptr<pf::cloud::Transport> Base() { return suiteServer->Transport(GetParam(), dir.path.string()); }
  std::string Folder(const std::string& name) {
    auto folder = dir.path / name;
    std::filesystem::create_directories(folder);
    return folder.string();
  }
  // All games of a test share the region, so two games with one session see the same mailbox. A
  // null transport means the one of the current test parameter.
  std::unique_ptr<Game> NewGame(const std::string& name, std::shared_ptr<pf::cloud::Transport> transport = nullptr,
                                const std::string& session = "") {
    return std::make_unique<Game>(Folder(name), transport ? transport : Base(), region, session);
  }
  // rewarded, normal, read and claimed test mails, as the developer tools write them.
  void AddTestMails(Game& g, Counts c) {
    std::vector<Orvik::RemoteTask<>> writes;
    // The mails of a batch are one second apart in the order written, and a later batch starts a
    // second later. With {2, 3, 4, 5} the first batch runs from 1'800'000'001 to 1'800'000'014,
    // the rewarded mails oldest and the claimed ones newest.
    long long t = 1'800'000'000 + (++clock);
    auto add = [&](int n, bool isRead, bool isClaimed, bool reward) {
      for (int i = 0; i < n; ++i)
        writes.push_back(g.mailbox->AddMailAsync(
            g.uid, Mail(isRead, isClaimed, reward ? std::vector<FirestoreReward>{{"Gem", -1, 10}} : std::vector<FirestoreReward>{},
                        t + static_cast<long long>(writes.size()))));
    };
    add(c.rewarded, false, false, true);
    add(c.normal, false, false, false);
    add(c.read, true, false, false);
    // These are claimed but not read, so they still count as pending; the listener test relies on
    // that.
    add(c.claimed, false, true, true);
    for (auto& w : writes) g.Ok(w);
  }

  TempDir dir;
  std::string region;
  long long clock = 0;
  static inline int counter = 0;
};

TEST_P(MailboxTest, TrimmingKeepsEveryUnclaimedRewardMailAndFillsTheRestInKeepOrder) {
  auto g = NewGame("a");
  // 2 rewarded, 3 normal, 4 read, 5 claimed; claimed reward mails go first, then read, then unread
  // information mails; an unclaimed reward mail never goes, even past the limit.
  struct Case {
    // There are 14 mails. Limit 10 removes four claimed ones; limit 7 all five and two read; limit
    // 4 all claimed, all read and one unread. Limit 1 can still only go down to the two unclaimed
    // reward mails.
    int limit;
    Counts kept;
  } cases[] = {{15, {2, 3, 4, 5}}, {10, {2, 3, 4, 1}}, {7, {2, 3, 2, 0}}, {4, {2, 2, 0, 0}}, {1, {2, 0, 0, 0}}};
  for (auto& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    AddTestMails(*g, {2, 3, 4, 5});
    MailList kept = g->Ok(g->mailbox->RemoveMailsUntilLimit(g->uid, c.limit, true));
    EXPECT_EQ(CountsOf(kept), c.kept);
    EXPECT_TRUE(NewestFirst(kept));
    // Read again from the store, because the returned list alone would not prove that the mails
    // were deleted there.
    MailList stored = g->Box();
    EXPECT_EQ(CountsOf(stored), c.kept);
    EXPECT_TRUE(NewestFirst(stored));
    g->Ok(g->mailbox->ClearAllMailsAsync(g->uid));
    EXPECT_TRUE(g->Box().empty());
  }
  // Within a group the oldest goes first.
  for (long long t : {100, 300, 200}) g->Add(Mail(true, false, {}, t));
  // The mails were added in the order 100, 300, 200, so the one dropped shows whether the date
  // decides or the order of writing.
  MailList kept = g->Ok(g->mailbox->RemoveMailsUntilLimit(g->uid, 2, true));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].mail.Date.seconds, 300);
  EXPECT_EQ(kept[1].mail.Date.seconds, 200);
}

TEST_P(MailboxTest, ReadingMarksOneMailAndTheCleanUpKeepsWhatStillWaits) {
  auto g = NewGame("a");
  g->Add(Mail(false, false, {}, 100));
  MailEntry mail = g->Box()[0];
  g->mailbox->ReadMailAsync(mail.docRef);
  // The task of the read mark is not waited for, so the test polls the store until the flag
  // arrives.
  EXPECT_TRUE(StepUntilReal(g->runner, [&] { return g->Box()[0].mail.IsRead; }));
  g->Ok(g->mailbox->ClearAllMailsAsync(g->uid));
  AddTestMails(*g, {1, 2, 3, 2});
  g->Ok(g->mailbox->RemoveReadAndClaimedMails(g->uid));
  MailList left = g->Box();
  EXPECT_EQ(CountsOf(left), (Counts{1, 2, 0, 0}));
  EXPECT_TRUE(NewestFirst(left));
}

TEST_P(MailboxTest, ClaimAllMergesByKindAndIdAndGrantsOnlyWhatItMarked) {
  auto g = NewGame("a");
  FirestoreReward gem{"Gem", -1, 10}, coin{"Coin", -1, 20};
  struct Case {
    const char* what;
    // The number of mails to add, with the rewards each of them carries. In the last case item 1
    // comes to 3 x 2 + 5 x 1 = 11 and item 2 to 5 x 3 = 15.
    std::vector<std::pair<int, std::vector<FirestoreReward>>> rows;
    bool isRead, isClaimed;
    Rewards expected;
  } cases[] = {
      {"unread", {{3, {gem}}}, false, false, {{EntityType::Gem, -1, 30}}},
      {"read", {{3, {gem}}}, true, false, {{EntityType::Gem, -1, 30}}},
      {"claimed already", {{3, {gem}}}, false, true, {}},
      {"two kinds", {{3, {gem}}, {5, {coin}}}, false, false, {{EntityType::Gem, -1, 30}, {EntityType::Coin, -1, 100}}},
      {"items by id", {{3, {gem, {"Item", 1, 2}}}, {5, {{"Item", 1, 1}, {"Item", 2, 3}}}}, false, false,
       {{EntityType::Gem, -1, 30}, {EntityType::Item, 1, 11}, {EntityType::Item, 2, 15}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    g->Ok(g->mailbox->ClearAllMailsAsync(g->uid));
    for (auto& [n, rewards] : c.rows)
      for (int i = 0; i < n; ++i) g->Add(Mail(c.isRead, c.isClaimed, rewards, 1'800'000'000 + i));
    g->Add(Mail(false, false, {}, 1'700'000'000));  // an information mail is marked too
    // The game keeps its balance from case to case, so only the difference from here is compared.
    int gems = g->Gems(), coins = g->Coins();
    Rewards got = g->Ok(g->mailbox->BatchClaimRewardsAsync(g->uid));
    EXPECT_EQ(Sorted(got), Sorted(c.expected));
    int wantGems = 0, wantCoins = 0;
    for (auto& r : c.expected) {
      wantGems += r.entityType == EntityType::Gem ? r.amount : 0;
      wantCoins += r.entityType == EntityType::Coin ? r.amount : 0;
    }
    EXPECT_EQ(g->Gems() - gems, wantGems);
    EXPECT_EQ(g->Coins() - coins, wantCoins);
    // Claim-all marks mails as read too, whether or not they paid out. In the "claimed already"
    // case they start claimed but unread, and still end up read.
    for (auto& e : g->Box()) EXPECT_TRUE(e.mail.IsRead && e.mail.IsClaimed);
    // Nothing is left to claim: a second claim-all grants nothing.
    EXPECT_TRUE(g->Ok(g->mailbox->BatchClaimRewardsAsync(g->uid)).empty());
    EXPECT_EQ(g->Gems() - gems, wantGems);
  }
}

TEST_P(MailboxTest, ClaimAllGrantsOnlyTheMailsItsWriteMarked) {
  auto base = Base();
  auto recording = std::make_shared<RecordingTransport>(base);
  auto g = NewGame("a", recording);
  g->Add(Mail(false, false, {{"Coin", -1, 100}}, 100));
  g->Add(Mail(false, false, {{"Coin", -1, 20}}, 200));
  MailList box = g->Box();
  // The box is newest first: box[0] is the mail of 20 coins, which the other device takes, and
  // box[1] the one of 100, which is left for this claim-all.
  const MailEntry taken = box[0];
  const int left = box[1].mail.Rewards->front().amount;
  // Another device claims one mail between the claim-all's read and its write.
  std::atomic<bool> once{false};
  recording->SetScript([&](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
    // Picks out the commit that carries conditions. The exchange lets the interference happen
    // once, and the flag is atomic in case the transport runs the script on another thread.
    if (r.path == "/store/commit" && r.body.find("\"when\"") != std::string::npos && !once.exchange(true)) {
      // The copy keeps the account's session and replaces only the body. It goes directly to the
      // base transport, past this script, and is stored before the claim-all's own commit is
      // passed on.
      pf::cloud::Request other = r;
      other.body = pf::Json{{"writes", {{{"op", "update"}, {"path", taken.docRef},
                                          {"fields", {{"IsClaimed", pf::cloud::Value::Boolean(true)}}}}}}}.dump();
      EXPECT_EQ(base->Exchange(other).status, 200);
    }
    return std::nullopt;
  });
  int coins = g->Coins();
  EXPECT_EQ(g->Ok(g->mailbox->BatchClaimRewardsAsync(g->uid)), (Rewards{{EntityType::Coin, -1, left}}));
  EXPECT_EQ(g->Coins(), coins + left);
  // Without this check the test could pass even if the other device had never stepped in.
  EXPECT_TRUE(once);
  for (auto& e : g->Box()) EXPECT_TRUE(e.mail.IsClaimed);
  EXPECT_EQ(MailboxSaves::PendingClaim().Get(), "");
}

TEST_P(MailboxTest, ABadRewardIsRefusedAndItsMailStays) {
  auto g = NewGame("a");
  struct Case {
    const char* what;
    FirestoreReward reward;
  } cases[] = {
      {"unknown kind", {"Gold", -1, 10}},
      {"no amount", {"Coin", -1, 0}},
      {"a negative amount", {"Coin", -1, -5}},
      {"above the cap", {"Coin", -1, FirestoreReward::kAmountCap + 1}},
      {"an item the catalogue lacks", {"Item", 9999, 1}},
      {"an unknown booster", {"Booster", 7, 1}},
      {"a character", {"Character", 1, 1}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    g->Ok(g->mailbox->ClearAllMailsAsync(g->uid));
    // The bad reward follows a good one of 5 coins. The unchanged balance below shows that the
    // whole mail is refused, rather than its good part being paid.
    g->Add(Mail(false, false, {{"Coin", -1, 5}, c.reward}, 100));
    g->Add(Mail(false, false, {{"Coin", -1, 7}}, 200));
    int coins = g->Coins();
    MailList box = g->Box();
    ASSERT_EQ(box.size(), 2u);
    // box[1] is the older mail, dated 100, which holds the bad reward; box[0] is the good one.
    EXPECT_EQ(g->Ok(g->mailbox->ClaimMailAsync(box[1])).outcome, ClaimOutcome::Refused);
    EXPECT_EQ(g->Coins(), coins);
    // Claim-all takes the good mail only.
    EXPECT_EQ(g->Ok(g->mailbox->BatchClaimRewardsAsync(g->uid)), (Rewards{{EntityType::Coin, -1, 7}}));
    EXPECT_EQ(g->Coins(), coins + 7);
    box = g->Box();
    EXPECT_FALSE(box[1].mail.IsClaimed);
    EXPECT_TRUE(box[0].mail.IsClaimed);
  }
}

TEST_P(MailboxTest, ASingleClaimGrantsOnceAfterItsWriteAndNothingWhenTheWriteFails) {
  auto faulty = std::make_shared<pf::cloud::FaultyTransport>(Base());
  auto g = NewGame("a", faulty);
  g->Add(Mail(false, false, {{"Coin", -1, 100}}, 100));
  // This copy stays unclaimed whatever happens in the store, and the test claims with it three
  // times: offline, for real, and once too late.
  MailEntry held = g->Box()[0];
  int coins = g->Coins();

  faulty->SetFault(pf::cloud::FaultyTransport::Fault::Offline);
  EXPECT_TRUE(g->Fails(g->mailbox->ClaimMailAsync(held)));
  // The coins follow a successful write. Granting first would pay here, and again when the player
  // retries.
  EXPECT_EQ(g->Coins(), coins);
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::None);
  EXPECT_FALSE(g->Box()[0].mail.IsClaimed);

  ClaimResult first = g->Ok(g->mailbox->ClaimMailAsync(held));
  EXPECT_EQ(first.outcome, ClaimOutcome::Claimed);
  EXPECT_EQ(first.rewards, (Rewards{{EntityType::Coin, -1, 100}}));
  EXPECT_EQ(g->Coins(), coins + 100);
  EXPECT_TRUE(g->Box()[0].mail.IsClaimed);
  // A stale copy of the mail (a popup opened before the claim) claims nothing more.
  EXPECT_EQ(g->Ok(g->mailbox->ClaimMailAsync(held)).outcome, ClaimOutcome::AlreadyClaimed);
  EXPECT_EQ(g->Coins(), coins + 100);
  EXPECT_EQ(MailboxSaves::PendingClaim().Get(), "");
}

TEST_P(MailboxTest, AClaimWrittenButNotGrantedIsGrantedOnceAtTheNextStart) {
  auto g = NewGame("a");
  g->Add(Mail(false, false, {{"Coin", -1, 40}}, 100));
  MailEntry held = g->Box()[0];
  int coins = g->Coins();
  // The game stops between the write and the grant (here: nothing can grant yet).
  pf::DestroyImmediate(g->items->gameObject());
  // The write has gone through but nobody could pay, so the outcome differs from both Claimed and
  // a failed task.
  EXPECT_EQ(g->Ok(g->mailbox->ClaimMailAsync(held)).outcome, ClaimOutcome::NotGranted);
  EXPECT_TRUE(g->Box()[0].mail.IsClaimed);
  // The unpaid claim stays noted in the save. Without the note its coins would be lost, as the
  // store already has the mail as claimed.
  EXPECT_NE(MailboxSaves::PendingClaim().Get(), "");
  g->items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  // A new ItemManager does not pay by itself; SettlePendingClaim does, and returns true only when
  // it has granted something.
  EXPECT_EQ(g->Coins(), coins);
  EXPECT_TRUE(g->Ok(g->mailbox->SettlePendingClaim()));
  EXPECT_EQ(g->Coins(), coins + 40);
  EXPECT_FALSE(g->Ok(g->mailbox->SettlePendingClaim()));
  EXPECT_EQ(g->Coins(), coins + 40);

  // A noted claim whose write never happened is dropped, and the next claim goes on.
  g->Add(Mail(false, false, {{"Coin", -1, 5}}, 200));
  MailEntry second = g->Box()[0];
  // Writes a note by hand for a claim the store knows nothing of. Paying it would be wrong, and
  // keeping it would block the mail. The 45 coins below are the 40 settled earlier and the 5 of
  // this claim.
  MailboxSaves::PendingClaim().Set(pf::Json{{"token", "lost"}, {"refs", {second.docRef}}, {"rewards", pf::Json::array()}}.dump());
  EXPECT_EQ(g->Ok(g->mailbox->ClaimMailAsync(second)).outcome, ClaimOutcome::Claimed);
  EXPECT_EQ(g->Coins(), coins + 45);
}

TEST_P(MailboxTest, TwoGamesOfOneAccountClaimingOneMailAtOnceArePaidOnce) {
  auto a = NewGame("a");
  // The session of a makes this the same account, while the folder of its own gives it a separate
  // balance. Payments can thus be told apart.
  auto b = NewGame("b", nullptr, a->cloud->Session());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    b->runner.engine().MakeCurrent();
    int coinsB = b->Coins();
    a->runner.engine().MakeCurrent();
    int coinsA = a->Coins();
    a->Ok(a->mailbox->ClearAllMailsAsync(a->uid));
    a->Add(Mail(false, false, {{"Coin", -1, 100}}, 100));
    MailEntry mail = a->Box()[0];
    // One claims one mail, the other claims all, at the same moment.
    a->runner.engine().MakeCurrent();
    // Both claims are started before either engine is stepped again, so neither can finish before
    // the other has begun.
    auto single = a->mailbox->ClaimMailAsync(mail);
    b->runner.engine().MakeCurrent();
    auto all = b->mailbox->BatchClaimRewardsAsync(b->uid);
    // StepUntilReal would drive only one game, so the two are stepped in turn here. The bound ends
    // a hanging test after 20000 rounds, at least 10 seconds of sleep.
    for (int i = 0; i < 20000 && !(single.IsDone() && all.IsDone()); ++i) {
      a->runner.engine().MakeCurrent();
      a->runner.Step();
      b->runner.engine().MakeCurrent();
      b->runner.Step();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Losing the race is not an error: both tasks have to succeed, and the loser simply gets no
    // coins.
    ASSERT_TRUE(single.Succeeded()) << single.Error();
    ASSERT_TRUE(all.Succeeded()) << all.Error();
    a->runner.engine().MakeCurrent();
    int paidA = a->Coins() - coinsA;
    b->runner.engine().MakeCurrent();
    int paidB = b->Coins() - coinsB;
    EXPECT_EQ(paidA + paidB, 100);
    // Ties the outcome to the money: the single claim reports Claimed exactly when game a was paid
    // the 100 coins.
    EXPECT_EQ(single.Result().outcome == ClaimOutcome::Claimed, paidA == 100);
  }
}

TEST_P(MailboxTest, TheListenerDeliversSnapshotsAndTrimsAnOverfullBox) {
  auto g = NewGame("a");
  Values::IsReleaseVersion = false;
  OrvikStat::SetTrimmedUid(g->uid);
  std::vector<int> pending, sizes;
  int calls = 0;
  auto id = g->mailbox->AddMailboxListener([&](const MailList* snapshot) {
    ++calls;
    // Before the first snapshot the listener is called with null. Such calls are counted but leave
    // pending and sizes empty, which the wait below uses to see the first real snapshot.
    if (!snapshot) return;
    pending.push_back(MailboxManager::GetUnreadOrUnclaimedMailNumber(snapshot));
    sizes.push_back(static_cast<int>(snapshot->size()));
  });
  EXPECT_EQ(calls, 1);  // at once, with no snapshot yet
  EXPECT_TRUE(pending.empty());
  g->mailbox->Init();  // a second start during the wait: still one listener
  ASSERT_TRUE(StepUntilReal(g->runner, [&] { return g->mailbox->isInitialized && !pending.empty(); }));
  EXPECT_EQ(pending.back(), 0);
  // Limit 5 without the release flag: a sixth mail brings a trim of the oldest claimed one.
  AddTestMails(*g, {1, 2, 1, 1});
  ASSERT_TRUE(StepUntilReal(g->runner, [&] { return g->mailbox->querySnapshot && g->mailbox->querySnapshot->size() == 5; }));
  // Forgets the snapshots from filling the box, so the 6 and the final 5 can only come from the
  // mail added next.
  sizes.clear();
  g->Add(Mail(false, true, {{"Gem", -1, 10}}, 1'900'000'000));
  // Subscribers see the over-full box first, then the trimmed one.
  auto trimmedAfterFull = [&] {
    auto six = std::find(sizes.begin(), sizes.end(), 6);
    return six != sizes.end() && sizes.back() == 5;
  };
  ASSERT_TRUE(StepUntilReal(g->runner, trimmedAfterFull));
  const MailList& trimmed = *g->mailbox->querySnapshot;
  EXPECT_EQ(CountsOf(trimmed), (Counts{1, 2, 1, 1}));
  // The new claimed mail is dated after the test mails, so the trim takes the older claimed one.
  // The counts stay the same, and only the date in front tells which one went.
  EXPECT_EQ(trimmed.front().mail.Date.seconds, 1'900'000'000);  // the older claimed one went
  EXPECT_EQ(g->Box().size(), 5u);
  EXPECT_EQ(pending.back(), 4);  // the unread ones (a claimed one too) and the unclaimed reward mail
  g->mailbox->RemoveMailboxListener(id);
  int before = calls;
  g->Add(Mail(false, false, {}, 5));
  // Half a second of frames gives a wrongly kept listener time to be called for the new mail.
  StepFor(g->runner, 0.5);
  EXPECT_EQ(calls, before);
  OrvikStat::ClearTrimmedUid();
}

// A mail is pending while it is unread or has an unclaimed reward. It is removable once claimed,
// or once read when it has no reward. The last row is both: claimed but never read.
TEST(MailboxStatesTest, PendingAndRemovableFollowReadClaimedAndRewards) {
  struct Case {
    bool isRead, isClaimed, rewards, pending, removable;
  } cases[] = {
      {false, false, false, true, false}, {true, false, false, false, true}, {true, false, true, true, false},
      {false, false, true, true, false},  {true, true, true, false, true},   {false, true, true, true, true},
  };
  for (auto& c : cases) {
    FirestoreMail m = Mail(c.isRead, c.isClaimed, c.rewards ? std::vector<FirestoreReward>{{"Coin", -1, 1}} : std::vector<FirestoreReward>{}, 0);
    EXPECT_EQ(MailboxManager::IsPending(m), c.pending) << c.isRead << c.isClaimed << c.rewards;
    EXPECT_EQ(MailboxManager::IsRemovable(m), c.removable) << c.isRead << c.isClaimed << c.rewards;
  }
  // Without a snapshot the count is 0, so a caller may ask before the first one arrives.
  EXPECT_EQ(MailboxManager::GetUnreadOrUnclaimedMailNumber(nullptr), 0);
}

// Runs each MailboxTest twice, against the back-end in process and against the server.
// MailboxStatesTest uses neither and runs once.
INSTANTIATE_TEST_SUITE_P(BothWays, MailboxTest, ::testing::Values(Way::Embedded, Way::Remote), WayName);

}  // namespace
