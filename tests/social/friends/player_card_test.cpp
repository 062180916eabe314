// The player card from a full nickname or the own profile, and the profile popup of another
// player with its friend request.
#include <gtest/gtest.h>

#include "foundation/player_saves.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "social/friends/basic_player_info_renderer.h"
#include "social/friends/player_profile_popup.h"
#include "friends_fixture.h"

namespace {

// The static helpers turn a card's pictures into plain names, so a test can compare them with
// strings in a table.
class PlayerCardTest : public FriendsFixture {
 protected:
  BasicPlayerInfoRenderer* Card() { return BasicPlayerInfoRenderer::Build(screen->gameObject(), {0, 0}, {700, 160}); }
  static std::string Avatar(const BasicPlayerInfoRenderer& card) {
    const pf::SpritePtr& sprite = card.avatarImage->sprite;
    return sprite ? sprite->name() : "none";
  }
  // An inactive frame object and a frame without a sprite count alike as hidden.
  static std::string Frame(const BasicPlayerInfoRenderer& card) {
    const pf::UIImage& frame = *card.avatarFrameImage;
    return frame.gameObject()->activeSelf() && frame.sprite ? frame.sprite->name() : "hidden";
  }
};

// The name ends at the first "_" and the avatar follows it; after "@" come the title index and the
// mark. In the first case Mimi is the name, Bear the avatar, 2 picks Frame2 and P switches the
// mark on.
TEST_F(PlayerCardTest, FullNicknameGivesNameAvatarFrameAndMark) {
  struct Case {
    const char* full;
    const char* name;
    const char* avatar;
    const char* frame;
    bool vip;
  } cases[] = {
      {"Mimi_Bear_Popper#1_Friend@2@P", "Mimi", "Bear", "Frame2", true},
      {"Mimi", "Mimi", "Fox", "hidden", false},            // no "_": the fallback avatar
      {"Mimi_Dragon@1", "Mimi", "Fox", "Frame1", false},   // an avatar the game has no picture of
      {"Mimi_Panda@7", "Mimi", "Panda", "hidden", false},  // a title index without a frame
      {"Mimi_Panda@-3@P", "Mimi", "Panda", "hidden", true},
      {"<b>Rex</b>_Bear", "<b>Rex</b>", "Bear", "hidden", false},  // another player's markup, shown as typed
  };
  // One card serves all the cases, so their order matters: the second must take away the frame and
  // the mark that the first put on.
  BasicPlayerInfoRenderer* card = Card();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    card->Init(c.full);
    EXPECT_EQ(card->playerNickNameText->text, c.name);
    // With rich text off, tags in a nickname appear as characters instead of changing how the text
    // looks.
    EXPECT_FALSE(card->playerNickNameText->richText);
    EXPECT_EQ(Avatar(*card), c.avatar);
    EXPECT_EQ(Frame(*card), c.frame);
    EXPECT_EQ(card->vipIndicatorObj->activeSelf(), c.vip);
  }
}

TEST_F(PlayerCardTest, OwnCardReadsTheSavedProfileAndGivenPartsTakeNoFallback) {
  BasicPlayerInfoRenderer* card = Card();
  card->Init();  // nothing saved: the fallback avatar, the player id, no frame
  EXPECT_EQ(Avatar(*card), "Fox");
  EXPECT_EQ(card->playerNickNameText->text, me.id);
  EXPECT_EQ(Frame(*card), "hidden");
  EXPECT_FALSE(card->vipIndicatorObj->activeSelf());

  PlayerSaves::AvatarName().Set("Panda");
  PlayerSaves::NickName().Set("Kiki");
  // Index 0 is a real title with a frame and must not be read as no title.
  PlayerSaves::PersonalTitleName().Set(0);
  Values::SetTriggered(Values::IS_MID_SUBSCRIPTION);
  card->Init();
  EXPECT_EQ(Avatar(*card), "Panda");
  EXPECT_EQ(card->playerNickNameText->text, "Kiki");
  EXPECT_EQ(Frame(*card), "Frame0");
  EXPECT_TRUE(card->vipIndicatorObj->activeSelf());

  // Parts given one by one are taken as they are: Dragon leaves the avatar without a picture here,
  // while the same name inside a full nickname falls back to Fox. Index -1 hides the frame set
  // just before.
  card->Init("Dragon", "Zed", -1);
  EXPECT_EQ(Avatar(*card), "none");
  EXPECT_EQ(card->playerNickNameText->text, "Zed");
  EXPECT_EQ(Frame(*card), "hidden");
  EXPECT_TRUE(card->vipIndicatorObj->activeSelf());  // untouched
}

TEST_F(PlayerCardTest, ProfilePopupShowsTitlesAndSendsTheRequestWithItsSource) {
  // The popup is opened by name below, so its template has to be registered first.
  PlayerProfilePopup::RegisterTemplate();
  Player other = Add();
  // Both players start with empty documents, so the pending list checked at the end can hold only
  // what this test sent.
  Own(me, Orvik::FirestoreUserData(Ids{}));
  Own(other, Orvik::FirestoreUserData(Ids{}));
  PlayerProfilePopup* popup = screen->OpenPopup<PlayerProfilePopup>("PlayerProfilePopup");
  ASSERT_NE(popup, nullptr);

  popup->Init("", "Mimi_Bear_Popper#1_Friend", std::string("chat_message"));
  EXPECT_EQ(popup->basicPlayerInfoRenderer->playerNickNameText->text, "Mimi");
  std::vector<std::string> shown;
  // The nickname carries two titles after the avatar, so the third slot stays empty.
  for (auto& slot : popup->titlesPanel->titleRenderers) {
    shown.push_back(slot->titleTokenName);
    EXPECT_TRUE(slot->displayOnly);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Popper#1", "Friend", ""}));
  popup->AddFriendButtonOnClick();  // no id: nothing
  StepFor(runner, 0.2);
  // Without an id no event is logged either, although a source was given.
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(alerts.shown.empty());

  // No source gives one event with an empty parameter. A source gives that event with the source
  // as its value, then a second one whose name ends in the source.
  struct Case {
    std::optional<std::string> source;
    std::vector<LocalAnalyticsRecorder::Entry> events;
  } cases[] = {
      {std::nullopt, {{"AddFriendByViewingProfile", "source", ""}}},
      {"chat_message",
       {{"AddFriendByViewingProfile", "source", "chat_message"}, {"add_friend_by_profile_from_chat_message", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.value_or("none"));
    // Both records start empty for each case; otherwise the wait would end on the alert of the
    // case before and its events would be compared too.
    analytics->LocalRecorder() = {};
    alerts.shown.clear();
    popup->Init(other.id, "Mimi_Bear", c.source);
    popup->AddFriendButtonOnClick();
    EXPECT_TRUE(StepUntilReal(runner, [&] { return !alerts.shown.empty(); }));
    EXPECT_EQ(alerts.shown, std::vector<std::string>{Translations::Translate("AddFriendSuccess")});
    EXPECT_EQ(Events(), c.events);
  }
  // Both cases sent a request to the same player and reported success, yet the own id is in the
  // list once.
  EXPECT_EQ(Doc(other).PendingFriendUids, Ids{me.id});
}

}  // namespace
