#include <gtest/gtest.h>

#include "platform/core/object.h"
#include "platform/core/resources.h"

namespace {

TEST(ResourcesTest, TemplateKeysUnderAFolderIncludeSubFolders) {
  auto make = [](pf::GameObject* parent) { return pf::GameObject::Create("t", parent); };
  for (const char* key : {"Widgets/A", "Widgets/Shop/B", "WidgetsExtra/C", "Other/D"})
    pf::Resources::RegisterTemplate(key, make);

  EXPECT_EQ(pf::Resources::ListTemplateKeys("Widgets"), (std::vector<std::string>{"Widgets/A", "Widgets/Shop/B"}));
  EXPECT_EQ(pf::Resources::List("Widgets"), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(pf::Resources::GetTemplate("Widgets/Shop/B"));
  EXPECT_FALSE(pf::Resources::GetTemplate("Widgets/Shop"));

  for (const char* key : {"Widgets/A", "Widgets/Shop/B", "WidgetsExtra/C", "Other/D"})
    pf::Resources::UnregisterTemplate(key);
}

}  // namespace
