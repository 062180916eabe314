// Finding friends against the back-end in process: the search by the beginning of an id, the
// recommendation pages, requests to all under a single request's limits, and the add-by-id popup.
#include <gtest/gtest.h>

#include "friends_fixture.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "social/friends/basic_player_info_renderer.h"
#include "social/friends/find_friends.h"
#include "social/friends/friends_look.h"
#include "social/friends/social_panel.h"
#include "ui/popups/alert_popup.h"

namespace {

// The three pointers lead into one social panel that SetUp builds on the fixture's screen, so a
// test drives the search field and the list together and sees what one does to the other.
class FindFriendsTest : public FriendsFixture {
 protected:
  void SetUp() override {
    // The base goes first: it makes the resource manager and the screen that the lines below use.
    FriendsFixture::SetUp();
    FriendsLook::RegisterTemplates();
    resources->InitPopupPrefabDict();
    social = FriendsLook::BuildSocialPanel(screen->gameObject(), {1000, 1500});
    search = social->friendPanel->searchFriendPanel.Get();
    list = search->friendRecommendationPanel.Get();
  }
  // Players with nicknames "P0", "P1", ...; the later made, the more recently online.
  std::vector<Player> Players(int n) {
    std::vector<Player> made;
    for (int i = 0; i < n; ++i) {
      made.push_back(Add("P" + std::to_string(i) + "_Bear"));
      Orvik::FirestoreUserData doc;
      // Each player is one second later than the one before, so a listing by last online time runs
      // from the last made down: Players(3) gives times ending in 0, 1 and 2, and others[2] comes
      // first.
      doc.LastOnlineTime = Orvik::Timestamp{2'000'000'000 + i, 0};
      Own(made.back(), doc);
    }
    return made;
  }
  // Reads the rows in child order, which the expected lists rely on. Children without the row
  // component and inactive rows are left out.
  Ids Shown() {
    Ids ids;
    pf::GameObject* holder = list->playerInfoRenderersHolderT.Get();
    for (int i = 0; i < holder->transform().childCount(); ++i)
      if (auto* row = holder->transform().GetChild(i)->gameObject()->GetComponent<FriendRecommendRenderer>();
          row && row->gameObject()->activeSelf())
        ids.push_back(row->friendUid);
    return ids;
  }
  // Waits for the next result of the list.
  Ids NextResult(const std::function<void()>& ask) {
    // The previous listing is wiped first. The wait below needs playerDatas set again plus a row
    // or the no-result text, so without the reset a text left from an earlier empty listing would
    // end it at once.
    list->RemoveRows();
    list->playerDatas.reset();
    pf::Log::ClearCaptured();
    ask();
    // A timeout is recorded but does not stop the test, as the ASSERT macros cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(StepUntilReal(runner, [&] { return list->playerDatas && (!Shown().empty() || list->noSearchResultTextObj->activeSelf()); }));
    return Shown();
  }
  // Gives "" both with no popup open and with a popup of another kind, so it can be polled while
  // the alert has yet to appear.
  std::string AlertText() {
    auto* alert = dynamic_cast<AlertPopup*>(screen->GetCurrentPopup());
    return alert ? alert->textLabel->text : "";
  }
  // Second 1 puts the own player behind all of Players by last online time, so it takes a place on
  // a page only once they are used up. Tests keep the returned copy in a local because the panels
  // are given its address.
  Orvik::FirestoreUserData Mine(const Ids& friends) {
    Orvik::FirestoreUserData doc(friends);
    doc.LastOnlineTime = Orvik::Timestamp{1, 0};
    Own(me, doc);
    return doc;
  }

  SocialPanel* social = nullptr;
  SearchFriendPanel* search = nullptr;
  FriendRecommendationPanel* list = nullptr;
};

// The limit of five counts before the own player and friends are dropped, so a result may have
// fewer rows though more players match: here nine ids match and three are shown. The expected
// lists rely on ids rising in the order the players are made.
TEST_F(FindFriendsTest, PrefixSearchShowsAtMostFiveInIdOrderWithoutSelfAndFriends) {
  std::vector<Player> others = Players(8);
  Orvik::FirestoreUserData mine = Mine({others[1].id, others[6].id});
  // Init itself starts a recommendation listing. Waiting for it here keeps its late result from
  // being taken for that of the search.
  NextResult([&] { search->Init(&mine); });
  const std::string prefix = me.id.substr(0, 4);  // every player of this back-end
  // The first five ids are the own one and others 0..3; friend 1 and the own id drop out.
  EXPECT_EQ(NextResult([&] { search->OnEndEdit(prefix); }), (Ids{others[0].id, others[2].id, others[3].id}));
  EXPECT_EQ(NextResult([&] { search->OnEndEdit(others[7].id); }), Ids{others[7].id});
  EXPECT_EQ(NextResult([&] { search->OnEndEdit(others[6].id); }), Ids{});  // a friend
  EXPECT_TRUE(list->noSearchResultTextObj->activeSelf());
  EXPECT_EQ(search->uidText->text, me.id);

  // Anything but the beginning of a player id is not searched: the invalid-id alert.
  for (const std::string typed : {"10a", "12345678901", "1\"", "\xef\xa3\xbf", " 1", "1*"}) {
    SCOPED_TRACE(typed);
    // Emptied for each case, so the check below sees only queries this text caused, after a short
    // run in which one could have gone out.
    transport->Clear();
    search->OnEndEdit(typed);
    StepFor(runner, 0.1);
    EXPECT_TRUE(transport->To("/store/query").empty());
    EXPECT_EQ(AlertText(), Translations::Translate("InvalidIdAlert"));
    screen->CloseAllPopups();
    // Lets the alert go before the next case reads the current popup, which must be its own alert
    // and not this one.
    runner.StepSeconds(0.6);
  }
  // Typing hides the refresh button; an empty search shows the recommendations again.
  search->OnIdTyped("10");
  EXPECT_FALSE(search->refreshButtonObj->activeSelf());
  search->OnIdTyped("");
  EXPECT_TRUE(search->refreshButtonObj->activeSelf());
  // The page holds others 7, 6, 5, 4 and 3. Friend 6 is dropped afterwards and the page is not
  // topped up, which leaves four rows.
  EXPECT_EQ(NextResult([&] { search->OnEndEdit(""); }), (Ids{others[7].id, others[5].id, others[4].id, others[3].id}));
}

// Eight documents make two pages: others 6 to 2, then others 1 and 0 together with the own player.
TEST_F(FindFriendsTest, RecommendationsPageOnToAnEmptyPage) {
  std::vector<Player> others = Players(7);
  Orvik::FirestoreUserData mine = Mine({others[5].id});
  // Most recently online first, five a page, the own id and friends dropped.
  EXPECT_EQ(NextResult([&] { search->Init(&mine); }), (Ids{others[6].id, others[4].id, others[3].id, others[2].id}));
  EXPECT_EQ(NextResult([&] { list->RefreshButtonOnClick(); }), (Ids{others[1].id, others[0].id}));
  // Asked twice, since an empty page must not turn the listing back to its start.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(NextResult([&] { list->RefreshAllRecommendedPlayers(); }), Ids{});
    EXPECT_TRUE(list->noSearchResultTextObj->activeSelf());
  }
  // A new listing starts at the top again.
  EXPECT_EQ(NextResult([&] { list->Init(&mine, false); }).front(), others[6].id);
  // Only the click on the button is counted; the direct refreshes and both Init calls leave no
  // event.
  EXPECT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].eventName, "FriendRecommendationRefresh");
}

TEST_F(FindFriendsTest, RequestsToAllKeepTheLimitsAndTellWhatWentOut) {
  std::vector<Player> others = Players(3);
  Ids waiting;
  // As many requests as one player may hold, so the next one to that player has no room. The ids
  // are made up and need no player behind them.
  for (int i = 0; i < Values::FRIEND_REQUEST_LIMIT; ++i) waiting.push_back(std::to_string(900000 + i));
  Orvik::FirestoreUserData busy;
  busy.PendingFriendUids = waiting;
  // Later than the times Players gives, so the player without room heads the list.
  busy.LastOnlineTime = Orvik::Timestamp{2'000'000'100, 0};
  Own(others[1], busy);
  Orvik::FirestoreUserData mine = Mine({});
  list->SendAllButtonOnClick();  // no result yet: nothing
  StepFor(runner, 0.1);
  EXPECT_TRUE(alerts.shown.empty());
  ASSERT_EQ(NextResult([&] { search->Init(&mine); }).size(), 3u);
  alerts.shown.clear();
  list->SendAllButtonOnClick();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return !alerts.shown.empty(); }));
  EXPECT_EQ(alerts.shown, std::vector<std::string>{Translations::Replace(Translations::Translate("SomeFriendRequestsSent"),
                                                                         {{"$num", "2"}, {"$total", "3"}})});
  EXPECT_EQ(Doc(others[0]).PendingFriendUids, Ids{me.id});
  EXPECT_EQ(Doc(others[2]).PendingFriendUids, Ids{me.id});
  // The length is unchanged: the own request was neither added nor put in place of another.
  EXPECT_EQ(Doc(others[1]).PendingFriendUids.size(), waiting.size());
  // The players after those shown come next (none here).
  EXPECT_TRUE(StepUntilReal(runner, [&] { return list->noSearchResultTextObj->activeSelf(); }));

  // A batch the store refuses tells so.
  ASSERT_EQ(NextResult([&] { list->Init(&mine, false); }).size(), 3u);
  // Commits get a 503, while other paths get no scripted answer. The Init above lists all three
  // players again, although two already hold a request from the own player.
  transport->SetScript([](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
    if (r.path.ends_with("/store/commit")) return Answer(503, R"({"error":"busy"})");
    return std::nullopt;
  });
  // The alert of the first batch is still recorded and would end the wait below at once.
  alerts.shown.clear();
  list->SendAllButtonOnClick();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return !alerts.shown.empty(); }));
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"network"});
}

TEST_F(FindFriendsTest, AddFriendByIdSendsOnlyToAKnownPlayerId) {
  std::vector<Player> others = Players(1);
  Orvik::FirestoreUserData mine = Mine({});
  // Set by hand, since this test does not go through the search panel's Init.
  social->friendPanel->currentUserData = mine;
  social->friendPanel->AddFriendButtonOnClick();
  auto* popup = dynamic_cast<AddFriendPopup*>(screen->GetCurrentPopup());
  ASSERT_NE(popup, nullptr);
  // asksNames tells how far a text gets. The first four are no player ids and cause no nickname
  // request; 99999 is well formed, so it is looked up and refused only because no player has it.
  struct Case {
    std::string typed;
    bool asksNames;
  } invalid[] = {{"", false}, {"12ab", false}, {"1,2", false}, {"123456789012", false}, {"99999", true}};
  for (const Case& c : invalid) {
    SCOPED_TRACE(c.typed);
    transport->Clear();
    alerts.shown.clear();
    popup->inputField->SetText(c.typed);
    popup->OnAddFriendConfirmButtonPressed();
    ASSERT_TRUE(StepUntilReal(runner, [&] { return AlertText() == Translations::Translate("InvalidIdAlert"); }));
    EXPECT_EQ(popup->warningText->text, "Please enter valid id");
    // Counts only requests for exactly this text, so nickname requests sent for other ids do not
    // disturb the result.
    size_t asked = 0;
    for (auto& r : transport->To("/user/get_nicknames_by_uids"))
      asked += r.body == pf::cloud::EncodeForm({{"uid_list", c.typed}}) ? 1 : 0;
    EXPECT_EQ(asked, c.asksNames ? 1u : 0u);
    EXPECT_TRUE(alerts.shown.empty());
    // Closes just the alert on top. The add-friend popup below it stays open and is used by the
    // next case and by the valid id at the end.
    screen->GetCurrentPopup()->Close();
    runner.StepSeconds(0.6);
  }
  popup->inputField->SetText(others[0].id);
  popup->OnAddFriendConfirmButtonPressed();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return !alerts.shown.empty(); }));
  EXPECT_EQ(alerts.shown, std::vector<std::string>{Translations::Translate("AddFriendSuccess")});
  EXPECT_EQ(Doc(others[0]).PendingFriendUids, Ids{me.id});
}

}  // namespace
