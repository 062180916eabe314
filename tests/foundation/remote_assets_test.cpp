/*
 * Runs the remote asset calls against a store written to a temporary folder. Store collects
 * bundles and assets and writes the files and their catalog; RemoteAssets and AddressableUtils
 * then read the catalog, copy bundles into a cache folder and make data or objects from them. The
 * calls return tasks that progress while the runner steps, so a test awaits each task before using
 * its result. Tests change the catalog or a bundle between calls to see whether the cache and the
 * loaded data follow, or stay as they were after a failure. The last test reads the shipped store.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/addressable_utils.h"
#include "foundation/remote_asset_system.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/core/sha256.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace Orvik;

namespace {

// The registered template adds NoticePopup to its object. OtherComponent is added to no object, so
// a request for it has to come back empty.
class NoticePopup : public pf::Component {};
class OtherComponent : public pf::Component {};

// A remote store in a temporary folder: bundles of a chosen size and the catalog naming them.
class Store {
 public:
  explicit Store(fs::path root) : root_(std::move(root)) { fs::create_directories(root_ / "bundles"); }

  // The bundle's text is padded to exactly `size` bytes when size is given.
  void Bundle(const std::string& name, const pf::Json& assets, size_t size = 0) {
    // Trailing spaces are valid after a JSON value, so the padding changes the size without
    // changing what is parsed. A text already longer than size is left at its own length.
    std::string text = pf::Json{{"bundle", name}, {"assets", assets}}.dump();
    if (size > text.size()) text.append(size - text.size(), ' ');
    bundles_[name] = text;
  }
  // A bundle of exactly this text.
  void RawBundle(const std::string& name, std::string text) { bundles_[name] = std::move(text); }
  // Assets enter the catalog in the order of these calls, and the tests on merged labels depend on
  // that order.
  void Asset(const std::string& key, const std::string& type, const std::string& bundle,
             std::vector<std::string> labels) {
    assets_.push_back({{"primaryKey", key}, {"type", type}, {"bundle", bundle}, {"labels", labels}});
  }
  // May be called again after bundles, assets or digest settings change; it then rewrites the
  // bundle files and the catalog.
  void Write() const {
    pf::Json manifest = {{"bundles", pf::Json::array()}, {"assets", assets_}};
    for (const auto& [name, text] : bundles_) {
      WriteBytes((root_ / ("bundles/" + name + ".bundle")).string(), text);
      // Size and digests are taken from the same text that goes into the file, so both agree until
      // a test overwrites one of them or sets shaOverride.
      pf::Json entry = {{"name", name}, {"file", "bundles/" + name + ".bundle"}, {"size", text.size()}};
      if (withHash) entry["hash"] = RemoteAssets::ContentHash(text);
      if (withSha) entry["sha256"] = shaOverride.empty() ? pf::Sha256Hex(text) : shaOverride;
      manifest["bundles"].push_back(entry);
    }
    WriteBytes((root_ / "manifest.json").string(), manifest.dump(2));
  }
  std::string BundlePath(const std::string& name) const { return (root_ / ("bundles/" + name + ".bundle")).string(); }
  // An unknown name would be added as an empty bundle by operator[], so ask for bundles that have
  // been defined.
  const std::string& Text(const std::string& name) { return bundles_[name]; }
  std::string Path(const std::string& file) const { return (root_ / file).string(); }

  // Which digests the catalog gives; a set shaOverride replaces every bundle's SHA-256.
  bool withHash = true, withSha = true;
  std::string shaOverride;

 private:
  fs::path root_;
  std::map<std::string, std::string> bundles_;
  // Starts as an array, so a catalog without assets holds an empty list and not null.
  pf::Json assets_ = pf::Json::array();
};

// Builds one asset's entry for a bundle. Without a template key the field is left out altogether,
// which is the case where a plain object gets made.
pf::Json Entry(const pf::Json& data, const std::string& template_key = "") {
  pf::Json entry = {{"data", data}};
  if (!template_key.empty()) entry["template"] = template_key;
  return entry;
}

class RemoteAssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // The last number limits a download to 256 bytes a frame, which spreads the 1024-byte bundle
    // over several frames and makes its progress visible.
    RemoteAssets::Configure({(dir.path / "store").string(), (dir.path / "cache").string(), 256});
    // The Welcome entry names this key as its template. The registration is held by Resources and
    // not by the fixture, so TearDown has to take it out again.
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
    // Welcome carries two labels that differ in case, while Plain has just the lowercase one. This
    // shows that labels are matched exactly and gives the intersection test its single result.
    store.Asset("Announcements/Welcome", "GameObject", "popups", {"announcements", "Announcements"});
    store.Asset("Announcements/Plain", "GameObject", "popups", {"announcements"});
    store.Asset("Events/May", "TextAsset", "events", {"Events"});
    store.Write();
  }
  void TearDown() override { pf::Resources::UnregisterTemplate("Popups/TestNotice"); }

  // Steps frames, letting background work land, until the task is done.
  template <class T>
  bool Await(const RemoteTask<T>& task, int max_frames = 3000) {
    // The frame limit turns a task that never finishes into a failed check and not a hang. Waiting
    // for background work before each Step lets that frame pick up its results.
    for (int i = 0; i < max_frames && !task.IsDone(); ++i) {
      runner.engine().WaitForBackgroundWork();
      runner.Step();
    }
    // A failed task is done as well, so callers check Succeeded, Failed or the result afterwards.
    return task.IsDone();
  }
  bool StepUntil(const std::function<bool()>& condition, int max_frames = 3000) {
    for (int i = 0; i < max_frames && !condition(); ++i) {
      runner.engine().WaitForBackgroundWork();
      runner.Step();
    }
    return condition();
  }
  // Finds one asset's location through its label. The function returns a value, so it cannot use
  // ASSERT; a missing key is recorded as a failure and an empty location is returned.
  ResourceLocation LocationOf(const std::string& label, const std::string& key) {
    auto found = RemoteAssets::LoadResourceLocations({label});
    EXPECT_TRUE(Await(found));
    for (const auto& l : found.Result())
      if (l.PrimaryKey == key) return l;
    ADD_FAILURE() << "no location " << key;
    return {};
  }
  // The cached file's name carries the hash of the text the store holds now. After a bundle is
  // redefined this looks for the new version's file and not the old one.
  std::string Cached(const std::string& bundle) {
    return ReadBytes((dir.path / "cache" / (bundle + "." + RemoteAssets::ContentHash(store.Text(bundle)) + ".bundle")).string());
  }

  // The order of these members matters. The store's path comes from dir, so dir must be built
  // first, and it is destroyed after the store and the runner.
  TempDir dir;
  Store store{dir.path / "store"};
  pf::HeadlessRunner runner;
};

TEST_F(RemoteAssetsTest, DownloadsWithProgressIntoTheCacheAndSizesDropToZero) {
  auto size = AddressableUtils::GetDownloadSize("announcements");
  ASSERT_TRUE(Await(size));
  // The result is in units of 1024 bytes: the popups bundle is 1024 bytes long and gives 1.0, the
  // 512-byte events bundle gives 0.5. The two assets in popups share one bundle, which is counted
  // once.
  EXPECT_FLOAT_EQ(size.Result(), 1.0f);
  auto events = AddressableUtils::GetDownloadSize("Events");
  ASSERT_TRUE(Await(events));
  EXPECT_FLOAT_EQ(events.Result(), 0.5f);
  auto unknown = AddressableUtils::GetDownloadSize("ANNOUNCEMENTS");  // labels are exact
  ASSERT_TRUE(Await(unknown));
  EXPECT_TRUE(unknown.Failed());

  auto download = AddressableUtils::DownloadDependencies("announcements");
  std::vector<float> seen;
  // Steps by hand in place of Await to record the progress before each frame. Progress must not go
  // back and must pass through values between 0 and 1.
  for (int i = 0; i < 200 && !download.IsDone(); ++i) {
    seen.push_back(download.PercentComplete());
    runner.engine().WaitForBackgroundWork();
    runner.Step();
  }
  ASSERT_TRUE(download.Succeeded()) << download.Error();
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float f) { return f > 0 && f < 1; }));  // 256 bytes a frame
  EXPECT_EQ(Cached("popups"), store.Text("popups"));

  auto after = AddressableUtils::GetDownloadSize("announcements");
  ASSERT_TRUE(Await(after));
  // What counts is what is left to fetch, so a label whose bundle is cached has size zero.
  EXPECT_FLOAT_EQ(after.Result(), 0.0f);
  auto again = AddressableUtils::DownloadDependencies("announcements");  // nothing left to fetch
  ASSERT_TRUE(Await(again));
  EXPECT_TRUE(again.Succeeded());
}

TEST_F(RemoteAssetsTest, LocationsAppendAndMergeInCatalogOrder) {
  // The list starts with one entry to show that results are added after what is there. Two calls
  // with two locations each bring it to five, repeats included.
  std::vector<ResourceLocation> list{{"Earlier", "GameObject", "x/Earlier", "x", {}}};
  auto first = AddressableUtils::GetAllLocationsFromLabel("announcements", list);
  ASSERT_TRUE(Await(first));
  auto second = AddressableUtils::GetAllLocationsFromLabel("announcements", list);
  ASSERT_TRUE(Await(second));
  std::vector<std::string> keys;
  for (const auto& l : list) keys.push_back(l.PrimaryKey);
  EXPECT_EQ(keys, (std::vector<std::string>{"Earlier", "Announcements/Welcome", "Announcements/Plain",
                                            "Announcements/Welcome", "Announcements/Plain"}));
  EXPECT_EQ(list[1].ResourceType, "GameObject");
  EXPECT_EQ(list[1].InternalId, "popups/Announcements/Welcome");

  struct Case {
    MergeMode mode;
    std::vector<std::string> labels;
    std::vector<std::string> expected;
  };
  // Union follows the catalog and not the order of the labels, so Welcome comes before May.
  // Welcome is the one asset with both labels of the intersection. UseFirst skips the label
  // without assets, stops at Events and never adds those of the third label. None gives nothing
  // here although its second label exists.
  const std::vector<Case> cases = {
      {MergeMode::Union, {"Events", "Announcements"}, {"Announcements/Welcome", "Events/May"}},
      {MergeMode::Intersection, {"announcements", "Announcements"}, {"Announcements/Welcome"}},
      {MergeMode::UseFirst, {"Nothing", "Events", "announcements"}, {"Events/May"}},
      {MergeMode::None, {"Nothing", "Events"}, {}},
  };
  for (const auto& c : cases) {
    std::vector<ResourceLocation> merged;
    // The task fills merged when it finishes, so the list must outlive it. Await sees to that
    // within this pass of the loop.
    auto task = AddressableUtils::GetAllLocationsFromLabels(c.labels, merged, c.mode);
    ASSERT_TRUE(Await(task));
    std::vector<std::string> got;
    for (const auto& l : merged) got.push_back(l.PrimaryKey);
    EXPECT_EQ(got, c.expected) << static_cast<int>(c.mode);
  }

  // A catalog that cannot be read: logged, the list left as it was.
  WriteBytes(store.Path("manifest.json"), "{\"bundles\": [");
  auto failed = AddressableUtils::GetAllLocationsFromLabel("announcements", list);
  ASSERT_TRUE(Await(failed));
  EXPECT_TRUE(failed.Failed());
  EXPECT_EQ(list.size(), 5u);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "load resource locations"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Exception : the remote catalog"));
}

TEST_F(RemoteAssetsTest, InstancesAreMadeFromDownloadedAssetsAndReleased) {
  // Not downloaded yet: the bundle is fetched on demand.
  auto welcome = AddressableUtils::InstantiateObjectByLoadedAddress<NoticePopup>(
      LocationOf("announcements", "Announcements/Welcome"));
  ASSERT_TRUE(Await(welcome));
  ASSERT_TRUE(welcome.Result()) << welcome.Error();
  // An instance carries its catalog key and the entry's data in this component, whether or not a
  // template gave it its shape.
  auto* data = welcome.Result()->GetComponent<RemoteAssetData>();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->primaryKey, "Announcements/Welcome");
  EXPECT_EQ(data->data["titleToken"], "WelcomeTitle");
  // Instantiating alone has put the bundle into the cache, without a call to DownloadDependencies.
  EXPECT_EQ(Cached("popups"), store.Text("popups"));

  // No template: a plain object named after the asset; asked as another type: nothing, released.
  auto plain = AddressableUtils::InstantiateObjectByLoadedAddress<pf::GameObject>(
      LocationOf("announcements", "Announcements/Plain"));
  ASSERT_TRUE(Await(plain));
  ASSERT_TRUE(plain.Result());
  EXPECT_EQ(plain.Result()->Name(), "Plain");
  EXPECT_EQ(RemoteAssets::TrackedInstanceCount(), 2);
  auto wrong = AddressableUtils::InstantiateObjectByLoadedAddress<OtherComponent>(
      LocationOf("announcements", "Announcements/Plain"));
  ASSERT_TRUE(Await(wrong));
  // A type mismatch is not a failure of the task. The result is empty and the object made for it
  // is released, so the number of tracked instances stays at two.
  EXPECT_TRUE(wrong.Succeeded());
  EXPECT_FALSE(wrong.Result());
  EXPECT_EQ(RemoteAssets::TrackedInstanceCount(), 2);

  // Data assets are loaded, not instantiated.
  const ResourceLocation may = LocationOf("Events", "Events/May");
  auto none = AddressableUtils::InstantiateObjectByLoadedAddress<pf::GameObject>(may);
  ASSERT_TRUE(Await(none));
  EXPECT_FALSE(none.Result());
  auto event = AddressableUtils::LoadAssetData(may);
  ASSERT_TRUE(Await(event));
  EXPECT_EQ(event.Result()["durationDays"], 28);

  pf::GameObject* foreign = pf::GameObject::Create("Foreign");
  // Objects that RemoteAssets did not make are refused.
  EXPECT_FALSE(AddressableUtils::ReleaseInstance(foreign));
  EXPECT_TRUE(AddressableUtils::ReleaseInstance(plain.Result().Get()));
  // The first release ends the tracking at once, so a second one is refused even though the object
  // lasts until the next Step.
  EXPECT_FALSE(AddressableUtils::ReleaseInstance(plain.Result().Get()));
  runner.Step();
  EXPECT_FALSE(plain.Result());  // destroyed
  EXPECT_EQ(RemoteAssets::TrackedInstanceCount(), 1);

  std::vector<pf::Ref<pf::GameObject>> made;
  auto all = AddressableUtils::InstantiateObjectsByLoadedAddress<pf::GameObject>(
      {LocationOf("announcements", "Announcements/Welcome"), may, LocationOf("announcements", "Announcements/Plain")},
      made);
  ASSERT_TRUE(Await(all));
  // Results keep the positions of the locations asked for. The data asset in the middle leaves an
  // empty entry, so index 2 still belongs to the third location.
  ASSERT_EQ(made.size(), 3u);
  EXPECT_TRUE(made[0] && made[2]);
  EXPECT_FALSE(made[1]);  // an empty entry, not an error
}

TEST_F(RemoteAssetsTest, FailedDownloadLeavesTheCacheAsItWas) {
  auto first = AddressableUtils::DownloadDependencies("announcements");
  ASSERT_TRUE(Await(first));
  ASSERT_TRUE(first.Succeeded());
  const std::vector<std::string> cached = RemoteAssets::CachedFiles();
  const std::string old_text = store.Text("popups");
  // Loads the old bundle's data into memory, so the end of the test can show that a replaced
  // bundle is also replaced there.
  auto before = AddressableUtils::LoadAssetData(LocationOf("announcements", "Announcements/Plain"));
  ASSERT_TRUE(Await(before));

  // A new version in the catalog, but its bundle is missing, then cut short.
  store.Bundle("popups", {{"Announcements/Plain", Entry({{"titleToken", "NewTitle"}})}}, 1100);
  store.Write();
  const std::string new_text = store.Text("popups");
  struct Case {
    const char* label;
    std::string on_store;  // empty: no file
    const char* error;
  };
  // The three cases fail at different points: no file at all, 700 of 1100 bytes, and a file of the
  // right length with other content. Just the last one gets past a check of the size and needs the
  // digest.
  for (const Case& c : {Case{"missing", "", "could not be fetched"}, Case{"cut short", new_text.substr(0, 700), "cut short"},
                        Case{"damaged", std::string(new_text.size(), 'x'), "damaged"}}) {
    SCOPED_TRACE(c.label);
    // Each case starts without a bundle file in the store, so the first one really finds none.
    fs::remove(store.BundlePath("popups"));
    if (!c.on_store.empty()) WriteBytes(store.BundlePath("popups"), c.on_store);
    auto refresh = AddressableUtils::DownloadDependencies("announcements", /*replaceCached=*/true);
    ASSERT_TRUE(Await(refresh));
    EXPECT_TRUE(refresh.Failed());
    EXPECT_NE(refresh.Error().find(c.error), std::string::npos) << refresh.Error();
    // The names of the cached files and, below, the old content must both survive a failed
    // refresh, so a player keeps a usable copy.
    EXPECT_EQ(RemoteAssets::CachedFiles(), cached);
    EXPECT_EQ(ReadBytes((dir.path / "cache" / cached[0]).string()), old_text);
  }

  // The good bundle arrives: the new copy replaces the old one, and the loaded data follows.
  WriteBytes(store.BundlePath("popups"), new_text);
  auto refresh = AddressableUtils::DownloadDependencies("announcements", /*replaceCached=*/true);
  ASSERT_TRUE(Await(refresh));
  ASSERT_TRUE(refresh.Succeeded()) << refresh.Error();
  ASSERT_EQ(RemoteAssets::CachedFiles().size(), 1u);
  // The number of files is the same, but the name has changed because it contains the hash of the
  // content.
  EXPECT_NE(RemoteAssets::CachedFiles(), cached);
  EXPECT_EQ(Cached("popups"), new_text);
  auto now = AddressableUtils::LoadAssetData(LocationOf("announcements", "Announcements/Plain"));
  ASSERT_TRUE(Await(now));
  // The old title would appear here if the data loaded earlier were still being used.
  EXPECT_EQ(now.Result()["titleToken"], "NewTitle");
}

TEST_F(RemoteAssetsTest, EveryDigestTheCatalogGivesMustMatch) {
  struct Case {
    const char* label;
    bool hash, sha;
    std::string shaOverride;
    const char* error;  // empty: the download succeeds
  };
  // The 64 letters Z have the right length for a SHA-256 in hex, so the refusal must come from the
  // check of the digits.
  const Case cases[] = {
      {"older catalog, FNV only", true, false, "", ""},
      {"SHA-256 only", false, true, "", ""},
      {"both", true, true, "", ""},
      // The FNV digest still matches the file, but it is not the bundle that was published.
      {"SHA-256 of another bundle", true, true, pf::Sha256Hex("another bundle"), "damaged"},
      {"SHA-256 not hex", true, true, std::string(64, 'Z'), "sha256 of 64 lowercase hex digits"},
      {"no digest", false, false, "", "needs a sha256 or a hash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // An empty cache forces each case to download, since a copy left by an earlier case could
    // stand in for a check that should fail.
    ASSERT_TRUE(RemoteAssets::ClearAllCache());
    store.withHash = c.hash;
    store.withSha = c.sha;
    store.shaOverride = c.shaOverride;
    store.Write();
    auto download = AddressableUtils::DownloadDependencies("Events");
    ASSERT_TRUE(Await(download));
    // Compares the first character with the terminator, which means that the expected error is
    // empty.
    if (*c.error == 0) {
      EXPECT_TRUE(download.Succeeded()) << download.Error();
      EXPECT_EQ(RemoteAssets::CachedFiles().size(), 1u);
    } else {
      EXPECT_TRUE(download.Failed());
      EXPECT_NE(download.Error().find(c.error), std::string::npos) << download.Error();
      // A refused bundle must leave nothing in the cache.
      EXPECT_TRUE(RemoteAssets::CachedFiles().empty());
    }
  }
}

TEST_F(RemoteAssetsTest, ClearingTakesOnlyTheLabelsBundlesAndForceClearTakesAll) {
  for (const char* label : {"announcements", "Events"}) {
    auto download = AddressableUtils::DownloadDependencies(label);
    ASSERT_TRUE(Await(download));
  }
  ASSERT_EQ(RemoteAssets::CachedFiles().size(), 2u);
  auto data = AddressableUtils::LoadAssetData(LocationOf("Events", "Events/May"));
  ASSERT_TRUE(Await(data));
  // Loading one asset brings its whole bundle into memory. Both bundles are on disk, but just the
  // events bundle is loaded.
  EXPECT_EQ(RemoteAssets::LoadedBundleCount(), 1);

  auto clear = AddressableUtils::ClearCache("announcements");
  ASSERT_TRUE(Await(clear));
  EXPECT_TRUE(clear.Succeeded());
  // Clearing one label unloads the events bundle from memory too, although that bundle belongs to
  // another label and its file stays in the cache.
  EXPECT_EQ(RemoteAssets::LoadedBundleCount(), 0);
  ASSERT_EQ(RemoteAssets::CachedFiles().size(), 1u);
  // With a start position of 0, rfind matches at the beginning or not at all, so this asks whether
  // the name starts with "events.".
  EXPECT_EQ(RemoteAssets::CachedFiles()[0].rfind("events.", 0), 0u);
  EXPECT_TRUE(pf::Log::Contains("clear cache and dependencies successfully"));
  EXPECT_TRUE(pf::Log::Contains("Clear cache finished and released"));

  // The await shows that clearing an unknown label ends normally, with the reason written to the
  // log.
  auto unknown = AddressableUtils::ClearCache("Nothing");
  ASSERT_TRUE(Await(unknown));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "clear cache failure"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Error : no label \"Nothing\""));

  AddressableUtils::ForceClear();
  EXPECT_TRUE(RemoteAssets::CachedFiles().empty());
  EXPECT_TRUE(pf::Log::Contains("clear result : True"));
}

TEST_F(RemoteAssetsTest, BadEntriesAndBundlesAreRefusedWithALogLine) {
  // The brackets are balanced and form valid JSON, 20,000 levels deep, so the depth limit is what
  // has to refuse them.
  const std::string deep = std::string(20000, '[') + std::string(20000, ']');
  // One entry has a number as its template and the other has an array as its name, where a text is
  // needed in both places.
  store.Bundle("odd", {{"Odd/Template", {{"template", 5}}}, {"Odd/Name", {{"name", {"Plain"}}}}});
  // The text is joined by hand, so the deeply nested value is not built as a Json object in the
  // test itself.
  store.RawBundle("deep", R"({"bundle":"deep","assets":{"Deep/One":{"data":)" + deep + "}}}");
  store.Asset("Odd/Template", "GameObject", "odd", {"odd"});
  store.Asset("Odd/Name", "GameObject", "odd", {"odd"});
  store.Asset("Deep/One", "GameObject", "deep", {"deep"});
  store.Write();
  for (const char* key : {"Odd/Template", "Odd/Name"}) {
    SCOPED_TRACE(key);
    // Both keys produce the same message. Without clearing, the second could pass on the line
    // logged for the first.
    pf::Log::ClearCaptured();
    auto made = RemoteAssets::Instantiate(LocationOf("odd", key));
    ASSERT_TRUE(Await(made));
    EXPECT_TRUE(made.Failed());
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "is not a text"));
  }
  // Neither of the refused entries may leave an instance behind.
  EXPECT_EQ(RemoteAssets::TrackedInstanceCount(), 0);
  auto deep_data = RemoteAssets::LoadAssetData(LocationOf("deep", "Deep/One"));
  ASSERT_TRUE(Await(deep_data));
  EXPECT_TRUE(deep_data.Failed());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "nested deeper than"));
}

TEST_F(RemoteAssetsTest, CatalogsThatCannotBeUsedSafelyAreRefused) {
  const pf::Json bundle = {{"name", "big"}, {"file", "bundles/big.bundle"}, {"hash", "0123456789abcdef"}};
  // Makes one bundle and one asset for each size and gives them all the label "big", so asking for
  // the size of "big" has to add the sizes together.
  auto with_sizes = [&](std::vector<pf::Json> sizes) {
    pf::Json catalog = {{"bundles", pf::Json::array()}, {"assets", pf::Json::array()}};
    for (size_t i = 0; i < sizes.size(); ++i) {
      pf::Json b = bundle;
      b["name"] = "big" + std::to_string(i);
      b["size"] = sizes[i];
      catalog["bundles"].push_back(b);
      catalog["assets"].push_back({{"primaryKey", "Big/" + std::to_string(i)}, {"type", "TextAsset"},
                                   {"bundle", b["name"]}, {"labels", {"big"}}});
    }
    return catalog.dump();
  };
  const std::string deep_label = std::string(20000, '[') + std::string(20000, ']');
  struct Case {
    const char* what;
    std::string catalog;
    const char* error;
  };
  // A signed 64-bit integer ends a little above 9.22e18. In the first case each size of 6e18 fits,
  // but their sum of 1.2e19 does not; in the second the one size is 2^64 - 1 and is too large by
  // itself.
  const Case cases[] = {
      {"sizes adding past int64", with_sizes({6000000000000000000LL, 6000000000000000000LL}), "add up past"},
      {"a size past int64", with_sizes({18446744073709551615ULL}), "needs a size in bytes"},
      {"a fractional size", with_sizes({10.5}), "needs a size in bytes"},
      {"nesting too deep",
       R"({"bundles":[],"assets":[{"primaryKey":"A","type":"T","bundle":"b","labels":)" + deep_label + "}]}",
       "nested deeper than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replaces the catalog that SetUp wrote. Each case expects its own message, so the catalog
    // must be read anew for each request.
    WriteBytes(store.Path("manifest.json"), c.catalog);
    auto size = RemoteAssets::GetDownloadSize("big");
    ASSERT_TRUE(Await(size));
    EXPECT_TRUE(size.Failed());
    EXPECT_NE(size.Error().find(c.error), std::string::npos) << size.Error();
  }
}

TEST_F(RemoteAssetsTest, ShippedStoreServesItsThreeLabels) {
  // The cache stays in the temporary folder, so the test begins without downloaded bundles and its
  // copies go away with the folder.
  RemoteAssets::Configure({"", (dir.path / "cache").string(), 4096});
  for (const char* label : {"announcements", "Announcements", "Events"}) {
    SCOPED_TRACE(label);
    auto found = RemoteAssets::LoadResourceLocations({label});
    ASSERT_TRUE(Await(found));
    ASSERT_TRUE(found.Succeeded()) << found.Error();
    // With an empty list the loop over the assets below would pass without having checked one.
    EXPECT_FALSE(found.Result().empty());
    // Sizes and hashes in the catalog match the bundle files, and every asset is in its bundle.
    auto download = RemoteAssets::DownloadDependencies(label);
    ASSERT_TRUE(Await(download));
    ASSERT_TRUE(download.Succeeded()) << download.Error();
    for (const auto& location : found.Result()) {
      auto data = RemoteAssets::LoadAssetData(location);
      // Loading the data of each location shows that the asset named in the catalog is really
      // present in its bundle, which a successful download alone does not prove.
      ASSERT_TRUE(Await(data));
      EXPECT_TRUE(data.Succeeded()) << location.PrimaryKey << ": " << data.Error();
      EXPECT_TRUE(data.Result().is_object());
    }
  }
}

}  // namespace
