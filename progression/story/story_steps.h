#pragma once
// The steps a story message runs when it starts (bound through its eventsBeforeStart): point the
// hand at a control of the screen, its top popup or the level map's current tab and wait for the
// press; grant the coins a guided purchase needs; steer the aim line on the game screen. They act
// on the scene's story player (StoryManager::Instance()) and its screen, and move the story on
// through StoryManager::NextMessage, directly or through a copy of the control.
//
// A step that cannot find its target logs why and does not move the story on.
#include <functional>
#include <string>
#include <typeinfo>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "progression/level_map/level_screen.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/tabs.h"

namespace pf {
class ControlCopy;
}

namespace PellmoraKit {

class StorySteps {
 public:
  static constexpr float kIndicateCloseWaitSeconds = 1;
  static constexpr float kAfterPopupOpenedSeconds = 0.26f;
  static constexpr float kShootSweepSeconds = 1.5f;
  static constexpr float kShootSweepHalfWidth = 270;
  static constexpr float kLateLockSeconds = 0.1f;

  // The readable name of a type, for the log lines of the look-ups.
  static std::string TypeName(const std::type_info& type);

  // ---- Target look-ups ----
  // Runs op on the top popup of the scene's screen when it is a T; otherwise logs.
  template <class T>
  static void OperationOnPopup(const std::function<void(T&)>& op) {
    BaseScreen* screen = BaseScreen::Current();
    T* popup = screen ? dynamic_cast<T*>(screen->GetCurrentPopup()) : nullptr;
    if (!popup) {
      pf::Log::Error("cannot cast current popup as type " + TypeName(typeid(T)));
      return;
    }
    if (op) op(*popup);
  }
  // The same after the delay (dropped when the message ends first).
  template <class T>
  static void DelayOperationOnPopup(std::function<void(T&)> op, float delaySeconds) {
    After(delaySeconds, [op = std::move(op)] { OperationOnPopup<T>(op); });
  }
  // Runs op on the level map's current tab once any tab slide has ended, when it is a T.
  template <class T>
  static void ActionAfterGetCurrentTabPanelInLevelScreen(std::function<void(T&)> op) {
    LevelScreen* map = LevelScreen::Find();
    Orvik::UI::PanelGroup* group = map ? map->panelGroup.Get() : nullptr;
    if (!group) {
      pf::Log::Error("Not in level screen, abort!");
      return;
    }
    group->ActionAfterSwitchingPanel([op = std::move(op)](Panel* panel) {
      T* tab = dynamic_cast<T*>(panel);
      if (!tab) {
        pf::Log::Error("current panel is not of type " + TypeName(typeid(T)));
        return;
      }
      if (op) op(*tab);
    });
  }

  // ---- Placing ----
  // A copy of the control on the story layer over it (pressing it runs the control's handlers,
  // then moves the story on), with the hand pointing down at it. The message's default copy is
  // not added as well. Within a grid the copy takes the grid's cell size. Null (a log line) for no
  // control or no story player.
  static pf::ControlCopy* IndicateButton(pf::GameObject* control);

  // ---- Steps ----
  // Whether the top popup's close button reacts.
  static void EnableCloseButton(bool enabled);
  // Indicates the top popup's close button; with waiting, once a popup has opened (or after 1 s)
  // and 0.26 s more.
  static void IndicateCloseButton(bool waitForPopup);
  // Grants the coins a guided purchase needs, once per story and message: the coins and the flag
  // that they were paid go in one saved change, so a replay (a link plays the story again) pays
  // nothing and a kill leaves both or neither. False when nothing was paid.
  static bool GrantGuidedCoins(int coins);
  // The flag of the current message's grant; "" when no story plays.
  static std::string GuidedCoinsKey();
  // Ends the story when the player's next level is not the number.
  static void CheckMatchLevelProgress(int levelNumber);
  // The hand sweeps left and right over its place and the shooter aims at it every frame, its aim
  // dots shown, until the message ends.
  static void ShowShootIndication();
  static void StopShootIndication();
  // The launcher's coming colours become 2, 0, 1, 1, 0.
  static void SetSwitchBubbleSequence();
  // Locks the game screen's input a tenth of a second from now.
  static void DelayCheckLockInput();

 private:
  // Runs the action after the delay on the story player; dropped when the message ends first.
  static void After(float seconds, std::function<void()> action);
};

}  // namespace PellmoraKit
