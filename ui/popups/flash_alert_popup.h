#pragma once
// A short message that closes itself after a delay.
#include <functional>
#include <string>

#include "platform/core/routine.h"
#include "ui/screens/popup.h"

namespace pf {
class Text;
}

class FlashAlertPopup : public Popup {
 public:
  static constexpr float kDefaultAutoKillDelay = 1.5f;

  pf::Ref<pf::Text> alertText;
  float autoKillDelay = kDefaultAutoKillDelay;

  // Adds the action (when given) to OnClose and stores the delay.
  void Init(std::function<void()> oncloseAction, float autoKillDelay = kDefaultAutoKillDelay);
  void SetText(const std::string& alertStr);

  // Fires OnOpen, then closes itself after autoKillDelay seconds and tells its screen.
  void Start() override;

 private:
  pf::Routine CloseAfterDelay();
};
