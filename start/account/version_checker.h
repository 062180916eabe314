#pragma once
// The start gate of the title screen: it needs the network, gives the remote configuration a
// limited time to report the newest version (CompareVersion), forces an update when the installed
// version is older, downloads the remote asset labels that have pending updates (asking first when
// they are large), waits for the player id and only then lets the start button fade in. Later the
// level map asks it for a one-time compensation after an update.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "economy/reward.h"
#include "foundation/remote_task.h"
#include "foundation/singleton.h"
#include "platform/core/routine.h"

namespace pf {
class Text;
}
class BaseScreen;
class Popup;

class VersionChecker : public Singleton<VersionChecker> {
 public:
  static constexpr float kDownloadAskKb = 20480;
  // Offline, the network is checked again this often.
  static constexpr float kReachabilityPollSeconds = 0.5f;

  enum class Stage { Idle, Offline, WaitingForVersion, CheckingSizes, AskingToDownload, Downloading, WaitingForPlayerId, Open };

  pf::Ref<pf::GameObject> startButtonObj;
  pf::Ref<pf::Text> preparingText;
  pf::Ref<pf::GameObject> progressBarObj;
  // The bar's filler, scaled horizontally to the download fraction.
  pf::Ref<pf::GameObject> fillerT;
  float waitLimit = 10;
  float period = 0.5f;
  bool checkUpdateFromOldVersion = false;
  int newestVersion = 0;
  std::vector<std::string> labels = {"announcements"};
  std::vector<std::string> labelsWithUpdates;
  pf::Ref<BaseScreen> screen;
  bool isVersionChecked = false;

  // What the gate asks of the remote asset system (the real one unless replaced: tests); one per
  // game.
  struct Downloads {
    std::function<Orvik::RemoteTask<float>(const std::string& label)> getDownloadSize;
    std::function<Orvik::RemoteTask<>(const std::string& label)> download;
    Downloads();
  };
  static Downloads& DownloadService();
  // The store page the update alert opens (PELLMORA_STORE_PAGE).
  static std::string& StorePageUrl();

  void Awake() override;
  void Start() override;

  // The newest version from the remote configuration ("bundle_version"; "bundle_version_debug"
  // while the release flag is clear, 0 when absent): the back-end start-up calls it once its fetch
  // has finished. It acts only while the gate is still preparing; later it is logged and ignored.
  void CompareVersion(int newestVersion);
  // The compensation after an update: nothing, or a list (possibly empty). A list with rewards is
  // committed ("previous_bundle_version") when the caller reports it granted; anything else at once.
  std::optional<std::vector<RewardPtr>> BalanceOldToNewVersion();
  void CompensationGranted();
  bool CheckUpdateFromOldVersion() const { return checkUpdateFromOldVersion; }
  void SetCheckUpdateFromOldVersion(bool value) { checkUpdateFromOldVersion = value; }
  static std::string GetFileSizeDisplayStr(float kbSize);
  void PrepareComplete();

  Stage stage() const { return currentStage; }

 private:
  pf::Routine Offline();
  pf::Routine Preparation();
  pf::Routine DownloadCheck();
  pf::Routine DownloadLabels();
  pf::Routine WaitForPlayerId();
  void StartPreparation();
  void StartDownloadCheck();
  void SetText(const std::string& text);
  // The "NoUidError" alert without its close button, when the screen has no popup open.
  void ShowNoUidAlertWhenFree();
  // Closes that alert once it is no longer true.
  void CloseNoUidAlert();
  void OpenAlert(const std::string& text, const std::string& buttonToken, std::function<void()> action);

  Stage currentStage = Stage::Idle;
  pf::RoutineHandle preparation;
  bool preparationHeld = false;
  pf::Ref<Popup> noUidAlert;
  bool noUidAlertAsked = false;
  bool noUidAlertWanted = false;
  bool compensationPending = false;
  int pendingVersion = 0;
};
