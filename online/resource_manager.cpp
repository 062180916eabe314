#include "online/resource_manager.h"

#include "platform/core/log.h"

pf::GameObject* PopupPrefab::Instantiate(pf::GameObject* parent) const {
  return builder ? builder(parent) : nullptr;
}

PopupPrefab PopupPrefab::FromKey(const std::string& key) {
  pf::TemplateBuilder builder = pf::Resources::GetTemplate(key);
  if (!builder) return {};
  size_t slash = key.rfind('/');
  return PopupPrefab{slash == std::string::npos ? key : key.substr(slash + 1), key, std::move(builder)};
}

void ResourceManager::Start() {
  Invoke([this] { InitPopupPrefabDict(); }, kPopupPrefabDictDelay);
}

void ResourceManager::InitPopupPrefabDict() {
  popupPrefabs.clear();
  for (const std::string& key : pf::Resources::ListTemplateKeys(kPopupFolder))
    if (PopupPrefab prefab = PopupPrefab::FromKey(key)) popupPrefabs.push_back(std::move(prefab));
  std::map<std::string, PopupPrefab> dict;
  for (const PopupPrefab& prefab : popupPrefabs) dict[prefab.name] = prefab;
  popupPrefabDict = std::move(dict);
  pf::Log::Info("popup templates registered: " + std::to_string(popupPrefabDict->size()));
}

PopupPrefab ResourceManager::GetPopupPrefabByName(const std::string& popupName) const {
  if (!popupPrefabDict) return {};
  size_t slash = popupName.rfind('/');
  std::string name = slash == std::string::npos ? popupName : popupName.substr(slash + 1);
  auto it = popupPrefabDict->find(name);
  if (it == popupPrefabDict->end()) {
    pf::Log::Error("The prefab name " + popupName + " could not be found!");
    return {};
  }
  return it->second;
}

bool ResourceManager::IsPopupRegistryReady() {
  ResourceManager* manager = Instance();
  return manager && manager->IsPopupPrefabDictBuilt();
}
