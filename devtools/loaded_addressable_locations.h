#pragma once
// A developer panel that measures, downloads, clears and tries out a set of remote asset labels,
// from buttons bound to its handlers. Its status line is the label downloadSizeText.
//
// One run at a time: a press while a run (including the measuring at start) is going is ignored
// with a log line (and the download button is not interactable meanwhile), so two runs never
// share the location and instance lists. A download fetches
// fresh copies of a label's bundles and replaces the cached ones only when all arrived whole; a
// failed download is reported as such and leaves the cache as it was.
#include <string>
#include <vector>

#include "foundation/addressable_utils.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace Orvik {

class LoadedAddressableLocations : public pf::Component {
 public:
  pf::Ref<pf::Button> downloadButton;
  // The status line.
  pf::Ref<pf::Text> downloadSizeText;
  // Element 0 goes under the announcement holder, element 1 under the event holder.
  std::vector<std::string> labels{"Announcements", "Events"};
  pf::Ref<pf::GameObject> announcementTargetHolderT;
  pf::Ref<pf::GameObject> eventTargetHolderT;
  // The last measured download size, in KB.
  float kbSize = 0;
  // Labels with something to download at the last measurement.
  std::vector<std::string> labelsWithUpdates;

  const std::vector<ResourceLocation>& AssetLocations() const { return assetLocations_; }
  const std::vector<pf::Ref<pf::GameObject>>& InstantiatedObjs() const { return instantiatedObjs_; }
  // Whether a run is going.
  bool IsBusy() const { return busy_; }
  // What the status line shows (kept also without a label).
  const std::string& StatusText() const { return status_; }

  void Init() {}
  void Start() override;
  // Its routines stop with it, so no run is going any more.
  void OnDisable() override { SetBusy(false); }

  // Button handlers.
  void DownloadButtonOnClick();
  void DownloadButtonOnClick(const std::vector<std::string>& downloadLabels);
  void ClearAllButtonOnClick();
  void ShowAnnouncements();
  void ForceClear();

  // The steps, as routines; the handlers above run them.
  pf::Routine Measure();
  pf::Routine GetDownloadSize(std::string label);
  pf::Routine ClearCache(std::string label);
  pf::Routine LoadContents(std::vector<std::string> downloadLabels);
  pf::Routine LoadContents(std::string label);
  pf::Routine LoadLabeledAsset();
  pf::Routine LoadLabeledAssetUnderTargetHolderTransform(std::string label, pf::Ref<pf::GameObject> holder);
  pf::Routine InitAndWaitUntilLoaded(std::string label);
  pf::Routine InstantiateLoadedObjects();
  void ClearAssets(const std::vector<pf::Ref<pf::GameObject>>& objects);

 private:
  // Starts the routine as the one run; false (and a log line) while another runs.
  bool BeginRun(pf::Routine routine);
  pf::Routine Run(pf::Routine routine);
  pf::Routine ClearAll();
  void SetBusy(bool busy);
  void SetStatus(std::string text);

  std::vector<ResourceLocation> assetLocations_;
  std::vector<pf::Ref<pf::GameObject>> instantiatedObjs_;
  std::string status_;
  bool busy_ = false;
  bool lastMeasureFailed_ = false;
};

// The number with one decimal ("1.5").
std::string OneDecimal(double value);

}  // namespace Orvik
