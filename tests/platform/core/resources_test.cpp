/*
 * Checks two sides of the static pf::Resources calls: template keys held in memory and listed by
 * folder, and file keys resolved below an asset root. Both are state that outlasts a test, so each
 * test undoes its own at the end.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "support/temp_dir.h"

namespace {

TEST(ResourcesTest, TemplateKeysUnderAFolderIncludeSubFolders) {
  auto make = [](pf::GameObject* parent) { return pf::GameObject::Create("t", parent); };
  for (const char* key : {"Widgets/A", "Widgets/Shop/B", "WidgetsExtra/C", "Other/D"})
    pf::Resources::RegisterTemplate(key, make);

  // WidgetsExtra/C begins with the same letters but lies in another folder, so it must not match.
  EXPECT_EQ(pf::Resources::ListTemplateKeys("Widgets"), (std::vector<std::string>{"Widgets/A", "Widgets/Shop/B"}));
  // List gives names relative to the folder and leaves out Shop/B, which lies deeper.
  EXPECT_EQ(pf::Resources::List("Widgets"), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(pf::Resources::GetTemplate("Widgets/Shop/B"));
  EXPECT_FALSE(pf::Resources::GetTemplate("Widgets/Shop"));

  for (const char* key : {"Widgets/A", "Widgets/Shop/B", "WidgetsExtra/C", "Other/D"})
    pf::Resources::UnregisterTemplate(key);
}

TEST(ResourcesTest, KeysNeverLeaveTheAssetFolder) {
  pf::Log::SetQuiet(true);
  TempDir outside, assets;
  WriteBytes(outside / "secret.json", "{\"a\": 1}");
  WriteBytes(assets / "Inside.json", "{\"b\": 2}");
  pf::Resources::SetAssetRoot(assets.path.string());
  EXPECT_TRUE(pf::Resources::LoadText("Inside.json"));
  EXPECT_TRUE(pf::Resources::Exists("Inside"));
  const std::string absolute = (outside.path / "secret").string();
  // Reaches the real secret.json when both temporary folders share a parent.
  const std::string climbing = "../" + outside.path.filename().string() + "/secret";
  for (const std::string& key : {absolute, climbing}) {
    SCOPED_TRACE(key);
    // Cleared so that the error found below belongs to this key.
    pf::Log::ClearCaptured();
    EXPECT_FALSE(pf::Resources::LoadText(key + ".json"));
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "resource path refused"));
    EXPECT_FALSE(pf::Resources::LoadJson(key));
    EXPECT_FALSE(pf::Resources::Exists(key));
  }
  pf::Resources::SetAssetRoot("");
}

}  // namespace
