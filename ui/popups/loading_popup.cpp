#include "ui/popups/loading_popup.h"

#include "ui/screens/base_screen.h"
#include "ui/screens/top_canvas_handler.h"

namespace {
ITopCanvasHandler* TopCanvasOf(BaseScreen* screen) { return dynamic_cast<ITopCanvasHandler*>(screen); }
}  // namespace

void LoadingPopup::Init() {
  if (ITopCanvasHandler* handler = TopCanvasOf(ParentScreen.Get())) handler->HideTopCanvas(true);
}

void LoadingPopup::Close() {
  if (IsClosing()) return;
  // Read before closing: outside a frame the popup is gone once Close returns.
  pf::Ref<BaseScreen> screen = ParentScreen;
  Popup::Close();
  if (ITopCanvasHandler* handler = TopCanvasOf(screen.Get())) handler->HideTopCanvas(false);
}
