// The in-game help shows the playing character's first skill at its saved level.
#include <gtest/gtest.h>

#include "characters/character_saves.h"
#include "characters/roster/character_views.h"
#include "foundation/localization.h"
#include "game/popups/game_popups.h"
#include "game/popups/level_start_popups.h"
#include "platform/ui/text.h"
#include "tests/game/screen/screen_scene.h"

namespace {

// Registers the popup templates, fixes the language and saves a skill level before opening level
// 1, then fills the help popup through Init and reads the resulting skill panel's texts.
TEST(HelpSkillTest, TheHelpDescribesTheFirstSkillAtItsLevel) {
  screen_test::ScreenScene scene;
  PellmoraKit::GamePopups::RegisterTemplates();
  // The name checked below, "Fox Fire", is English text, so the language is set before the popup
  // is filled.
  Translations::SetCurrentLanguage("English");
  // The 3 saved here is the number the description must show in red.
  CharacterSaves::SkillLevel("Fox", 0).Set(3);
  scene.Open(1);
  ASSERT_NE(scene.screen, nullptr);
  scene.runner.StepSeconds(1);
  auto* help = scene.screen->OpenPopup<PellmoraKit::HelpInfoPopup>(PellmoraKit::HelpInfoPopup::kKey);
  ASSERT_NE(help, nullptr);
  help->Init();
  ASSERT_TRUE(help->skillDescriptionPanel);
  EXPECT_EQ(help->skillDescriptionPanel->skillNameText->text, "Fox Fire");
  // Fox Fire's ring is its skill level wide.
  EXPECT_NE(help->skillDescriptionPanel->skillDescriptionText->text.find("<color=#FF0000>3</color>"), std::string::npos)
      << help->skillDescriptionPanel->skillDescriptionText->text;
  // Template registration outlives the scene, so each key is removed again for later tests.
  for (const std::string& key : PellmoraKit::GamePopups::TemplateKeys()) pf::Resources::UnregisterTemplate(key);
}

}  // namespace
