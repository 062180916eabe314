// The invitation popup and its links, the rate-us popup's answers, and the social network and
// microblog over their stand-ins.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "foundation/backend_client.h"
#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "platform/cloud/transport.h"
#include "platform/core/desktop.h"
#include "platform/sdks/social_sdks.h"
#include "platform/storage/data_files.h"
#include "platform/storage/secret_store.h"
#include "platform/ui/selectable.h"
#include "social/share/invite_friend_popup.h"
#include "social/share/like_us_popup.h"
#include "social/share/share_sheet.h"
#include "social/share/social_managers.h"
#include "start/account/version_checker.h"
#include "support/cloud_test.h"
#include "ui/popups/screen_test_util.h"

namespace {

using screens_test::ScreenFixture;

// The templates, registered before the fixture's popup map is built.
struct Templates {
  Templates() {
    LikeUsPopup::RegisterTemplate();
    InviteFriendPopup::RegisterTemplate();
  }
};

// Stands in for the share sheet: it appends each request to a vector it does not own and reports
// success within the same call, so a test can look at the vector as soon as the share has been
// made.
class RecordingSheet : public IShareSheet {
 public:
  explicit RecordingSheet(std::vector<ShareRequest>* requests) : requests_(requests) {}
  void Share(const ShareRequest& request, ShareDone done) override {
    requests_->push_back(request);
    // The callback is optional, and calling an empty std::function would throw.
    if (done) done(ShareResult::Shared, "test");
  }

 private:
  std::vector<ShareRequest>* requests_;
};

class SocialTest : public ::testing::Test {
 protected:
  SocialTest() {
    // The opener captures this fixture, so the destructor has to replace it before the fixture is
    // gone.
    pf::Desktop::SetUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    ShareSheets::Use(std::make_unique<RecordingSheet>(&shared));
  }
  // The opener, both networks and the uid are static state. Clearing them lets the next test start
  // without a login or an id from this one.
  ~SocialTest() override {
    pf::Desktop::SetUrlOpener({});
    pf::sdk::SetSocialNetwork(nullptr);
    pf::sdk::SetMicroblog(nullptr);
    OrvikStat::ClearTrimmedUid();
  }
  template <class T>
  T* Open(const std::string& key) {
    return f.screen->OpenPopup<T>(key);
  }
  // The helper returns void because ASSERT_NE needs it. A missing button ends only this helper,
  // not the test that called it.
  static void Press(Popup* popup, const std::string& name) {
    pf::GameObject* o = popup->gameObject()->FindChild(name);
    ASSERT_NE(o, nullptr) << name;
    o->GetComponent<pf::Button>()->Press();
  }

  // Must stay above the screen fixture: members are built in declaration order, and that alone
  // puts the registration first.
  Templates templates;
  ScreenFixture f;
  std::vector<std::string> opened;
  std::vector<ShareRequest> shared;
};

TEST_F(SocialTest, EveryRateUsAnswerButLikeClosesThePopupWithItsFlag) {
  struct Case {
    const char* button;
    const std::string* flag;
    bool mail;
  };
  const Case cases[] = {{"LaterButton", &Values::SKIP_RATED, false},
                        {"CloseButton", &Values::SKIP_RATED, false},
                        {"NotLikeButton", &Values::HAS_RATED, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Wipes both flags, so that what is checked below was set by this case's button.
    pf::PlayerPrefs::DeleteAll();
    opened.clear();
    auto* popup = Open<LikeUsPopup>("Popups/LikeUsPopup");
    ASSERT_NE(popup, nullptr);
    Press(popup, c.button);
    EXPECT_TRUE(popup->IsClosing());
    EXPECT_TRUE(Values::IsTriggered(*c.flag));
    // The two booleans add up as integers, so a sum of 1 means that exactly one flag is set: a
    // later answer must not also count as rated, nor the other way round.
    EXPECT_EQ(Values::IsTriggered(Values::HAS_RATED) + Values::IsTriggered(Values::SKIP_RATED), 1);
    EXPECT_EQ(opened.size(), c.mail ? 1u : 0u);
    // The popup is only closing at this point; the frames let it finish before the next case opens
    // another.
    f.runner.Step(40);
  }
  // Subject and body escaped: blanks as %20, the colon as %3A.
  ASSERT_EQ(opened.size(), 1u);
  // The list is emptied only at the start of a pass, so it still holds the address opened by the
  // last case, the "NotLikeButton".
  EXPECT_EQ(opened[0], "mailto:support@pellmora.game?subject=Feedback%20on%20Pellmora"
                       "&body=Tell%20us%20what%20we%20could%20do%20better%3A");
  // Escaping works on UTF-8 bytes, so the single letter é becomes two escapes, %C3%A9.
  EXPECT_EQ(LikeUsPopup::UriEscape("a b&c=d?é"), "a%20b%26c%3Dd%3F%C3%A9");
}

TEST_F(SocialTest, LikeOpensTheStoreAndTheReturnToTheGameClosesOnceWithTheAction) {
  auto* popup = Open<LikeUsPopup>("Popups/LikeUsPopup");
  ASSERT_NE(popup, nullptr);
  int returned = 0;
  popup->rateUsReturnCallback = [&] { ++returned; };
  // Back in the game without having pressed like: nothing.
  f.runner.engine().SetPaused(true);
  f.runner.engine().SetPaused(false);
  EXPECT_FALSE(popup->IsClosing());
  Press(popup, "LikeButton");
  EXPECT_EQ(opened, std::vector<std::string>{VersionChecker::StorePageUrl()});
  EXPECT_TRUE(Values::IsTriggered(Values::HAS_RATED));
  // Pressing like sets the flag at once but leaves the popup open; closing waits for the return to
  // the game.
  EXPECT_FALSE(popup->IsClosing());
  // The window loses focus for the store, then regains it.
  f.runner.engine().SetPaused(true);
  // Losing focus must not count as the return; only the resume that follows does.
  EXPECT_EQ(returned, 0);
  f.runner.engine().SetPaused(false);
  EXPECT_TRUE(popup->IsClosing());
  // A second round trip while the popup is already closing must not run the callback again, so the
  // count stays at 1.
  f.runner.engine().SetPaused(true);
  f.runner.engine().SetPaused(false);
  EXPECT_EQ(returned, 1);
}

TEST_F(SocialTest, InvitationCountIsCappedAndThePersonalLinkCarriesOnlyTheId) {
  Orvik::FirestoreUserData twelve, three;
  for (int i = 0; i < 12; ++i) twelve.InvitationRewards.emplace_back(std::to_string(i));
  three.InvitationRewards.resize(3);
  // No user data counts as 0, twelve rewards are cut to 10, and three stay 3.
  const std::pair<const Orvik::FirestoreUserData*, int> cases[] = {{nullptr, 0}, {&twelve, 10}, {&three, 3}};
  for (auto [data, shown] : cases) {
    EXPECT_EQ(InviteFriendPopup::InvitationCount(data), shown);
    auto* popup = Open<InviteFriendPopup>(InviteFriendPopup::kKey);
    ASSERT_NE(popup, nullptr);
    popup->Init(data);
    EXPECT_NE(popup->inviteFriendDescriptionText->text.find(std::to_string(shown) + "/10"), std::string::npos)
        << popup->inviteFriendDescriptionText->text;
    // Closed and stepped through before the next pass opens the same popup key again.
    popup->Close();
    f.runner.Step(40);
  }
  EXPECT_EQ(InviteFriendPopup::DeepLink("123456"), "https://game.pellmora/?invitedby=123456");
  const std::string longLink = InviteFriendPopup::LongDynamicLink("123456");
  // rfind with position 0 tests for a prefix. The inner link is escaped whole, with "?" as %3F and
  // "=" as %3D, so its own query is not taken for parameters of the outer link. What follows the
  // "&" is left open here.
  EXPECT_EQ(longLink.rfind("https://pellmora.link/?link=https%3A%2F%2Fgame.pellmora%2F%3Finvitedby%3D123456&", 0), 0u)
      << longLink;
  EXPECT_EQ(InviteFriendPopup::FixedInvitationLink(), "https://pellmora.link/invitation");
}

TEST_F(SocialTest, AnInvitationSharesTheBackendsShortLinkAndNothingWithoutAnId) {
  auto* popup = Open<InviteFriendPopup>(InviteFriendPopup::kKey);
  ASSERT_NE(popup, nullptr);
  // No id has been set yet, so the press ends in the logged error and no share is made.
  Press(popup, "InviteFriendButton");
  f.runner.Step(5);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Has no valid uid"));
  EXPECT_TRUE(shared.empty());

  // Not signed in: the service refuses, nothing is shared.
  OrvikStat::SetTrimmedUid("424242");
  // The same transport is used for both clouds below, so the refused and the accepted request
  // reach the same backend and differ in the sign-in and the id.
  auto transport = std::shared_ptr<pf::cloud::Transport>(pf::cloud::MakeEmbeddedTransport(pf::PlayerPrefs::DataFolder() + "/backend"));
  ASSERT_NE(transport, nullptr);
  BackendClient::Use(GameContext::Current(), std::make_shared<pf::cloud::Cloud>(transport));
  Press(popup, "InviteFriendButton");
  // The refusal arrives some steps later. The error line marks the end of the request, and only
  // after it does an empty list say anything.
  StepUntilReal(f.runner, [] { return pf::Log::Contains(pf::LogLevel::Error, "the short link request failed"); });
  EXPECT_TRUE(shared.empty());

  std::string uid;
  // SignedInCloud fills in the uid, so it has to run before the id is handed to OrvikStat.
  BackendClient::Use(GameContext::Current(), SignedInCloud(f.runner, transport, &uid));
  OrvikStat::SetTrimmedUid(uid);
  Press(popup, "InviteFriendButton");
  ASSERT_TRUE(StepUntilReal(f.runner, [&] { return !shared.empty(); }));
  EXPECT_EQ(shared[0].subject, Translations::Translate("InvitationMessageTitle"));
  EXPECT_EQ(shared[0].text, Translations::Translate("InvitationMessage"));
  // Only the host is compared, because the rest of the short link comes from the backend.
  EXPECT_EQ(shared[0].url.rfind("https://pellmora.link/", 0), 0u) << shared[0].url;

  // The fixed link needs no request, so the share is recorded before the call returns and no
  // stepping is needed.
  InviteFriendPopup::DirectShareLink();
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[1].url, InviteFriendPopup::FixedInvitationLink());
}

TEST_F(SocialTest, TheLoggedOutNetworkAsksForTheLoginAndSharesNothing) {
  auto* network = pf::GameObject::Create("Managers")->AddComponent<FacebookManager>();
  // The steps let the new component start, which is what initializes the network.
  f.runner.Step(2);
  pf::sdk::LoggedOutSocialNetwork* sdk = pf::sdk::StandInSocialNetwork();
  ASSERT_NE(sdk, nullptr);
  EXPECT_TRUE(sdk->initialized);
  EXPECT_FALSE(network->IsLoggedIn());
  // Logged out, the share turns into a login request with the read permissions, plus an alert
  // telling the player to log in. The share itself is not carried out.
  network->FacebookShareWithScreenShot(std::nullopt, "", "text");
  f.runner.Step(2);
  EXPECT_EQ(sdk->logins, 1);
  EXPECT_EQ(sdk->permissionsAsked, FacebookManager::kReadPermissions);
  EXPECT_EQ(sdk->shares, 0);
  auto* alert = dynamic_cast<AlertPopup*>(f.screen->GetCurrentPopup());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->textLabel->text, Translations::Translate("LoginToContinueActionAlert"));
  // A game request takes the same way: the login count goes from 1 to 2 and no request is sent.
  network->FacebookGameRequest("hi", 5, "", "Pellmora");
  EXPECT_EQ(sdk->logins, 2);
  EXPECT_EQ(sdk->appRequests, 0);
  // Purchases are reported whether or not anyone is logged in.
  network->OnProcessPurchase({"gems_100", pf::ProductType::Consumable, 4.99, "EUR"});
  ASSERT_EQ(sdk->purchases.size(), 1u);
  EXPECT_EQ(sdk->purchases[0], (std::pair<double, std::string>{4.99, "EUR"}));
  EXPECT_TRUE(pf::Log::Contains("Log to FB purchase EUR 4.99"));
}

// A microblog that logs in with a token.
class TokenMicroblog : public pf::sdk::IMicroblog {
 public:
  void EarlyInit() override {}
  void Init() override {}
  // Answers within the call, so the manager has its token as soon as the login has been asked for.
  void Login(std::function<void(std::optional<std::string>, const std::string&)> done) override {
    ++logins;
    done("secret-token-1", "");
  }
  // Accepts just the token that Login hands out, so a manager that lost or changed it would count
  // as logged out.
  bool IsValidLogin(const std::string& login) const override { return login == "secret-token-1"; }
  void Compose(const std::string& login, const pf::sdk::MicroblogPost& post,
               std::function<void(pf::sdk::PostOutcome, const std::string&)> done) override {
    posts.push_back({login, post});
    done(pf::sdk::PostOutcome::Posted, "post-1");
  }
  int logins = 0;
  std::vector<std::pair<std::string, pf::sdk::MicroblogPost>> posts;
};

TEST_F(SocialTest, TheMicroblogsLoginIsKeptForItsOwnerAloneAndOutOfTheLog) {
  // With the secret service off, secrets go to a file in the data folder, whose permissions the
  // test can read. The switch is static and is turned back on at the end.
  pf::SecretStore::UseSecretService(false);
  auto owned = std::make_unique<TokenMicroblog>();
  // Ownership moves to the SDK registry on the next line. This pointer stays valid until the
  // fixture's destructor clears the microblog.
  TokenMicroblog* sdk = owned.get();
  pf::sdk::SetMicroblog(std::move(owned));
  // An older build's plain copy is moved to the secret store at start.
  pf::PlayerPrefs::SetString(TwitterManager::twitterSessionKey, "secret-token-1");
  pf::GameObject* managers = pf::GameObject::Create("Managers");
  auto* microblog = managers->AddComponent<TwitterManager>();
  f.runner.Step(2);
  EXPECT_TRUE(microblog->IsLoggedIn());
  EXPECT_FALSE(pf::PlayerPrefs::HasKey(TwitterManager::twitterSessionKey));
  const std::string file = pf::DataFiles().PathOf("secrets/TwitterSession");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type; 0600 means that the owner alone
  // may read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(pf::SecretStore::Lookup(TwitterManager::twitterSessionKey), "secret-token-1");

  // Logged out, sharing only starts the login; pressed again it posts with the capture.
  microblog->Logout();
  EXPECT_FALSE(pf::SecretStore::Lookup(TwitterManager::twitterSessionKey).has_value());
  microblog->ShareWithScreenShot("T", {"#A", "#B"}, {}, {}, {});
  f.runner.Step(2);
  EXPECT_EQ(sdk->logins, 1);
  EXPECT_TRUE(sdk->posts.empty());
  EXPECT_TRUE(microblog->IsLoggedIn());
  // No renderer runs here: the capture times out and the post goes on without a picture.
  microblog->ShareWithScreenShot("T", {"#A", "#B"}, {}, {}, {});
  // Brackets the capture's time limit: nothing is posted after 4.8 seconds, and the post is there
  // after 5.2.
  f.runner.StepSeconds(4.8);
  EXPECT_TRUE(sdk->posts.empty());
  f.runner.StepSeconds(0.4);
  ASSERT_EQ(sdk->posts.size(), 1u);
  EXPECT_EQ(sdk->posts[0].second.imageUrl, std::nullopt);
  EXPECT_EQ(sdk->posts[0].second.text, "T");
  EXPECT_EQ(sdk->posts[0].second.hashtags, (std::vector<std::string>{"#A", "#B"}));

  // A restart finds the login again.
  pf::Destroy(managers);
  f.runner.Step();
  pf::GameObject::Create("Managers")->AddComponent<TwitterManager>();
  f.runner.Step(2);
  ASSERT_NE(TwitterManager::Instance(), nullptr);
  EXPECT_TRUE(TwitterManager::Instance()->IsLoggedIn());
  // Searches every captured line for the start of the token, so a shortened form such as
  // "secret-token..." would be caught too.
  for (const pf::LogLine& line : pf::Log::Captured()) EXPECT_EQ(line.text.find("secret-token"), std::string::npos) << line.text;
  pf::SecretStore::UseSecretService(true);
}

}  // namespace
