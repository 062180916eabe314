// The back-end start-up (remote configuration and what it steers) and the invited player's side of
// invitation links, against the back-end in process with an inviter and a new player.
#include "start/backend/firebase_backend.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "economy/ui/economy_ui.h"
#include "economy/ui/reward_views.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "start/backend/backend_links.h"
#include "start/backend/backend_saves.h"
#include "start/backend/invitation_link.h"
#include "online/firebase_manager.h"
#include "online/firestore_manager.h"
#include "online/orvik_stat.h"
#include "online/remote_config.h"
#include "online/resource_manager.h"
#include "platform/core/crash_keys.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"
#include "support/cloud_test.h"
#include "support/temp_dir.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

namespace {

// The value has to be a whole decimal number without leading zeros and no larger than 4294967295;
// one more gives no id. Percent escapes are decoded in key and value, so %34%32 reads as 42 and
// invited%62y matches the key. Decoding comes after the split at the ampersand: 12%26admin is the
// single value "12&admin" and is refused, not cut down to 12. With a repeated key the first one
// counts.
TEST(InvitationLinkTest, InviterIdIsReadFromTheQueryOnly) {
  struct Case {
    const char* url;
    // Empty means that no id was accepted, which is how missing, malformed and out-of-range values
    // are all reported.
    std::optional<std::string> inviter;
  } cases[] = {
      {"https://pellmora.game/?invitedby=123", "123"},
      {"https://pellmora.game/?invitedby=123&utm_source=chat", "123"},
      {"https://pellmora.game/?invitedby=123#top", "123"},
      {"https://pellmora.game/?from=mail&invitedby=%34%32", "42"},
      {"https://pellmora.game/?invited%62y=77", "77"},
      {"https://pellmora.game/?invitedby=12&invitedby=34", "12"},
      {"https://pellmora.game/?invitedby=4294967295", "4294967295"},
      {"https://pellmora.game/?invitedby=abc123", std::nullopt},
      {"https://pellmora.game/?invitedby=", std::nullopt},
      {"https://pellmora.game/?invitedby", std::nullopt},
      {"https://pellmora.game/?xinvitedby=5", std::nullopt},
      {"https://pellmora.game/?invitedby=0012", std::nullopt},
      {"https://pellmora.game/?invitedby=4294967296", std::nullopt},
      {"https://pellmora.game/?invitedby=12%", std::nullopt},
      {"https://pellmora.game/?invitedby=1%202", std::nullopt},
      {"https://pellmora.game/?invitedby=12%26admin", std::nullopt},
      {"https://pellmora.game/invitedby=5", std::nullopt},
      {"https://pellmora.game/#?invitedby=5", std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(InvitationLink::ParseInviter(c.url), c.inviter) << c.url;
}

// Gives each test its own preferences, log capture and crash keys, since these are global to the
// process and would otherwise carry over from the test before.
class BackendFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    // Tests search the captured log for messages, so a line left from an earlier test could
    // satisfy them.
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
    pf::CrashKeys::Clear();
    // Start-up stays off unless a test wants it.
    BackendLinks::Get().dependencyCheck = [] { return std::string("Missing"); };
  }
  pf::HeadlessRunner runner;
  // Shared by the item data and both embedded transports of an invitation test, which is why the
  // inviter and the player see one another's documents.
  TempDir dir;
};

class StartUpTest : public BackendFixture {};

// Runs the whole start-up once per case with a scripted configuration reply. The cool-down shows
// the order of choice: a potential buyer gets the buyers' value, 120, or 90 when none is sent,
// even though the general value sent is 10. Another player gets the general value, here 45 from
// the local defaults because the reply has none.
TEST_F(StartUpTest, RemoteConfigurationSteersTheGateAndTheAdvertisements) {
  struct Case {
    const char* what;
    int status;
    const char* body;
    // Picks the version key: the same reply of 42 and 7 gives 42 in a release build and 7 in a
    // debug build.
    bool release;
    bool fetched;
    // No value means compareVersion was not called at all. That differs from 0, which is passed on
    // when the fetch worked but the reply carries no version.
    std::optional<int> version;
    std::optional<float> coolDown;
    bool potential;
  } cases[] = {
      {"buyer", 200, R"({"values": {"is_potential_iap_user": true, "ad_cooldown_period_potential_iap": 120,
                                     "bundle_version": 42, "bundle_version_debug": 7}})",
       true, true, 42, 120.f, true},
      {"buyer without a cool-down of buyers", 200, R"({"values": {"is_potential_iap_user": "true", "ad_cooldown_period": 10}})",
       true, true, 0, 90.f, true},
      {"debug build", 200, R"({"values": {"bundle_version": 42, "bundle_version_debug": 7}})", false, true, 7, 45.f, false},
      {"failed fetch", 500, "{}", true, false, std::nullopt, std::nullopt, false},
      {"broken reply", 200, R"({"values": []})", true, false, std::nullopt, std::nullopt, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoteConfig::Reset();
    Values::IsReleaseVersion = c.release;
    // The first two cases leave this above 0, and the later ones expect it to be off.
    BackendSaves::IsPotentialIapUser().Set(0);
    std::optional<int> version;
    std::optional<float> coolDown;
    BackendLinks& links = BackendLinks::Get();
    // Removes the fixture's failing check, without which start-up would stop before the fetch.
    links.dependencyCheck = nullptr;
    links.compareVersion = [&](int v) { version = v; };
    links.setAdCoolDown = [&](float s) { coolDown = s; };
    OrvikStat::SetTrimmedUid("31");
    auto transport = std::make_shared<RecordingTransport>();
    // Only the configuration fetch is scripted. Other requests fall through to the recording
    // transport's plain 200 reply.
    transport->SetScript([&](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
      if (r.path == "/config/fetch") return Answer(c.status, c.body);
      return std::nullopt;
    });
    auto* analytics = pf::GameObject::Create("analytics")->AddComponent<FirebaseManager>();
    auto* backend = pf::GameObject::Create("backend")->AddComponent<FirebaseBackend>();
    backend->SetCloud(std::make_shared<pf::cloud::Cloud>(transport));
    backend->remoteConfigDatas = {{"ad_cooldown_period", "45"}, {"ad_cooldown_period", "99"}};  // the first wins
    runner.Step(60);  // before timeToInit nothing happens
    EXPECT_FALSE(backend->IsInit());
    EXPECT_TRUE(StepUntilReal(runner, [&] { return !transport->To("/config/fetch").empty(); }, 5));
    // The result is left unchecked because the failed cases never set a version. For them the full
    // half second passes, to show that no late call arrives; the others stop as soon as the
    // version is there.
    StepUntilReal(runner, [&] { return version.has_value(); }, c.fetched ? 5 : 0.5);
    // A failed fetch still ends in an initialised back-end; only isRemoteConfigInit tells the two
    // outcomes apart.
    EXPECT_TRUE(backend->IsInit());
    EXPECT_TRUE(analytics->IsInitialized());
    EXPECT_EQ(backend->isRemoteConfigInit, c.fetched);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(coolDown, c.coolDown);
    EXPECT_EQ((BackendSaves::IsPotentialIapUser().Get() > 0), c.potential);
    EXPECT_EQ(backend->defaultRemoteConfigs.at("ad_cooldown_period"), "45");
    EXPECT_EQ(pf::CrashKeys::Get("uid"), "31");
    EXPECT_TRUE(StepUntilReal(runner, [&] { return backend->FCMtoken.has_value(); }, 2));
    // Both objects go before the next case builds its own pair, so that a single back-end is
    // stepped at a time.
    pf::DestroyImmediate(backend->gameObject());
    pf::DestroyImmediate(analytics->gameObject());
  }
}

// Keeps the fixture's check that answers "Missing". Start-up must then log that reason, send no
// request and leave analytics uninitialised as well.
TEST_F(StartUpTest, UnavailableBackendStaysOffForTheRun) {
  auto transport = std::make_shared<RecordingTransport>();
  auto* analytics = pf::GameObject::Create("analytics")->AddComponent<FirebaseManager>();
  auto* backend = pf::GameObject::Create("backend")->AddComponent<FirebaseBackend>();
  backend->SetCloud(std::make_shared<pf::cloud::Cloud>(transport));
  // Far more frames than the 60 that the configuration test spends before start-up, followed by
  // real time for worker threads.
  runner.Step(200);
  StepFor(runner, 0.2);
  EXPECT_FALSE(backend->IsInit());
  EXPECT_FALSE(analytics->IsInitialized());
  EXPECT_TRUE(transport->Requests().empty());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Missing"));
}

// An inviter with its user document and a new player on a screen, both on one back-end.
class InvitationTest : public BackendFixture {
 protected:
  // The base part has to run first, because it swaps the preference store that the objects made
  // here may use.
  void SetUp() override {
    BackendFixture::SetUp();
    StandardPopups::RegisterTemplates();
    EconomyUi::RegisterTemplates();
    EconomyLinks::Get().spriteResolver = EconomyUi::ArtSprite;
    EconomyLinks::Get().notEnoughAlert = EconomyUi::NotEnoughAlert;
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = dir.path.string();
    pf::GameObject::Create("Analytics")->AddComponent<FirebaseManager>();
    resources = pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
    resources->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvasObject->AddComponent<pf::Canvas>();

    inviter = Store(&inviterId, inviterCloud);
    // Gives the inviter a user document for the invitation to be entered in. None is written here
    // for the new player.
    auto own = inviter->SetUserProfileAsync(inviterId, Orvik::FirestoreUserData(Orvik::FirestoreUserData::Ids{}));
    EXPECT_TRUE(StepUntilReal(runner, [&] { return own.IsDone(); }));
    player = Store(&playerId, playerCloud);
    // The game's own store is the player's, so the back-end component acts as the invited side.
    // The inviter's store serves only the helpers that check results.
    resources->fireStoreManager = pf::Ref<Orvik::FireStoreManager>(player);
    backend = pf::GameObject::Create("backend")->AddComponent<FirebaseBackend>();
  }
  // Registers a new player on its own client over the common folder. The id and the client are
  // handed back through the arguments, and the client stays in the fixture for tests that need it
  // directly.
  Orvik::FireStoreManager* Store(std::string* id, std::shared_ptr<pf::cloud::Cloud>& cloud) {
    auto* store = pf::GameObject::Create("store")->AddComponent<Orvik::FireStoreManager>();
    cloud = SignedInCloud(runner, pf::cloud::MakeEmbeddedTransport(dir.path.string()), id);
    store->SetCloud(cloud);
    store->Init("t", true);
    return store;
  }
  // Reads through the inviter's store whichever id is asked for. A missing document or failed read
  // comes back as a default one, with no rewards or friends.
  Orvik::FirestoreUserData Doc(const std::string& id) {
    auto task = inviter->GetUserProfileAsync(id);
    EXPECT_TRUE(StepUntilReal(runner, [&] { return task.IsDone(); }));
    return task.Succeeded() && task.Result() ? *task.Result() : Orvik::FirestoreUserData();
  }
  size_t Mails(const std::string& id) {
    std::optional<size_t> n;
    pf::cloud::Query q;
    q.collection = inviter->UserPath(id) + "/mails";
    inviter->db().Run(q, [&](const std::vector<pf::cloud::DocumentSnapshot>* docs, const std::string&) {
      // A failed query counts as 999, so it can pass neither for no mail nor for exactly one.
      n = docs ? docs->size() : 999;
    });
    EXPECT_TRUE(StepUntilReal(runner, [&] { return n.has_value(); }));
    return n.value_or(0);
  }
  std::string Link(const std::string& id) { return "https://pellmora.game/?invitedby=" + id; }
  // Lets the routines wait for the player id, then gives it.
  void SignIn() {
    runner.Step(5);
    OrvikStat::SetTrimmedUid(playerId);
  }
  void Settle() { StepFor(runner, 0.4); }

  ItemManager* items = nullptr;
  ResourceManager* resources = nullptr;
  BaseScreen* screen = nullptr;
  FirebaseBackend* backend = nullptr;
  Orvik::FireStoreManager *inviter = nullptr, *player = nullptr;
  std::string inviterId, playerId;
  std::shared_ptr<pf::cloud::Cloud> inviterCloud, playerCloud;
};

// Both links arrive before the player id is known, so both are waiting when sign-in comes. The
// reward, the inviter's entry and the mail must still happen once, while the mutual friend
// requests are counted per link and reach 2.
TEST_F(InvitationTest, InvitedPlayerIsPaidOnceAndTheInviterGetsItsEntryAndMail) {
  const int gems = items->GetDiamondNum();
  backend->OnDynamicLink(Link(inviterId));
  backend->OnDynamicLink(Link(inviterId) + "&utm=again");  // a second link while the first waits
  SignIn();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return Mails(inviterId) == 1; }));
  // Leaves time for a second payment or popup to show up before the counts are checked.
  Settle();
  EXPECT_EQ(items->GetDiamondNum(), gems + FirebaseBackend::kInvitedRewardGems);
  EXPECT_TRUE((BackendSaves::InvitedRewardClaimed().Get() > 0));
  ASSERT_EQ(screen->CurrentPopups.size(), 2u);  // the reward, and the alert above it
  EXPECT_TRUE(screen->CurrentPopups[0]->GetComponent<ObtainItemPopup>());
  EXPECT_EQ(pf::PlayerPrefs::GetInt("invite_new_user_success"), 1);

  Orvik::FirestoreUserData doc = Doc(inviterId);
  ASSERT_EQ(doc.InvitationRewards.size(), 1u);
  EXPECT_EQ(doc.InvitationRewards[0].Uid, playerId);
  // The mutual requests: each link sends both.
  EXPECT_TRUE(StepUntilReal(runner, [&] { return pf::PlayerPrefs::GetInt("invite_mutual_add_friend") == 2; }));
  Orvik::FirestoreUserData mine = Doc(playerId);
  // Either list will do, as the request may already be accepted or still be pending.
  bool linked = !mine.FriendUids.empty() || !mine.PendingFriendUids.empty();
  EXPECT_TRUE(linked);

  // A later link pays nothing and files nothing more.
  backend->OnDynamicLink(Link(inviterId));
  Settle();
  EXPECT_EQ(items->GetDiamondNum(), gems + FirebaseBackend::kInvitedRewardGems);
  EXPECT_EQ(Mails(inviterId), 1u);
  EXPECT_EQ(Doc(inviterId).InvitationRewards.size(), 1u);
}

// Filing the inviter's entry does not depend on the user interface, but paying does: without a
// screen the gems and the claimed flag stay untouched, and a screen made later releases the
// reward.
TEST_F(InvitationTest, RewardWaitsForAScreenWhileTheInviterIsFiledAtOnce) {
  pf::DestroyImmediate(screen->gameObject());
  const int gems = items->GetDiamondNum();
  backend->OnDynamicLink(Link(inviterId));
  SignIn();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return Mails(inviterId) == 1; }));
  Settle();
  EXPECT_EQ(items->GetDiamondNum(), gems);
  EXPECT_FALSE((BackendSaves::InvitedRewardClaimed().Get() > 0));
  pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
  screen = canvasObject->AddComponent<BaseScreen>();
  screen->Canvas = canvasObject->AddComponent<pf::Canvas>();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return items->GetDiamondNum() == gems + FirebaseBackend::kInvitedRewardGems; }));
  EXPECT_TRUE(screen->GetCurrentPopup());
}

TEST_F(InvitationTest, NoRewardWithoutAValidOtherInviter) {
  struct Case {
    const char* what;
    std::function<std::string()> link;
    int nextLevel;
    // Whether the link yields an id at all. The player's own id and an unknown one still send the
    // friend request, though neither earns a reward.
    bool mutual;
  } cases[] = {
      {"own id", [&] { return Link(playerId); }, 0, true},
      {"unknown id", [&] { return Link("987654"); }, 0, true},
      {"past level 4", [&] { return Link(inviterId); }, 5, true},
      {"no key", [&] { return std::string("https://pellmora.game/?from=mail"); }, 0, false},
      {"id and more", [&] { return Link(inviterId) + "x"; }, 0, false},
  };
  const int gems = items->GetDiamondNum();
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, together with the request counter, so that the checks below see what
    // this link did and not the one before.
    BackendSaves::IsInvited().Delete();
    pf::PlayerPrefs::DeleteKey("invite_mutual_add_friend");
    pf::PlayerPrefs::SetInt(Values::NEXT_LEVEL, c.nextLevel);
    // Without an id the next link has to wait for sign-in again, as it would on a fresh start.
    OrvikStat::ClearTrimmedUid();
    backend->OnDynamicLink(c.link());
    SignIn();
    Settle();
    // Set for every case, even when the link holds no usable id.
    EXPECT_TRUE((BackendSaves::IsInvited().Get() > 0));
    EXPECT_EQ(items->GetDiamondNum(), gems);
    EXPECT_FALSE((BackendSaves::InvitedRewardClaimed().Get() > 0));
    EXPECT_EQ(pf::PlayerPrefs::GetInt("invite_mutual_add_friend"), c.mutual ? 1 : 0);
  }
  // Checked once after the loop, so it covers all the cases together.
  EXPECT_EQ(Mails(inviterId), 0u);
  EXPECT_TRUE(Doc(inviterId).InvitationRewards.empty());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "the referrerUid is invalid or not in the same server"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "url does not contain uid!"));
}

TEST_F(InvitationTest, ShortLinkWaitsForStartUpAndIsResolvedByTheBackend) {
  BackendLinks::Get().dependencyCheck = nullptr;
  backend->SetCloud(playerCloud);
  std::optional<std::string> shortLink;
  // The body names no inviter, so the id behind the link comes from the client's signed-in
  // session.
  inviterCloud->PostJson("/links/create", pf::Json::object(), [&](const pf::Json* body, const std::string&) {
    shortLink = body ? body->value("short_link", "") : "";
  });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return shortLink.has_value(); }));
  // The short link does not show the inviter, so the reward below proves that it was resolved
  // through the back-end.
  ASSERT_EQ(shortLink->find("invitedby"), std::string::npos);
  const int gems = items->GetDiamondNum();
  backend->ReceiveLink(*shortLink);
  SignIn();
  EXPECT_FALSE((BackendSaves::IsInvited().Get() > 0));  // start-up has not subscribed yet
  // This one wait spans start-up, resolving the link and paying, since the link was received
  // before any of them.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return items->GetDiamondNum() == gems + FirebaseBackend::kInvitedRewardGems; }));
  EXPECT_TRUE(backend->IsInit());
  EXPECT_TRUE(StepUntilReal(runner, [&] { return Mails(inviterId) == 1; }));
}

}  // namespace
