// The mailbox's views on their own templates: the mail detail's label, mark and button by the
// mail's state, the panel's rows and fill text, the badges' "9+", and a clean-up with nothing to
// remove sending nothing.
#include "social/mailbox/mailbox_views.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "support/cloud_test.h"

namespace {

// Title, date and document path all follow n, so mails with different n stay distinct: n = 3 gives
// title "t3", a date of 1'800'000'003 and a path ending in "/m3". The rewards flag adds a single
// entry, which is why the detail is later expected to draw exactly one cell.
MailEntry Entry(bool isRead, bool isClaimed, bool rewards, int n = 0) {
  MailEntry e;
  e.mail.Title = FirestoreMail::Texts{{"English", "t" + std::to_string(n)}};
  e.mail.IsRead = isRead;
  e.mail.IsClaimed = isClaimed;
  if (rewards) e.mail.Rewards = std::vector<FirestoreReward>{{"Coin", -1, 10}};
  e.mail.Date = {1'800'000'000 + n, 0};
  e.docRef = "other_temp_users/1/mails/m" + std::to_string(n);
  return e;
}

class MailboxViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Network::SetForced(true);
    MailboxLook::RegisterTemplates();
    mailbox = pf::GameObject::Create("MailboxManager")->AddComponent<MailboxManager>();
    mailbox->SetCloud(std::make_shared<pf::cloud::Cloud>(transport));
    mailbox->userCollectionRef = "other_temp_users";
    canvas = pf::CreateUIObject("Canvas");
  }
  // The forced network state is static and outlives the fixture, so it is lifted here rather than
  // left for the next test.
  void TearDown() override { pf::Network::SetForced(std::nullopt); }
  // Counts the commits recorded so far. The figure is per case only when the transport has been
  // cleared beforehand.
  int Writes() { return static_cast<int>(transport->To("/store/commit").size()); }

  pf::HeadlessRunner runner;
  std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
  // Both pointers are borrowed: the component lives on its game object, and nothing in the fixture
  // deletes either one.
  MailboxManager* mailbox = nullptr;
  pf::GameObject* canvas = nullptr;
};

TEST_F(MailboxViewsTest, TheDetailShowsItsLabelMarkAndRewardsByTheMailsState) {
  struct Case {
    const char* what;
    MailEntry entry;
    const char* label;
    bool claimedMark, rewardsShown;
    int writesOnPress;
  } cases[] = {
      {"an information mail", Entry(false, false, false), "OK", false, false, 1},
      {"an unclaimed reward mail", Entry(false, false, true), "Claim", false, true, 1},
      {"a claimed reward mail", Entry(true, true, true), "Claim", true, true, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the commits of the case before, so that Writes() starts from zero.
    transport->Clear();
    auto* popup = pf::Resources::Instantiate(MailDetailPopup::kKey, canvas)->GetComponent<MailDetailPopup>();
    popup->Init(c.entry);
    EXPECT_EQ(popup->claimText->text, c.label);
    EXPECT_EQ(popup->claimIndicatorObj->activeSelf(), c.claimedMark);
    EXPECT_EQ(popup->rewardsRenderer->gameObject()->activeSelf(), c.rewardsShown);
    if (c.rewardsShown) {
      EXPECT_EQ(popup->rewardsRenderer->Cells().size(), 1u);
    }
    // The press may destroy the popup. The Ref then tests false, so the clean-up below never goes
    // through a dead pointer.
    pf::Ref<MailDetailPopup> alive(popup);
    popup->ClaimButtonOnClick();
    // For the claimed mail the condition holds at once, since 0 >= 0. The extra 0.1 seconds after
    // the wait give an unwanted commit time to show up, and likewise a second one in the other two
    // cases.
    StepUntilReal(runner, [&] { return Writes() >= c.writesOnPress; }, 2);
    StepFor(runner, 0.1);
    EXPECT_EQ(Writes(), c.writesOnPress);
    if (alive) pf::DestroyImmediate(alive->gameObject());
  }
}

TEST_F(MailboxViewsTest, ThePanelDrawsARowPerMailAndTheBadgesStopAtNinePlus) {
  // The flag is static, so it is set back at the end of the test.
  Values::IsReleaseVersion = true;
  MailList box;
  // Mails 0, 2, 4 and 6 are read, and 0, 1 and 2 carry rewards. Mail 0 is therefore both read and
  // unclaimed with a reward, which is why its row must show both indicators.
  for (int i = 0; i < 7; ++i) box.push_back(Entry(i % 2 == 0, false, i < 3, i));
  MailboxPanel* panel = MailboxLook::BuildMailboxPanel(canvas, {960, 1300});
  panel->OnMailsReceived(&box);
  runner.Step();
  EXPECT_EQ(panel->mailNumberText->text, "7 / 100");
  EXPECT_EQ(panel->mailsHolderT->ChildCount(), 7);
  EXPECT_FALSE(panel->emptyTextObj->activeSelf());
  auto* first = panel->mailsHolderT->GetChild(0)->GetComponent<MailEntryRenderer>();
  EXPECT_EQ(first->mailTitleText->text, "t0");
  EXPECT_TRUE(first->rewardIndicatorObj->activeSelf());
  EXPECT_TRUE(first->readIndicatorObj->activeSelf());
  // A null list is valid input and means no mails: the seven rows go and the empty text takes
  // their place.
  panel->OnMailsReceived(nullptr);
  runner.Step();
  EXPECT_EQ(panel->mailsHolderT->ChildCount(), 0);
  EXPECT_TRUE(panel->emptyTextObj->activeSelf());

  // Twelve pending mails on a badge of limit 9.
  MailList pending;
  for (int i = 0; i < 12; ++i) pending.push_back(Entry(false, false, false, i));
  // The snapshot is filled in directly, so the badge has its twelve mails without a query being
  // answered first. None of them carries a reward; being unread is enough to count.
  mailbox->querySnapshot = pending;
  pf::GameObject* holder = pf::CreateUIObject("Notice", canvas);
  auto* indicator = holder->AddComponent<RewardIndicator>();
  indicator->rewardCountText = pf::CreateUIObject("Count", holder)->AddComponent<pf::Text>();
  indicator->rewardIndicatorObj = holder;
  // The button gets its indicator before the runner steps, because the count text is read after a
  // single step.
  holder->AddComponent<NoticeButton>()->rewardIndicator = indicator;
  runner.Step();
  EXPECT_EQ(indicator->rewardCountText->text, "9+");
  Values::IsReleaseVersion = false;
}

TEST_F(MailboxViewsTest, ACleanUpWithOnlyUnreadMailsWritesNothing) {
  MailboxPanel* panel = MailboxLook::BuildMailboxPanel(canvas, {960, 1300});
  // Neither mail may be removed: both are unread, and the first still has a reward to claim.
  MailList box = {Entry(false, false, true, 1), Entry(false, false, false, 2)};
  panel->OnMailsReceived(&box);
  panel->RemoveReadAndClaimedMails();
  StepFor(runner, 0.2);
  // Looks at every request, not just commits, so even a query would fail the test.
  EXPECT_TRUE(transport->Requests().empty());
  // A read mail without rewards has nothing left to claim, so it can be removed although IsClaimed
  // is false. This shows that the silence above came from the choice of mails and not from a
  // clean-up that never runs.
  box.push_back(Entry(true, false, false, 3));
  panel->OnMailsReceived(&box);
  panel->RemoveReadAndClaimedMails();
  EXPECT_TRUE(StepUntilReal(runner, [&] { return !transport->To("/store/query").empty(); }, 5));
}

}  // namespace
