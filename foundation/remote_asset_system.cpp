/*
 * Serves assets from bundle files in a store folder, described by a manifest.json catalog, through
 * a local cache folder. A call on the main thread copies the settings, reads the catalog in the
 * background with RunWork, and completes or fails its RemoteTask back on the main thread. Bundles
 * to download go through FetchAndCache, which reads them over several frames, checks them and
 * writes them to the cache; LoadBundle parses cached files into memory. The System in the game's
 * context holds settings, loaded bundles, instances and transfers, and background work must not
 * touch it.
 */
#include "foundation/remote_asset_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "foundation/game_context.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/sha256.h"
#include "platform/storage/data_files.h"
#include "platform/storage/prefs.h"

namespace fs = std::filesystem;

namespace Orvik {

namespace {

// ---- The catalog ----

struct BundleInfo {
  std::string name;
  std::string file;
  int64_t size = 0;
  std::string hash;    // FNV-1a 64, 16 hex digits; may be empty when sha256 is given
  std::string sha256;  // 64 hex digits; empty in older catalogs
};

struct AssetInfo {
  std::string primaryKey;
  std::string type;
  std::string bundle;
  std::vector<std::string> labels;
  bool HasLabel(const std::string& label) const {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  }
};

struct Catalog {
  std::vector<BundleInfo> bundles;
  std::vector<AssetInfo> assets;
  const BundleInfo* FindBundle(const std::string& name) const {
    for (const auto& b : bundles)
      if (b.name == name) return &b;
    return nullptr;
  }
};

// Outcome of work done off the main thread, read back on it.
struct Outcome {
  std::string error;  // empty: succeeded
};

// The name becomes the start of a cache file name. As it can hold no dot, the prefix "map." in
// CachedVersions fits the files of "map" but not those of "map2".
bool IsBundleName(const std::string& name) {
  if (name.empty() || name.size() > 100) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// Lower case only, because ContentHash prints lower-case digits and the two are compared as text.
bool IsHash(const std::string& hash) {
  return hash.size() == 16 &&
         std::all_of(hash.begin(), hash.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string ReadWholeFile(const fs::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty file counts as read, with ok true and no bytes; refusing it is left to the caller's
  // checks.
  ok = !in.bad();
  return bytes;
}

// Reads and checks the catalog; safe on any thread.
bool ReadCatalog(const std::string& store_root, Catalog& catalog, std::string& error) {
  const fs::path path = fs::path(store_root) / "manifest.json";
  bool ok = false;
  std::string text = ReadWholeFile(path, ok);
  if (!ok) {
    error = "the remote catalog " + path.string() + " could not be read";
    return false;
  }
  std::string why;
  std::optional<pf::Json> parsed = pf::TryParseJson(text, why);
  if (!parsed || !parsed->is_object()) {
    error = "the remote catalog " + path.string() + " is not valid JSON" + (parsed ? "" : " (" + why + ")");
    return false;
  }
  const pf::Json& json = *parsed;
  auto fail = [&](const std::string& why) {
    error = "the remote catalog " + path.string() + " is unusable: " + why;
    return false;
  };
  // A missing list becomes a null value, which fails the array test below with the same message as
  // a list of the wrong type. The conditional yields a copy, and the reference keeps it alive to
  // the end of the function.
  const pf::Json& bundles = json.contains("bundles") ? json["bundles"] : pf::Json();
  const pf::Json& assets = json.contains("assets") ? json["assets"] : pf::Json();
  if (!bundles.is_array() || !assets.is_array()) return fail("\"bundles\" and \"assets\" must be lists");
  int64_t total_size = 0;
  for (size_t i = 0; i < bundles.size(); ++i) {
    const pf::Json& b = bundles[i];
    const std::string at = "bundle " + std::to_string(i);
    if (!b.is_object()) return fail(at + " is not an object");
    BundleInfo info;
    auto name = b.find("name"), file = b.find("file"), size = b.find("size"), hash = b.find("hash");
    // The order of the tests matters: present, then a text, then valid. The assignment inside the
    // last call stores the value in info while it is being checked.
    if (name == b.end() || !name->is_string() || !IsBundleName(info.name = name->get<std::string>()))
      return fail(at + " needs a name of letters, digits, '_' or '-'");
    // The file stays inside the store.
    if (file == b.end() || !file->is_string() || !pf::DataFiles::IsValidName(info.file = file->get<std::string>()))
      return fail(at + " needs a relative file path inside the store");
    std::optional<int64_t> bytes = size == b.end() ? std::nullopt : pf::JsonToInt<int64_t>(*size);
    if (!bytes || *bytes < 0) return fail(at + " needs a size in bytes");
    // Every sum of sizes (a label's download, a transfer's total) stays within the catalog's total.
    if (*bytes > std::numeric_limits<int64_t>::max() - total_size) return fail(at + " makes the sizes add up past any download");
    total_size += *bytes;
    info.size = *bytes;
    auto sha = b.find("sha256");
    if (sha != b.end() && (!sha->is_string() || !pf::IsSha256Hex(info.sha256 = sha->get<std::string>())))
      return fail(at + " needs a sha256 of 64 lowercase hex digits");
    if (hash != b.end() && (!hash->is_string() || !IsHash(info.hash = hash->get<std::string>())))
      return fail(at + " needs a hash of 16 hex digits");
    if (info.hash.empty() && info.sha256.empty()) return fail(at + " needs a sha256 or a hash");
    // Loaded bundles and cache files go by name and FindBundle answers the first match, so a
    // repeated name would mix up two bundles.
    if (catalog.FindBundle(info.name)) return fail(at + " repeats the name " + info.name);
    catalog.bundles.push_back(std::move(info));
  }
  for (size_t i = 0; i < assets.size(); ++i) {
    const pf::Json& a = assets[i];
    const std::string at = "asset " + std::to_string(i);
    if (!a.is_object()) return fail(at + " is not an object");
    AssetInfo info;
    auto key = a.find("primaryKey"), type = a.find("type"), bundle = a.find("bundle"), labels = a.find("labels");
    if (key == a.end() || !key->is_string() || (info.primaryKey = key->get<std::string>()).empty())
      return fail(at + " needs a primary key");
    if (type == a.end() || !type->is_string()) return fail(at + " needs a type");
    info.type = type->get<std::string>();
    // Bundles are read before assets so that this test can be made. BundlesOf depends on it: it
    // dereferences the result of FindBundle without a check.
    if (bundle == a.end() || !bundle->is_string() || !catalog.FindBundle(info.bundle = bundle->get<std::string>()))
      return fail(at + " names no bundle of the catalog");
    if (labels == a.end() || !labels->is_array()) return fail(at + " needs a list of labels");
    for (const auto& label : *labels) {
      if (!label.is_string()) return fail(at + " has a label that is not a text");
      info.labels.push_back(label.get<std::string>());
    }
    catalog.assets.push_back(std::move(info));
  }
  return true;
}

// The label's bundles, each once, in catalog order; known tells whether any asset has the label.
std::vector<BundleInfo> BundlesOf(const Catalog& catalog, const std::string& label, bool& known) {
  std::vector<BundleInfo> out;
  std::set<std::string> seen;
  known = false;
  for (const auto& asset : catalog.assets) {
    if (!asset.HasLabel(label)) continue;
    known = true;
    if (seen.insert(asset.bundle).second) out.push_back(*catalog.FindBundle(asset.bundle));
  }
  return out;
}

// Reads the catalog and the bundles of a label; false with the reason when either fails.
bool ReadLabelBundles(const std::string& store_root, const std::string& label, std::vector<BundleInfo>& bundles,
                      std::string& error) {
  Catalog catalog;
  if (!ReadCatalog(store_root, catalog, error)) return false;
  bool known = false;
  bundles = BundlesOf(catalog, label, known);
  // A label that no asset carries is an error, unlike a known label whose bundles are all cached,
  // which is a success with nothing to fetch.
  if (!known) {
    error = "no label \"" + label + "\" in the remote catalog";
    return false;
  }
  return true;
}

ResourceLocation LocationOf(const AssetInfo& asset) {
  return {asset.primaryKey, asset.type, asset.bundle + "/" + asset.primaryKey, asset.bundle, asset.labels};
}

// Names one published version of a bundle.
std::string VersionTag(const BundleInfo& bundle) {
  // Either way the tag has 16 characters. ReadCatalog refuses a bundle with neither digest, so the
  // tag is not empty for a bundle of the catalog.
  return bundle.hash.empty() ? bundle.sha256.substr(0, 16) : bundle.hash;
}

// A bundle "map" with the hash 00ff00ff00ff00ff is kept as "map.00ff00ff00ff00ff.bundle". New
// content changes the tag and so gets a new file beside the old one.
std::string CacheName(const BundleInfo& bundle) { return bundle.name + "." + VersionTag(bundle) + ".bundle"; }

// The bytes are the published bundle: every digest the catalog gives matches.
bool MatchesCatalog(const BundleInfo& bundle, const std::string& bytes) {
  if (!bundle.sha256.empty() && pf::Sha256Hex(bytes) != bundle.sha256) return false;
  if (!bundle.hash.empty() && RemoteAssets::ContentHash(bytes) != bundle.hash) return false;
  return true;
}

// Every cached file of the bundle, whatever its version.
std::vector<std::string> CachedVersions(const pf::DataFiles& cache, const std::string& bundle) {
  std::vector<std::string> out;
  const std::string prefix = bundle + ".";
  // The ending ".bundle" is 7 characters long; the length is tested first so that size() - 7
  // cannot wrap round.
  for (auto& name : cache.List())
    if (name.rfind(prefix, 0) == 0 && name.size() > 7 && name.compare(name.size() - 7, 7, ".bundle") == 0)
      out.push_back(name);
  return out;
}

bool IsCached(const pf::DataFiles& cache, const BundleInfo& bundle) {
  // Compares the length only, which is quick enough for asking about many bundles; the digests are
  // checked when LoadBundle reads the file. A file that does not exist sets ec and counts as not
  // cached.
  std::error_code ec;
  auto size = fs::file_size(cache.PathOf(CacheName(bundle)), ec);
  return !ec && static_cast<int64_t>(size) == bundle.size;
}

// Runs work off the main thread and then done on it; both at once without a running engine.
void RunWork(std::function<void()> work, std::function<void()> done) {
  // Callers pass results from work to done through a shared_ptr captured by both, so the data
  // lives until done has run. Without an engine both have finished on return, and the caller gets
  // a task that is already settled.
  if (pf::Engine* engine = pf::Engine::Current()) {
    engine->RunInBackground(std::move(work), std::move(done));
  } else {
    work();
    done();
  }
}

// ---- The system's state (main thread only) ----

struct Resolved {
  // Filled on the main thread and captured by value, so that background work needs no access to
  // System.
  std::string storeRoot;
  std::string cacheFolder;
  int64_t bytesPerFrame;
};

struct Received {
  BundleInfo bundle;
  std::string bytes;
};

// Bundles coming from the store, a budget of bytes per frame.
struct Transfer {
  // index points at the bundle in progress, buffer holds its bytes so far, and received holds
  // those that arrived whole and passed the checks.
  std::string storeRoot;
  std::vector<BundleInfo> bundles;
  size_t index = 0;
  std::ifstream in;
  bool open = false;
  std::string buffer;
  std::vector<Received> received;
  int64_t total = 0;
  int64_t arrived = 0;
  RemoteTask<> progress;  // reports the fraction; completed by the owner
  std::string error;
  std::function<void(Transfer&)> finished;
  // An empty list is done from the start and counts as a success.
  bool Done() const { return !error.empty() || index == bundles.size(); }
};

struct LoadedBundle {
  // The bundle's VersionTag: the catalog's hash, or the first 16 digits of its sha256 when it
  // gives no hash.
  std::string hash;
  pf::Json assets;  // primary key -> entry
};

// The system of the running game: its settings, loaded bundles, instances and downloads.
struct System {
  RemoteAssetSettings settings;
  std::map<std::string, LoadedBundle> loaded;
  std::vector<pf::Ref<pf::GameObject>> instances;
  std::vector<std::shared_ptr<Transfer>> transfers;
  pf::Engine* engine = nullptr;
};

System& Sys() { return GameContext::Current().Own<System>(); }

Resolved Resolve() {
  const auto& s = Sys().settings;
  // The budget is raised to at least 1, since with 0 StepTransfer would read nothing and the loop
  // in FetchAndCache that runs without an engine would not end.
  return {RemoteAssets::StoreRoot(), RemoteAssets::CacheFolder(), s.bytesPerFrame < 1 ? 1 : s.bytesPerFrame};
}

// Reads on through the bundles until the budget is spent or the transfer is done. With a budget of
// 100 and bundles of 60 and 70 bytes, the first call completes the first bundle and reads 40 bytes
// of the second; the next call reads the other 30.
void StepTransfer(Transfer& t, int64_t budget) {
  while (budget > 0 && !t.Done()) {
    const BundleInfo& b = t.bundles[t.index];
    if (!t.open) {
      t.in = std::ifstream(fs::path(t.storeRoot) / b.file, std::ios::binary);
      if (!t.in) {
        t.error = "bundle " + b.name + " could not be fetched from the remote store";
        return;
      }
      t.open = true;
      t.buffer.clear();
    }
    const int64_t want = std::min<int64_t>(budget, b.size - static_cast<int64_t>(t.buffer.size()));
    // For a bundle of size 0 there is nothing to read, and it goes straight to the checks below.
    if (want > 0) {
      const size_t before = t.buffer.size();
      // Grown by the wanted amount for the read and then cut back to what came, so the buffer's
      // size stays the count of bytes received.
      t.buffer.resize(before + static_cast<size_t>(want));
      t.in.read(t.buffer.data() + before, want);
      const int64_t got = t.in.gcount();
      t.buffer.resize(before + static_cast<size_t>(got));
      t.arrived += got;
      budget -= got;
      if (got < want) {
        t.error = "bundle " + b.name + " arrived cut short (" + std::to_string(t.buffer.size()) + " of " +
                  std::to_string(b.size) + " bytes)";
        return;
      }
    }
    if (static_cast<int64_t>(t.buffer.size()) == b.size) {
      char extra;
      // Reading stops at the size in the catalog, so a longer file would otherwise pass the digest
      // check with its tail ignored. One more byte is tried to find out.
      if (t.in.read(&extra, 1).gcount() > 0) {
        t.error = "bundle " + b.name + " is larger than the catalog says";
        return;
      }
      if (!MatchesCatalog(b, t.buffer)) {
        t.error = "bundle " + b.name + " arrived damaged (its hash does not match the catalog)";
        return;
      }
      t.received.push_back({b, std::move(t.buffer)});
      t.buffer.clear();
      t.in.close();
      t.open = false;
      ++t.index;
    }
  }
  // A total of 0, from no bundles or only empty ones, reports 1 instead of dividing by zero. A
  // step that fails returns earlier and leaves the last fraction as it was.
  t.progress.SetProgress(t.total > 0 ? static_cast<float>(static_cast<double>(t.arrived) / t.total) : 1.f);
}

void StepAll() {
  auto& sys = Sys();
  if (sys.transfers.empty()) return;
  const int64_t budget = Resolve().bytesPerFrame;
  // The loop walks a copy because entries are erased on the way and a finished step may queue a
  // new transfer. The copied pointers also keep a transfer alive while its finished callback runs
  // after the erase.
  auto transfers = sys.transfers;
  for (auto& t : transfers) {
    // The budget holds for each transfer on its own: with two under way and a budget of 100, up to
    // 200 bytes are read in a frame.
    StepTransfer(*t, budget);
    if (t->Done()) {
      std::erase(sys.transfers, t);
      t->finished(*t);
    }
  }
}

void EnsureStepping() {
  auto& sys = Sys();
  pf::Engine* engine = pf::Engine::Current();
  // The hooks are added once per engine, and sys.engine remembers which one has them. Shutdown
  // sets it back to null, so the next engine gets its own hooks even if it sits at the same
  // address.
  if (!engine || sys.engine == engine) return;
  sys.engine = engine;
  sys.transfers.clear();  // left over from an engine that is gone
  engine->AddHook(pf::Phase::Input, [] { StepAll(); });
  engine->AddHook(pf::Phase::Shutdown, [] {
    Sys().transfers.clear();
    Sys().engine = nullptr;
  });
}

// Fetches the bundles and, once all arrived whole, writes them to the cache and removes their
// older cached versions; done gets the error text, empty on success.
void FetchAndCache(const Resolved& where, std::vector<BundleInfo> bundles, RemoteTask<> progress,
                   std::function<void(const std::string& error)> done) {
  auto transfer = std::make_shared<Transfer>();
  transfer->storeRoot = where.storeRoot;
  transfer->bundles = std::move(bundles);
  for (const auto& b : transfer->bundles) transfer->total += b.size;
  transfer->progress = progress;
  transfer->finished = [cache_folder = where.cacheFolder, done](Transfer& t) {
    // One failed bundle fails the whole transfer. Nothing has been written yet, so the cache stays
    // as it was, even for the bundles that did arrive.
    if (!t.error.empty()) {
      done(t.error);
      return;
    }
    // Both steps below need the bytes, and std::function needs captures that can be copied;
    // sharing them avoids copying whole bundles.
    auto received = std::make_shared<std::vector<Received>>(std::move(t.received));
    auto outcome = std::make_shared<Outcome>();
    RunWork(
        [cache_folder, received, outcome] {
          pf::DataFiles cache(cache_folder);
          for (const auto& r : *received)
            if (!cache.Write(CacheName(r.bundle), r.bytes)) {
              // Stops before the deletions below, so the older versions stay. New files written
              // before the failure stay as well.
              outcome->error = "bundle " + r.bundle.name + " could not be written to the cache";
              return;
            }
          // Every new copy is in place: only now do the old ones go.
          for (const auto& r : *received)
            for (const auto& name : CachedVersions(cache, r.bundle.name))
              if (name != CacheName(r.bundle)) cache.Delete(name);
        },
        [received, outcome, done] {
          // Drops the copies in memory so that the next load reads the new files. This waits for
          // the done step because loaded belongs to the main thread.
          if (outcome->error.empty())
            for (const auto& r : *received) Sys().loaded.erase(r.bundle.name);
          done(outcome->error);
        });
  };
  // With an engine the transfer is only queued here and StepAll carries it on from frame to frame.
  // Without one it runs to its end now, and done has been called by the time this function
  // returns.
  if (pf::Engine::Current()) {
    EnsureStepping();
    Sys().transfers.push_back(transfer);
  } else {
    while (!transfer->Done()) StepTransfer(*transfer, where.bytesPerFrame);
    transfer->finished(*transfer);
  }
}

using BundleReady = std::function<void(const LoadedBundle* bundle, const std::string& error)>;

// Makes the bundle loaded: from memory, from the cache, or fetched first.
void LoadBundle(const std::string& name, bool may_fetch, BundleReady ready) {
  auto& sys = Sys();
  // The pointer given to ready leads into loaded, and the entry can be erased later by a refresh,
  // an unload or new settings. So ready has to take what it needs during the call and must not
  // keep the pointer. For a bundle in memory, ready runs before LoadBundle returns.
  if (auto it = sys.loaded.find(name); it != sys.loaded.end()) {
    ready(&it->second, "");
    return;
  }
  struct Read {
    std::string error;
    bool fetch = false;
    BundleInfo info;
    pf::Json assets;
  };
  auto read = std::make_shared<Read>();
  const Resolved where = Resolve();
  RunWork(
      [where, name, read] {
        Catalog catalog;
        if (!ReadCatalog(where.storeRoot, catalog, read->error)) return;
        const BundleInfo* info = catalog.FindBundle(name);
        if (!info) {
          read->error = "no bundle " + name + " in the remote catalog";
          return;
        }
        read->info = *info;
        pf::DataFiles cache(where.cacheFolder);
        bool ok = false;
        std::string bytes = ReadWholeFile(cache.PathOf(CacheName(*info)), ok);
        if (!ok) {
          read->fetch = true;
          return;
        }
        std::optional<pf::Json> parsed;
        std::string why;
        // The file is checked against the catalog again, as it may have changed since it was
        // written. A mismatch leaves both parsed and why empty, so the copy is dropped below
        // without this log line.
        if (static_cast<int64_t>(bytes.size()) == info->size && MatchesCatalog(*info, bytes))
          parsed = pf::TryParseJson(bytes, why);
        if (!why.empty()) pf::Log::Error("bundle " + name + " in the cache is unusable: " + why);
        pf::Json json = parsed ? std::move(*parsed) : pf::Json();
        if (!json.is_object() || !json.contains("assets") || !json["assets"].is_object()) {
          // A damaged cache copy is dropped and fetched again.
          cache.Delete(CacheName(*info));
          read->fetch = true;
          return;
        }
        read->assets = std::move(json["assets"]);
      },
      [where, name, may_fetch, read, ready] {
        if (!read->error.empty()) {
          ready(nullptr, read->error);
        } else if (!read->fetch) {
          // Two loads of one bundle that start together both get here; the second finds the slot
          // of the first and replaces its content.
          auto& slot = Sys().loaded[name];
          slot = {VersionTag(read->info), std::move(read->assets)};
          ready(&slot, "");
        } else if (!may_fetch) {
          ready(nullptr, "bundle " + name + " is not usable even after a fresh download");
        } else {
          // The new task only takes the progress and no caller sees it: a load on demand reports
          // its result and no fraction.
          FetchAndCache(where, {read->info}, RemoteTask<>(), [name, ready](const std::string& error) {
            if (!error.empty()) {
              ready(nullptr, error);
            } else {
              // The second pass reads the file just written and may not fetch again, so a bundle
              // that stays unusable ends in an error and not in an endless round of downloads.
              LoadBundle(name, /*may_fetch=*/false, ready);
            }
          });
        }
      });
}

// The bundle entry of an asset, or nothing.
const pf::Json* FindEntry(const LoadedBundle& bundle, const std::string& key) {
  auto it = bundle.assets.find(key);
  // An entry that is not an object counts as absent, so callers can read its fields by name.
  return it == bundle.assets.end() || !it->is_object() ? nullptr : &*it;
}

pf::GameObject* Build(const ResourceLocation& location, const pf::Json& entry) {
  // A field of the wrong type is refused here, so the reads below meet either a text or no field
  // at all.
  for (const char* field : {"template", "name"}) {
    if (auto it = entry.find(field); it != entry.end() && !it->is_string()) {
      pf::Log::Error("remote asset " + location.PrimaryKey + " refused: its \"" + field + "\" is not a text");
      return nullptr;
    }
  }
  std::string template_key = entry.value("template", std::string());
  std::string name = entry.value("name", std::string());
  // The key "props/tree" gives "tree". Without a slash rfind gives npos, and npos + 1 wraps to 0,
  // so the whole key is the name.
  if (name.empty()) name = location.PrimaryKey.substr(location.PrimaryKey.rfind('/') + 1);
  pf::GameObject* object = nullptr;
  if (!template_key.empty() && pf::Resources::HasTemplate(template_key)) {
    object = pf::Resources::Instantiate(template_key, nullptr);
  } else {
    if (!template_key.empty())
      pf::Log::Warning("remote asset " + location.PrimaryKey + " names the template " + template_key +
                       ", which is not registered; a plain object is made");
    object = pf::GameObject::Create(name);
  }
  if (!object) return nullptr;
  // A copy of a template keeps its own name unless the entry has a "name" field; an empty one
  // gives it the last part of the key.
  if (entry.contains("name")) object->SetName(name);
  auto* data = object->AddComponent<RemoteAssetData>();
  data->primaryKey = location.PrimaryKey;
  data->data = entry.value("data", pf::Json());
  return object;
}

}  // namespace

// ---- Settings ----

void RemoteAssets::Configure(const RemoteAssetSettings& settings) {
  auto& sys = Sys();
  sys.settings = settings;
  // Loaded bundles are found by name alone, so those from the former store would otherwise answer
  // for the new one.
  sys.loaded.clear();
  sys.transfers.clear();
}

std::string RemoteAssets::StoreRoot() {
  // The setting comes first, then a non-empty environment variable, then the "Remote" folder among
  // the game's resources.
  const auto& root = Sys().settings.storeRoot;
  if (!root.empty()) return root;
  if (const char* env = std::getenv("PELLMORA_REMOTE_STORE"); env && *env) return env;
  return pf::Resources::PathOf("Remote");
}

std::string RemoteAssets::CacheFolder() {
  const auto& folder = Sys().settings.cacheFolder;
  if (!folder.empty()) return folder;
  return (fs::path(pf::PlayerPrefs::DataFolder()) / "RemoteCache").string();
}

// ---- Queries ----

RemoteTask<int64_t> RemoteAssets::GetDownloadSize(const std::string& label) {
  RemoteTask<int64_t> task;
  struct Size {
    std::string error;
    int64_t bytes = 0;
  };
  auto size = std::make_shared<Size>();
  const Resolved where = Resolve();
  RunWork(
      [where, label, size] {
        std::vector<BundleInfo> bundles;
        if (!ReadLabelBundles(where.storeRoot, label, bundles, size->error)) return;
        pf::DataFiles cache(where.cacheFolder);
        // Adds up whole bundles: with 300 and 200 bytes and only the first cached, the answer is
        // 200. ReadCatalog has bounded the total of all sizes, so the sum cannot overflow.
        for (const auto& b : bundles)
          if (!IsCached(cache, b)) size->bytes += b.size;
      },
      [task, size] {
        if (size->error.empty()) {
          task.Complete(size->bytes);
        } else {
          task.Fail(size->error);
        }
      });
  return task;
}

RemoteTask<std::vector<ResourceLocation>> RemoteAssets::LoadResourceLocations(const std::vector<std::string>& labels,
                                                                               MergeMode mode) {
  RemoteTask<std::vector<ResourceLocation>> task;
  struct Found {
    std::string error;
    std::vector<ResourceLocation> locations;
  };
  auto found = std::make_shared<Found>();
  const Resolved where = Resolve();
  RunWork(
      [where, labels, mode, found] {
        Catalog catalog;
        if (!ReadCatalog(where.storeRoot, catalog, found->error)) return;
        auto of_label = [&](const std::string& label) {
          std::vector<ResourceLocation> out;
          for (const auto& asset : catalog.assets)
            if (asset.HasLabel(label)) out.push_back(LocationOf(asset));
          return out;
        };
        // Take asset X labelled a, Y labelled b and Z labelled both, and ask for a and b. None
        // looks at the first label only and gives X and Z, as does UseFirst, which would go on to
        // b if a had no assets. Union gives X, Y and Z, each once, and Intersection gives Z. A
        // label without assets is no error here; the list is just shorter or empty.
        switch (mode) {
          case MergeMode::None:
            if (!labels.empty()) found->locations = of_label(labels.front());
            break;
          case MergeMode::UseFirst:
            for (const auto& label : labels)
              if (!(found->locations = of_label(label)).empty()) break;
            break;
          case MergeMode::Union:
          case MergeMode::Intersection:
            // all_of is true for an empty list, so without this test an Intersection of no labels
            // would take every asset.
            if (labels.empty()) break;
            for (const auto& asset : catalog.assets) {
              auto has = [&](const std::string& label) { return asset.HasLabel(label); };
              bool take = mode == MergeMode::Union ? std::any_of(labels.begin(), labels.end(), has)
                                                   : std::all_of(labels.begin(), labels.end(), has);
              if (take) found->locations.push_back(LocationOf(asset));
            }
            break;
        }
      },
      [task, found] {
        if (found->error.empty()) {
          task.Complete(std::move(found->locations));
        } else {
          task.Fail(found->error);
        }
      });
  return task;
}

// ---- Downloads ----

RemoteTask<> RemoteAssets::DownloadDependencies(const std::string& label, bool refresh) {
  RemoteTask<> task;
  struct Plan {
    std::string error;
    std::vector<BundleInfo> bundles;
  };
  auto plan = std::make_shared<Plan>();
  const Resolved where = Resolve();
  RunWork(
      [where, label, refresh, plan] {
        std::vector<BundleInfo> bundles;
        if (!ReadLabelBundles(where.storeRoot, label, bundles, plan->error)) return;
        pf::DataFiles cache(where.cacheFolder);
        // With refresh, bundles that are already cached are fetched again too, and the new bytes
        // are written under the same name if the version has not changed.
        for (auto& b : bundles)
          if (refresh || !IsCached(cache, b)) plan->bundles.push_back(std::move(b));
      },
      [where, task, plan] {
        if (!plan->error.empty()) {
          task.Fail(plan->error);
          return;
        }
        // The task serves twice: the transfer reports its progress on it, and the callback settles
        // it. With nothing to fetch, the empty plan still goes this way and completes the task.
        FetchAndCache(where, std::move(plan->bundles), task, [task](const std::string& error) {
          if (error.empty()) {
            task.Complete();
          } else {
            task.Fail(error);
          }
        });
      });
  return task;
}

// ---- Assets and instances ----

RemoteTask<pf::Json> RemoteAssets::LoadAssetData(const ResourceLocation& location) {
  RemoteTask<pf::Json> task;
  // The key and bundle name are captured as copies, because the callback may run after the
  // caller's location is gone.
  LoadBundle(location.Bundle, /*may_fetch=*/true, [task, key = location.PrimaryKey, bundle = location.Bundle](
                                                      const LoadedBundle* loaded, const std::string& error) {
    if (!loaded) return task.Fail(error);
    const pf::Json* entry = FindEntry(*loaded, key);
    if (!entry) return task.Fail("asset " + key + " is not in bundle " + bundle);
    // An asset without "data" completes with a null value and does not fail.
    task.Complete(entry->value("data", pf::Json()));
  });
  return task;
}

RemoteTask<pf::Ref<pf::GameObject>> RemoteAssets::Instantiate(const ResourceLocation& location) {
  RemoteTask<pf::Ref<pf::GameObject>> task;
  // Other types cannot be placed in a scene; they complete with an empty reference, so a caller
  // has to test the result even on success.
  if (location.ResourceType != "GameObject") {
    task.Complete({});
    return task;
  }
  LoadBundle(location.Bundle, /*may_fetch=*/true, [task, location](const LoadedBundle* loaded, const std::string& error) {
    if (!loaded) return task.Fail(error);
    const pf::Json* entry = FindEntry(*loaded, location.PrimaryKey);
    if (!entry) return task.Fail("asset " + location.PrimaryKey + " is not in bundle " + location.Bundle);
    pf::GameObject* object = Build(location, *entry);
    if (!object) return task.Fail("asset " + location.PrimaryKey + " could not be instantiated");
    // ReleaseInstance accepts only objects on this list, so an instance has to be entered before
    // it is handed out.
    Sys().instances.emplace_back(object);
    task.Complete(pf::Ref<pf::GameObject>(object));
  });
  return task;
}

bool RemoteAssets::ReleaseInstance(pf::GameObject* instance) {
  auto& instances = Sys().instances;
  // Entries whose object was destroyed elsewhere are cleared out first. A null instance matches
  // nothing and ends in the warning below.
  std::erase_if(instances, [](const pf::Ref<pf::GameObject>& r) { return !r; });
  auto it = std::find_if(instances.begin(), instances.end(),
                         [instance](const pf::Ref<pf::GameObject>& r) { return instance && r.Get() == instance; });
  if (it == instances.end()) {
    pf::Log::Warning("object " + (instance ? instance->Name() : std::string("(none)")) +
                     " was not made by the remote asset system; not released");
    return false;
  }
  // Taken off the list before it is destroyed, so a second release of the same object is refused
  // even while its destruction is pending.
  instances.erase(it);
  pf::Destroy(instance);
  return true;
}

int RemoteAssets::TrackedInstanceCount() {
  auto& instances = Sys().instances;
  // Counting also prunes: objects that are gone or about to go leave the list for good.
  std::erase_if(instances, [](const pf::Ref<pf::GameObject>& r) { return !r || r->IsDestroyPending(); });
  return static_cast<int>(instances.size());
}

// ---- Cache ----

void RemoteAssets::UnloadAllBundles() { Sys().loaded.clear(); }

int RemoteAssets::LoadedBundleCount() { return static_cast<int>(Sys().loaded.size()); }

RemoteTask<> RemoteAssets::ClearDependencyCache(const std::string& label) {
  // Unloads all bundles and not just those of the label, before the catalog is even read, so they
  // stay unloaded when the task fails.
  UnloadAllBundles();
  RemoteTask<> task;
  auto outcome = std::make_shared<Outcome>();
  const Resolved where = Resolve();
  RunWork(
      [where, label, outcome] {
        std::vector<BundleInfo> bundles;
        if (!ReadLabelBundles(where.storeRoot, label, bundles, outcome->error)) return;
        pf::DataFiles cache(where.cacheFolder);
        // Removes each cached version of the label's bundles, not only the current one. A refused
        // deletion counts as a failure only if the file is still there, and the loop goes on, so
        // the error names the last file that stayed.
        for (const auto& b : bundles)
          for (const auto& name : CachedVersions(cache, b.name))
            if (!cache.Delete(name) && cache.Exists(name)) outcome->error = "cached file " + name + " could not be removed";
      },
      [task, outcome] {
        if (outcome->error.empty()) {
          task.Complete();
        } else {
          task.Fail(outcome->error);
        }
      });
  return task;
}

bool RemoteAssets::ClearAllCache() {
  // Works at once on the calling thread and judges by a second listing: true only when no file is
  // left. Bundles already in memory stay loaded.
  pf::DataFiles cache(CacheFolder());
  for (const auto& name : cache.List()) cache.Delete(name);
  return cache.List().empty();
}

std::vector<std::string> RemoteAssets::CachedFiles() { return pf::DataFiles(CacheFolder()).List(); }

std::string RemoteAssets::ContentHash(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  // In FNV-1a the byte is mixed in before the multiplication, and the unsigned 64-bit product is
  // meant to wrap. The unsigned char matters too: as a signed char, a byte of 255 would become -1
  // and flip the upper bits as well.
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // Room for 16 digits and the closing null. The format pads with leading zeros, so the text has
  // the 16 characters that IsHash asks for.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace Orvik
