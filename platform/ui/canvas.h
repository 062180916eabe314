#pragma once
// Screen-space canvases and canvas groups.
//
// A root canvas (no canvas above it) covers the screen: its rectangle is the screen measured in
// canvas units. With ScaleWithScreenSize one canvas unit is scaleFactor() pixels, chosen so the
// reference resolution matches the screen's width (matchWidthOrHeight 0), height (1) or a
// blend in between. Canvases draw by sortingOrder, lowest first; equal orders draw in hierarchy
// order. A nested canvas draws with its parent unless overrideSorting gives it its own order.
//
// Where its elements are in the world: an overlay canvas (the default) puts them in screen
// pixels, so world corners are screen points. A ScreenSpaceCamera canvas stands in front of a
// camera (the main camera unless set) and covers its view, so world corners are world points of
// the scene, as sprites and touches use them. Both draw after the world.
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pf {

class RectTransform;
class Camera;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

class Canvas : public Component {
 public:
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;    // ScreenSpaceCamera: the camera; the main camera when empty
  float planeDistance = 100;  // ScreenSpaceCamera: world z in front of the camera
  int sortingOrder = 0;
  bool overrideSorting = false;
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;  // 0: match width, 1: match height
  float constantScaleFactor = 1;  // ConstantPixelSize

  void Awake() override;

  RectTransform* rectTransform() const;
  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // Draws on its own (a root canvas or an overriding nested one).
  bool startsWalk() const { return isRootCanvas() || overrideSorting; }
  // The order it draws at: its own when it starts a walk, else its walk's.
  int effectiveSortingOrder() const;
  // Screen pixels per canvas unit of the root canvas.
  float scaleFactor() const;
  // The root canvas's rectangle size in canvas units.
  Vec2 size() const;
  // The screen the root canvas covers: the camera's pixels in camera mode, else the UI screen.
  Vec2 screenSize() const;
  // The camera of a camera-mode root canvas (null for overlays, or when there is no camera).
  Camera* camera() const;
  // Between the root canvas's world space and the screen.
  Vec2 WorldToScreen(Vec3 world) const;
  Vec3 ScreenToWorld(Vec2 screen) const;
  // Screen pixels per world unit (1 for overlays).
  float screenPixelsPerWorldUnit() const;
  // The root canvas of an object's nearest canvas, or null when it is under none.
  static Canvas* RootOf(const GameObject* object);

  // Root canvas: fit the rectangle to the screen (the UI pass does this every frame).
  void FitToScreen();

  // Brings every canvas's layout and rectangles up to date now.
  static void ForceUpdateCanvases();
};

// Alpha that multiplies down the tree; interactable and blocksRaycasts switch controls and ray
// casts off for the subtree. ignoreParentGroups starts afresh below it.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
};

// Whether controls under object may be used: every enabled canvas group up to the first that
// ignores its parents must be interactable.
bool GroupsAllowInteraction(const GameObject* object);

}  // namespace pf
