#pragma once
// The back-end's remote asset store ("/remote_assets/": its catalog "manifest.json" and the bundles
// it names), copied whole into the data folder. The game's remote asset system reads the copy from
// the next start on (a store switched during a run would drop the downloads in flight); without a
// complete copy, or with a back-end that serves none, it reads the store the game ships.
#include <functional>
#include <string>

namespace pf::cloud {
class Cloud;
}

class RemoteAssetsMirror {
 public:
  static constexpr const char* kPath = "/remote_assets/";
  static constexpr const char* kFolderName = "RemoteStore";

  // <data folder>/RemoteStore.
  static std::string Folder();
  // The store to read at start: the copy when it holds a catalog, else "" (the shipped store).
  static std::string StoreAtStart();
  // Fetches the catalog and every bundle it names. Once all arrived with the catalog's sizes and
  // digests they replace the copy whole and done(true) runs; otherwise (no store served, an
  // exchange that failed, a bundle that does not match) one log line, the copy stays as it was
  // and done(false) runs. done runs on the main thread.
  static void Sync(pf::cloud::Cloud& cloud, std::function<void(bool)> done = {});
};
