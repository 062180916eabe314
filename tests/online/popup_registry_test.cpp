/*
 * Runs a ResourceManager component under a headless runner and checks how it finds popup prefabs.
 * One test registers templates, steps past the delay before the registry is built, then looks
 * popups up by name. The other points the remote asset store at a missing folder and then at the
 * real one, checking a failed load, two overlapping loads and a repeated one. Time moves only when
 * a test steps the runner, so each check depends on the steps before it.
 */
#include <gtest/gtest.h>

#include "foundation/remote_asset_system.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "support/temp_dir.h"

namespace {

pf::GameObject* Named(const char* name, pf::GameObject* parent) { return pf::GameObject::Create(name, parent); }

TEST(PopupRegistryTest, BuiltAfterHalfASecondAndLookedUpByTheLastPartOfTheName) {
  pf::Log::SetQuiet(true);
  pf::Log::ClearCaptured();
  pf::HeadlessRunner runner;
  pf::Resources::RegisterTemplate("Popups/TestStart", [](pf::GameObject* p) { return Named("start", p); });
  pf::Resources::RegisterTemplate("Popups/Test/TestShop", [](pf::GameObject* p) { return Named("nested", p); });
  // Same name in two folders: the later key in folder order ("Popups/TestShop") wins.
  pf::Resources::RegisterTemplate("Popups/TestShop", [](pf::GameObject* p) { return Named("flat", p); });
  // Shares the lookup's last part but lies outside "Popups/", so the search for "Popups/TestOther"
  // below has to miss.
  pf::Resources::RegisterTemplate("Other/TestOther", [](pf::GameObject* p) { return Named("other", p); });

  auto* manager = pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  // 0.45 s falls just short of the half second and the further 0.1 s makes 0.55 s, so the two
  // steps bracket the moment the map is built.
  runner.StepSeconds(0.45);
  EXPECT_FALSE(ResourceManager::IsPopupRegistryReady());
  EXPECT_FALSE(manager->GetPopupPrefabByName("Popups/TestStart"));
  EXPECT_FALSE(pf::Log::Contains(pf::LogLevel::Error, "could not be found"));  // silent before the map exists
  runner.StepSeconds(0.1);
  ASSERT_TRUE(ResourceManager::IsPopupRegistryReady());

  PopupPrefab start = manager->GetPopupPrefabByName("Popups/TestStart");
  ASSERT_TRUE(start);
  EXPECT_EQ(start.name, "TestStart");
  EXPECT_EQ(start.Instantiate(nullptr)->Name(), "start");
  EXPECT_EQ(manager->GetPopupPrefabByName("TestStart").key, "Popups/TestStart");
  // No template has this key; only "TestShop" can match.
  PopupPrefab shop = manager->GetPopupPrefabByName("Popups/Shop/TestShop");
  ASSERT_TRUE(shop);
  EXPECT_EQ(shop.Instantiate(nullptr)->Name(), "flat");

  EXPECT_FALSE(manager->GetPopupPrefabByName("Popups/TestOther"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "The prefab name Popups/TestOther could not be found!"));

  for (const char* key : {"Popups/TestStart", "Popups/Test/TestShop", "Popups/TestShop", "Other/TestOther"})
    pf::Resources::UnregisterTemplate(key);
}

TEST(PopupRegistryTest, AnnouncementPopupsLoadOnceAndAFailureStartsOver) {
  pf::Log::SetQuiet(true);
  TempDir dir;
  pf::HeadlessRunner runner;
  auto* manager = pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  using Task = Orvik::RemoteTask<std::vector<pf::Ref<pf::GameObject>>>;
  // Remote work runs on a worker; its completion arrives in a later frame.
  auto finish = [&](const auto& task) {
    // The worker is drained before each step so that the step can deliver its completion. The
    // 600-step cap turns a task that never ends into a failed check instead of a hang.
    for (int i = 0; i < 600 && !task.IsDone(); ++i) {
      runner.engine().WaitForBackgroundWork();
      runner.Step();
    }
    return task.IsDone();
  };
  auto run = [&](const Task& task) {
    EXPECT_TRUE(finish(task));
    return task;
  };

  // A store that cannot be read.
  Orvik::RemoteAssets::Configure({dir / "no-store", dir / "cache", 1 << 20});
  Task failed = run(manager->LoadRemoteTemplates());
  EXPECT_TRUE(failed.Failed());
  EXPECT_FALSE(manager->isRemotePopupsLoaded);
  EXPECT_TRUE(manager->remotePopupPrefabs.empty());

  // The game's own store: every asset of the label, in catalog order.
  Orvik::RemoteAssets::Configure({pf::Resources::PathOf("Remote"), dir / "cache", 1 << 20});
  auto locations = Orvik::RemoteAssets::LoadResourceLocations({ResourceManager::kAnnouncementLabel});
  ASSERT_TRUE(finish(locations));
  ASSERT_FALSE(locations.Result().empty());

  // No frame runs between the two calls, and only the first task is waited for, so the second must
  // be finished by then too.
  Task first = manager->LoadRemoteTemplates();
  Task during = manager->LoadRemoteTemplates();  // asked again while loading
  run(first);
  ASSERT_TRUE(first.Succeeded());
  EXPECT_TRUE(during.Succeeded());
  EXPECT_TRUE(manager->isRemotePopupsLoaded);
  const auto& popups = first.Result();
  ASSERT_EQ(popups.size(), locations.Result().size());
  for (size_t i = 0; i < popups.size(); ++i) {
    ASSERT_TRUE(popups[i]);
    const std::string& key = locations.Result()[i].PrimaryKey;
    // "A/B" gives "B"; without a slash, npos + 1 wraps to 0 and the whole key is compared.
    EXPECT_EQ(popups[i]->Name(), key.substr(key.rfind('/') + 1));
    EXPECT_EQ(popups[i]->Parent(), manager->gameObject());
    EXPECT_FALSE(popups[i]->activeSelf());
  }
  // Baseline for the repeat call: loading again would create instances and raise this count.
  int instances = Orvik::RemoteAssets::TrackedInstanceCount();
  Task again = manager->LoadRemoteTemplates();
  EXPECT_TRUE(again.Succeeded());  // at once, the same objects
  EXPECT_EQ(again.Result(), popups);
  EXPECT_EQ(Orvik::RemoteAssets::TrackedInstanceCount(), instances);
}

}  // namespace
