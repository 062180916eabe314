#pragma once
// The remote asset system: content that may change after release, held as bundles in a remote
// store and addressed by label.
//
// The store is a folder (assets/Remote by default) with a catalog "manifest.json" and bundle files:
//
//   {"bundles": [{"name": "announcement_popups", "file": "bundles/announcement_popups.bundle",
//                 "size": 812, "sha256": "<SHA-256 of the file, 64 hex digits>",
//                 "hash": "<FNV-1a 64 of the file, 16 hex digits>"}],
//    "assets":  [{"primaryKey": "Announcements/Welcome", "type": "GameObject",
//                 "bundle": "announcement_popups", "labels": ["announcements"]}]}
//
// A bundle file is JSON: {"bundle": name, "assets": {primaryKey: {"template": key?, "name": text?,
// "data": ...}}}. Types: "GameObject" (instantiated: the registered template named by "template",
// or a plain object, carrying the data in a RemoteAssetData component) and "TextAsset" (data only).
//
// A bundle gives "sha256", "hash" or both; every digest given must match. "sha256" catches a
// changed bundle, not only a damaged one; catalogs written before it carry "hash" alone.
//
// Downloads arrive in chunks, a few per frame, are checked against the catalog's size and digests
// and only then written to the local cache (a folder under the persistent data folder), crash-
// safely. A label's old cached bundles are replaced only after every new one has arrived whole.
// Everything completes on the main thread; without a running engine the work is done at once.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/remote_task.h"
#include "platform/core/json.h"
#include "platform/core/object.h"

namespace Orvik {

// Where an asset of a label lives.
struct ResourceLocation {
  std::string PrimaryKey;
  std::string ResourceType;  // "GameObject" or "TextAsset"
  std::string InternalId;    // bundle name + "/" + primary key
  std::string Bundle;
  std::vector<std::string> Labels;
  bool operator==(const ResourceLocation& other) const {
    return PrimaryKey == other.PrimaryKey && Bundle == other.Bundle;
  }
};

// How the locations of several labels combine.
enum class MergeMode {
  None,          // the locations of the first label
  UseFirst,      // the locations of the first label that has any
  Union,         // the locations of any label, each once, in catalog order
  Intersection,  // the locations every label has, in catalog order
};

// The data of an instantiated remote asset, on the instance's root object.
class RemoteAssetData : public pf::Component {
 public:
  std::string primaryKey;
  pf::Json data;
};

struct RemoteAssetSettings {
  std::string storeRoot;     // empty: $PELLMORA_REMOTE_STORE, else <asset root>/Remote
  std::string cacheFolder;   // empty: <persistent data folder>/RemoteCache
  int64_t bytesPerFrame = 64 * 1024;  // download pace
};

class RemoteAssets {
 public:
  RemoteAssets() = delete;

  // Replaces the settings and forgets loaded bundles and downloads in flight (tests, tools).
  static void Configure(const RemoteAssetSettings& settings);
  static std::string StoreRoot();
  static std::string CacheFolder();

  // Bytes still to download for the label's bundles; fails for a label the catalog lacks or a
  // catalog that cannot be read.
  static RemoteTask<int64_t> GetDownloadSize(const std::string& label);
  // The locations of the labels, in catalog order; a label with no assets gives none. Fails only
  // when the catalog cannot be read.
  static RemoteTask<std::vector<ResourceLocation>> LoadResourceLocations(const std::vector<std::string>& labels,
                                                                         MergeMode mode = MergeMode::Union);
  // Fetches the label's bundles that are not cached (all of them with refresh) into the cache,
  // reporting progress. Fails, leaving the cache as it was, when any bundle cannot be fetched or
  // arrives damaged.
  static RemoteTask<> DownloadDependencies(const std::string& label, bool refresh = false);
  // The asset's data, fetching its bundle first when it is not cached.
  static RemoteTask<pf::Json> LoadAssetData(const ResourceLocation& location);
  // A new instance of a GameObject asset at the root of the active scene, tracked until released;
  // an empty reference (not a failure) for an asset of another type.
  static RemoteTask<pf::Ref<pf::GameObject>> Instantiate(const ResourceLocation& location);
  // Destroys a tracked instance; false (nothing done) for an object this system did not make.
  static bool ReleaseInstance(pf::GameObject* instance);
  static int TrackedInstanceCount();

  // Forgets every loaded bundle and the data loaded from it.
  static void UnloadAllBundles();
  static int LoadedBundleCount();
  // Removes the cached copies of the label's bundles.
  static RemoteTask<> ClearDependencyCache(const std::string& label);
  // Removes every cached bundle; false when some could not be removed.
  static bool ClearAllCache();
  // Names of the files in the cache, sorted.
  static std::vector<std::string> CachedFiles();

  // The hash the catalog gives for a bundle's bytes.
  static std::string ContentHash(const std::string& bytes);
};

}  // namespace Orvik
