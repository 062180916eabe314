#pragma once
// The pointing hand of the story layer: it rocks towards a control the player is to press. The
// hand's picture points to the upper left unrotated; direction d turns it by d x -45 degrees and
// puts it on the side or corner of the target opposite to the way it points, so it points into
// the target. Its motions are routines on the hand itself: hiding it ends them all.
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace pf {
class RectTransform;
}

namespace PellmoraKit {

class TutorialIndicator : public pf::Component {
 public:
  enum class IndicationDirection { LeftUp = 0, Up, RightUp, Right, RightDown, Down, LeftDown, Left };
  // What the story steps point with, and what an unknown direction name falls back to.
  static constexpr IndicationDirection kDefaultDirection = IndicationDirection::Down;
  static constexpr float kRockShareOfScreenWidth = 0.1f;
  static constexpr float kDiagonal = 0.70721358f;
  static constexpr float kRockPeriodSeconds = 1;

  // The moving picture (a child); its local position rocks, its opacity is set.
  pf::Ref<pf::GameObject> indicatorT;
  pf::RoutineHandle indicationRoutine;
  IndicationDirection currIndicationDirection = kDefaultDirection;

  // The direction of that value name, whatever its case ("Down", "down"); an unknown name logs
  // and takes kDefaultDirection.
  void SetIndicationDirection(const std::string& name);
  // Point form: at the object's place on the screen (a UI object or a world one), from the end of
  // the frame.
  void StartBackAndForthIndication(pf::GameObject* target);
  // Rectangle form: at the current direction's anchor on the rectangle, from the end of the frame.
  void StartBackAndForthIndication(pf::RectTransform* target);
  // The rectangle form on the current story message's trigger control.
  void StartBackAndForthIndication();
  // Places the hand at a world point of the story layer, turned for the direction, and rocks it.
  void StartBackAndForthIndication(float x, float y, IndicationDirection direction);
  // Shows the hand and slides its picture in local space from one point to the other, again and
  // again.
  void StartIndication(pf::Vec2 from, pf::Vec2 to, float slideTime);
  // Stops the motion and hides the hand (which ends every routine on it).
  void StopIndication();

  // The topmost ancestor: the root of the hand's UI tree.
  pf::Transform* GetCanvasT() const;
  // The rectangle on the screen (pixels) that the target covers.
  static pf::Rect RectTransformToScreenSpace(const pf::RectTransform& target);
  // The hand's local rotation: the reference's, with the given angle.
  void SetZDeg(const pf::Transform& reference, float degrees);
  // Where the hand sits on a rectangle for a direction; (0, 0) for a value outside the eight.
  static pf::Vec2 AnchorOf(const pf::Rect& rect, IndicationDirection direction);
  static float AngleOf(IndicationDirection direction) { return -45.f * static_cast<float>(direction); }

 private:
  void HidePicture(bool clearAlpha);
  void SetPictureAlpha(float alpha);
  // A screen point on the story layer's world.
  pf::Vec2 ScreenToLayer(pf::Vec2 screen) const;
  pf::Routine PlacePointAtEndOfFrame(pf::Ref<pf::GameObject> target);
  pf::Routine PlaceRectAtEndOfFrame(pf::Ref<pf::RectTransform> target);
};

}  // namespace PellmoraKit
