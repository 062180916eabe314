// The developer panel for remote assets: measures what the labels would download, downloads them,
// reports a failed download and tries the announcement label out.
#include "devtools/loaded_addressable_locations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/addressable_utils.h"
#include "foundation/remote_asset_system.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/core/sha256.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace Orvik;

namespace {

class NoticePopup : public pf::Component {};

// A remote store in a temporary folder: bundles padded to a chosen size and the catalog naming them.
class Store {
 public:
  explicit Store(fs::path root) : root_(std::move(root)) { fs::create_directories(root_ / "bundles"); }

  void Bundle(const std::string& name, const pf::Json& assets, size_t size) {
    std::string text = pf::Json{{"bundle", name}, {"assets", assets}}.dump();
    // Spaces after the JSON value leave it valid, so the padding changes only the size. A text
    // already longer than the size is kept whole, which makes the size a minimum.
    if (size > text.size()) text.append(size - text.size(), ' ');
    bundles_[name] = text;
  }
  void Asset(const std::string& key, const std::string& type, const std::string& bundle,
             std::vector<std::string> labels) {
    assets_.push_back({{"primaryKey", key}, {"type", type}, {"bundle", bundle}, {"labels", labels}});
  }
  void Write() const {
    // The manifest takes each bundle's size and hashes from the same text that is written to disk,
    // so the two agree. Bundles and assets added later reach the store only through another call.
    pf::Json manifest = {{"bundles", pf::Json::array()}, {"assets", assets_}};
    for (const auto& [name, text] : bundles_) {
      WriteBytes(BundlePath(name), text);
      manifest["bundles"].push_back({{"name", name},
                                     {"file", "bundles/" + name + ".bundle"},
                                     {"size", text.size()},
                                     {"hash", RemoteAssets::ContentHash(text)},
                                     {"sha256", pf::Sha256Hex(text)}});
    }
    WriteBytes((root_ / "manifest.json").string(), manifest.dump(2));
  }
  std::string BundlePath(const std::string& name) const { return (root_ / ("bundles/" + name + ".bundle")).string(); }
  // Looking up an unknown name adds an empty bundle to the map, so pass only names given to Bundle
  // before.
  const std::string& Text(const std::string& name) { return bundles_[name]; }

 private:
  fs::path root_;
  std::map<std::string, std::string> bundles_;
  pf::Json assets_ = pf::Json::array();
};

pf::Json Entry(const pf::Json& data, const std::string& template_key = "") {
  pf::Json entry = {{"data", data}};
  // Without a template the key is left out altogether and not written as an empty string.
  if (!template_key.empty()) entry["template"] = template_key;
  return entry;
}

class LoadedAddressableLocationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    RemoteAssets::Configure({(dir.path / "store").string(), (dir.path / "cache").string(), 256});
    pf::Resources::RegisterTemplate("Popups/TestNotice", [](pf::GameObject* parent) {
      auto* object = pf::GameObject::Create("NoticeTemplate", parent);
      object->AddComponent<NoticePopup>();
      return object;
    });
    store.Bundle("popups",
                 {{"Announcements/Welcome", Entry({{"titleToken", "WelcomeTitle"}}, "Popups/TestNotice")},
                  {"Announcements/Plain", Entry({{"titleToken", "PlainTitle"}})}},
                 1024);
    store.Bundle("events", {{"Events/May", Entry({{"eventName", "FlowerFestival"}, {"durationDays", 28}})}}, 512);
    // Labels are matched by their exact spelling here: only this asset carries "Announcements"
    // with a capital, so that label finds one location although the bundle holds two popups.
    store.Asset("Announcements/Welcome", "GameObject", "popups", {"announcements", "Announcements"});
    store.Asset("Announcements/Plain", "GameObject", "popups", {"announcements"});
    store.Asset("Events/May", "TextAsset", "events", {"Events"});
    store.Write();
  }
  void TearDown() override {
    pf::Resources::UnregisterTemplate("Popups/TestNotice");
    // The template and the store's settings are shared by the whole process, so both are put back
    // before the temporary folder goes away with the fixture.
    RemoteAssets::Configure({});
  }

  // Steps frames, letting background work land, until the condition holds.
  bool StepUntil(const std::function<bool()>& condition, int max_frames = 3000) {
    // The condition is tested before each frame, so one that already holds costs no step.
    // Background work is awaited first so that its results are there for the frame. The limit
    // turns a hang into a false result.
    for (int i = 0; i < max_frames && !condition(); ++i) {
      runner.engine().WaitForBackgroundWork();
      runner.Step();
    }
    return condition();
  }
  std::string Cached(const std::string& bundle) {
    // A cached file carries the hash of its content in its name, so this finds the bundle only in
    // the version the store now holds.
    return ReadBytes(
        (dir.path / "cache" / (bundle + "." + RemoteAssets::ContentHash(store.Text(bundle)) + ".bundle")).string());
  }

  // The order matters: the store is built from this folder's path, and destruction runs backwards,
  // so the folder outlives the runner and the store.
  TempDir dir;
  Store store{dir.path / "store"};
  pf::HeadlessRunner runner;
};

TEST_F(LoadedAddressableLocationsTest, PanelMeasuresDownloadsAndReportsAFailedDownload) {
  auto* object = pf::GameObject::Create("RemotePanel");
  auto* announcements = pf::GameObject::Create("AnnouncementHolder");
  auto* panel = object->AddComponent<LoadedAddressableLocations>();
  auto* status = pf::CreateUIObject("Status", object)->AddComponent<pf::Text>();
  auto* button = pf::CreateUIObject("Download", object)->AddComponent<pf::Button>();
  panel->downloadSizeText = status;
  panel->downloadButton = button;
  panel->announcementTargetHolderT = announcements;
  panel->eventTargetHolderT = pf::GameObject::Create("EventHolder");
  runner.Step();  // starts, and measures
  EXPECT_FALSE(button->interactable());
  ASSERT_TRUE(StepUntil([&] { return !panel->IsBusy(); }));
  EXPECT_TRUE(button->interactable());
  // The two bundles were padded to 1024 and 512 bytes: 1536 / 1024 = 1.5.
  EXPECT_EQ(status->text, "1.5 KB");
  EXPECT_EQ(panel->labelsWithUpdates, (std::vector<std::string>{"Announcements", "Events"}));

  panel->DownloadButtonOnClick();
  // No frame has run since the download was started, so this click meets a busy panel. Had it been
  // obeyed, the two cached files expected below could be missing.
  panel->ClearAllButtonOnClick();  // busy: ignored
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "still busy"));
  ASSERT_TRUE(StepUntil([&] { return !panel->IsBusy(); }));
  EXPECT_TRUE(pf::Log::Contains("percentage : "));
  EXPECT_TRUE(pf::Log::Contains("download dependencies completed and released for label Announcements"));
  EXPECT_TRUE(pf::Log::Contains("download dependencies completed and released for label Events"));
  EXPECT_EQ(status->text, "0.0");
  const std::vector<std::string> cached = RemoteAssets::CachedFiles();
  ASSERT_EQ(cached.size(), 2u);

  // A fresh download that fails is reported as such and keeps what the cache had.
  pf::Log::ClearCaptured();
  // The bundle is removed from the store while its cached copy stays. The download must fail at
  // the source, and the cache must keep both the same file names and the same content.
  fs::remove(store.BundlePath("events"));
  panel->DownloadButtonOnClick({"Events"});
  ASSERT_TRUE(StepUntil([&] { return !panel->IsBusy(); }));
  EXPECT_FALSE(pf::Log::Contains("completed and released for label Events"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "download failed for label Events"));
  EXPECT_EQ(status->text, "download failed");
  EXPECT_EQ(RemoteAssets::CachedFiles(), cached);
  EXPECT_EQ(Cached("events"), store.Text("events"));

  // Measured again: nothing to download, so the button only says so.
  panel->StartCoroutine(panel->Measure());
  // The wait can rely on this text because it differs from what came before: a finished download
  // leaves "0.0" without a unit, and the failed one left its own message.
  ASSERT_TRUE(StepUntil([&] { return status->text == "0.0 KB"; }));
  EXPECT_TRUE(panel->labelsWithUpdates.empty());
  panel->DownloadButtonOnClick();
  EXPECT_TRUE(pf::Log::Contains("No labels need to be updated"));

  // Trying the announcement label out: instances under the holder, released after 2 s.
  panel->labels = {"Announcements"};
  panel->ShowAnnouncements();
  // The instance is caught while it is still shown. Once the panel is no longer busy it has been
  // released, and both the holder and the panel's own list must be empty.
  ASSERT_TRUE(StepUntil([&] { return announcements->ChildCount() == 1; }));
  EXPECT_EQ(panel->AssetLocations().size(), 1u);
  EXPECT_TRUE(pf::Log::Contains("primary key Announcements/Welcome, resource type GameObject"));
  ASSERT_TRUE(StepUntil([&] { return !panel->IsBusy(); }));
  runner.Step();
  EXPECT_EQ(announcements->ChildCount(), 0);
  EXPECT_TRUE(panel->InstantiatedObjs().empty());
  EXPECT_TRUE(pf::Log::Contains("Released: "));
}

}  // namespace
