#pragma once
// The game's registry manager. This part holds the popup templates: every template of the
// resource folder "Popups" (sub-folders included), mapped by the template's name.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/remote_task.h"
#include "foundation/singleton.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"

// A popup template: its resource key and its builder. Empty when there is no such template.
struct PopupPrefab {
  std::string name;  // the template's name: the last part of its key
  std::string key;   // e.g. "Popups/AlertPopup"
  pf::TemplateBuilder builder;

  explicit operator bool() const { return static_cast<bool>(builder); }
  // Builds a copy under parent; null for an empty template.
  pf::GameObject* Instantiate(pf::GameObject* parent) const;
  // The template registered under a resource key; empty when none is.
  static PopupPrefab FromKey(const std::string& key);
};

class ResourceManager : public Singleton<ResourceManager> {
 public:
  static constexpr const char* kPopupFolder = "Popups";
  static constexpr float kPopupPrefabDictDelay = 0.5f;
  static constexpr const char* kAnnouncementLabel = "announcements";

  // Popup registry.
  std::vector<PopupPrefab> popupPrefabs;
  bool isRemotePopupsLoaded = false;
  std::vector<pf::Ref<pf::GameObject>> remotePopupPrefabs;
  std::optional<std::map<std::string, PopupPrefab>> popupPrefabDict;

  // The first manager is kept across scene loads, so its registry serves every later scene; a
  // later duplicate destroys its own object.
  void Awake() override;
  void Start() override;

  // Loads every template of the folder "Popups" and maps each by its name; a later template of
  // the same name replaces an earlier one.
  void InitPopupPrefabDict();
  // The template named by the text after the last "/" of popupName; empty while the map is not
  // built, or (with an error line) when the name is unknown. A name the map lacks makes it read the
  // folder again first: the manager outlives scenes, and a later scene may add templates.
  PopupPrefab GetPopupPrefabByName(const std::string& popupName);
  bool IsPopupPrefabDictBuilt() const { return popupPrefabDict.has_value(); }
  // True once a ResourceManager of the loaded scenes has built its popup map.
  static bool IsPopupRegistryReady();

  // The announcement popups of the remote asset label "announcements", instantiated once in
  // catalog order and kept, inactive, under the manager's object. A call while they load gets the
  // same task. A failure releases what was made, leaves isRemotePopupsLoaded clear and ends the
  // task with the error, so a later call starts over.
  Orvik::RemoteTask<std::vector<pf::Ref<pf::GameObject>>> LoadRemotePrefabs();

 private:
  std::optional<Orvik::RemoteTask<std::vector<pf::Ref<pf::GameObject>>>> remotePopupsLoading;
};
