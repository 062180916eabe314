/*
 * Settles the country, account and tokens before the game proper starts.
 * OrvikStatInitializer::Start stores a first country, then lets CheckIntents read the launch
 * extras; a connect call makes it quit there, and otherwise OrvikStat is initialised and the next
 * scene may load. Init comes after the intent checks, so it runs with the country and account they
 * stored. The checks pass their results on through saved values rather than members, and FromHub
 * decides whether the country and account may change. OrvikHolder works apart from this and loads
 * a scene by index.
 */
#include "start/account/orvik_stat_initializer.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "foundation/foundation_saves.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/online_saves.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/storage/data_files.h"
#include "start/account/account_links.h"

namespace {


// Stores a non-empty extra under a preference; an empty one is logged and skipped.
bool StoreExtra(const LaunchIntent& launch, const std::string& extra, const SavedValue<std::string>& saved) {
  // An absent extra is the normal case and returns without a log; one that is present but empty is
  // logged, and the saved value stays as it was.
  if (!launch.Has(extra)) return false;
  std::string value = launch.Get(extra);
  if (value.empty()) {
    pf::Log::Info("launch extra " + extra + " is empty, ignored");
    return false;
  }
  saved.Set(value);
  pf::Log::Info("launch extra " + extra + " stored");
  return true;
}

}  // namespace

std::string LaunchIntent::Get(const std::string& key) const {
  auto it = extras.find(key);
  return it == extras.end() ? "" : it->second;
}

// The whole text must be a number that fits an int: "3" gives 3, while "3x", " 3", "+3", an empty
// text and an overflowing number give nullopt, the same as a missing key.
std::optional<int> LaunchIntent::GetInt(const std::string& key) const {
  auto it = extras.find(key);
  if (it == extras.end()) return std::nullopt;
  int value = 0;
  const std::string& text = it->second;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool LaunchIntent::AddExtra(const std::string& keyValue) {
  // Splits at the first "=", so "a=b=c" stores "b=c" under "a", and "a=" stores an empty value. A
  // repeated key replaces the earlier value.
  size_t eq = keyValue.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  extras[keyValue.substr(0, eq)] = keyValue.substr(eq + 1);
  return true;
}

LaunchIntent& LaunchIntent::Current() { return GameContext::Current().Own<LaunchIntent>(); }

HubLinkSettings::HubLinkSettings() {
  // An empty variable counts as unset and leaves the default package name.
  if (const char* v = std::getenv("PELLMORA_HUB_PACKAGE"); v && *v) hubPackageName = v;
}

HubLinkSettings& HubLinkSettings::Current() { return GameContext::Current().Own<HubLinkSettings>(); }

bool OrvikStatInitializer::FromHub(const LaunchIntent& launch) {
  // An unknown caller is refused first, so it cannot match even when the configured package name
  // is empty too.
  return !launch.caller.empty() && launch.caller == HubLinkSettings::Current().hubPackageName;
}

void OrvikStatInitializer::Start() {
  SetupCountryInfo();
  if (CheckIntents()) {
    pf::Log::Info("should terminate app signal detected, wait for activity finish");
    if (pf::Engine* engine = pf::Engine::Current()) engine->Quit();
    return;
  }
  // Replaces whatever the component was set to: the debug mode follows the release flag.
  isDebugMode = !Values::IsReleaseVersion;
  pf::DontDestroyOnLoad(gameObject());
  OrvikStat::Instance()->Init(bundleVersion, isDebugMode, useTestServer);
  if (autoLoadScene && !loadSceneName.empty()) pf::SceneManager::LoadScene(loadSceneName);
}

void OrvikStatInitializer::SetupCountryInfo() {
  // A region not stored yet reads -1 here: 0 (the rest of the world) is a choice.
  const SavedValue<int> stored = RegionSaves::CountryOr(-1);
  if (stored.Get() >= 0) return;
  OrvikStat::Country chosen = country;
  if (autoCountry)
    chosen = Translations::SystemLanguage() == "Japanese" ? OrvikStat::Country::JP : OrvikStat::Country::US;
  stored.Set(static_cast<int>(chosen));
  pf::Log::Info("country set to " + std::to_string(static_cast<int>(chosen)));
}

bool OrvikStatInitializer::CheckIntents() {
  if (OrvikStat::settings().inEditor) return false;
  const LaunchIntent& launch = intent ? *intent : LaunchIntent::Current();
  // Goes first because it ends the start: when it returns true, the other extras of the same
  // intent are not read.
  if (CheckNexarbConnectIntent(launch, OrvikStat::Country::JP)) return true;
  CheckLaunchIntent(launch, OrvikStat::Country::JP);
  CheckNXToken(launch);
  CheckGetAppInstanceId(launch);
  return false;
}

// Returns true whenever the extra is present, also when no reply could be given, so the start
// stops in each of those cases.
bool OrvikStatInitializer::CheckNexarbConnectIntent(const LaunchIntent& launch, OrvikStat::Country nexarbCountry) {
  if (!launch.Has("NexarbHubCall")) return false;
  const bool fromHub = FromHub(launch);
  if (fromHub) CheckCountryDifferenceAndOverwrite(nexarbCountry);
  AccountSaves::HubToken().Set(launch.Get("NexarbHubCall"));
  if (!fromHub) {
    pf::Log::Warning("account asked for by an app that is not the hub; no reply is given");
  } else if (launch.replyPath.empty()) {
    pf::Log::Error("send intent back failed: no reply file was named");
  } else {
    std::filesystem::path path(launch.replyPath);
    // A bare file name has no parent folder, so "reply.json" is written in ".", while
    // "out/reply.json" is written in "out".
    pf::DataFiles folder(path.parent_path().empty() ? "." : path.parent_path().string());
    // The reply holds the account: a file for its owner alone.
    if (!folder.Write(path.filename().string(), BuildReply(launch).dump(), 0600))
      pf::Log::Error("send intent back failed");
  }
  // Must stay after the reply: BuildReply reads the stored account, and an earlier overwrite would
  // send the hub its own account back.
  if (fromHub) CheckOverwriteUserLoginInfo(launch);
  return true;
}

pf::Json OrvikStatInitializer::BuildReply(const LaunchIntent& launch) {
  pf::Json extras = pf::Json::object();
  for (const auto& [key, value] : launch.extras) extras[key] = value;
  const std::string package = OrvikStat::GetPackageName();
  // Set after the loop, so the stored account replaces extras of the same names.
  extras["username"] = AccountSaves::Of(package, "username").Get();
  extras["password"] = AccountSaves::Of(package, "password").Get();
  return {{"resultCode", RESULT_OK}, {"extras", extras}};
}

void OrvikStatInitializer::CheckLaunchIntent(const LaunchIntent& launch, OrvikStat::Country nexarbCountry) {
  if (!launch.Has("connect_method")) return;
  const bool fromHub = FromHub(launch);
  if (fromHub) {
    CheckCountryDifferenceAndOverwrite(nexarbCountry);
  } else {
    pf::Log::Warning("hub launch from an app that is not the hub: country and account are left as they are");
  }
  // Methods other than 0 and 3 pass without effect, and 0 takes the account from the hub alone.
  std::optional<int> method = launch.GetInt("connect_method");
  if (!method) {
    pf::Log::Warning("connect_method is not a number, ignored");
    return;
  }
  if (*method == 3) {
    SetNexarbHubSyncCheck(launch);
  } else if (*method == 0 && fromHub) {
    CheckOverwriteUserLoginInfo(launch);
  }
}

bool OrvikStatInitializer::CheckNXToken(const LaunchIntent& launch) {
  return StoreExtra(launch, "nexarb_hub_token", AccountSaves::NxToken());
}

bool OrvikStatInitializer::CheckGetAppInstanceId(const LaunchIntent& launch) {
  return StoreExtra(launch, "nx_app_instance_id", StatSaves::AppInstanceId());
}

bool OrvikStatInitializer::SetNexarbHubSyncCheck(const LaunchIntent& launch) {
  return StoreExtra(launch, HUB_SYNC_CHECK, AccountSaves::HubSyncCheck());
}

bool OrvikStatInitializer::CheckOverwriteUserLoginInfo(const LaunchIntent& launch) {
  std::string username = launch.Get("username"), password = launch.Get("password");
  // Both parts are required, so a stored user name is not paired with another account's password.
  if (username.empty() || password.empty()) {
    pf::Log::Info("account hand-over needs both a user name and a password; nothing stored");
    return false;
  }
  const std::string package = OrvikStat::GetPackageName();
  const SavedValue<std::string> user = AccountSaves::Of(package, "username"), pass = AccountSaves::Of(package, "password");
  std::string oldUser = user.Get();
  // The backup has to be read before the two writes below. With "ann" stored and "bob" handed
  // over, "ann" moves to the previous keys; handing over "ann" again only renews the password and
  // leaves an older backup untouched.
  if (!oldUser.empty() && oldUser != username) {
    AccountSaves::Of(package, "previous_username").Set(oldUser);
    AccountSaves::Of(package, "previous_password").Set(pass.Get());
  }
  user.Set(username);
  pass.Set(password);
  pf::Log::Info("account handed over by the hub for " + package);
  return true;
}

void OrvikStatInitializer::CheckCountryDifferenceAndOverwrite(OrvikStat::Country nexarbCountry) {
  int wanted = static_cast<int>(nexarbCountry);
  const SavedValue<int> stored = RegionSaves::CountryOr(-1);
  if (stored.Get() == wanted) return;
  stored.Set(wanted);
  pf::Log::Info("country changed to " + std::to_string(wanted) + " for the hub");
}

void OrvikHolder::Awake() { pf::DontDestroyOnLoad(gameObject()); }

void OrvikHolder::OnEnable() {
  // Set even when the index turns out to be bad, so enabling the object again neither reloads the
  // scene nor tries again.
  if (enabledOnce) return;
  enabledOnce = true;
  if (loadSceneIndex <= 0) return;
  const std::vector<std::string> scenes = AccountLinks::Get().buildScenes();
  // With three scenes in the list, 1 and 2 load and 3 is an error. Negative numbers have returned
  // above, so the cast does not wrap.
  if (static_cast<size_t>(loadSceneIndex) >= scenes.size()) {
    pf::Log::Error("no scene at build index " + std::to_string(loadSceneIndex));
    return;
  }
  pf::SceneManager::LoadScene(scenes[static_cast<size_t>(loadSceneIndex)]);
}
