// The social tab against the back-end in process: a gift pays once whichever button claims it and
// only after its removal was acknowledged, the lists follow the latest document, and other
// players' writes are checked before anything is shown or paid.
#include <gtest/gtest.h>

#include "friends_fixture.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "social/friends/basic_player_info_renderer.h"
#include "social/friends/friend_rules.h"
#include "social/friends/friends_look.h"
#include "social/friends/player_profile_popup.h"
#include "social/friends/social_panel.h"
#include "social/share/invite_friend_popup.h"
#include "social/share/share_sheet.h"
#include "economy/ui/reward_views.h"
#include "social/mailbox/obtain_mail_popup.h"
#include "ui/popups/alert_popup.h"
#include "ui/popups/confirmation_popup.h"
#include "ui/screens/tabs.h"

namespace {

// The tests build the social panel over an in-process back end, press its rows, cards and buttons,
// and compare coins, stored documents and badges. Open() wires the callbacks, so the counts the
// panel reports gather in `counted` and the claims it reports as finished in `finished`. Rows()
// and Cards() read the live panel anew on each call. Answers arrive while the runner steps: a test
// steps until a condition holds when it expects a change, and for a fixed time when it expects
// none.
class SocialPanelTest : public FriendsFixture {
 protected:
  void SetUp() override {
    FriendsFixture::SetUp();
    FriendsLook::RegisterTemplates();
    ObtainMailPopup::RegisterTemplate();
    PlayerProfilePopup::RegisterTemplate();
    InviteFriendPopup::RegisterTemplate();
    resources->InitPopupPrefabDict();
  }
  SocialPanel* Open() {
    SocialPanel* panel = FriendsLook::BuildSocialPanel(screen->gameObject(), {1000, 1500});
    // Set before Init and OnResume, so the first count that comes with a document is already
    // recorded.
    panel->onPendingCountReceived = [this](int n) { counted.push_back(n); };
    // EXPECT and not ASSERT: gtest's fatal assertions need a function that returns void, and Open
    // returns the panel.
    EXPECT_EQ(panel->Init([this] { ++finished; }, false), 0);  // the count comes with the document
    panel->OnResume();
    return panel;
  }
  int Badge(SocialPanel* panel) {
    return static_cast<RewardIndicator*>(panel->infoTab->rewardIndicator.Get())->rewardCount;
  }
  template <class R>
  std::vector<R*> Rows(SocialPanel* panel) {
    // The holder mixes gift rows and request rows, so R picks the kind: a child without that
    // component is passed over.
    std::vector<R*> rows;
    pf::GameObject* holder = panel->socialPendingListPanel->socialPendingItemsHolderT.Get();
    for (int i = 0; i < holder->transform().childCount(); ++i)
      if (auto* r = holder->transform().GetChild(i)->gameObject()->GetComponent<R>()) rows.push_back(r);
    return rows;
  }
  std::vector<FriendInfoRenderer*> Cards(SocialPanel* panel) {
    std::vector<FriendInfoRenderer*> cards;
    // An entry here can be empty. Skipping those makes the size of the result the number of cards
    // that really exist, which the waits rely on.
    for (auto& ref : panel->friendPanel->friendListRenderer->friendInfoRenderers)
      if (ref) cards.push_back(ref.Get());
    return cards;
  }
  FriendInfoRenderer* Card(SocialPanel* panel, const std::string& id) {
    for (FriendInfoRenderer* c : Cards(panel))
      if (c->friendUid == id) return c;
    // Null means no card for that id yet, or no longer. A test waits for the card before it
    // dereferences the result.
    return nullptr;
  }
  // Waits until the panel shows gift rows of exactly these senders and their cards hold them.
  bool ShowsGifts(SocialPanel* panel, const Ids& senders) {
    // With no senders this holds at once on a panel that shows nothing yet, so an empty list
    // proves a removal only after the gifts were seen.
    return StepUntilReal(runner, [&] {
      Ids rows;
      for (auto* r : Rows<PendingGiftRenderer>(panel)) rows.push_back(r->friendUid);
      Ids cards;
      for (auto* c : Cards(panel))
        if (c->hasGift) cards.push_back(c->friendUid);
      // Sorting drops the order but keeps duplicates: two rows of one sender do not equal a single
      // wanted id, so a gift shown twice fails the wait.
      std::sort(rows.begin(), rows.end());
      std::sort(cards.begin(), cards.end());
      Ids want = senders;
      std::sort(want.begin(), want.end());
      return rows == want && cards == want;
    });
  }
  int finished = 0;
  std::vector<int> counted;
};

TEST_F(SocialPanelTest, AGiftPaysOnceWhicheverButtonsClaimIt) {
  Player pal = Add("Pal_Bear"), pip = Add("Pip_Panda");
  BeFriends(me, {&pal, &pip});
  Gift(pal, me);
  Gift(pip, me);
  SocialPanel* panel = Open();
  ASSERT_TRUE(ShowsGifts(panel, {pal.id, pip.id}));
  const int before = Coins();

  // Row then card, before the store answered either.
  for (auto* row : Rows<PendingGiftRenderer>(panel))
    if (row->friendUid == pal.id) row->Accept();
  // No frame runs between the row's Accept and this press, so the removal is still unanswered and
  // the second claim must be turned away without help from a newer document.
  Card(panel, pal.id)->GetGiftButtonOnClick();
  // Card then claim-all: the card's gift is its own, claim-all takes the rest.
  Card(panel, pip.id)->GetGiftButtonOnClick();
  // Both gifts are already being claimed here, so claim-all finds none left to pay.
  panel->friendPanel->ClaimAllButtonOnClick();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return Doc(me).GiftSentUids.empty(); }));
  ASSERT_TRUE(ShowsGifts(panel, {}));
  // A few more frames, so that a second payment arriving late would land before the coins are
  // compared.
  StepFor(runner, 0.3);
  // Four presses, two gifts: row and card for one, card and claim-all for the other, which makes
  // exactly two payments.
  EXPECT_EQ(Coins(), before + 2 * Values::friendGiftCoinAmount);
  EXPECT_EQ(finished, 1);  // the row's claim
  // Two gifts were pending and only the row's claim takes one off the badge, so 2 - 1 = 1; the
  // card's claim leaves it as it is.
  EXPECT_EQ(Badge(panel), 1);

  // A claim of a gift that is gone pays nothing, on any path.
  Card(panel, pal.id)->SetGiftStates(true, false);
  // The card was just forced to show a gift that the document no longer lists, so the button can
  // be pressed and the claim itself has to come out empty.
  Card(panel, pal.id)->GetGiftButtonOnClick();
  panel->friendPanel->ClaimAllButtonOnClick();
  StepFor(runner, 0.5);
  EXPECT_EQ(Coins(), before + 2 * Values::friendGiftCoinAmount);
}

TEST_F(SocialPanelTest, ARefusedRemovalPaysNothingAndTheGiftStaysToClaim) {
  Player pal = Add("Pal_Bear");
  BeFriends(me, {&pal});
  Gift(pal, me);
  SocialPanel* panel = Open();
  ASSERT_TRUE(ShowsGifts(panel, {pal.id}));
  const int before = Coins();
  // Only commits whose body names GiftSentUids are refused. For all other requests nullopt lets
  // the back end answer, so documents still load while the removal fails.
  transport->SetScript([](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
    if (r.path.ends_with("/store/commit") && r.body.find("GiftSentUids") != std::string::npos)
      return Answer(503, R"({"error":"busy"})");
    return std::nullopt;
  });
  Rows<PendingGiftRenderer>(panel)[0]->Accept();
  Card(panel, pal.id)->GetGiftButtonOnClick();
  // The expected outcome is that nothing changes, which gives no condition to wait for, hence a
  // fixed time.
  StepFor(runner, 0.6);
  EXPECT_EQ(Coins(), before);
  EXPECT_EQ(Doc(me).GiftSentUids, Ids{pal.id});
  EXPECT_TRUE(Card(panel, pal.id)->hasGift);  // the card shows the document again

  // An empty script ends the refusals, and the next commit reaches the back end again.
  transport->SetScript({});
  // The row must still be there and accept a new press: a refused claim may not leave the gift
  // marked as being claimed.
  Rows<PendingGiftRenderer>(panel)[0]->Accept();
  ASSERT_TRUE(ShowsGifts(panel, {}));
  StepFor(runner, 0.3);
  // Three presses were made on this gift, two refused and one acknowledged, and they add one
  // payment.
  EXPECT_EQ(Coins(), before + Values::friendGiftCoinAmount);
}

TEST_F(SocialPanelTest, GiftsAndRequestsOfStrangersAreNeitherShownNorPaid) {
  Player pal = Add("Pal_Bear"), stranger = Add("Sly_Fox"), asker = Add("Ann_Panda");
  BeFriends(me, {&pal});
  Own(stranger, Orvik::FirestoreUserData(Ids{}));
  Own(asker, Orvik::FirestoreUserData(Ids{}));
  Gift(pal, me);
  Gift(stranger, me);  // no friend of mine
  auto request = asker.store->SendAddFriendRequestAsync(asker.id, me.id, 50, 50);
  // The request has to be stored before the panel opens. If it came later, the count could arrive
  // in two reports instead of the single 2 expected below.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return request.IsDone(); }));
  SocialPanel* panel = Open();
  ASSERT_TRUE(ShowsGifts(panel, {pal.id}));
  // A request comes from someone who is not a friend yet, so the friend list cannot filter it the
  // way it filters gifts.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return Rows<PendingFriendRequestRenderer>(panel).size() == 1; }));
  EXPECT_EQ(Rows<PendingFriendRequestRenderer>(panel)[0]->friendUid, asker.id);
  // The stored nickname is "Ann_Panda"; the row shows the part before the underscore.
  EXPECT_EQ(Rows<PendingFriendRequestRenderer>(panel)[0]->basicPlayerInfoRenderer->playerNickNameText->text, "Ann");
  // The host and the tab's badge count only what is shown: the friend's gift and the request.
  EXPECT_EQ(counted, std::vector<int>{2});
  // Three entries were written, two gifts and one request. The stranger's gift drops out, which
  // leaves 2.
  EXPECT_EQ(Badge(panel), 2);
  const int before = Coins();
  panel->friendPanel->ClaimAllButtonOnClick();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return Doc(me).GiftSentUids.empty(); }));  // both removed
  StepFor(runner, 0.3);
  // Claim-all cleared both gifts from the document but paid for one: the stranger's entry is
  // removed without coins.
  EXPECT_EQ(Coins(), before + Values::friendGiftCoinAmount);
  auto* obtained = dynamic_cast<ObtainMailPopup*>(screen->GetCurrentPopup());
  ASSERT_NE(obtained, nullptr);
  // The popup's number follows the payment and not the removal: two entries went, "1" is shown.
  EXPECT_EQ(obtained->descriptionText->text,
            Translations::Replace(Translations::Translate("ItemObtainAlert"),
                                  {{"$num", "1"}, {"$item", Translations::Translate("FriendGift")}}));
}

TEST_F(SocialPanelTest, ListsRenderAgainOnlyForTheirOwnChangesAndCardsFollowTheLatestDocument) {
  Player pal = Add("Pal_Bear"), pip = Add("Pip_Panda");
  BeFriends(me, {&pal, &pip});
  SocialPanel* panel = Open();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return Cards(panel).size() == 2; }));
  SocialPendingListPanel* pending = panel->socialPendingListPanel.Get();
  // Loading the document has already rendered the list, so the steps below count from this number
  // and not from zero.
  const int rendered = pending->RenderCount();
  // Kept across the steps to show by its address that the card is reused and not built again.
  FriendInfoRenderer* palCard = Card(panel, pal.id);

  // The edits pile up on one document, so each step is compared with the result of the step
  // before: "the same lists again" still holds the gift that arrived earlier.
  struct Step {
    const char* change;
    std::function<void(Orvik::FirestoreUserData&)> edit;
    bool pendingRenders;
  } steps[] = {
      {"gift times only", [&](auto& d) { d.SendGiftTimeDict[pal.id] = Orvik::Timestamp::Now(); }, false},
      {"a gift arrives", [&](auto& d) { d.GiftSentUids = {pal.id}; }, true},
      {"the same lists again", [](auto&) {}, false},
      {"a request arrives", [&](auto& d) { d.PendingFriendUids = {"4242"}; }, true},
  };
  // A copy, because the panel compares a new document with the one it keeps. Editing that one in
  // place would make both sides equal and hide each change.
  Orvik::FirestoreUserData doc = *panel->prevUserData;
  int expected = rendered;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.change);
    // Cleared for each step, so the message looked for below can only come from this step's
    // document.
    pf::Log::ClearCaptured();
    s.edit(doc);
    panel->OnUserDataReceived(&doc);
    // Over the four steps the expected count runs rendered + 0, + 1, + 1, + 2.
    expected += s.pendingRenders ? 1 : 0;
    EXPECT_EQ(pending->RenderCount(), expected);
    EXPECT_EQ(pf::Log::Contains("No change in social pending list, abort!"), !s.pendingRenders);
    // The friends are the same: the cards stay and take the document's gift states.
    EXPECT_EQ(Card(panel, pal.id), palCard);
    // The first step stored a gift time of now and later edits leave it alone, so this holds in
    // each round.
    EXPECT_TRUE(palCard->isSent);
  }
  EXPECT_TRUE(palCard->hasGift);
  EXPECT_FALSE(Card(panel, pip.id)->hasGift);
  EXPECT_TRUE(palCard->giftSentMaskObj->activeSelf());

  // After a reset both lists render in full.
  pf::Log::ClearCaptured();
  // The next document equals the last one and would count as no change; only forgetting the
  // previous data makes both lists render again.
  panel->ResetUserData();
  panel->OnUserDataReceived(&doc);
  EXPECT_EQ(pending->RenderCount(), expected + 1);
  EXPECT_EQ(pf::Log::Contains("No change in friend panel, abort!"), false);
  panel->OnUserDataReceived(nullptr);
  EXPECT_TRUE(pf::Log::Contains("null current user data"));
}

TEST_F(SocialPanelTest, SendAllGiftsEveryFriendNotGiftedTodayOnce) {
  Player pal = Add("Pal_Bear"), pip = Add("Pip_Panda");
  BeFriends(me, {&pal, &pip});
  // Written before the panel opens, so its first document already carries today's gift time for
  // this friend.
  Gift(me, pal);  // today already
  SocialPanel* panel = Open();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return Cards(panel).size() == 2; }));
  EXPECT_TRUE(Card(panel, pal.id)->isSent);
  EXPECT_FALSE(Card(panel, pip.id)->isSent);
  panel->friendPanel->SendAllButtonOnClick();
  // Checked without a frame in between: the card marks the gift as sent on the press, before the
  // store answers.
  EXPECT_TRUE(Card(panel, pip.id)->giftSentMaskObj->activeSelf());
  // The daily counter rises once the send is done, so it serves as the wait. It reads 1 because
  // the friend gifted earlier was skipped.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return Values::GetWinInPackage("SendGiftDaily") == 1; }));
  EXPECT_EQ(Doc(pip).GiftSentUids, Ids{me.id});
  EXPECT_TRUE(FriendRules::IsSentToday(Doc(me).SendGiftTimeDict[pip.id], Orvik::Timestamp::Now()));

  pf::Log::ClearCaptured();
  // Empties the recorded requests, so that a commit found below could only come from the second
  // press.
  transport->Clear();
  panel->friendPanel->SendAllButtonOnClick();
  StepFor(runner, 0.3);
  EXPECT_TRUE(pf::Log::Contains("send 0 gifts"));
  EXPECT_TRUE(transport->To("/store/commit").empty());
  EXPECT_EQ(Values::GetWinInPackage("SendGiftDaily"), 1);
}

}  // namespace

namespace {

TEST_F(SocialPanelTest, CardsSortByOnlineTimeOrByIdAsText) {
  // Built without Open(): no document arrives, and the cards placed by hand are the only ones to
  // sort.
  SocialPanel* panel = FriendsLook::BuildSocialPanel(screen->gameObject(), {1000, 1500});
  FriendListRenderer* list = panel->friendPanel->friendListRenderer.Get();
  struct Friend {
    const char* id;
    long long lastOnline;
  } friends[] = {{"13", 500}, {"120", 100}, {"7", 900}, {"2", 500}};
  for (const Friend& f : friends) {
    auto* card = list->friendInfoPrefab(list->friendInfosHolderT.Get())->GetComponent<FriendInfoRenderer>();
    Orvik::FirestoreUserData doc;
    doc.LastOnlineTime = Orvik::Timestamp{f.lastOnline, 0};
    card->Init(std::string(f.id) + "_Fox", doc, f.id, false, false);
    // The prefab call put the card under the holder; the list must know it too, since the sort
    // goes by the list and order() reads the holder's children.
    list->friendInfoRenderers.emplace_back(card);
  }
  auto order = [&] {
    Ids shown;
    for (int i = 0; i < list->friendInfosHolderT->transform().childCount(); ++i)
      shown.push_back(list->friendInfosHolderT->transform().GetChild(i)->gameObject()->GetComponent<FriendInfoRenderer>()->friendUid);
    return shown;
  };
  list->SortInfo();  // most recently online first; ties keep their order
  // 900 comes first and 100 last; "13" and "2" share 500 and stay in the order they were added.
  EXPECT_EQ(order(), (Ids{"7", "13", "2", "120"}));
  list->SetSortOption(1);
  // Compared as text, "120" precedes "13" because '2' < '3', and "2" follows both. As numbers the
  // order would be 2, 7, 13, 120.
  EXPECT_EQ(order(), (Ids{"120", "13", "2", "7"}));
  list->SetSortOption(2);  // no such option
  EXPECT_EQ(list->sortOption, FriendListRenderer::SortOption::Prefix);
  list->SetSortOption(0);
  EXPECT_EQ(order(), (Ids{"7", "13", "2", "120"}));
}

TEST_F(SocialPanelTest, RemovingAFriendAsksFirstThenSaysSo) {
  Player pal = Add("Pal_Bear");
  BeFriends(me, {&pal});
  SocialPanel* panel = Open();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return Card(panel, pal.id) != nullptr; }));
  Card(panel, pal.id)->MoreActionButtonOnClicked();
  EXPECT_TRUE(Card(panel, pal.id)->extendedPanelObj->activeSelf());
  Card(panel, pal.id)->RemoveFriendButtonOnClick();
  // The button only opens this question. The friend is removed after the accept below, and a popup
  // of another type would make the cast null.
  auto* confirm = dynamic_cast<ConfirmationPopup*>(screen->GetCurrentPopup());
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->secondaryText->text,
            Translations::Replace(Translations::Translate("RemoveFriendAlertDescription"), {{"$name", "Pal"}}));
  confirm->OnAcceptButtonPressed();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return Cards(panel).empty(); }));  // the document came back without him
  EXPECT_TRUE(Doc(me).FriendUids.empty());
  // The removal works on both sides: the other player's document loses the friendship as well.
  EXPECT_TRUE(Doc(pal).FriendUids.empty());
  auto* alert = dynamic_cast<AlertPopup*>(screen->GetCurrentPopup());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->textLabel->text, Translations::Replace(Translations::Translate("RemoveFriendSuccess"), {{"$name", "Pal"}}));
  EXPECT_EQ(Events().back().eventName, "RemoveFriend");
}

// What the friend panel's invitation buttons hand on: the popup over the own document (its
// earned rewards), and the fixed link through the share sheet.
class RecordingShareSheet : public IShareSheet {
 public:
  // The sheet writes into the test's vector and does not own it, so the vector must outlive the
  // sheet; the test takes the sheet out again before its vector goes.
  explicit RecordingShareSheet(std::vector<ShareRequest>* requests) : requests_(requests) {}
  void Share(const ShareRequest& request, ShareDone done) override {
    requests_->push_back(request);
    // Answers within the call itself, so the test needs no frames before it looks at the request.
    // The callback may be empty.
    if (done) done(ShareResult::Shared, "test");
  }

 private:
  std::vector<ShareRequest>* requests_;
};

TEST_F(SocialPanelTest, TheInvitationButtonsOpenThePopupOverTheOwnDocumentAndShareTheFixedLink) {
  std::vector<ShareRequest> shared;
  ShareSheets::Use(std::make_unique<RecordingShareSheet>(&shared));
  SocialPanel* panel = Open();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return panel->friendPanel->currentUserData.has_value(); }));
  // Edits the panel's own copy of the document, which is what the popup is opened over; nothing is
  // written to the store.
  panel->friendPanel->currentUserData->InvitationRewards.assign(12, Orvik::FirestoreUserData::InvitationReward("7"));  // over the cap
  pf::GameObject* list = panel->friendPanel->friendListObj.Get();
  ASSERT_NE(list, nullptr);
  // Finds the button by its object's name and fires its click event, so the wiring is tested along
  // with the handler. The ASSERT leaves only this lambda.
  auto press = [&](const char* name) {
    pf::GameObject* button = list->FindChild(name);
    ASSERT_NE(button, nullptr) << name;
    button->GetComponent<pf::Button>()->onClick.Invoke();
  };
  press("InviteFriend");
  auto* invite = dynamic_cast<InviteFriendPopup*>(screen->GetCurrentPopup());
  ASSERT_NE(invite, nullptr);
  // Twelve rewards were put in, and the text stops at the cap of 10.
  EXPECT_EQ(invite->inviteFriendDescriptionText->text,
            Translations::Replace(Translations::Translate("InviteFriendDescription"), {{"$prop", "10"}}));
  press("DirectShareLink");
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].url, InviteFriendPopup::FixedInvitationLink());
  ShareSheets::Use(nullptr);
}

}  // namespace
