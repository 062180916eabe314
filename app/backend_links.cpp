#include "app/links.h"
#include "economy/ads/ad_manager.h"
#include "start/account/version_checker.h"
#include "start/backend/firebase_backend.h"
#include "start/backend/social_alerts.h"
#include "online/firebase_manager.h"
#include "online/firestore_manager.h"
#include "online/realtime_database_manager.h"
#include "online/resource_manager.h"
#include "platform/core/object.h"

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

}  // namespace

void StartBackend(const std::string& openedWithLink) {
  SocialAlerts::Connect();
  FirebaseBackend::compareVersion = [](int newest) {
    if (VersionChecker* gate = VersionChecker::Instance()) gate->CompareVersion(newest);
  };
  FirebaseBackend::setAdCoolDown = [](float seconds) {
    if (AdManager* ads = AdManager::Instance()) ads->coolDownTime = seconds;
  };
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
