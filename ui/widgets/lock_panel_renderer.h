#pragma once
// An overlay that covers a panel until an unlock condition holds, with a one-time unlock
// animation keyed by a saved one-shot flag.
#include <functional>
#include <string>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/text.h"

namespace Orvik::UI {

class LockPanelRenderer : public pf::Component {
 public:
  using Callback = std::function<void()>;

  pf::Ref<pf::GameObject> lockObj;  // the lock icon
  pf::Ref<pf::Text> conditionText;  // states the unlock condition; its text is set by the owner

  // Not satisfied: the overlay shows. Satisfied without a trigger name: hidden at once.
  // Satisfied with a trigger name: the first time (the flag is not yet set) the overlay stays
  // while the unlock animation plays and the flag is set; after that it is hidden at once.
  void Init(bool isUnlockConditionSatisfied, const std::string& unlockTriggerName, Callback onUnlockAction = nullptr);
  // Fades the icon and the condition text out together over 0.5 s, then hides the overlay and
  // calls onUnlockAction.
  void Unlock(Callback onUnlockAction = nullptr);

 private:
  pf::Routine UnlockRoutine(Callback onUnlockAction);
};

}  // namespace Orvik::UI
