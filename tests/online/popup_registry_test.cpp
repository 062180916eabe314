#include <gtest/gtest.h>

#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"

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
  pf::Resources::RegisterTemplate("Other/TestOther", [](pf::GameObject* p) { return Named("other", p); });

  auto* manager = pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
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
  PopupPrefab shop = manager->GetPopupPrefabByName("Popups/Shop/TestShop");
  ASSERT_TRUE(shop);
  EXPECT_EQ(shop.Instantiate(nullptr)->Name(), "flat");

  EXPECT_FALSE(manager->GetPopupPrefabByName("Popups/TestOther"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "The prefab name Popups/TestOther could not be found!"));

  for (const char* key : {"Popups/TestStart", "Popups/Test/TestShop", "Popups/TestShop", "Other/TestOther"})
    pf::Resources::UnregisterTemplate(key);
}

}  // namespace
