/*
 * Runs the panel's work as coroutines, one at a time. Start and most button handlers give a
 * routine to BeginRun, which refuses it while busy_ is set and otherwise wraps it in Run, which
 * clears the flag at the end; ForceClear alone goes straight to AddressableUtils. Measure fills
 * labelsWithUpdates, which the plain download button then works through. The routines that try
 * labels out pass their results along in assetLocations_ and instantiatedObjs_, so their steps
 * depend on order.
 */
#include "devtools/loaded_addressable_locations.h"

#include <cstdio>

#include "platform/core/log.h"

namespace Orvik {

std::string OneDecimal(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

namespace {
std::string Short(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}
}  // namespace

void LoadedAddressableLocations::Start() { BeginRun(Measure()); }

bool LoadedAddressableLocations::BeginRun(pf::Routine routine) {
  if (busy_) {
    pf::Log::Warning("the remote asset panel is still busy; the press is ignored");
    return false;
  }
  // The flag is set before the start: a routine that finished inside StartCoroutine would
  // otherwise clear it first, and the panel would then stay busy.
  SetBusy(true);
  StartCoroutine(Run(std::move(routine)));
  return true;
}

pf::Routine LoadedAddressableLocations::Run(pf::Routine routine) {
  // An early co_return in the inner routine also comes back here, so the flag is cleared on that
  // path too.
  co_await std::move(routine);
  SetBusy(false);
}

void LoadedAddressableLocations::SetBusy(bool busy) {
  busy_ = busy;
  if (downloadButton) downloadButton->SetInteractable(!busy);
}

void LoadedAddressableLocations::SetStatus(std::string text) {
  status_ = std::move(text);
  if (downloadSizeText) downloadSizeText->text = status_;
}

// ---- Measuring ----

pf::Routine LoadedAddressableLocations::Measure() {
  labelsWithUpdates.clear();
  double total = 0;
  // The public list may change while the routine is suspended, which would invalidate a loop over
  // it; the copy keeps this run to the labels it began with.
  const std::vector<std::string> measured = labels;
  for (const auto& label : measured) {
    // GetDownloadSize adds to kbSize and reports failure through the flag, so both are reset for
    // each label.
    kbSize = 0;
    lastMeasureFailed_ = false;
    co_await GetDownloadSize(label);
    // One failed label ends the measuring without a total; labels found before it stay in
    // labelsWithUpdates.
    if (lastMeasureFailed_) co_return;  // the status line keeps its text
    if (kbSize > 0) {
      pf::Log::Info("label " + label + " has updates with size " + Short(kbSize));
      total += kbSize;
      labelsWithUpdates.push_back(label);
    }
  }
  SetStatus(OneDecimal(total) + " KB");
}

pf::Routine LoadedAddressableLocations::GetDownloadSize(std::string label) {
  auto task = RemoteAssets::GetDownloadSize(label);
  co_await task.Wait();
  if (!task.Succeeded()) {
    pf::Log::Error("download size of label " + label + " could not be measured: " + task.Error());
    lastMeasureFailed_ = true;
    co_return;
  }
  pf::Log::Info("download size : " + std::to_string(task.Result()));
  // Bytes to KB: the factor is 1/1024, so 1536 bytes add 1.5.
  kbSize += static_cast<float>(static_cast<double>(task.Result()) * 0.0009765625);
}

// ---- Downloading ----

void LoadedAddressableLocations::DownloadButtonOnClick() {
  if (labelsWithUpdates.empty()) {
    pf::Log::Info("No labels need to be updated");
    return;
  }
  DownloadButtonOnClick(labelsWithUpdates);
}

void LoadedAddressableLocations::DownloadButtonOnClick(const std::vector<std::string>& downloadLabels) {
  // LoadContents takes the list by value, so the coroutine keeps its own copy and does not depend
  // on the caller's reference after a suspension.
  BeginRun(LoadContents(downloadLabels));
}

pf::Routine LoadedAddressableLocations::LoadContents(std::vector<std::string> downloadLabels) {
  for (const auto& label : downloadLabels) {
    SetStatus("Load label " + label);
    co_await LoadContents(label);
  }
}

pf::Routine LoadedAddressableLocations::LoadContents(std::string label) {
  // Fresh copies; the label's cached bundles are replaced only once all of them arrived whole.
  auto task = AddressableUtils::DownloadDependencies(label, /*replaceCached=*/true);
  // Polled once a frame instead of awaited, so that the status line can follow the progress.
  while (!task.IsDone()) {
    const float fraction = task.PercentComplete();
    pf::Log::Debug("percentage : " + Short(fraction));
    SetStatus(OneDecimal(kbSize * (1 - fraction)));
    co_await pf::NextFrame{};
  }
  // Either outcome ends only this label; the routine over the list goes on with the next one.
  if (task.Succeeded()) {
    SetStatus(OneDecimal(0));
    pf::Log::Info("download dependencies completed and released for label " + label);
    pf::Log::Info("clear cache of label " + label);
  } else {
    pf::Log::Error("download failed for label " + label + ": " + task.Error());
    SetStatus("download failed");
  }
}

// ---- Clearing ----

pf::Routine LoadedAddressableLocations::ClearCache(std::string label) {
  pf::Log::Info("Try to clear all cached assetBundles with label : " + label);
  SetStatus("try clear cache");
  auto task = AddressableUtils::ClearCache(label);
  co_await task.Wait();
  SetStatus("clear cache is called");
}

void LoadedAddressableLocations::ClearAllButtonOnClick() { BeginRun(ClearAll()); }

pf::Routine LoadedAddressableLocations::ClearAll() {
  // Copied for the same reason as in Measure: the list may change between two awaits.
  const std::vector<std::string> cleared = labels;
  for (const auto& label : cleared) co_await ClearCache(label);
}

void LoadedAddressableLocations::ForceClear() { AddressableUtils::ForceClear(); }

// ---- Trying labels out ----

void LoadedAddressableLocations::ShowAnnouncements() { BeginRun(LoadLabeledAsset()); }

pf::Routine LoadedAddressableLocations::LoadLabeledAsset() {
  // The two labels are shown one after the other, not together, because both use the same location
  // and instance lists. With a single label the second step is skipped.
  const std::vector<std::string> shown = labels;
  if (!shown.empty()) co_await LoadLabeledAssetUnderTargetHolderTransform(shown[0], announcementTargetHolderT);
  if (shown.size() > 1) co_await LoadLabeledAssetUnderTargetHolderTransform(shown[1], eventTargetHolderT);
}

pf::Routine LoadedAddressableLocations::LoadLabeledAssetUnderTargetHolderTransform(std::string label,
                                                                                   pf::Ref<pf::GameObject> holder) {
  // The locations must be complete before the next step, which instantiates from them.
  co_await InitAndWaitUntilLoaded(label);
  co_await InstantiateLoadedObjects();
  for (auto& object : instantiatedObjs_)
    if (object && holder) object->SetParent(holder.Get(), /*world_position_stays=*/true);
  pf::Log::Info("locations are loaded from label " + label + " and instantiate prefabs under holder");
  // Real time, so the preview ends after two seconds even when game time is paused. The panel
  // stays busy meanwhile.
  co_await pf::WaitForSecondsRealtime{2};
  // The instances are released while the list still names them; both lists are then emptied so the
  // next label starts with nothing left over.
  ClearAssets(instantiatedObjs_);
  instantiatedObjs_.clear();
  assetLocations_.clear();
}

pf::Routine LoadedAddressableLocations::InitAndWaitUntilLoaded(std::string label) {
  auto task = AddressableUtils::GetAllLocationsFromLabel(label, assetLocations_, this);
  co_await task.Wait();
  pf::Log::Info("loaded asset location count : " + std::to_string(assetLocations_.size()));
  for (const auto& location : assetLocations_)
    pf::Log::Info("primary key " + location.PrimaryKey + ", resource type " + location.ResourceType);
}

pf::Routine LoadedAddressableLocations::InstantiateLoadedObjects() {
  auto task = AddressableUtils::InstantiateObjectsByLoadedAddress<pf::GameObject>(assetLocations_, instantiatedObjs_,
                                                                                 this);
  co_await task.Wait();
  // A failure is logged but does not end the preview: whatever is in the list is still listed,
  // parented and released by the caller.
  if (task.Failed()) pf::Log::Error("remote assets could not be instantiated: " + task.Error());
  for (const auto& object : instantiatedObjs_)
    if (object) pf::Log::Info("Obj " + object->Name() + " has been instantiated");
}

void LoadedAddressableLocations::ClearAssets(const std::vector<pf::Ref<pf::GameObject>>& objects) {
  // The argument is usually the member list itself, so the loop walks a copy that a change to the
  // member cannot disturb.
  const auto released = objects;
  for (const auto& object : released) {
    if (!object) continue;
    // The name is read before the release, after which the object may no longer be usable.
    pf::Log::Info("Released: " + object->Name());
    AddressableUtils::ReleaseInstance(object.Get());
  }
}

}  // namespace Orvik
