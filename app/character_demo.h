#pragma once
// Screens that show the characters' views on their own, with a throw-away save: "GachaDemo" lists
// the gacha pools and plays a ten-draw of "NormalCoinGacha" through its reveal (a result every 1.5 s, then the grid); "ProfileDemo" shows
// the own profile of a player with a few animals, titles, a frame and statistics; "GachaRatesDemo"
// opens the gacha popup and the rates of its first pool over it.
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "ui/screens/base_screen.h"

class CharacterDemoScreen : public BaseScreen {
 public:
  static constexpr const char* kGachaScene = "GachaDemo";
  static constexpr const char* kProfileScene = "ProfileDemo";
  static constexpr const char* kRatesScene = "GachaRatesDemo";

  enum class Shows { Gacha, Profile, Rates };
  Shows shows = Shows::Gacha;

  void Start() override;
  static void BuildGacha(pf::Scene& scene);
  static void BuildProfile(pf::Scene& scene);
  static void BuildRates(pf::Scene& scene);

 private:
  pf::Routine GachaScript();
  pf::Routine RatesScript();
  void ShowProfile();
};
