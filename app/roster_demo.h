#pragma once
// The character tab on a screen of its own, with a throw-away save (an in-memory preference store
// and a temporary items folder): "CharacterScreen" shows the tab, "CharacterDetailDemo" opens the
// feeding and skill popup over it, "CharacterSkinDemo" the wardrobe.
#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "ui/screens/base_screen.h"

class RosterDemoScreen : public BaseScreen {
 public:
  static constexpr const char* kCharacterScene = "CharacterScreen";
  static constexpr const char* kDetailScene = "CharacterDetailDemo";
  static constexpr const char* kSkinScene = "CharacterSkinDemo";

  int popup = 0;  // 0 none, 1 detail, 2 wardrobe
  void Start() override;
  static void Register(pf::Engine& engine);

 private:
  static void Build(int popup);
  pf::Routine Script();
};
