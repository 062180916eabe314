/*
 * Mirrors a player's cloud mailbox and turns mail rewards into owned items. After Init a coroutine
 * waits for the uid; from then on one listener passes snapshots to the subscribers through
 * Deliver. A claim has a fixed order: note it in the saves, mark the mails in the cloud on
 * condition that they are unclaimed, then grant the rewards and clear the note in one change.
 * SettlePendingClaim finishes a claim that stopped between those steps, and Claim runs it before
 * starting another. claiming_ turns away a second claim while a write is under way.
 */
#include "social/mailbox/mailbox_manager.h"

#include <algorithm>
#include <climits>
#include <random>

#include "economy/item_manager.h"
#include "foundation/backend_client.h"
#include "foundation/foundation_saves.h"
#include "foundation/values.h"
#include "online/firestore_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"

using pf::Json;
using pf::cloud::DocumentSnapshot;
using pf::cloud::WriteBatch;
namespace V = pf::cloud::Value;

namespace {

// The most deletes RemoveMailsUntilLimit puts in one batch: 1200 deletes go out as 500, 500 and
// 200.
constexpr size_t kWritesPerBatch = 500;
constexpr int kClaimAllAttempts = 3;

// The document's path becomes docRef, the address that later updates and deletes of this mail use.
MailEntry EntryOf(const DocumentSnapshot& doc) { return {FirestoreMail::FromFields(doc.fields), doc.path}; }

// The sort is stable, so mails with equal dates keep the order they were read in.
void SortNewestFirst(MailList& list) {
  std::stable_sort(list.begin(), list.end(), [](const MailEntry& a, const MailEntry& b) { return a.mail.Date > b.mail.Date; });
}

// Sixteen random hex digits, 64 bits in all, that mark one claim. The token is written both to the
// local note and to the mails, and a match between them proves later that the claim reached the
// cloud.
std::string NewToken() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static const char* hex = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 16; ++i) token += hex[random() % 16];
  return token;
}

// Adds each record to the list under its kind and id, in the order the keys first appear.
void MergeInto(std::vector<IapPack::IapReward>& merged, const std::vector<IapPack::IapReward>& rewards) {
  for (auto& reward : rewards) {
    auto same = std::find_if(merged.begin(), merged.end(), [&](const IapPack::IapReward& r) {
      return r.entityType == reward.entityType && r.id == reward.id;
    });
    if (same == merged.end())
      merged.push_back(reward);
    else
      same->amount = static_cast<int>(std::min<long long>(static_cast<long long>(same->amount) + reward.amount, INT_MAX));
  }
}

// A claim also marks the mail as read. The token is left out for mails that are merely marked,
// because no reward hangs on them.
Json ClaimFields(const std::string& token) {
  Json fields = {{"IsRead", V::Boolean(true)}, {"IsClaimed", V::Boolean(true)}};
  if (!token.empty()) fields["ClaimToken"] = V::String(token);
  return fields;
}

const Json kUnclaimed = {{"IsClaimed", V::Boolean(false)}};

// Grants the rewards and clears the noted claim in one saved change.
bool GrantAndForget(const std::vector<IapPack::IapReward>& rewards) {
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("mail rewards not granted: no item manager; the claim is kept to settle later");
    return false;
  }
  // Clearing the note travels in the same change as the rewards. As two saves, a stop between them
  // would leave rewards granted with the note still there, and the next settlement would grant
  // them again.
  EconomyChange forget;
  forget.textSets.emplace_back(MailboxSaves::PendingClaim().key(), "");
  if (items->GetIapRewards(rewards, forget)) return true;
  // A lasting refusal would repeat on each try and block later claims behind the note, so the note
  // is dropped. After another refusal it stays for a later attempt.
  if (items->LastRefusal() == ItemManager::Refusal::Lasting) {
    pf::Log::Error("mail rewards cannot be granted; the claim is dropped");
    MailboxSaves::PendingClaim().Set("");
  }
  return false;
}

}  // namespace

// ---- set-up ----

void MailboxManager::Awake() {
  isInitialized = false;
  KeepAcrossLoadsOrDestroy("MailboxManager");
}

void MailboxManager::OnDestroy() {
  pf::Log::Info("mailbox listener is stopped!");
  mailboxListener.Remove();
}

// A cloud set in cloud_ takes precedence over the shared backend client.
pf::cloud::DocumentStore MailboxManager::db() { return pf::cloud::DocumentStore(cloud_ ? *cloud_ : BackendClient::Get()); }

void MailboxManager::Init() {
  // isInitialized turns true only once the uid has arrived, not when Init returns.
  if (isInitialized) return;
  Init(Orvik::FireStoreManager::CountryName(RegionSaves::Country().Get()), Values::IsReleaseVersion);
}

void MailboxManager::Init(const std::string& countryName, bool isReleaseVersion) {
  // With the country "Spain" this gives "Spain_users" in a release and "Spain_temp_users"
  // otherwise, which keeps test mail apart from real players' mail.
  userCollectionRef = countryName + "_" + (isReleaseVersion ? "users" : "temp_users");
  StartCoroutine(WaitForUidResponded());
}

pf::Routine MailboxManager::WaitForUidResponded() {
  pf::Log::Info("Wait for uid response");
  while (OrvikStat::TrimmedUid().empty()) co_await pf::NextFrame{};
  // Picks up a claim that an earlier run left unfinished. The result is not awaited, so the box
  // can be watched while the settlement is still under way.
  if (!MailboxSaves::PendingClaim().Get().empty()) SettlePendingClaim();
  listenUid_ = OrvikStat::TrimmedUid();
  pf::Log::Info("mailbox is initialized!");
  isInitialized = true;
  // The box is watched once a view wants it (the map's notice button does).
  if (!subscribers_->empty()) StartListener(listenUid_, Values::MAIL_NUMBER_LIMIT());
}

// ---- listener and subscribers ----

MailboxManager::SubscriberId MailboxManager::AddMailboxListener(Subscriber onMailsReceived) {
  pf::Log::Info("Add mailbox listener");
  SubscriberId id = nextSubscriber_++;
  // The list is copied, changed and swapped in, not edited in place. Deliver may be looping over
  // the old one at this moment, and a push_back there would invalidate its iterators.
  auto list = std::make_shared<std::vector<Subscription>>(*subscribers_);
  list->push_back({id, onMailsReceived});
  subscribers_ = list;
  // Covers subscribers that come after initialisation; earlier ones get their listener at the end
  // of WaitForUidResponded.
  if (isInitialized && !mailboxListener.Active() && !listenUid_.empty()) StartListener(listenUid_, Values::MAIL_NUMBER_LIMIT());
  // The new subscriber is called at once with the last snapshot, or with null before the first one
  // has arrived, so it has to accept null.
  if (onMailsReceived) onMailsReceived(querySnapshot ? &*querySnapshot : nullptr);
  return id;
}

// A subscriber removed during a delivery may still get that snapshot, because Deliver goes on with
// the list it started with. The cloud listener keeps running even when the last subscriber leaves.
void MailboxManager::RemoveMailboxListener(SubscriberId id) {
  auto list = std::make_shared<std::vector<Subscription>>(*subscribers_);
  list->erase(std::remove_if(list->begin(), list->end(), [&](const Subscription& s) { return s.id == id; }), list->end());
  subscribers_ = list;
}

void MailboxManager::ReAddMailboxListener(const std::string& uid) {
  // The old listener has to go first: StartListener returns without doing anything while one is
  // active.
  mailboxListener.Remove();
  listenUid_ = uid;
  StartListener(uid, Values::MAIL_NUMBER_LIMIT());
}

void MailboxManager::StartListener(const std::string& uid, int limit) {
  if (mailboxListener.Active()) return;
  // The query has no limit of its own, which is how Deliver can notice that the box has outgrown
  // it.
  pf::cloud::Query query;
  query.collection = GetMailCollectionRef(uid);
  query.orderBy = "Date";
  query.descending = true;
  pf::Ref<MailboxManager> self(this);
  mailboxListener = db().Listen(query, [self, uid, limit](const std::vector<DocumentSnapshot>& docs) {
    if (!self) return;
    MailList snapshot;
    for (auto& doc : docs) snapshot.push_back(EntryOf(doc));
    self->Deliver(snapshot, uid, limit);
  });
}

void MailboxManager::Deliver(const MailList& snapshot, const std::string& uid, int limit) {
  pf::Log::Info("mailbox snapshot is received");
  auto subscribers = subscribers_;  // a subscriber may subscribe or leave meanwhile
  for (auto& s : *subscribers)
    if (s.fn) s.fn(&snapshot);
  querySnapshot = snapshot;
  // Trimming comes after the subscribers have seen the full snapshot. Its result is not awaited.
  if (static_cast<int>(snapshot.size()) > limit) {
    pf::Log::Error("start remove mails until limit : " + std::to_string(limit));
    RemoveMailsUntilLimit(uid, limit, false);
  }
}

int MailboxManager::GetUnreadOrUnclaimedMailNumber(const MailList* snapshot) {
  if (!snapshot) return 0;
  return static_cast<int>(std::count_if(snapshot->begin(), snapshot->end(), [](const MailEntry& e) { return IsPending(e.mail); }));
}

// ---- reads and plain writes ----

Orvik::RemoteTask<MailList> MailboxManager::ReadBox(const std::string& uid, bool ordered) {
  Orvik::RemoteTask<MailList> task;
  pf::cloud::Query query;
  query.collection = GetMailCollectionRef(uid);
  if (ordered) {
    query.orderBy = "Date";
    query.descending = true;
  }
  db().Run(query, [task](const std::vector<DocumentSnapshot>* docs, const std::string& error) {
    if (!docs) {
      pf::Log::Warning("reading the mailbox failed: " + error);
      return task.Fail(error);
    }
    MailList list;
    for (auto& doc : *docs)
      if (doc.exists) list.push_back(EntryOf(doc));
    task.Complete(std::move(list));
  });
  return task;
}

Orvik::RemoteTask<> MailboxManager::CommitTask(const WriteBatch& batch) {
  Orvik::RemoteTask<> task;
  // An empty batch succeeds without a write, so callers with nothing to delete need no check of
  // their own.
  if (batch.writes().empty()) {
    task.Complete();
    return task;
  }
  db().Commit(batch, [task](const std::string& error) {
    if (!error.empty()) return task.Fail(error);
    task.Complete();
  });
  return task;
}

Orvik::RemoteTask<MailList> MailboxManager::GetAllMailsAsync(const std::string& uid) {
  Orvik::RemoteTask<MailList> task;
  ReadBox(uid, false).Then([task](const Orvik::RemoteTask<MailList>& read) {
    if (read.Failed()) return task.Fail(read.Error());
    MailList list = read.Result();
    SortNewestFirst(list);
    task.Complete(std::move(list));
  });
  return task;
}

// Deletes mails beyond the limit and yields those kept, newest first. With waitForMailRemoval the
// task ends after the last batch has answered and fails if one of them failed; without it the task
// completes at once and a failed delete is not reported.
Orvik::RemoteTask<MailList> MailboxManager::RemoveMailsUntilLimit(const std::string& uid, int limit, bool waitForMailRemoval) {
  Orvik::RemoteTask<MailList> task;
  pf::Ref<MailboxManager> self(this);
  ReadBox(uid, true).Then([self, task, limit, waitForMailRemoval](const Orvik::RemoteTask<MailList>& read) {
    if (read.Failed()) return task.Fail(read.Error());
    const MailList& box = read.Result();
    if (static_cast<int>(box.size()) <= limit || !self) return task.Complete(box);
    // Unclaimed reward mails all stay; the others fill what is left of the limit in this order.
    MailList kept, others[3];
    for (auto& e : box) {
      const FirestoreMail& m = e.mail;
      // The groups fill up in this order: mails without a reward that are unread, then read ones,
      // then mails whose reward is claimed. With a limit of 50, 20 unclaimed, 10 unread, 15 read
      // and 15 claimed mails, room is 30, so all but 10 of the claimed ones stay.
      if (m.HasReward() && !m.IsClaimed) kept.push_back(e);
      else if (!m.HasReward()) others[m.IsRead ? 1 : 0].push_back(e);
      else others[2].push_back(e);
    }
    // Starting with one batch, even an empty one, makes sure that a commit answers and the task
    // can complete when there is nothing to delete.
    std::vector<WriteBatch> batches(1);
    // The comparison comes first because the subtraction is unsigned: 60 unclaimed mails under a
    // limit of 50 would otherwise wrap to a huge room. They all stay, and the box remains over the
    // limit.
    size_t room = limit > static_cast<int>(kept.size()) ? limit - kept.size() : 0;
    for (auto& group : others)
      for (auto& e : group) {
        if (room > 0) {
          kept.push_back(e);
          --room;
          continue;
        }
        if (batches.back().writes().size() >= kWritesPerBatch) batches.emplace_back();
        batches.back().Delete(e.docRef);
      }
    SortNewestFirst(kept);
    // The count is complete before the first commit, so an immediate answer cannot bring it to
    // zero early. It is shared because each callback holds its own copies.
    auto left = std::make_shared<size_t>(batches.size());
    auto failed = std::make_shared<std::string>();
    for (auto& batch : batches)
      self->CommitTask(batch).Then([task, kept, left, failed, waitForMailRemoval](const Orvik::RemoteTask<>& commit) {
        if (commit.Failed()) *failed = commit.Error();
        if (--*left == 0 && waitForMailRemoval) failed->empty() ? task.Complete(kept) : task.Fail(*failed);
      });
    if (!waitForMailRemoval) task.Complete(kept);
  });
  return task;
}

Orvik::RemoteTask<> MailboxManager::AddMailAsync(const std::string& uid, const FirestoreMail& mail) {
  Orvik::RemoteTask<> task;
  db().Add(GetMailCollectionRef(uid), mail.ToFields(), [task](const std::string&, const std::string& error) {
    if (!error.empty()) return task.Fail(error);
    task.Complete();
  });
  return task;
}

Orvik::RemoteTask<> MailboxManager::RemoveMailAsync(const std::string& mailDocRef) { return CommitTask(WriteBatch().Delete(mailDocRef)); }

// Nobody waits for this write; a failure is logged and the mail simply stays unread.
void MailboxManager::ReadMailAsync(const std::string& mailDocRef) {
  db().Update(mailDocRef, {{"IsRead", V::Boolean(true)}}, [mailDocRef](const std::string& error) {
    if (!error.empty()) pf::Log::Warning("marking the mail " + mailDocRef + " read failed: " + error);
  });
}

Orvik::RemoteTask<> MailboxManager::DeleteAll(const std::string& uid, bool removableOnly) {
  Orvik::RemoteTask<> task;
  pf::Ref<MailboxManager> self(this);
  ReadBox(uid, false).Then([self, task, removableOnly](const Orvik::RemoteTask<MailList>& read) {
    if (read.Failed()) return task.Fail(read.Error());
    if (!self) return task.Fail("the mailbox is gone");
    WriteBatch batch;
    for (auto& e : read.Result())
      if (!removableOnly || IsRemovable(e.mail)) batch.Delete(e.docRef);
    self->CommitTask(batch).Then([task](const Orvik::RemoteTask<>& commit) {
      commit.Failed() ? task.Fail(commit.Error()) : task.Complete();
    });
  });
  return task;
}

Orvik::RemoteTask<> MailboxManager::ClearAllMailsAsync(const std::string& uid) { return DeleteAll(uid, false); }
Orvik::RemoteTask<> MailboxManager::RemoveReadAndClaimedMails(const std::string& uid) { return DeleteAll(uid, true); }

// ---- claims ----

std::optional<std::vector<IapPack::IapReward>> MailboxManager::CheckedRewards(const FirestoreMail& mail) {
  std::vector<IapPack::IapReward> out;
  if (!mail.Rewards) return out;
  for (auto& stored : *mail.Rewards) {
    auto reward = stored.ToPellmoraReward();  // logs an unknown kind or an amount out of range
    ItemManager* items = ItemManager::Instance();
    bool known = reward && reward->IsGrantable() &&
                 (reward->entityType != EntityType::Item || !items || items->GetItemById(reward->id)) &&
                 (reward->entityType != EntityType::Booster || reward->id < ItemManager::kBoosterCount);
    if (!known) {
      pf::Log::Error("a mail reward is refused (" + stored.rewardType + " x" + std::to_string(stored.amount) +
                     "): the mail stays unclaimed");
      return std::nullopt;
    }
    out.push_back(*reward);
  }
  return out;
}

// Each mail in mails must have passed CheckedRewards, since its result is dereferenced without a
// test below. Mails in alsoMark are marked read and claimed without a grant. done is called
// through the task, also when the claim has to wait for an earlier one.
void MailboxManager::Claim(const std::vector<MailEntry>& mails, const std::vector<MailEntry>& alsoMark,
                           std::function<void(const Orvik::RemoteTask<ClaimResult>&)> done) {
  Orvik::RemoteTask<ClaimResult> task;
  task.Then(done);
  if (claiming_) return task.Fail("a claim is in progress");
  pf::Ref<MailboxManager> self(this);
  if (!MailboxSaves::PendingClaim().Get().empty()) {
    // An earlier claim is settled first; then this one goes on, or fails when it cannot be settled.
    SettlePendingClaim().Then([self, mails, alsoMark, done, task](const Orvik::RemoteTask<bool>& settled) {
      if (!self || settled.Failed() || !MailboxSaves::PendingClaim().Get().empty())
        return task.Fail("an earlier claim is not settled yet");
      self->Claim(mails, alsoMark, [task](const Orvik::RemoteTask<ClaimResult>& t) {
        t.Failed() ? task.Fail(t.Error()) : task.Complete(t.Result());
      });
    });
    return;
  }
  std::vector<IapPack::IapReward> rewards;
  for (auto& e : mails) MergeInto(rewards, *CheckedRewards(e.mail));
  std::string token = mails.empty() ? "" : NewToken();
  WriteBatch batch;
  Json refs = Json::array();
  for (auto& e : mails) {
    batch.UpdateWhen(e.docRef, kUnclaimed, ClaimFields(token));
    refs.push_back(e.docRef);
  }
  for (auto& e : alsoMark) batch.Update(e.docRef, ClaimFields(""));
  if (batch.writes().empty()) return task.Complete({ClaimOutcome::Claimed, {}});
  // The note is saved before the write goes out. If the game stops after the cloud has marked the
  // mails but before the grant, this is the only local record of what is owed.
  if (!mails.empty()) {
    Json list = Json::array();
    for (auto& r : rewards) list.push_back(Json::parse(r.ToJson().dump()));
    MailboxSaves::PendingClaim().Set(Json{{"token", token}, {"refs", refs}, {"rewards", list}}.dump());
  }
  claiming_ = true;
  // There are three answers: an error leaves the result unknown and keeps the note, written ==
  // false means a mail was no longer unclaimed, and written == true leads to the grant.
  db().CommitWhen(batch, [self, task, rewards, hasMails = !mails.empty()](bool written, const std::string& error) {
    if (self) self->claiming_ = false;
    if (!error.empty()) {
      // The write may have gone through with its answer lost: the noted claim settles it.
      pf::Log::Warning("the mail claim failed: " + error);
      return task.Fail(error);
    }
    if (!written) {
      pf::Log::Info("a mail was claimed meanwhile: nothing granted");
      // Nothing was written, so there is nothing to settle and the note must not hold up the next
      // claim.
      if (hasMails) MailboxSaves::PendingClaim().Set("");
      return task.Complete({ClaimOutcome::AlreadyClaimed, {}});
    }
    if (!hasMails) return task.Complete({ClaimOutcome::Claimed, {}});
    // The mails are already marked claimed in the cloud here. Unless the refusal was lasting, the
    // note remains and SettlePendingClaim grants the rewards later.
    if (!GrantAndForget(rewards)) return task.Complete({ClaimOutcome::NotGranted, {}});
    task.Complete({ClaimOutcome::Claimed, rewards});
  });
}

Orvik::RemoteTask<ClaimResult> MailboxManager::ClaimMailAsync(const MailEntry& entry) {
  Orvik::RemoteTask<ClaimResult> task;
  if (entry.mail.IsClaimed) {
    task.Complete({ClaimOutcome::AlreadyClaimed, {}});
    return task;
  }
  // Checked before anything is written, so a mail with a bad reward stays unclaimed in the cloud.
  if (!CheckedRewards(entry.mail)) {
    task.Complete({ClaimOutcome::Refused, {}});
    return task;
  }
  Claim({entry}, {}, [task](const Orvik::RemoteTask<ClaimResult>& t) { t.Failed() ? task.Fail(t.Error()) : task.Complete(t.Result()); });
  return task;
}

// Claims every acceptable reward mail in one go and marks the rest of the box as read and claimed,
// apart from mails with a bad reward. Each attempt reads the box afresh, because the mails may
// have changed since the last one.
Orvik::RemoteTask<std::vector<IapPack::IapReward>> MailboxManager::BatchClaimRewardsAsync(const std::string& uid) {
  Orvik::RemoteTask<std::vector<IapPack::IapReward>> task;
  pf::Ref<MailboxManager> self(this);
  auto attempt = std::make_shared<std::function<void(int)>>();
  *attempt = [self, task, uid, attempt](int left) {
    if (!self) return task.Fail("the mailbox is gone");
    self->ReadBox(uid, false).Then([self, task, left, attempt](const Orvik::RemoteTask<MailList>& read) {
      if (read.Failed() || !self) return task.Fail(read.Failed() ? read.Error() : "the mailbox is gone");
      std::vector<MailEntry> claim, mark;
      for (auto& e : read.Result()) {
        const FirestoreMail& m = e.mail;
        if (m.HasReward() && !m.IsClaimed) {
          if (CheckedRewards(m)) claim.push_back(e);  // a bad one stays as it is
        } else if (!m.IsRead || !m.IsClaimed) {
          mark.push_back(e);
        }
      }
      self->Claim(claim, mark, [task, left, attempt](const Orvik::RemoteTask<ClaimResult>& t) {
        if (t.Failed()) return task.Fail(t.Error());
        switch (t.Result().outcome) {
          case ClaimOutcome::Claimed: return task.Complete(t.Result().rewards);
          case ClaimOutcome::AlreadyClaimed:
            // Another device took a mail meanwhile: read again and claim what is left.
            if (left > 1) return (*attempt)(left - 1);
            return task.Fail("the mails kept changing while they were claimed");
          default: return task.Fail("the mail rewards could not be granted");
        }
      });
    });
  };
  (*attempt)(kClaimAllAttempts);
  // The function captures the shared pointer that owns it, a cycle that would keep it alive for
  // good. Emptying it when the task ends frees it.
  task.Then([attempt](const auto&) { *attempt = nullptr; });  // ends the self-reference
  return task;
}

// Yields true when the noted rewards were granted and false otherwise; it fails if the mails could
// not be read. False does not prove the note is gone, since a refused grant can keep it, which is
// why Claim looks at the note again afterwards.
Orvik::RemoteTask<bool> MailboxManager::SettlePendingClaim() {
  Orvik::RemoteTask<bool> task;
  std::string noted = MailboxSaves::PendingClaim().Get();
  if (noted.empty()) {
    task.Complete(false);
    return task;
  }
  std::string why;
  auto parsed = pf::TryParseJson(noted, why);
  std::vector<IapPack::IapReward> rewards;
  bool readable = parsed && parsed->is_object() && (*parsed)["token"].is_string() && (*parsed)["refs"].is_array() &&
                  !(*parsed)["refs"].empty() && (*parsed)["refs"][0].is_string() && (*parsed)["rewards"].is_array();
  if (readable)
    for (auto& r : (*parsed)["rewards"]) {
      auto reward = IapPack::IapReward::FromJson(r);
      if (!reward) readable = false;
      else rewards.push_back(*reward);
    }
  // An unreadable note could never be settled and would block each later claim, so it is dropped.
  if (!readable) {
    pf::Log::Error("the noted mail claim is unreadable and is dropped: " + noted);
    MailboxSaves::PendingClaim().Set("");
    task.Complete(false);
    return task;
  }
  std::string token = (*parsed)["token"];
  std::vector<std::string> refs;
  for (auto& r : (*parsed)["refs"])
    if (r.is_string()) refs.push_back(r);
  pf::cloud::Query query;
  // Cutting the first path at its last slash gives the collection: "a/b/mails/x" becomes
  // "a/b/mails". The note thus leads to the right box without a uid.
  query.collection = refs[0].substr(0, refs[0].rfind('/'));
  db().Run(query, [task, token, refs, rewards, noted](const std::vector<DocumentSnapshot>* docs, const std::string& error) {
    if (!docs) return task.Fail(error);  // kept for a later try
    // Two settlements can be under way at once. Comparing with the text read at the start keeps
    // the slower one from granting the same rewards again.
    if (MailboxSaves::PendingClaim().Get() != noted) return task.Complete(false);  // settled meanwhile
    // One matching mail is enough, as the marks of a claim go out in one batch with the same
    // token. A mail claimed by another device carries a different token and does not count.
    bool ours = std::any_of(docs->begin(), docs->end(), [&](const DocumentSnapshot& d) {
      return std::find(refs.begin(), refs.end(), d.path) != refs.end() && d.Get("ClaimToken") == token;
    });
    if (!ours) {
      pf::Log::Info("the noted mail claim was not written: nothing to grant");
      MailboxSaves::PendingClaim().Set("");
      return task.Complete(false);
    }
    pf::Log::Info("a mail claim left unfinished is granted now");
    task.Complete(GrantAndForget(rewards));
  });
  return task;
}
