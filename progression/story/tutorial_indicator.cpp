/*
 * Splits the hand's motion in two: the component's own transform is put on the target and turned,
 * while the child picture moves inside that turned local space. Object and rectangle targets wait
 * for the end of the frame, become a screen point, are converted to the story layer and end in the
 * x, y form, which starts the rocking. The sliding form skips all placement. Both motions share
 * one routine handle, so starting one stops the other.
 */
#include "progression/story/tutorial_indicator.h"

#include <algorithm>
#include <cctype>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "progression/story/story_manager.h"
#include "ui/animation/animation_manager.h"

namespace PellmoraKit {
namespace {

using Direction = TutorialIndicator::IndicationDirection;

// The order must match IndicationDirection, since an index found here is cast to it: "Down" is at
// index 5, the value of Direction::Down.
constexpr const char* kDirectionNames[] = {"LeftUp", "Up", "RightUp", "Right", "RightDown", "Down", "LeftDown", "Left"};

std::string Lower(std::string text) {
  // The parameter is unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The object's place on the screen: through its canvas for UI, through the main camera else.
pf::Vec2 ScreenPointOf(const pf::GameObject& target) {
  const pf::Vec3 world = target.transform().position();
  if (pf::Canvas* root = pf::Canvas::RootOf(&target)) return root->WorldToScreen(world);
  if (pf::Camera* camera = pf::Camera::main()) {
    const pf::Vec3 screen = camera->WorldToScreen(world);
    return {screen.x, screen.y};
  }
  return {world.x, world.y};
}

}  // namespace

void TutorialIndicator::SetIndicationDirection(const std::string& name) {
  const std::string wanted = Lower(name);
  for (int i = 0; i < 8; ++i)
    if (Lower(kDirectionNames[i]) == wanted) {
      currIndicationDirection = static_cast<Direction>(i);
      return;
    }
  pf::Log::Error("unknown indication direction : " + name + ", the hand points " +
                 kDirectionNames[static_cast<int>(kDefaultDirection)]);
  currIndicationDirection = kDefaultDirection;
}

void TutorialIndicator::StartBackAndForthIndication(pf::GameObject* target) {
  if (!target) {
    pf::Log::Error("the hand has no object to point at");
    return;
  }
  HidePicture(true);
  // The hand must be active before the routine starts, as hiding it ends its routines.
  gameObject()->SetActive(true);
  StartCoroutine(PlacePointAtEndOfFrame(target));
}

void TutorialIndicator::StartBackAndForthIndication(pf::RectTransform* target) {
  if (!target) {
    pf::Log::Error("the hand has no rectangle to point at");
    return;
  }
  HidePicture(false);
  gameObject()->SetActive(true);
  StartCoroutine(PlaceRectAtEndOfFrame(target));
}

void TutorialIndicator::StartBackAndForthIndication() {
  StoryManager* stories = StoryManager::Instance();
  // The conditional has the type RectTransform*, so a missing story player also reaches the
  // rectangle form, which logs and returns.
  StartBackAndForthIndication(stories ? stories->GetTriggerButtonRectTransform() : nullptr);
}

pf::Routine TutorialIndicator::PlacePointAtEndOfFrame(pf::Ref<pf::GameObject> target) {
  co_await pf::WaitForEndOfFrame{};
  // Checked again after the wait, because the target can be gone by the end of the frame.
  pf::GameObject* object = target.Get();
  if (!object) co_return;
  const pf::Vec2 at = ScreenToLayer(ScreenPointOf(*object));
  pf::Log::Info("start back and forth indication : (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")");
  StartBackAndForthIndication(at.x, at.y, currIndicationDirection);
}

pf::Routine TutorialIndicator::PlaceRectAtEndOfFrame(pf::Ref<pf::RectTransform> target) {
  co_await pf::WaitForEndOfFrame{};
  pf::RectTransform* rect = target.Get();
  if (!rect) co_return;
  gameObject()->SetActive(true);
  // The direction is read after the wait, so a change made later in the same frame still counts.
  // The anchor is worked out in screen pixels and converted afterwards.
  const pf::Vec2 at = ScreenToLayer(AnchorOf(RectTransformToScreenSpace(*rect), currIndicationDirection));
  StartBackAndForthIndication(at.x, at.y, currIndicationDirection);
}

void TutorialIndicator::StartBackAndForthIndication(float x, float y, IndicationDirection direction) {
  gameObject()->SetActive(true);
  // Down is 5, so the angle is -225 degrees, which turns a picture pointing to the upper left
  // until it points straight down.
  SetZDeg(transform(), AngleOf(direction));
  transform().SetPosition({x, y, 0});
  SetPictureAlpha(1);
  pf::GameObject* picture = indicatorT.Get();
  if (!picture) return;
  // On a screen 1000 wide the reach is about 70.7, and the offset (70.7, -70.7) is 100 long, a
  // tenth of the width. Right and down is straight back from the upper left the unrotated picture
  // points to, and the hand's rotation turns this axis along with it.
  const float reach = kRockShareOfScreenWidth * pf::UiSystem::ScreenSize().x * kDiagonal;
  // One motion at a time: a new placement replaces the one before.
  if (indicationRoutine) StopCoroutine(indicationRoutine);
  indicationRoutine = StartCoroutine(
      AnimationManager::ILocalMoveBackAndForthRepeat(&picture->transform(), {reach, -reach}, {0, 0}, kRockPeriodSeconds));
}

void TutorialIndicator::StartIndication(pf::Vec2 from, pf::Vec2 to, float slideTime) {
  gameObject()->SetActive(true);
  pf::GameObject* picture = indicatorT.Get();
  if (!picture) return;
  picture->SetActive(true);
  if (indicationRoutine) StopCoroutine(indicationRoutine);
  // Both points lie in the hand's local space, so an angle left by an earlier placement tilts the
  // slide.
  indicationRoutine = StartCoroutine(AnimationManager::ILocalMoveToRepeat(&picture->transform(), from, to, slideTime));
}

void TutorialIndicator::StopIndication() {
  if (indicationRoutine) StopCoroutine(indicationRoutine);
  // Cleared so that a later start does not try to stop a routine that has already ended.
  indicationRoutine = nullptr;
  gameObject()->SetActive(false);
}

pf::Transform* TutorialIndicator::GetCanvasT() const {
  pf::Transform* t = &transform();
  while (t->parent()) t = t->parent();
  return t;
}

pf::Rect TutorialIndicator::RectTransformToScreenSpace(const pf::RectTransform& target) { return target.screenRect(); }

void TutorialIndicator::SetZDeg(const pf::Transform& reference, float degrees) {
  (void)reference;  // a flat layer has no other angle to keep
  transform().SetLocalRotation(degrees);
}

// For a rectangle at (100, 200), 80 wide and 40 high, Down gives (140, 240), the middle of the
// upper edge, and LeftUp gives (180, 200), the lower right corner. Screen y grows upwards here.
pf::Vec2 TutorialIndicator::AnchorOf(const pf::Rect& r, IndicationDirection direction) {
  const float xMin = r.x, yMin = r.y, xMax = r.x + r.width, yMax = r.y + r.height;
  const pf::Vec2 c = r.Center();
  switch (direction) {
    case Direction::LeftUp: return {xMax, yMin};
    case Direction::Up: return {c.x, yMin};
    case Direction::RightUp: return {xMin, yMin};
    case Direction::Right: return {xMin, c.y};
    case Direction::RightDown: return {xMin, yMax};
    case Direction::Down: return {c.x, yMax};
    case Direction::LeftDown: return {xMax, yMax};
    case Direction::Left: return {xMax, c.y};
  }
  return {0, 0};
}

void TutorialIndicator::HidePicture(bool clearAlpha) {
  pf::GameObject* picture = indicatorT.Get();
  if (!picture) return;
  if (clearAlpha) SetPictureAlpha(0);
  picture->SetActive(false);
}

void TutorialIndicator::SetPictureAlpha(float alpha) {
  if (pf::GameObject* picture = indicatorT.Get()) AnimationManager::SetUIAlpha(&picture->transform(), alpha);
}

pf::Vec2 TutorialIndicator::ScreenToLayer(pf::Vec2 screen) const {
  pf::Canvas* root = pf::Canvas::RootOf(gameObject());
  // Without a canvas the point is returned as it came, in pixels.
  if (!root) return screen;
  const pf::Vec3 world = root->ScreenToWorld(screen);
  return {world.x, world.y};
}

}  // namespace PellmoraKit
