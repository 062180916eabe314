#pragma once
// Resources by key: JSON data assets under assets/ and templates made by registered builders.
// "Levels/Level1" names assets/Levels/Level1.json; "Popups/StartGamePopup" may name a template.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"

namespace pf {

class GameObject;

// A template: builds a fresh copy of itself under a parent and returns its root.
using TemplateBuilder = std::function<GameObject*(GameObject* parent)>;

class Resources {
 public:
  // The folder that holds assets/; PELLMORA_ASSETS overrides the built-in one.
  static std::string AssetRoot();
  static void SetAssetRoot(const std::string& path);
  // Full path of a file under the asset root.
  static std::string PathOf(const std::string& relative);
  // Whether a key stays inside the asset folder: relative, and without "..".
  static bool IsInsideKey(const std::string& key);

  static std::optional<std::string> LoadText(const std::string& relative_path);
  // A JSON data asset by key (without ".json"); nothing (and one log line) when missing or bad.
  static std::optional<Json> LoadJson(const std::string& key);
  static bool Exists(const std::string& key);

  static void RegisterTemplate(const std::string& key, TemplateBuilder builder);
  static bool HasTemplate(const std::string& key);
  static void UnregisterTemplate(const std::string& key);
  // Builds the template under parent (the active scene's root when null); null when unknown.
  static GameObject* Instantiate(const std::string& key, GameObject* parent = nullptr);

  // Names (without folder or ".json") of the assets and templates directly in a folder, sorted.
  static std::vector<std::string> List(const std::string& folder);
  // Full keys of the templates anywhere under a folder (its sub-folders too), sorted.
  static std::vector<std::string> ListTemplateKeys(const std::string& folder);
  // The builder registered under a key; empty when there is none.
  static TemplateBuilder GetTemplate(const std::string& key);
};

}  // namespace pf
