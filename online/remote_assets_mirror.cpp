/*
 * Fetches the back-end's catalog, checks it, then downloads the bundles it names one after the
 * other and holds their bytes in memory. A shared Run travels through the chain of reply
 * callbacks, from Sync through FetchNext to Finish, with the catalog, the bundles and the index of
 * the next one. The copy in use is replaced only after the last bundle has passed its checks:
 * Replace writes a second folder and swaps it in by renames. StoreAtStart looks for the result at
 * the next start.
 */
#include "online/remote_assets_mirror.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "foundation/remote_asset_system.h"
#include "platform/cloud/cloud.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/sha256.h"
#include "platform/storage/prefs.h"

namespace fs = std::filesystem;

namespace {

// A size of -1 means the catalog gave no integer size, and the size check is then skipped. Sync
// lets no bundle through without at least one of sha256 and hash; bytes stays empty until
// FetchNext has checked the reply.
struct Bundle {
  std::string file, sha256, hash;
  long long size = -1;
  std::string bytes;
};

// Kept alive by the shared pointer that the pending callback holds. The cloud is only borrowed, so
// it has to outlive the whole chain of requests.
struct Run {
  pf::cloud::Cloud* cloud = nullptr;
  std::string catalog;
  std::vector<Bundle> bundles;
  size_t next = 0;
  std::function<void(bool)> done;
};

// A file name under the store: plain parts, none hidden, no way out of the folder.
bool PlainFile(const std::string& file) {
  if (file.empty() || file.size() > 200) return false;
  for (char c : file)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/')) return false;
  // The bound is <= so that a trailing slash gets one more round and fails as an empty part: for
  // "a/" the second round has at = 2 and end = 2. "a//b" and "/a" fail the same way, "../a" on its
  // leading dot, while "a/b.bin" passes.
  for (size_t at = 0; at <= file.size();) {
    size_t end = file.find('/', at);
    if (end == std::string::npos) end = file.size();
    if (end == at || file[at] == '.') return false;
    at = end + 1;
  }
  return true;
}

void Finish(const std::shared_ptr<Run>& run, bool ok, const std::string& why = {}) {
  if (!ok) pf::Log::Warning("remote assets: the back-end's store is not copied (" + why + "); the store in use stays");
  if (run->done) run->done(ok);
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushed before the test, or an error in writing the buffered bytes would go unseen. A folder
  // that could not be made shows here too, as a stream that did not open.
  out.flush();
  return static_cast<bool>(out);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

// The new copy beside the old one, then swapped in: a kill at any moment leaves a whole copy
// (the old one under ".old" between the two renames, which StoreAtStart reads too).
bool Replace(const Run& run) {
  const fs::path folder = RemoteAssetsMirror::Folder();
  const fs::path fresh = folder.string() + ".new", old = folder.string() + ".old";
  std::error_code ec;
  fs::remove_all(fresh, ec);
  for (const Bundle& b : run.bundles)
    if (!WriteFile(fresh / b.file, b.bytes)) return false;
  if (!WriteFile(fresh / "manifest.json", run.catalog)) return false;
  fs::remove_all(old, ec);
  if (fs::exists(folder)) fs::rename(folder, old, ec);
  if (ec) return false;
  fs::rename(fresh, folder, ec);
  if (ec) return false;
  fs::remove_all(old, ec);
  return true;
}

void FetchNext(const std::shared_ptr<Run>& run) {
  if (run->next >= run->bundles.size()) {
    // The same catalog text as in the copy means the same store, so nothing is rewritten. A
    // missing copy reads as empty text, which cannot equal a catalog that parsed as an object.
    if (ReadFile(fs::path(RemoteAssetsMirror::Folder()) / "manifest.json") == run->catalog) return Finish(run, true);
    if (!Replace(*run)) return Finish(run, false, "the copy could not be written");
    pf::Log::Info("remote assets: the back-end's store is copied for the next start");
    return Finish(run, true);
  }
  pf::cloud::Request request;
  request.method = "GET";
  request.path = std::string(RemoteAssetsMirror::kPath) + run->bundles[run->next].file;
  request.timeout_seconds = 30;
  run->cloud->Send(request, [run](const pf::cloud::Reply& reply) {
    Bundle& b = run->bundles[run->next];
    if (!reply.Ok()) return Finish(run, false, b.file + ": " + reply.ErrorText());
    if (b.size >= 0 && static_cast<long long>(reply.body.size()) != b.size)
      return Finish(run, false, b.file + " is not of the catalog's size");
    if (!b.sha256.empty() && pf::Sha256Hex(reply.body) != b.sha256)
      return Finish(run, false, b.file + " does not match the catalog's sha256");
    if (!b.hash.empty() && Orvik::RemoteAssets::ContentHash(reply.body) != b.hash)
      return Finish(run, false, b.file + " does not match the catalog's hash");
    b.bytes = reply.body;
    ++run->next;
    FetchNext(run);
  });
}

}  // namespace

std::string RemoteAssetsMirror::Folder() { return (fs::path(pf::PlayerPrefs::DataFolder()) / kFolderName).string(); }

std::string RemoteAssetsMirror::StoreAtStart() {
  std::error_code ec;
  for (const std::string& folder : {Folder(), Folder() + ".old"})
    if (fs::is_regular_file(fs::path(folder) / "manifest.json", ec)) return folder;
  return "";
}

void RemoteAssetsMirror::Sync(pf::cloud::Cloud& cloud, std::function<void(bool)> done) {
  auto run = std::make_shared<Run>();
  run->cloud = &cloud;
  run->done = std::move(done);
  pf::cloud::Request request;
  request.method = "GET";
  request.path = std::string(kPath) + "manifest.json";
  request.timeout_seconds = 10;
  cloud.Send(request, [run](const pf::cloud::Reply& reply) {
    // A 404 is the ordinary answer of a back-end without a store, so it is logged as information
    // and bypasses Finish, which would warn.
    if (reply.Answered() && reply.status == 404) {
      pf::Log::Info("remote assets: the back-end serves none; the shipped store stays");
      if (run->done) run->done(false);
      return;
    }
    if (!reply.Ok()) return Finish(run, false, "the catalog: " + reply.ErrorText());
    const pf::Json catalog = pf::Json::parse(reply.body, nullptr, false);
    const auto bundles = catalog.is_object() ? catalog.find("bundles") : catalog.end();
    if (!catalog.is_object() || bundles == catalog.end() || !bundles->is_array())
      return Finish(run, false, "the catalog is not a store catalog");
    for (const pf::Json& entry : *bundles) {
      Bundle b;
      if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string())
        return Finish(run, false, "a bundle of the catalog names no file");
      b.file = entry["file"].get<std::string>();
      if (!PlainFile(b.file) || b.file == "manifest.json")
        return Finish(run, false, "the catalog names the file " + b.file);
      if (entry.contains("size") && entry["size"].is_number_integer()) b.size = entry["size"].get<long long>();
      if (entry.contains("sha256") && entry["sha256"].is_string()) b.sha256 = entry["sha256"].get<std::string>();
      if (entry.contains("hash") && entry["hash"].is_string()) b.hash = entry["hash"].get<std::string>();
      if (b.sha256.empty() && b.hash.empty()) return Finish(run, false, b.file + " has no digest in the catalog");
      run->bundles.push_back(std::move(b));
    }
    // The text as received, not written out again from the parsed form, so that FetchNext can
    // compare it byte for byte with the copy's manifest.
    run->catalog = reply.body;
    FetchNext(run);
  });
}
