#pragma once
// The player's reward mails in the cloud: one live listener on the box ("mails" under the user
// document, newest first) that hands every snapshot to its subscribers and trims the box, and the
// read, claim, delete, claim-all and clean-up writes. Kept across scenes; the listener starts
// once the player id is known and a view has subscribed.
//
// Claims are conditional writes (only while the mail is unclaimed), awaited before anything is
// granted, and they grant here: the claim is noted locally first (MailboxSaves::PendingClaim) with
// a token the write puts into the mail, so a kill between the write and the grant is settled at
// the next start (granted when the mail carries the token, dropped otherwise), and a second device
// of the same account never gets the same mail paid.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "economy/firestore_mail.h"
#include "economy/iap_reward.h"
#include "foundation/remote_task.h"
#include "foundation/saved_value.h"
#include "foundation/singleton.h"
#include "platform/cloud/documents.h"
#include "platform/core/routine.h"

struct MailboxSaves {
  // The claim in flight: {"token", "refs": [...], "rewards": [...]}; "" when none.
  static SavedValue<std::string> PendingClaim() { return {"__PendingMailClaim__", ""}; }
};

// A mail with its document path, the mail's identity for the screens.
struct MailEntry {
  FirestoreMail mail;
  std::string docRef;
};
using MailList = std::vector<MailEntry>;

// What a claim did: Claimed (the write marked it and rewards were granted), AlreadyClaimed (the
// write found it claimed: nothing granted), Refused (a reward of the mail is bad: nothing written
// or granted, the mail stays), NotGranted (written, but the grant failed: kept to settle later).
enum class ClaimOutcome { Claimed, AlreadyClaimed, Refused, NotGranted };
struct ClaimResult {
  ClaimOutcome outcome = ClaimOutcome::Refused;
  std::vector<IapPack::IapReward> rewards;  // granted
};

class MailboxManager : public Singleton<MailboxManager> {
 public:
  using Subscriber = std::function<void(const MailList* snapshot)>;
  using SubscriberId = long long;

  bool isInitialized = false;
  std::string userCollectionRef;
  pf::cloud::ListenerRegistration mailboxListener;
  std::optional<MailList> querySnapshot;

  void Awake() override;
  void OnDestroy() override;
  // The client the manager talks through (the game's one unless set).
  void SetCloud(std::shared_ptr<pf::cloud::Cloud> cloud) { cloud_ = std::move(cloud); }
  pf::cloud::DocumentStore db();

  // Once: the region's collection and the release flag, then the wait for the player id.
  void Init();
  void Init(const std::string& countryName, bool isReleaseVersion);
  std::string GetMailCollectionRef(const std::string& uid) const { return userCollectionRef + "/" + uid + "/mails"; }

  // Subscribes and calls it at once with the last snapshot (null before the first); the first
  // subscriber after the player id is known starts the live listener.
  SubscriberId AddMailboxListener(Subscriber onMailsReceived);
  void RemoveMailboxListener(SubscriberId id);
  // Replaces the live listener by one on uid's box.
  void ReAddMailboxListener(const std::string& uid);

  // unread; or read, not claimed and with rewards.
  static bool IsPending(const FirestoreMail& mail) { return !mail.IsRead || (!mail.IsClaimed && mail.HasReward()); }
  // claimed; or read without rewards.
  static bool IsRemovable(const FirestoreMail& mail) { return mail.IsClaimed || (mail.IsRead && !mail.HasReward()); }
  static int GetUnreadOrUnclaimedMailNumber(const MailList* snapshot);

  Orvik::RemoteTask<MailList> GetAllMailsAsync(const std::string& uid);
  // Trims the box to `limit` mails and gives those that stay, newest first. Claimed reward mails
  // go first, then read information mails, then unread ones, the oldest first within each; an
  // unclaimed reward mail is never deleted, so such mails may hold the box above the limit.
  Orvik::RemoteTask<MailList> RemoveMailsUntilLimit(const std::string& uid, int limit, bool waitForMailRemoval);
  Orvik::RemoteTask<> AddMailAsync(const std::string& uid, const FirestoreMail& mail);
  Orvik::RemoteTask<> RemoveMailAsync(const std::string& mailDocRef);
  // Marks the mail read; not waited for.
  void ReadMailAsync(const std::string& mailDocRef);
  // Claims one mail and grants its rewards (see the top of the file); fails when the write
  // failed, with nothing granted and the mail claimable.
  Orvik::RemoteTask<ClaimResult> ClaimMailAsync(const MailEntry& entry);
  // Claims every unclaimed mail and grants the rewards of those its write marked, merged by kind
  // and id (in the order they first appear); every other mail is marked read and claimed too.
  // Mails with a bad reward stay as they are.
  Orvik::RemoteTask<std::vector<IapPack::IapReward>> BatchClaimRewardsAsync(const std::string& uid);
  Orvik::RemoteTask<> ClearAllMailsAsync(const std::string& uid);
  Orvik::RemoteTask<> RemoveReadAndClaimedMails(const std::string& uid);
  // Settles a claim a kill or a lost answer left behind; done gets whether it granted.
  Orvik::RemoteTask<bool> SettlePendingClaim();

  // The rewards of a mail, each checked (known kind, amount in range); none when one is bad.
  static std::optional<std::vector<IapPack::IapReward>> CheckedRewards(const FirestoreMail& mail);

 private:
  struct Subscription {
    SubscriberId id;
    Subscriber fn;
  };
  void StartListener(const std::string& uid, int limit);
  pf::Routine WaitForUidResponded();
  void Deliver(const MailList& snapshot, const std::string& uid, int limit);
  // Reads the box (ordered newest first when `ordered`).
  Orvik::RemoteTask<MailList> ReadBox(const std::string& uid, bool ordered);
  Orvik::RemoteTask<> CommitTask(const pf::cloud::WriteBatch& batch);
  Orvik::RemoteTask<> DeleteAll(const std::string& uid, bool removableOnly);
  // Notes, writes and grants one claim of these mails; attempts left for claim-all's re-reads.
  void Claim(const std::vector<MailEntry>& mails, const std::vector<MailEntry>& alsoMark,
             std::function<void(const Orvik::RemoteTask<ClaimResult>&)> done);

  std::shared_ptr<pf::cloud::Cloud> cloud_;
  std::shared_ptr<const std::vector<Subscription>> subscribers_ = std::make_shared<std::vector<Subscription>>();
  SubscriberId nextSubscriber_ = 1;
  bool claiming_ = false;
  std::string listenUid_;  // the box watched (once a subscriber wants it)
};
