#pragma once
// Developer self-test of the mailbox store: six cases against the MailboxManager of the same
// object (adding and clearing, trimming to a limit, reading, claiming, the clean-up, claim-all),
// each logged as "Testing function <name>..." and passed or not, then a summary with the count
// that passed. A case stopped by an error counts as failed; the run still ends with its summary.
//
// The run registers a test account of its own with the back-end and uses only its box in the
// test users collection ("test_temp_users"), emptied at the start of every case. Claims grant
// their rewards to the running game, as the store always does.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "economy/firestore_mail.h"
#include "economy/iap_reward.h"
#include "platform/cloud/transport.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "social/mailbox/mailbox_manager.h"

namespace devtools {

class MailboxTest : public pf::Component {
 public:
  struct Summary {
    bool ended = false;
    int passed = 0;
    int total = 0;
  };
  // Per mail kind: rewarded, normal (unread, no rewards), read (no rewards), claimed.
  struct Counts {
    int rewarded = 0, normal = 0, read = 0, claimed = 0;
    bool operator==(const Counts&) const = default;
  };
  using RewardRows = std::vector<std::pair<int, std::vector<FirestoreReward>>>;
  using Rewards = std::vector<IapPack::IapReward>;

  // The back-end the run's account registers with: the game's own unless set.
  void SetTransport(std::shared_ptr<pf::cloud::Transport> transport) { transport_ = std::move(transport); }
  // Asks the store to trim to each limit plus this, while expecting the limit's counts: a store
  // whose limit is off shows as a failed case.
  void SetLimitOffset(int offset) { limitOffset_ = offset; }

  // Starts a run of the six cases and returns at once; the outcome goes to the log.
  void Test();
  bool IsRunning() const { return running_; }
  const Summary& LastSummary() const { return summary_; }
  const std::string& testUid() const { return testUid_; }
  static std::vector<std::string> CaseNames();

  // The counts a box of `added` mails keeps when trimmed to `limit`: every unclaimed reward
  // mail stays; the rest fill the limit with unread, then read information mails, then claimed
  // reward mails.
  static Counts KeptCounts(Counts added, int limit);
  static Counts CountsOf(const MailList& mails);
  // Newest first (equal dates allowed), then the four counts in order; the first failure logs
  // and returns false.
  static bool ValidateMails(const MailList& mails, Counts expected);
  static bool CheckMailCount(int mailCount, int refMailCount, const std::string& targetName);
  // Equal after sorting both by kind name, id and amount.
  static bool CheckRewards(Rewards rewards, Rewards expectedRewards);
  static void LogRewardsInfo(const Rewards& rewards);
  static FirestoreMail GetTestMailTemplate(bool isRead, bool isClaimed, bool hasDefaultReward,
                                           const std::vector<FirestoreReward>* rewards = nullptr);

 private:
  struct Outcome {
    bool passed = false;
    bool ended = false;
    void Finish(bool ok) {
      passed = ok;
      ended = true;
    }
  };
  using Case = pf::Routine (MailboxTest::*)(Outcome& out);

  pf::Routine RunRoutine();
  pf::Routine SetUp(Outcome& out);
  pf::Routine ExecuteTest(std::string testFunctionName, Case testTask, Outcome& out);

  pf::Routine TestAddRemoveMails(Outcome& out);
  pf::Routine TestGetMailsExceedLimit(Outcome& out);
  pf::Routine TestReadMailAsync(Outcome& out);
  pf::Routine TestClaimMailAsync(Outcome& out);
  pf::Routine TestRemoveReadAndClaimedMailsAsync(Outcome& out);
  pf::Routine TestClaimRewards(Outcome& out);
  pf::Routine GetMailsExceedLimitSubTest(Counts added, int limit, Outcome& out);
  pf::Routine TestClaimRewardsSubTask(RewardRows rows, Rewards expected, bool isRead, bool isClaimed, Outcome& out);

  // Shared steps; a failed store call throws, which stops the case.
  pf::Routine AddTestMails(Counts counts);
  pf::Routine EmptyBox();
  pf::Routine ReadBox(MailList& out);

  MailboxManager* mailboxManager = nullptr;
  std::shared_ptr<pf::cloud::Transport> transport_;
  std::string testUid_;
  int limitOffset_ = 0;
  bool running_ = false;
  Summary summary_;
};

}  // namespace devtools
