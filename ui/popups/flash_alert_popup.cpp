/*
 * Shows a short message, waits out the delay in a coroutine launched by Start, then closes and
 * tells the parent screen.
 */
#include "ui/popups/flash_alert_popup.h"

#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"

void FlashAlertPopup::Init(std::function<void()> oncloseAction, float delay) {
  if (oncloseAction) OnClose.Add(std::move(oncloseAction));
  autoKillDelay = delay;
}

void FlashAlertPopup::SetText(const std::string& alertStr) {
  if (pf::Text* label = alertText.Get()) label->text = alertStr;
}

void FlashAlertPopup::Start() {
  Popup::Start();
  // Init has to be called before this: the routine reads the delay once, when its wait begins.
  StartCoroutine(CloseAfterDelay());
}

pf::Routine FlashAlertPopup::CloseAfterDelay() {
  co_await pf::WaitForSeconds{autoKillDelay};
  // Closed already (a tap during the delay): its screen is not told again.
  if (IsClosing()) co_return;
  // Copied first because Close may destroy this popup.
  pf::Ref<BaseScreen> screen = ParentScreen;
  Close();
  if (BaseScreen* s = screen.Get()) s->OnFlashAlertClosed();
}
