#pragma once
// The character tab on a screen of its own, with a throw-away save (an in-memory preference store
// and a temporary items folder): "CharacterScreen" shows the tab, "CharacterDetailDemo" opens the
// feeding and skill popup over it, "CharacterSkinDemo" the wardrobe, "CharacterSkillDemo" the popup
// of the second skill, "CharacterIntroDemo" the newly released character's view (Lion) and
// "AddExperienceDemo" the add-experience popup.
#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "ui/screens/base_screen.h"

class RosterDemoScreen : public BaseScreen {
 public:
  static constexpr const char* kCharacterScene = "CharacterScreen";
  static constexpr const char* kDetailScene = "CharacterDetailDemo";
  static constexpr const char* kSkinScene = "CharacterSkinDemo";
  static constexpr const char* kSkillScene = "CharacterSkillDemo";
  static constexpr const char* kIntroScene = "CharacterIntroDemo";
  static constexpr const char* kAddExperienceScene = "AddExperienceDemo";

  int popup = 0;  // 0 none, 1 detail, 2 wardrobe, 3 the second skill, 4 the intro, 5 feeding
  void Start() override;
  static void Register(pf::Engine& engine);

 private:
  static void Build(int popup);
  pf::Routine Script();
};
