#pragma once
// Two screens that show the daily rewards on their own, with a throw-away save: "DailyView" opens
// the daily view on the login track with a few days claimed, quests and missions under way;
// "AchievementTab" shows the achievement tab with some titles ready and some owned.
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "ui/screens/base_screen.h"

namespace app {
// The daily view's button with its badge on a screen: counts the rewards (running the new-day
// check) when it starts and after the view closes; a tap opens the view.
void AddDailyViewButton(pf::GameObject* canvas, BaseScreen* screen, pf::Vec2 at);
}  // namespace app

class DailyDemoScreen : public BaseScreen {
 public:
  static constexpr const char* kDailyScene = "DailyView";
  static constexpr const char* kAchievementScene = "AchievementTab";

  void Start() override;

  static void BuildDaily(pf::Scene& scene);
  static void BuildAchievements(pf::Scene& scene);

 private:
  pf::Routine Script();
};
