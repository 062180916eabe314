#pragma once
// Small helpers shared by the roster's screens.
#include <string>

#include "online/firebase_manager.h"
#include "platform/core/object.h"
#include "platform/ui/text.h"

namespace RosterLook {

inline void SetText(const pf::Ref<pf::Text>& ref, const std::string& text) {
  if (pf::Text* t = ref.Get()) t->text = text;
}
// The analytics event with its saved counter increased.
inline void LogCounted(const std::string& event) {
  if (auto* analytics = FirebaseManager::Instance()) analytics->Log(event, true);
}

}  // namespace RosterLook

#include "ui/screens/base_screen.h"
#include "ui/screens/top_canvas_handler.h"

namespace RosterLook {

// Hides (or shows again) the top canvas of the popup's screen, when it has one.
inline void ShowTopCanvas(Popup& popup, bool show) {
  if (auto* handler = dynamic_cast<ITopCanvasHandler*>(popup.ParentScreen.Get())) handler->HideTopCanvas(!show);
}

}  // namespace RosterLook
