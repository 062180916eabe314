#include "online/resource_manager.h"

#include <memory>

#include "foundation/addressable_utils.h"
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

void ResourceManager::Awake() {
  for (auto* other : pf::GameObject::FindObjectsOfType<ResourceManager>(true)) {
    if (other != this && !other->IsDestroyPending() && !other->gameObject()->IsDestroyPending()) {
      pf::Destroy(gameObject());
      return;
    }
  }
  pf::DontDestroyOnLoad(gameObject());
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

PopupPrefab ResourceManager::GetPopupPrefabByName(const std::string& popupName) {
  if (!popupPrefabDict) return {};
  size_t slash = popupName.rfind('/');
  std::string name = slash == std::string::npos ? popupName : popupName.substr(slash + 1);
  auto it = popupPrefabDict->find(name);
  if (it == popupPrefabDict->end()) {
    InitPopupPrefabDict();
    it = popupPrefabDict->find(name);
  }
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

Orvik::RemoteTask<std::vector<pf::Ref<pf::GameObject>>> ResourceManager::LoadRemotePrefabs() {
  using Task = Orvik::RemoteTask<std::vector<pf::Ref<pf::GameObject>>>;
  if (isRemotePopupsLoaded) {
    Task done;
    done.Complete(remotePopupPrefabs);
    return done;
  }
  if (remotePopupsLoading) return *remotePopupsLoading;

  Task task;
  remotePopupsLoading = task;
  remotePopupPrefabs.clear();
  pf::Ref<ResourceManager> self(this);
  auto fail = [self, task](const std::string& error) {
    pf::Log::Error("announcement popups could not be loaded: " + error);
    if (ResourceManager* manager = self.Get()) {
      for (auto& made : manager->remotePopupPrefabs)
        if (made) Orvik::AddressableUtils::ReleaseInstance(made.Get());
      manager->remotePopupPrefabs.clear();
      manager->remotePopupsLoading.reset();
    }
    task.Fail(error);
  };
  auto locations = std::make_shared<std::vector<Orvik::ResourceLocation>>();
  Orvik::AddressableUtils::GetAllLocationsFromLabel(kAnnouncementLabel, *locations, this)
      .Then([self, task, fail, locations](const Orvik::RemoteTask<>& found) {
        ResourceManager* manager = self.Get();
        if (!found.Succeeded() || !manager) return fail(found.Failed() ? found.Error() : "the manager is gone");
        Orvik::AddressableUtils::InstantiateObjectsByLoadedAddress<pf::GameObject>(
            *locations, manager->remotePopupPrefabs, manager)
            .Then([self, task, fail](const Orvik::RemoteTask<>& made) {
              ResourceManager* m = self.Get();
              if (!made.Succeeded() || !m) return fail(made.Failed() ? made.Error() : "the manager is gone");
              // Kept as templates: under the manager and inactive, so they neither show nor start.
              for (auto& popup : m->remotePopupPrefabs) {
                if (!popup) continue;
                popup->SetActive(false);
                popup->SetParent(m->gameObject(), false);
              }
              m->isRemotePopupsLoaded = true;
              m->remotePopupsLoading.reset();
              task.Complete(m->remotePopupPrefabs);
            });
      });
  return task;
}
