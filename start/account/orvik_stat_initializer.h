#pragma once
// The boot components of the first scene: OrvikStatInitializer stores the player's country, reads
// the hub app's launch intent (and may end the start there), starts OrvikStat and loads the next
// scene; OrvikHolder keeps its object and loads a scene by its place in the build list.
//
// On this platform the launch intent comes from program options (--intent key=value, repeatable,
// and --caller NAME, the package of the launching app) and the reply to the hub goes to the file
// named by --hub-reply. Only the hub app (its package name is a setting) gets a reply, hands an
// account over or changes the country.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "online/orvik_stat.h"
#include "platform/core/json.h"
#include "platform/core/object.h"

struct LaunchIntent {
  std::map<std::string, std::string> extras;
  std::string caller;     // the launching app's package name; "" when none is known
  std::string replyPath;  // where the reply goes; "" when none was asked for

  bool Has(const std::string& key) const { return extras.count(key) > 0; }
  std::string Get(const std::string& key) const;
  std::optional<int> GetInt(const std::string& key) const;
  // Adds "key=value"; false for a text without "=" or with an empty key.
  bool AddExtra(const std::string& keyValue);

  // The intent of this game (set from the program options), kept by the game's context.
  static LaunchIntent& Current();
};

struct HubLinkSettings {
  std::string hubPackageName = "com.nexarb.hub";  // PELLMORA_HUB_PACKAGE
  HubLinkSettings();
  // The game's settings, kept by its context.
  static HubLinkSettings& Current();
};

class OrvikStatInitializer : public pf::Component {
 public:
  // The launch extra of the hub's sync check (stored as AccountSaves::HubSyncCheck).
  static constexpr const char* HUB_SYNC_CHECK = "nexarb_hub_sync_check";
  static constexpr int RESULT_OK = -1;

  bool autoLoadScene = false;
  std::string loadSceneName;
  bool autoCountry = true;
  OrvikStat::Country country = OrvikStat::Country::US;
  int bundleVersion = 0;
  bool isDebugMode = false;
  bool useTestServer = false;
  // The intent read; the run's own unless set before the component starts (tests).
  std::optional<LaunchIntent> intent;

  // The boot sequence.
  void Start() override;

  // Stores the country once: JP for a Japanese system language, else US (or `country` without
  // autoCountry). A stored value of 0 or more stays.
  void SetupCountryInfo();
  // True when the start must stop (the hub asked for the account).
  bool CheckIntents();
  bool CheckNexarbConnectIntent(const LaunchIntent& launch, OrvikStat::Country nexarbCountry);
  void CheckLaunchIntent(const LaunchIntent& launch, OrvikStat::Country nexarbCountry);
  bool CheckNXToken(const LaunchIntent& launch);
  bool CheckGetAppInstanceId(const LaunchIntent& launch);
  bool SetNexarbHubSyncCheck(const LaunchIntent& launch);
  // Stores the handed-over account of the current package; the account it replaces is kept under
  // the "previous_" keys.
  bool CheckOverwriteUserLoginInfo(const LaunchIntent& launch);
  void CheckCountryDifferenceAndOverwrite(OrvikStat::Country nexarbCountry);

  // Whether the launching app is the hub app.
  static bool FromHub(const LaunchIntent& launch);
  // The reply: the launching extras with "username" and "password" of the current package.
  static pf::Json BuildReply(const LaunchIntent& launch);
};

class OrvikHolder : public pf::Component {
 public:
  // The scene to load by build index (AccountLinks::buildScenes); 0 or less loads none.
  int loadSceneIndex = -1;

  void Awake() override;
  void OnEnable() override;

 private:
  bool enabledOnce = false;
};
