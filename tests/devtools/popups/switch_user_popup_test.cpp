// The switch-user popup opened on a screen over the real back-end, both ways: a switch signs in
// with the test account's own credentials, so later social writes act for it; an id without kept
// credentials is not switched to, and a bare id swap is refused by the back-end.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "devtools/popups/debug_mailbox_popup.h"
#include "devtools/popups/debug_switch_user_popup.h"
#include "devtools/popups/firebase_test_popup.h"
#include "devtools/popups/identity_switch.h"
#include "devtools/popups/test_accounts.h"
#include "online/firestore_manager.h"
#include "online/orvik_stat.h"
#include "online/realtime_database_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "social/mailbox/mailbox_manager.h"
#include "support/cloud_test.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

namespace {

using Orvik::FireStoreManager;
using PellmoraKit::DebugMailboxPopup;
using PellmoraKit::DebugSwitchUserPopup;
using PellmoraKit::FirebaseTestPopup;
using Orvik::FirestoreUserData;

// Each test runs twice, over the embedded and the remote way to the back-end. The fixture signs in
// the game's own player and registers two test accounts, whose ids the tests then switch to or
// write for.
class SwitchUserPopupTest : public BothWaysTest {
 protected:
  void SetUp() override {
    if (GetParam() == Way::Remote) {
      ASSERT_TRUE(suiteServer->started);
    }
    pf::Log::SetQuiet(true);
    // Preferences and the settings of OrvikStat are reached through static calls and would carry
    // over from the previous test, so both are replaced before the first sign-in.
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    OrvikStat::settings() = OrvikStat::Settings{};
    pf::PlayerPrefs::SetInt("__Country__", 1);
    // One cloud object is shared by the sign-in, the document store, the realtime database and the
    // mailbox. That is why a switch of its session changes whom the later requests of all of them
    // act for.
    cloud = std::make_shared<pf::cloud::Cloud>(suiteServer->Transport(GetParam(), dir.path.string()));
    stat = OrvikStat::Instance();
    stat->SetCloud(cloud);
    stat->Init(7, false, false);
    // The own id exists only after the back-end has answered, and the tests compare against it
    // later.
    ASSERT_TRUE(StepUntilReal(runner, [] { return !OrvikStat::TrimmedUid().empty(); }));
    ownId = OrvikStat::TrimmedUid();
    store = pf::GameObject::Create("FireStoreManager")->AddComponent<FireStoreManager>();
    store->SetCloud(cloud);
    store->Init("jp", true);
    auto* realtime = pf::GameObject::Create("Realtime")->AddComponent<FirebaseRealTimeDatabaseManager>();
    realtime->SetCloud(cloud);
    realtime->Init();
    mailbox = pf::GameObject::Create("Mailbox")->AddComponent<MailboxManager>();
    mailbox->SetCloud(cloud);
    mailbox->Init("jp", true);
    // Fills testA first and then testB. The popup is expected to list the accounts in this same
    // order, so button 0 belongs to testA.
    for (std::string* id : {&testA, &testB}) {
      std::optional<TestAccount> account;
      // A separate flag is needed because the callback may deliver an empty account. Waiting on
      // the account alone could not tell a failed registration from one still under way.
      bool answered = false;
      TestAccounts::Register(*stat, [&](const std::optional<TestAccount>& a) {
        account = a;
        answered = true;
      });
      ASSERT_TRUE(StepUntilReal(runner, [&] { return answered; }));
      ASSERT_TRUE(account);
      *id = account->id;
    }
    // Registering test accounts leaves the game signed in as itself.
    ASSERT_EQ(OrvikStat::TrimmedUid(), ownId);
    DebugSwitchUserPopup::RegisterTemplate();
    FirebaseTestPopup::RegisterTemplate();
    DebugMailboxPopup::RegisterTemplate();
    StandardPopups::RegisterTemplates();
    // Builds the popup dictionary, so it comes after the templates have been registered.
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    pf::GameObject* canvas = pf::CreateUIObject("Canvas");
    canvas->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
    screen = canvas->AddComponent<BaseScreen>();
    runner.Step(2);
  }
  // The template registry is static, so the three debug popups are removed before the next test
  // registers its own.
  void TearDown() override {
    pf::Resources::UnregisterTemplate(DebugSwitchUserPopup::kKey);
    pf::Resources::UnregisterTemplate(FirebaseTestPopup::kKey);
    pf::Resources::UnregisterTemplate(DebugMailboxPopup::kKey);
  }

  template <class T = DebugSwitchUserPopup>
  T* Open() {
    // The two frames let the popup start before a test reads its fields or presses a button.
    auto* popup = screen->OpenPopup<T>(T::kKey);
    runner.Step(2);
    return popup;
  }
  static void Press(pf::Component* popup, const std::string& name) {
    pf::GameObject* button = popup->gameObject()->FindChild(name);
    ASSERT_NE(button, nullptr) << name;
    button->GetComponent<pf::Button>()->Press();
  }
  // Keeps the runner stepping, since the answer arrives while frames pass. A timeout is recorded
  // as a failure but the task is still returned, so callers check Succeeded or Failed before they
  // use the result.
  template <class T>
  Orvik::RemoteTask<T> Wait(Orvik::RemoteTask<T> task) {
    EXPECT_TRUE(StepUntilReal(runner, [&] { return task.IsDone(); }));
    return task;
  }
  std::vector<std::string> FriendsOf(const std::string& id) {
    auto read = Wait(store->GetUserProfileAsync(id));
    // The marker keeps a missing document apart from one with an empty friend list. Tests that
    // wait for FriendsOf(id).empty() therefore wait until the document really exists.
    if (!read.Succeeded() || !read.Result()) return {"<no document>"};
    return read.Result()->FriendUids;
  }
  static bool Shows(const std::string& wanted) {
    for (auto* text : pf::GameObject::FindObjectsOfType<pf::Text>())
      if (text->text == wanted) return true;
    return false;
  }
  // The alert the screen shows now, or "" when none is open.
  std::string AlertText() {
    // Alerts are recognised by how their text begins, so a change to the opening words of an
    // IdentitySwitch text has to be repeated here. Without it this returns "" and the waiting
    // tests time out.
    for (auto* text : pf::GameObject::FindObjectsOfType<pf::Text>())
      if (text->text.rfind("You have", 0) == 0 || text->text.rfind("No credentials", 0) == 0 ||
          text->text.rfind("The log-in", 0) == 0)
        return text->text;
    return "";
  }

  TempDir dir;
  pf::HeadlessRunner runner;
  std::shared_ptr<pf::cloud::Cloud> cloud;
  OrvikStat* stat = nullptr;
  FireStoreManager* store = nullptr;
  MailboxManager* mailbox = nullptr;
  BaseScreen* screen = nullptr;
  std::string ownId, testA, testB;
};

TEST_P(SwitchUserPopupTest, SwitchSignsInAsTheTestAccountAndSocialWritesActForIt) {
  DebugSwitchUserPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->testUserIds, (std::vector<std::string>{testA, testB}));
  Press(popup, "SwitchUserButton0");
  ASSERT_TRUE(StepUntilReal(runner, [&] { return OrvikStat::TrimmedUid() == testA; }));
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. The colon in the pattern stops an id from matching a longer one that begins with it.
  EXPECT_EQ(cloud->Session().rfind("uid=" + testA + ":", 0), 0u) << "the requests sign in as the test account";
  // The alert is waited for separately because it may appear some frames after the id has changed.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return !AlertText().empty(); }));
  EXPECT_EQ(AlertText(), IdentitySwitch::kSwitchedText + testA);

  // The switch made the new id's own document, which the back-end writes only for testA; then the
  // befriend button changes both documents, which it allows only a request signed in as testA.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return FriendsOf(testA).empty(); }, 10));
  Press(popup, "AddFriendsButton");
  ASSERT_TRUE(StepUntilReal(runner, [&] { return FriendsOf(testB) == std::vector<std::string>{testA}; }, 10));
  // Friendship is stored on both sides, so the document of testA must name testB as well.
  EXPECT_EQ(FriendsOf(testA), std::vector<std::string>{testB});
}

TEST_P(SwitchUserPopupTest, AnIdWithoutKeptCredentialsIsNotSwitchedToAndABareSwapIsRefused) {
  // A real player whose credentials this build never kept.
  std::string stranger;
  // Signs in a second client on the same back-end and keeps nothing but its id. The player thus
  // exists there, while no credentials for it are stored with the test accounts.
  SignedInCloud(runner, suiteServer->Transport(GetParam(), dir.path.string()), &stranger);
  ASSERT_FALSE(stranger.empty());
  DebugSwitchUserPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  // Puts the stranger in slot 0, the slot the click handler is then called with.
  popup->testUserIds = {stranger};
  popup->SwitchUserButtonOnClick(0);
  // The expected result is that nothing changes, so there is no condition to wait for and a fixed
  // time has to pass.
  StepFor(runner, 0.3);
  EXPECT_EQ(OrvikStat::TrimmedUid(), ownId);
  EXPECT_EQ(cloud->Session().rfind("uid=" + ownId + ":", 0), 0u);
  EXPECT_EQ(AlertText(), IdentitySwitch::kNoCredentialsText + stranger);

  // Taking the id without signing in: the back-end does not let this client write as the stranger.
  OrvikStat::SetTrimmedUid(stranger);
  auto write = Wait(store->SetUserProfileAsync(stranger, FirestoreUserData({"1"})));
  EXPECT_TRUE(write.Failed());
  // The read succeeds and finds no document. This shows that the write was turned down and left
  // nothing behind, and that the failure was not a lost connection.
  auto read = Wait(store->GetUserProfileAsync(stranger));
  ASSERT_TRUE(read.Succeeded());
  EXPECT_FALSE(read.Result().has_value());
}

TEST_P(SwitchUserPopupTest, WrongKeptPasswordIsRefusedAndTheIdentityStays) {
  std::optional<TestAccount> account = TestAccounts::Find(testA);
  ASSERT_TRUE(account);
  // The account is kept again with a wrong password, so the switch finds credentials and the
  // refusal has to come from the log-in itself.
  account->password += "x";
  TestAccounts::Keep(*account);
  // Empty means that the callback has not run yet, while false means that it ran and reported a
  // refusal.
  std::optional<bool> switched;
  IdentitySwitch::Run(testA, screen, [&](bool s) { switched = s; });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return switched.has_value(); }));
  EXPECT_FALSE(*switched);
  EXPECT_EQ(OrvikStat::TrimmedUid(), ownId);
  EXPECT_EQ(cloud->Session().rfind("uid=" + ownId + ":", 0), 0u);
  EXPECT_EQ(AlertText(), IdentitySwitch::kRefusedText + testA);
}

TEST_P(SwitchUserPopupTest, BackEndProbesEndInTheirResultsAndActForTheSignedInPlayer) {
  FirebaseTestPopup* popup = Open<FirebaseTestPopup>();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->tokenText->text, "Not initialized");
  // The back-end lets players neither write nor read a node at its root: the write fails silently
  // and the read after it decides.
  Press(popup, "RealtimeDatabaseButton");
  EXPECT_EQ(popup->realtimeDatabaseCheckResultText->text, "Checking");
  // Waits for the label to leave "Checking" and not for a certain word, so either outcome ends the
  // wait and the next line shows which one it was.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return popup->realtimeDatabaseCheckResultText->text != "Checking"; }));
  EXPECT_EQ(popup->realtimeDatabaseCheckResultText->text, "failed");

  // The user-document probe makes the own document when it is missing, and the id stays.
  Press(popup, "FireStoreButton");
  ASSERT_TRUE(StepUntilReal(runner, [&] { return popup->firestoreCheckResultText->text == "Success"; }));
  EXPECT_EQ(OrvikStat::TrimmedUid(), ownId);
  // The document is written after the label shows.
  EXPECT_TRUE(StepUntilReal(runner, [&] { return FriendsOf(ownId).empty(); }, 10));
}

TEST_P(SwitchUserPopupTest, MailboxPopupSwitchesAndItsRewardMailReachesTheTestAccountsLiveBox) {
  DebugMailboxPopup* popup = Open<DebugMailboxPopup>();
  ASSERT_NE(popup, nullptr);
  // The popup starts with the first registered account, and both the switch and the mail below
  // rely on that.
  ASSERT_EQ(popup->testUid, testA);
  // The box's live listener, started on the own box, follows the switch.
  std::vector<MailList> seen;
  const auto id = mailbox->AddMailboxListener([&](const MailList* mails) {
    if (mails) seen.push_back(*mails);
  });
  // The first list must arrive before the switch. This proves that the listener was already
  // running on the own box and had to move.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return !seen.empty(); }, 10));
  Press(popup, "SwitchUserButton");
  // The switch has to be complete before the mail button is pressed, so that the mail goes out
  // under the new identity.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return OrvikStat::TrimmedUid() == testA; }));
  Press(popup, "SendRewardMailButton");
  ASSERT_TRUE(StepUntilReal(runner, [&] { return !seen.empty() && seen.back().size() == 1; }, 10));
  // Removed before the results are read: mail below refers into the last element of seen, and
  // another delivery would append to the vector and could move its elements.
  mailbox->RemoveMailboxListener(id);
  // The document path contains the account id, so it shows whose box the mail landed in.
  EXPECT_EQ(seen.back()[0].docRef.find("/" + testA + "/mails/") != std::string::npos, true) << seen.back()[0].docRef;
  const FirestoreMail& mail = seen.back()[0].mail;
  ASSERT_TRUE(mail.Rewards);
  // Stops the test on any other size, because the loop below indexes the rewards by the length of
  // the expected list.
  ASSERT_EQ(mail.Rewards->size(), 3u);
  // Each entry is type, id and amount. Coin and Gem carry the id -1, while the item has id 1 and
  // amount 2.
  const std::vector<std::tuple<std::string, int, int>> expected = {{"Coin", -1, 100}, {"Gem", -1, 10}, {"Item", 1, 2}};
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(std::make_tuple((*mail.Rewards)[i].rewardType, (*mail.Rewards)[i].id, (*mail.Rewards)[i].amount),
              expected[i]);
  EXPECT_EQ(FirestoreMail::GetLocalizedString(mail.Title), "title");
  ASSERT_TRUE(StepUntilReal(runner, [&] { return Shows(DebugMailboxPopup::kSentText); }));
}

INSTANTIATE_TEST_SUITE_P(BothWays, SwitchUserPopupTest, ::testing::Values(Way::Embedded, Way::Remote), WayName);

}  // namespace
