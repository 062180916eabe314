#pragma once
// A screen that shows the popup stack at work: it asks for an info popup and a confirmation at
// once (both wait for the popup templates), then closes the lower one, leaving the confirmation
// over its dimmed backdrop. The game program shows it as the scene "PopupDemo".
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "ui/popups/confirmation_popup.h"
#include "ui/popups/info_popup.h"
#include "ui/screens/base_screen.h"

class PopupDemoScreen : public BaseScreen {
 public:
  static constexpr const char* kSceneName = "PopupDemo";
  // Where the two popups sit (canvas units from the centre of a 1080 x 1920 canvas).
  static constexpr pf::Vec2 kInfoPosition{0, 430};
  static constexpr pf::Vec2 kConfirmationPosition{0, -400};
  static constexpr pf::Color kBackground{0.49f, 0.78f, 0.94f, 1};
  // Seconds both popups stay open before the lower one closes.
  static constexpr float kCloseLowerAfter = 0.35f;

  pf::Ref<InfoPopup> lower;
  pf::Ref<ConfirmationPopup> upper;
  bool lowerClosed = false;
  int resumeCount = 0;

  void Start() override;
  void ScreenOnResume() override { ++resumeCount; }

  // Builds the scene: the canvas with the screen, its background and a ResourceManager.
  static void Build(pf::Scene& scene);

 private:
  pf::Routine Script();
};
