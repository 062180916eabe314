#pragma once
// Two screens that show the economy's views on their own, with a throw-away save (an in-memory
// preference store and a temporary items folder): "RewardDemo" grants a list of rewards and shows
// them in the reward popup under the top bar; "InventoryDemo" fills the inventory and opens it.
#include <string>

#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "ui/screens/base_screen.h"

namespace app {
// A fresh folder for a demo's items file under the system's temporary folder (emptied first).
std::string FreshDemoFolder(const std::string& name);
// A canvas of the reference size over the sky, with the balances' top bar.
pf::GameObject* BuildDemoCanvas();
}  // namespace app

class EconomyDemoScreen : public BaseScreen {
 public:
  static constexpr const char* kRewardScene = "RewardDemo";
  static constexpr const char* kInventoryScene = "InventoryDemo";

  bool inventory = false;  // which of the two it shows

  void Start() override;

  static void BuildRewards(pf::Scene& scene);
  static void BuildInventory(pf::Scene& scene);

 private:
  static void Build(bool inventory);
  pf::Routine Script();
};
