/*
 * Runs the back-end start-up as one coroutine begun from Start: it waits, checks availability,
 * marks the back-end ready, subscribes to push messages, releases the queued invitation links and
 * fetches remote configuration. Links take their own path: ReceiveLink queues them until that
 * coroutine sets linksSubscribed, then has the back-end resolve short ones and hands the result to
 * OnDynamicLink, which starts one coroutine for the reward and one for the friend requests. Both
 * wait for a player id before they act. Callbacks that use this object hold a pf::Ref and test it
 * first, as it may be gone when the answer comes.
 */
#include "start/backend/firebase_backend.h"

#include "economy/entity_type.h"
#include "economy/item_manager.h"
#include "economy/ui/reward_views.h"
#include "foundation/backend_client.h"
#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "start/backend/backend_links.h"
#include "start/backend/backend_saves.h"
#include "start/backend/invitation_link.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "online/remote_config.h"
#include "online/resource_manager.h"
#include "platform/cloud/cloud.h"
#include "platform/core/crash_keys.h"
#include "platform/core/log.h"
#include "platform/core/push.h"
#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"

namespace {

BaseScreen* Screen() { return BaseScreen::Current(); }

void LogEvent(const std::string& name) {
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(name, true);
}

// Polled by both invitation routines, because a link can arrive before the player has an id.
bool HasUid() { return !OrvikStat::TrimmedUid().empty(); }

}  // namespace

// The fallback is looked up on each call and not stored, so the process-wide client can still be
// replaced after this object was made.
pf::cloud::Cloud& FirebaseBackend::cloud() { return cloud_ ? *cloud_ : BackendClient::Get(); }

// rfind with position 0 is a prefix test: a description that begins with "refused" counts, one
// that has the word further on does not. The result hangs on the transport's wording, so the two
// must change together.
std::string FirebaseBackend::CloudAvailability() {
  return cloud().transport().Describe().rfind("refused", 0) == 0 ? "UnavailableOther" : kAvailable;
}

void FirebaseBackend::Awake() { KeepAcrossLoadsOrDestroy("FirebaseBackend"); }

void FirebaseBackend::Start() { StartCoroutine(Init()); }

void FirebaseBackend::Show(const std::string& words) {
  if (debugText) debugText->text = words;
}

// Any status but kAvailable ends the routine for good: backendReady and linksSubscribed stay
// false, later links only queue up and remote configuration is not fetched from here.
pf::Routine FirebaseBackend::Init() {
  co_await pf::WaitForSeconds{timeToInit};
  Show("Start");
  const auto& check = BackendLinks::Get().dependencyCheck;
  const std::string status = check.filled() ? check() : CloudAvailability();
  Show("callback");
  if (status != kAvailable) {
    pf::Log::Error("Could not resolve all Firebase dependencies: " + status);
    co_return;
  }
  Show("available");
  // Set before the analytics call, so whatever asks IsInit() from within it already gets true.
  backendReady = true;
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->OnBackendReady();
  Show("Init");

  pf::Ref<FirebaseBackend> self(this);
  pf::PushMessaging::Subscribe(
      [self](const std::string& token) {
        if (self) self->FCMtoken = token;
      },
      [](const std::string& from) { pf::Log::Info("Received a new message from: " + from); });
  // Must be set before the queue is emptied: otherwise ReceiveLink would push each link back and
  // the loop would never end.
  linksSubscribed = true;
  while (!pendingLinks.empty()) {
    std::string url = std::move(pendingLinks.front());
    pendingLinks.pop_front();
    ReceiveLink(url);
  }
  InitRemoteConfig();
  pf::CrashKeys::SetCustomKey("uid", OrvikStat::TrimmedUid());
}

void FirebaseBackend::InitRemoteConfig() {
  Show("start remote");
  // emplace leaves an existing key alone: entries ("a", "1") and ("a", "2") keep "1", and a value
  // put in defaultRemoteConfigs beforehand wins over both.
  for (const RemoteConfigData& entry : remoteConfigDatas) defaultRemoteConfigs.emplace(entry.key, entry.value);
  Show("start set defaults");
  RemoteConfig::SetDefaults(defaultRemoteConfigs);
  Show("fetch");
  pf::Ref<FirebaseBackend> self(this);
  RemoteConfig::Fetch(cloud(), [self](bool ok, const std::string&) {
    FirebaseBackend* backend = self.Get();
    if (!backend) return;
    backend->Show("fetchback");
    // After a failed fetch isRemoteConfigInit stays false, and neither the cool-down nor the
    // version comparison is called.
    if (!ok) {
      backend->Show("canceled");
      return;
    }
    backend->Show("fetchFine");
    RemoteConfig::Activate();
    backend->isRemoteConfigInit = true;
    backend->OnRemoteConfigReceived();
    const char* key = Values::IsReleaseVersion ? "bundle_version" : "bundle_version_debug";
    BackendLinks::Get().compareVersion(static_cast<int>(RemoteConfig::GetLong(key, 0)));
  });
}

// Saves the verdict both ways, so an earlier 1 is cleared when the player no longer counts as a
// likely buyer. The verdict also picks the key and its fallback: 90 seconds for a likely buyer, 45
// otherwise.
void FirebaseBackend::OnRemoteConfigReceived() {
  bool potential = RemoteConfig::GetBool("is_potential_iap_user", false);
  BackendSaves::IsPotentialIapUser().Set(potential ? 1 : 0);
  long long coolDown = potential ? RemoteConfig::GetLong("ad_cooldown_period_potential_iap", 90)
                                 : RemoteConfig::GetLong("ad_cooldown_period", 45);
  BackendLinks::Get().setAdCoolDown(static_cast<float>(coolDown));
}

void FirebaseBackend::ReceiveLink(const std::string& url) {
  if (!linksSubscribed) {
    pendingLinks.push_back(url);
    return;
  }
  // Only a quick substring test to tell a deep link from a short one; the strict reading is left
  // to InvitationLink::ParseInviter.
  if (url.find(std::string(InvitationLink::kKey) + "=") != std::string::npos) return OnDynamicLink(url);
  pf::Ref<FirebaseBackend> self(this);
  cloud().PostJson("/links/resolve", {{"link", url}}, [self, url](const pf::Json* body, const std::string& error) {
    if (!self) return;
    // body is tested first because it can be null. Without a string "deep_link" the unresolved
    // link goes on as it came, so the player is still marked as invited although no inviter is
    // found in it.
    if (body && body->value("deep_link", pf::Json()).is_string()) return self->OnDynamicLink((*body)["deep_link"]);
    pf::Log::Warning("the link could not be resolved: " + error);
    self->OnDynamicLink(url);
  });
}

void FirebaseBackend::OnDynamicLink(const std::string& url) {
  pf::Log::Info("Received dynamic link " + url);
  // Set before the link is parsed: it records that a link came, even one that is refused below.
  BackendSaves::IsInvited().Set(1);
  if (url.find(std::string(InvitationLink::kKey) + "=") == std::string::npos) {
    pf::Log::Error("url does not contain uid!");
    return;
  }
  std::optional<std::string> referrerUid = InvitationLink::ParseInviter(url);
  if (!referrerUid) {
    pf::Log::Error("the invitation link is refused: its \"invitedby\" is not a player id");
    return;
  }
  // With a limit of 4, a player whose next level is 4 can still get the reward, while one at 5
  // gets only the friend requests. The level is judged now, before the routine's waits; the
  // claimed flag is read again when paying.
  if (ProgressSaves::NextLevel().Get() <= kInvitedRewardMaxNextLevel && BackendSaves::InvitedRewardClaimed().Get() <= 0) {
    pf::Log::Warning("referrer is : " + *referrerUid);
    StartCoroutine(InvitedRewardRoutine(*referrerUid));
  }
  StartCoroutine(DelayedMutualSendAddFriendRequests(*referrerUid));
}

// The id is taken by value because the coroutine outlives the caller's string; a reference would
// dangle after the first wait.
pf::Routine FirebaseBackend::InvitedRewardRoutine(std::string referrerUid) {
  co_await pf::WaitUntil{HasUid};
  const std::string uid = OrvikStat::TrimmedUid();
  if (referrerUid == uid) {
    pf::Log::Warning("the player's own invitation link: no reward");
    co_return;
  }
  ResourceManager* resources = ResourceManager::Instance();
  Orvik::FireStoreManager* store = resources ? resources->Store() : nullptr;
  if (!store) {
    pf::Log::Warning("no document store: the invitation is not handled");
    co_return;
  }
  store->Init();
  // Two different outcomes follow: Failed() means the read itself went wrong, an empty result
  // means that no such player was found. Neither sets the claimed flag, so a later link can try
  // again.
  auto inviter = store->GetUserProfileAsync(referrerUid);
  co_await inviter.Wait();
  if (inviter.Failed()) {
    pf::Log::Warning("the inviter's document could not be read: " + inviter.Error());
    co_return;
  }
  if (!inviter.Result()) {
    pf::Log::Warning("the referrerUid is invalid or not in the same server");
    co_return;
  }
  // Fetched again because the instance may have changed or gone while the routine was suspended.
  if (!(resources = ResourceManager::Instance())) co_return;
  // The answer is only logged. The invited player's own reward does not wait for it and is paid
  // even if the inviter has reached the limit.
  resources->AddInvitationReward(referrerUid, uid, [](const std::string& result) {
    if (result == "already_rewarded")
      pf::Log::Info("referrer has already get rewarded by inviting this user");
    else if (result == "limit_reached")
      pf::Log::Info("referrer has reached invitation reward limit");
    else if (!result.empty())
      pf::Log::Info("invitation reward for the inviter: " + result);
  });
  // The reward is shown on a screen: a link that came before one (or before the economy) is paid
  // as soon as both are there.
  co_await pf::WaitUntil{[] { return Screen() && ItemManager::Instance(); }};
  GrantInvitedReward(referrerUid);
}

void FirebaseBackend::GrantInvitedReward(const std::string& referrerUid) {
  // Checked again here: two links may have been waiting for the same answer.
  BaseScreen* screen = Screen();
  ItemManager* items = ItemManager::Instance();
  const auto& claimedFlag = BackendSaves::InvitedRewardClaimed();
  if (!screen || !items || claimedFlag.Get() > 0) return;
  // The diamonds and the flag that says they were paid in one change.
  EconomyChange claimed;
  claimed.prefSets.emplace_back(claimedFlag.key(), 1);
  // The event, the popup and the alert come after this test, so nothing is announced unless the
  // change was accepted.
  if (!items->GetIapRewards({IapPack::IapReward(EntityType::Gem, 0, kInvitedRewardGems)}, claimed)) {
    pf::Log::Error("the invited player's reward is refused; it is offered again with the next link");
    return;
  }
  LogEvent("invite_new_user_success");
  std::string description = Translations::Replace(Translations::Translate("NewbieGetInvitedDescription"), {{"$prop", referrerUid}});
  pf::SpritePtr gems = items->GetEntitySprite(EntityType::Gem, 0, kInvitedRewardGems, "");
  screen->OpenPopup<ObtainItemPopup>("Popups/ObtainItemPopup", [description, gems](ObtainItemPopup* popup) {
    popup->Init(description, gems, kInvitedRewardGems);
  });
  screen->ShowAlertString(referrerUid + " invites you to the game, congradulations!");
}

// Sends one request in each direction, from the player to the inviter and back. It runs for every
// link with a valid inviter, whether or not a reward is due.
pf::Routine FirebaseBackend::DelayedMutualSendAddFriendRequests(std::string referrerUid) {
  co_await pf::WaitUntil{HasUid};
  const std::string uid = OrvikStat::TrimmedUid();
  if (ResourceManager* resources = ResourceManager::Instance()) {
    resources->SendAddFriendRequest(uid, referrerUid);
    resources->SendAddFriendRequest(referrerUid, uid);
  }
  LogEvent("invite_mutual_add_friend");
}
