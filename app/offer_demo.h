#pragma once
// Two screens that show the offers on their own, with a throw-away save and store:
// "PiggyBankDemo" opens the piggy bank (filled, so it can be bought), "PackDemo" the beginner pack.
// Both sell through the simulated store like the game.
#include <memory>
#include <string>

#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "ui/screens/base_screen.h"

namespace pf {
class SimulatedStore;
}

class OfferDemoScreen : public BaseScreen {
 public:
  static constexpr const char* kPiggyBankScene = "PiggyBankDemo";
  static constexpr const char* kPackScene = "PackDemo";

  std::string popupName;

  void Start() override;

  static void BuildPiggyBank(pf::Scene& scene);
  static void BuildPack(pf::Scene& scene);

 private:
  static void Build(const std::string& popupName);
  pf::Routine Script();
};
