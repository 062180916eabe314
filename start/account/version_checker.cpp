/*
 * Leads the title screen through a chain of coroutines, each starting the next: Offline if needed,
 * Preparation, DownloadCheck, DownloadLabels, then WaitForPlayerId, which shows the start button.
 * CompareVersion or the timeout in Preparation moves the chain on; isVersionChecked lets just the
 * first of them do so, and preparationHeld marks the time in which an answer is accepted. Apart
 * from the chain, BalanceOldToNewVersion works out the compensation once CompareVersion has
 * allowed it, and CompensationGranted must follow a list with rewards to save the version as
 * settled.
 */
#include "start/account/version_checker.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "foundation/addressable_utils.h"
#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "platform/core/desktop.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/time.h"
#include "platform/ui/text.h"
#include "start/account/account_links.h"
#include "start/account/account_saves.h"
#include "ui/animation/animation_manager.h"
#include "ui/popups/alert_popup.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

namespace {

constexpr const char* kAlertPopup = "Popups/AlertPopup";

// The compensation adds up amounts in its rewards, so it needs copies; adding to the shared
// catalogue entries would change the level rewards themselves. A kind not listed here gives
// nullptr and is left out.
RewardPtr CopyOf(const Reward& reward) {
  if (auto* coin = dynamic_cast<const CoinReward*>(&reward)) return std::make_shared<CoinReward>(*coin);
  if (auto* heart = dynamic_cast<const HeartReward*>(&reward)) return std::make_shared<HeartReward>(*heart);
  if (auto* item = dynamic_cast<const ItemReward*>(&reward)) return std::make_shared<ItemReward>(*item);
  return nullptr;
}

}  // namespace

VersionChecker::Downloads::Downloads()
    : getDownloadSize([](const std::string& label) { return Orvik::AddressableUtils::GetDownloadSize(label); }),
      download([](const std::string& label) { return Orvik::AddressableUtils::DownloadDependencies(label); }) {}

VersionChecker::Downloads& VersionChecker::DownloadService() { return GameContext::Current().Own<Downloads>(); }

namespace {
// The address is read from the environment when this object is built; an empty variable counts as
// unset.
struct StorePage {
  std::string url = [] {
    const char* v = std::getenv("PELLMORA_STORE_PAGE");
    return std::string(v && *v ? v : "https://pellmora.game/");
  }();
};
}  // namespace

std::string& VersionChecker::StorePageUrl() { return GameContext::Current().Own<StorePage>().url; }

void VersionChecker::Awake() {
  pf::DontDestroyOnLoad(gameObject());
  isVersionChecked = false;
}

void VersionChecker::Start() {
  screen = pf::Ref<BaseScreen>(BaseScreen::Current());
  if (pf::GameObject* button = startButtonObj.Get()) button->SetActive(false);
  if (pf::GameObject* bar = progressBarObj.Get()) bar->SetActive(false);
  if (!pf::Network::InternetReachable()) {
    currentStage = Stage::Offline;
    StartCoroutine(Offline());
    return;
  }
  StartPreparation();
}

void VersionChecker::StartPreparation() {
  currentStage = Stage::WaitingForVersion;
  // Opens the time in which CompareVersion is heard. An answer that comes earlier, for instance
  // while the gate is still offline, is logged and dropped.
  preparationHeld = true;
  preparation = StartCoroutine(Preparation());
}

pf::Routine VersionChecker::Offline() {
  co_await pf::WaitForSeconds{0.5f};
  // Without a screen no alert can be shown, so the gate goes straight to the player id, past the
  // version and download steps.
  if (!screen) {
    PrepareComplete();
    co_return;
  }
  // Waits for the network instead of ending the run here.
  while (true) {
    if (pf::Network::InternetReachable()) break;
    ShowNoUidAlertWhenFree();
    co_await pf::WaitForSeconds{kReachabilityPollSeconds};
  }
  pf::Log::Info("the network is back; the start gate goes on");
  CloseNoUidAlert();
  StartPreparation();
}

pf::Routine VersionChecker::Preparation() {
  co_await pf::WaitForEndOfFrame{};
  const std::string base = PopupLook::Tr("CheckingVersion");
  SetText(base);
  float total = 0, dotTimer = 0;
  int count = 0;
  while (total <= waitLimit) {
    if (isVersionChecked) break;
    const float dt = pf::Time::deltaTime();
    dotTimer += dt;
    total += dt;
    if (dotTimer >= period) {
      dotTimer = 0;
      // The count is raised before it is shown, so the text goes from no dots to "..", then "...",
      // ".", and round again, one step per period.
      count = (count + 1) % 3;
      SetText(base + std::string(static_cast<size_t>(count + 1), '.'));
    }
    co_await pf::NextFrame{};
  }
  if (!isVersionChecked) {
    pf::Log::Info("no version answer in time; the start gate goes on without it");
    // Set before the download check starts, so an answer arriving later cannot start a second one.
    // Until PrepareComplete such an answer is still compared and recorded.
    isVersionChecked = true;
    StartDownloadCheck();
  }
}

void VersionChecker::CompareVersion(int newest) {
  if (!preparationHeld) {
    pf::Log::Warning("Cannot wait for response in time, abort!");
    return;
  }
  newestVersion = newest;
  OrvikStat* stat = OrvikStat::Instance();
  // Installed 7 against newest 8 opens the alert. An equal or higher installed version, or no
  // OrvikStat, allows the compensation instead; so does a newest version of 0, for which
  // BalanceOldToNewVersion then finds nothing to settle.
  if (stat && stat->Version() < newest) {
    OpenAlert(PopupLook::Tr("NewVersionAlert"), "GoToPlayStore", [] {
      pf::Desktop::OpenUrl(StorePageUrl());
      if (pf::Engine* engine = pf::Engine::Current()) engine->Quit();
    });
  } else {
    checkUpdateFromOldVersion = true;
  }
  if (!isVersionChecked) {
    isVersionChecked = true;
    StartDownloadCheck();
  }
}

void VersionChecker::StartDownloadCheck() {
  currentStage = Stage::CheckingSizes;
  StartCoroutine(DownloadCheck());
}

pf::Routine VersionChecker::DownloadCheck() {
  labelsWithUpdates.clear();
  float total = 0;
  for (const std::string& label : labels) {
    auto size = DownloadService().getDownloadSize(label);
    co_await size.Wait();
    if (size.Failed()) {
      // A label whose size cannot be read is left out of the download, and the gate goes on with
      // the others.
      pf::Log::Error("Error GetDownloadSize of label : " + label);
      continue;
    }
    if (size.Result() > 0) {
      total += size.Result();
      labelsWithUpdates.push_back(label);
    }
  }
  // Sizes are in KB, so the limit is 20 MB: a total of exactly 20480 is downloaded without asking,
  // anything above it asks first. With no screen to ask on, the download starts at once.
  if (total <= kDownloadAskKb || !screen) {
    StartCoroutine(DownloadLabels());
    co_return;
  }
  currentStage = Stage::AskingToDownload;
  OpenAlert(Translations::Replace(PopupLook::Tr("DownloadAlertStr"), {{"$prop", GetFileSizeDisplayStr(total)}}), "Download",
            [self = pf::Ref<VersionChecker>(this)] {
              if (VersionChecker* checker = self.Get()) checker->StartCoroutine(checker->DownloadLabels());
            });
}

// Takes the labels one after another, with a second's pause after each. A failed label is logged
// and does not hold up the rest; an empty list falls through to PrepareComplete.
pf::Routine VersionChecker::DownloadLabels() {
  currentStage = Stage::Downloading;
  const std::string downloading = PopupLook::Tr("Downloading");
  SetText(downloading + "...");
  for (const std::string& label : labelsWithUpdates) {
    if (pf::GameObject* bar = progressBarObj.Get()) bar->SetActive(true);
    auto download = DownloadService().download(label);
    while (!download.IsDone()) {
      const float fraction = download.PercentComplete();
      // The percentage is cut, not rounded: 0.999 shows 99%, and the filler gets the exact
      // fraction.
      SetText(downloading + " " + std::to_string(static_cast<int>(fraction * 100)) + "%");
      if (pf::GameObject* filler = fillerT.Get()) {
        pf::Vec3 scale = filler->transform().localScale();
        filler->transform().SetLocalScale({fraction, scale.y, scale.z});
      }
      co_await pf::NextFrame{};
    }
    if (download.Failed()) pf::Log::Error("Error downloading label : " + label + " : " + download.Error());
    if (pf::GameObject* bar = progressBarObj.Get()) bar->SetActive(false);
    co_await pf::WaitForSeconds{1};
  }
  PrepareComplete();
}

void VersionChecker::PrepareComplete() {
  // The handle is empty when Offline comes here directly. Clearing preparationHeld below ends the
  // time in which CompareVersion is heard.
  if (preparation) StopCoroutine(preparation);
  preparation = {};
  preparationHeld = false;
  currentStage = Stage::WaitingForPlayerId;
  StartCoroutine(WaitForPlayerId());
}

pf::Routine VersionChecker::WaitForPlayerId() {
  // Asks again each frame, so an alert that was closed while the id is still missing comes back
  // once the screen is free.
  while (OrvikStat::TrimmedUid().empty()) {
    ShowNoUidAlertWhenFree();
    co_await pf::NextFrame{};
  }
  currentStage = Stage::Open;
  CloseNoUidAlert();
  pf::Text* text = preparingText.Get();
  pf::GameObject* button = startButtonObj.Get();
  // The stage is already Open here; without the text or the button there is just nothing to fade
  // in.
  if (!text || !button) co_return;
  text->gameObject()->SetActive(false);
  button->SetActive(true);
  StartCoroutine(AnimationManager::IEmergeUI(&button->transform(), 0.5f));
}

// Two flags cover the delay between asking and opening: noUidAlertAsked prevents a second request
// while one is under way, and noUidAlertWanted tells the opening callback whether the alert is
// still needed. If the id arrives in between, CloseNoUidAlert finds no popup to close, and the
// callback closes it as soon as it opens.
void VersionChecker::ShowNoUidAlertWhenFree() {
  BaseScreen* s = screen.Get();
  if (noUidAlertAsked || !s || s->GetCurrentPopup()) return;
  // Asked once until it closes (the popup may open a few frames later).
  noUidAlertAsked = true;
  noUidAlertWanted = true;
  pf::Ref<VersionChecker> self(this);
  s->OpenPopup<IAlertPopup>(
      kAlertPopup,
      [self](IAlertPopup* alert) {
        alert->SetText(PopupLook::Tr("NoUidError"));
        alert->HideCloseButton(true);
        VersionChecker* checker = self.Get();
        if (!checker || !checker->noUidAlertWanted) {
          alert->Close();
          return;
        }
        checker->noUidAlert = pf::Ref<Popup>(alert);
      },
      [self] {
        if (VersionChecker* checker = self.Get()) {
          checker->noUidAlertAsked = false;
          checker->noUidAlert = {};
        }
      });
}

// Leaves noUidAlertAsked set; the popup's closing callback clears it, so no new alert is asked for
// while this one is still going away.
void VersionChecker::CloseNoUidAlert() {
  noUidAlertWanted = false;
  if (Popup* alert = noUidAlert.Get())
    if (!alert->IsClosing()) alert->Close();
  noUidAlert = {};
}

// Without a screen nothing opens and the action is not run.
void VersionChecker::OpenAlert(const std::string& text, const std::string& buttonToken, std::function<void()> action) {
  BaseScreen* s = screen.Get();
  if (!s) return;
  s->OpenPopup<AlertPopup>(kAlertPopup, [text, buttonToken, action](AlertPopup* alert) {
    alert->Init(text, PopupLook::Tr(buttonToken), action, true);
  });
}

void VersionChecker::SetText(const std::string& text) {
  if (pf::Text* label = preparingText.Get()) label->text = text;
}

// Steps up a unit at each multiple of 1024: 512 gives "512.0KB", 20480 gives "20.0MB" and 1048576
// gives "1.0GB".
std::string VersionChecker::GetFileSizeDisplayStr(float kbSize) {
  char buffer[64];
  if (kbSize < 1024.f) {
    std::snprintf(buffer, sizeof buffer, "%.1fKB", static_cast<double>(kbSize));
  } else if (kbSize < 1048576.f) {
    std::snprintf(buffer, sizeof buffer, "%.1fMB", static_cast<double>(kbSize) / 1024);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1fGB", static_cast<double>(kbSize) / 1048576);
  }
  return buffer;
}

std::optional<std::vector<RewardPtr>> VersionChecker::BalanceOldToNewVersion() {
  if (!checkUpdateFromOldVersion) {
    pf::Log::Info("Ignore old to new version balance");
    return std::nullopt;
  }
  // A list already handed out is waiting for CompensationGranted; a second call must not give the
  // same rewards again.
  if (compensationPending) return std::nullopt;
  const int prev = StartSaves::PreviousBundleVersion().Get();
  if (prev >= newestVersion) {
    checkUpdateFromOldVersion = false;
    return std::nullopt;
  }
  std::optional<std::vector<RewardPtr>> result;
  // The last settled version picks the case. Below 1001000 the rewards of the passed levels are
  // paid again; 1001000 to 1001009, and 1002009 upwards, give 100 coins; 1001010 to 1002008 give
  // an empty list and have four stored dates shifted.
  if (prev < 1001000) {
    const int n = ProgressSaves::NextLevel().Get();
    if (n < 0) {
      result.emplace();
    } else if (n > 0) {
      result.emplace();
      std::map<std::string, RewardPtr> byTag;
      const auto& levelRewards = AccountLinks::Get().levelRewards;
      if (!levelRewards.filled()) pf::Log::Error("no level catalogue for the compensation");
      // Levels count from 1 and the catalogue from 0, so n = 3 reads entries 0, 1 and 2. Rewards
      // with the same tag are merged: coins of 10, 20 and 30 become one reward of 60. The map and
      // the result share each copy, so adding through the map also changes the list.
      for (int i = 1; i <= n && levelRewards.filled(); ++i)
        for (const RewardPtr& reward : levelRewards(i - 1)) {
          if (!reward) continue;
          auto found = byTag.find(reward->GetTag());
          if (found != byTag.end()) {
            found->second->amount += reward->amount;
          } else if (RewardPtr copy = CopyOf(*reward)) {
            byTag[reward->GetTag()] = copy;
            result->push_back(copy);
          }
        }
    }
  } else if (prev <= 1001009 || prev >= 1002009) {
    result = std::vector<RewardPtr>{std::make_shared<CoinReward>(100)};
  } else {
    result.emplace();
    TimeManager* clock = TimeManager::Instance();
    if (!clock) pf::Log::Error("no game clock: the offer dates are not moved");
    for (const std::string& entry : {Values::AREA_PACK_START_DATE_STR, Values::LAST_LOGIN_DATE_STR,
                                     Values::LAST_LOGIN_REWARD_CLAIMED_DATE_STR, Values::PIGGY_BANK_START_DATE_STR})
      if (clock) clock->ShiftEntryTimeByHours(entry, -176);
  }
  // Keeps the version this decision was made for, so a later change of newestVersion does not
  // alter what is saved as settled.
  pendingVersion = newestVersion;
  compensationPending = true;
  // Nothing to grant: decided now. Rewards: decided once the caller has granted them.
  if (!result || result->empty()) CompensationGranted();
  return result;
}

void VersionChecker::CompensationGranted() {
  // Makes a repeated or unasked call harmless to the saved version. If the game ends before this
  // call, the old version stays saved and a later run can work the compensation out again.
  if (!compensationPending) return;
  StartSaves::PreviousBundleVersion().Set(pendingVersion);
  compensationPending = false;
  checkUpdateFromOldVersion = false;
}
