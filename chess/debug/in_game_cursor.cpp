/*
 * Moves the object each frame to the canvas point under the mouse; without a canvas or a converted
 * point, it stays where it was.
 */
#include "chess/debug/in_game_cursor.h"

#include "platform/core/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace Chess {

void InGameCursor::Update() {
  if (!myCanvas) return;
  pf::RectTransform* rect = myCanvas->rectTransform();
  if (!rect) return;
  pf::Vec2 local;
  if (!pf::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, pf::Input::mousePosition(), &local)) return;
  transform().SetPosition(myCanvas->transform().TransformPoint({local.x, local.y, 0}));
}

}  // namespace Chess
