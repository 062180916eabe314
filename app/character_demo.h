#pragma once
// Screens that show the characters' views on their own, with a throw-away save: "GachaDemo" lists
// the gacha pools and plays a ten-draw of "NormalCoinGacha" through its reveal; "ProfileDemo" shows
// the own profile of a player with a few animals, titles, a frame and statistics.
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "ui/screens/base_screen.h"

class CharacterDemoScreen : public BaseScreen {
 public:
  static constexpr const char* kGachaScene = "GachaDemo";
  static constexpr const char* kProfileScene = "ProfileDemo";

  bool profile = false;  // which of the two it shows

  void Start() override;
  static void BuildGacha(pf::Scene& scene);
  static void BuildProfile(pf::Scene& scene);

 private:
  pf::Routine GachaScript();
  void ShowProfile();
};
