#pragma once
// The UI frame driver. Once any UI component wakes it hooks into the running engine:
//   Input phase      - canvases are brought up to date, then the event system routes the pointer;
//   Animation phase  - animators step;
//   draw pass "UI" (DrawPasses::kUi) - canvases are brought up to date and drawn after the world,
//                    by sort order; pass "Particles" (just after the world) draws world effects.
// All engine and renderer coupling of the UI lives in ui_system.cpp.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pf {

class Renderer;
class Canvas;
class Graphic;
class Animator;

// One entry of a canvas walk, in drawing order.
struct UiDrawItem {
  enum class Kind { Draw, PushClip, PopClip };
  Kind kind = Kind::Draw;
  Component* drawable = nullptr;  // a Graphic or a ParticleEmitter (Kind::Draw)
  float alpha = 1;                // product of the canvas groups above it
  bool blocksRaycasts = true;     // false under a canvas group that lets rays through
  bool visible = true;            // false for a mask graphic that only shapes its clip
  bool hasClip = false;           // inside a Mask
  Rect clip;                      // the intersected mask rectangle in screen pixels
  Canvas* canvas = nullptr;       // the canvas the entry is drawn with
};

class UiSystem {
 public:
  // Hooks the UI into the running engine (idempotent; components call it when they wake).
  static void EnsureInstalled();

  // Screen size in pixels: the one set here, else pf::Screen's (the current renderer's).
  static Vec2 ScreenSize();
  static void SetScreenSize(Vec2 pixels);  // (0, 0) follows the screen again

  // The renderer text is measured with: the current renderer (null: estimated metrics).
  static Renderer* renderer();

  // Fits root canvases to the screen, syncs rect transforms and rebuilds layouts.
  static void UpdateCanvases();
  static bool IsUpdatingCanvases();
  // Draws every canvas, lowest sort order first (the "UI" draw pass calls it).
  static void DrawCanvases(Renderer& renderer);
  // Every canvas walk of the loaded scenes, in drawing order (canvases by sort order, then
  // depth first in hierarchy order).
  static std::vector<UiDrawItem> CollectDrawList();
  // Canvases that start a walk (root canvases and nested ones with their own sort order),
  // in drawing order.
  static std::vector<Canvas*> SortedCanvases();

  // Animators step in the Animation phase while enabled.
  static void RegisterAnimator(Animator* animator);
  static void UnregisterAnimator(Animator* animator);
};

// Creates an object with a RectTransform under parent (or at the scene root).
GameObject* CreateUIObject(const std::string& name, GameObject* parent = nullptr);

}  // namespace pf
