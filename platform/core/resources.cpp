/*
 * Finds data assets on disk and prefab-like templates in memory under one kind of key. File access
 * joins the key to the asset root, after IsInsideKey has refused keys that could leave it;
 * templates sit in one process-wide map of builder functions. Exists and List look at both
 * sources, while LoadText and LoadJson read files only and Instantiate uses templates only.
 */
#include "platform/core/resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/object.h"

namespace fs = std::filesystem;

namespace pf {
namespace {
// A static inside a function is made on first use, so code that runs during static initialisation
// can call in here already.
std::string& RootOverride() {
  static std::string root;
  return root;
}
std::map<std::string, TemplateBuilder>& Templates() {
  static std::map<std::string, TemplateBuilder> templates;
  return templates;
}
}  // namespace

std::string Resources::AssetRoot() {
  // An explicit SetAssetRoot wins, then a non-empty environment variable, then the folder fixed at
  // build time. Setting an empty path brings the last two back.
  if (!RootOverride().empty()) return RootOverride();
  if (const char* env = std::getenv("PELLMORA_ASSETS"); env && *env) return env;
#ifdef PELLMORA_ASSET_DIR
  return PELLMORA_ASSET_DIR;
#else
  return "assets";
#endif
}

void Resources::SetAssetRoot(const std::string& path) { RootOverride() = path; }

std::string Resources::PathOf(const std::string& relative) { return (fs::path(AssetRoot()) / relative).string(); }

// The test is for ".." anywhere, so a plain name such as "a..b" is refused as well.
bool Resources::IsInsideKey(const std::string& key) {
  // root / "/abs" would be "/abs" itself.
  return key.find("..") == std::string::npos && !fs::path(key).has_root_path();
}

std::optional<std::string> Resources::LoadText(const std::string& relative_path) {
  // Keys never leave the asset folder.
  if (!IsInsideKey(relative_path)) {
    Log::Error("resource path refused: " + relative_path);
    return std::nullopt;
  }
  // Binary mode keeps the bytes as stored, with no line-ending translation.
  std::ifstream in(PathOf(relative_path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::optional<Json> Resources::LoadJson(const std::string& key) {
  auto text = LoadText(key + ".json");
  if (!text) {
    Log::Error("resource not found: " + key);
    return std::nullopt;
  }
  return ParseJson(*text, "resource " + key);
}

bool Resources::Exists(const std::string& key) {
  if (HasTemplate(key)) return true;
  if (!IsInsideKey(key)) return false;
  std::error_code ec;
  return fs::exists(PathOf(key + ".json"), ec);
}

void Resources::RegisterTemplate(const std::string& key, TemplateBuilder builder) {
  // A second registration under the same key replaces the first.
  Templates()[key] = std::move(builder);
}
bool Resources::HasTemplate(const std::string& key) { return Templates().count(key) > 0; }
void Resources::UnregisterTemplate(const std::string& key) { Templates().erase(key); }

GameObject* Resources::Instantiate(const std::string& key, GameObject* parent) {
  auto it = Templates().find(key);
  if (it == Templates().end()) {
    Log::Error("no template under the key " + key);
    return nullptr;
  }
  return it->second(parent);
}

std::vector<std::string> Resources::List(const std::string& folder) {
  // The set sorts the names and merges a file and a template of the same name into one entry.
  std::set<std::string> names;
  std::error_code ec;
  if (IsInsideKey(folder)) {
    fs::path dir = PathOf(folder);
    if (fs::is_directory(dir, ec)) {
      for (auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") names.insert(entry.path().stem().string());
    }
  }
  // For "Popups" the prefix is "Popups/": the key "Popups/Start" gives "Start", while "Popups/A/B"
  // is left out because a slash follows the prefix.
  std::string prefix = folder.empty() ? "" : folder + "/";
  for (auto& [key, builder] : Templates())
    if (key.rfind(prefix, 0) == 0 && key.find('/', prefix.size()) == std::string::npos)
      names.insert(key.substr(prefix.size()));
  return {names.begin(), names.end()};
}

std::vector<std::string> Resources::ListTemplateKeys(const std::string& folder) {
  std::string prefix = folder.empty() ? "" : folder + "/";
  std::vector<std::string> keys;
  for (auto& [key, builder] : Templates())
    if (key.size() > prefix.size() && key.rfind(prefix, 0) == 0) keys.push_back(key);
  return keys;  // the map keeps them sorted
}

TemplateBuilder Resources::GetTemplate(const std::string& key) {
  auto it = Templates().find(key);
  return it == Templates().end() ? TemplateBuilder{} : it->second;
}

}  // namespace pf
