#pragma once
// Two screens that show the economy's views on their own, with a throw-away save (an in-memory
// preference store and a temporary items folder): "RewardDemo" grants a list of rewards and shows
// them in the reward popup under the top bar; "InventoryDemo" fills the inventory and opens it.
#include <string>

#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "ui/screens/base_screen.h"

namespace pf {
class Canvas;
}

class EconomyDemoScreen : public BaseScreen {
 public:
  static constexpr const char* kRewardScene = "RewardDemo";
  static constexpr const char* kInventoryScene = "InventoryDemo";

  bool inventory = false;  // which of the two it shows

  void Start() override;

  static void BuildRewards(pf::Scene& scene);
  // An empty folder of this name under the temporary folder.
  static std::string FreshFolder(const std::string& name);
  // A 1080 x 1920 canvas with the sky and the top bar.
  static pf::Canvas* BuildSkyCanvas();
  static void BuildInventory(pf::Scene& scene);

 private:
  static void Build(bool inventory);
  pf::Routine Script();
};
