#include "app/links.h"
#include "economy/ads/ad_manager.h"
#include "economy/item_manager.h"
#include "start/account/version_checker.h"
#include "start/backend/backend_links.h"
#include "start/backend/firebase_backend.h"
#include "start/backend/social_alerts.h"
#include "online/firebase_manager.h"
#include "online/firestore_manager.h"
#include "online/online_links.h"
#include "online/realtime_database_manager.h"
#include "online/resource_manager.h"
#include "platform/core/object.h"
#include "social/mailbox/mailbox_manager.h"

namespace app {

namespace {

template <class T>
void Ensure(const char* name) {
  if (!T::Instance()) pf::GameObject::Create(name)->template AddComponent<T>();
}

// The in-app defaults: what each reader falls back to, so that a game that never reached the
// back-end reads the same as one whose values are unset.
const std::vector<RemoteConfigData> kRemoteDefaults = {
    {"bundle_version", "0"},
    {"bundle_version_debug", "0"},
    {"is_potential_iap_user", "false"},
    {"ad_cooldown_period", "45"},
    {"ad_cooldown_period_potential_iap", "90"},
    {"no_ad_until_level", "0"},
    {"no_ad_until_level_potential_iap", "0"},
    {"regions_with_star_conditions", "false"},
};

// The mailbox: kept across scenes; it settles a claim left unfinished once the id is known, and
// watches the mails from the first view that subscribes.
void StartMailbox() {
  Ensure<MailboxManager>("MailboxManager");
  if (MailboxManager* mailbox = MailboxManager::Instance()) mailbox->Init();
}

}  // namespace

void ConnectBackend() {
  OnlineLinks& online = OnlineLinks::Get();
  online.alertHost = SocialAlerts::Host;
  online.startSocialServices = [] {
    StartMailbox();
  };
  online.openTypePrefix = [] {
    ItemManager* items = ItemManager::Instance();
    return items ? items->GetOpenTypePrefix() : std::string();
  };
  BackendLinks& backend = BackendLinks::Get();
  backend.compareVersion = [](int newest) {
    if (VersionChecker* gate = VersionChecker::Instance()) gate->CompareVersion(newest);
  };
  backend.setAdCoolDown = [](float seconds) {
    if (AdManager* ads = AdManager::Instance()) ads->coolDownTime = seconds;
  };
  // The hosted back-end's availability is whether the start-up's client reaches it.
  backend.dependencyCheck = [] {
    FirebaseBackend* startUp = FirebaseBackend::Instance();
    return startUp ? startUp->CloudAvailability() : std::string("UnavailableOther");
  };
}

void StartBackend(const std::string& openedWithLink) {
  Ensure<FirebaseManager>("FirebaseManager");
  Ensure<Orvik::FireStoreManager>("FireStoreManager");
  Ensure<FirebaseRealTimeDatabaseManager>("FirebaseRealTimeDatabaseManager");
  Ensure<ResourceManager>("ResourceManager");
  if (!FirebaseBackend::Instance()) {
    auto* backend = pf::GameObject::Create("FirebaseBackend")->AddComponent<FirebaseBackend>();
    backend->remoteConfigDatas = kRemoteDefaults;
  }
  if (!openedWithLink.empty()) FirebaseBackend::Instance()->ReceiveLink(openedWithLink);
}

}  // namespace app
