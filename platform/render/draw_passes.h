#pragma once
// The passes that draw a frame, in order.
//
// A frame is: BeginFrame (cleared to the main camera's background colour, or the clear colour
// when there is no camera), every pass by ascending order (equal orders in the order they were
// added), EndFrame (which presents the window or keeps the frame off-screen). Passes draw in
// screen pixels, origin lower-left.
//
//   order          what draws there
//   kBackground    full-screen backdrops behind the world
//   kWorld         the sprites of the scene through the main camera (built in: SpriteRenderer)
//   kUi            the UI toolkit's canvases, after the world (platform/ui adds its pass)
//   kOverlay       fades, debug text and whatever must be over everything
//
// Attach(engine) makes the engine's Draw phase draw one frame on the current renderer; the game
// program and tests that look at pixels call it once per engine. Nothing draws without it.
//
// A frame that would draw exactly what the last drawn one did (same commands, same textures, on
// the same renderer) is skipped: nothing is drawn or presented, the screen keeps the last frame.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/renderer.h"

namespace pf {

using DrawPassId = uint64_t;

class DrawPasses {
 public:
  static constexpr int kBackground = -100;
  static constexpr int kWorld = 0;
  static constexpr int kUi = 100;
  static constexpr int kOverlay = 200;

  using Pass = std::function<void(Renderer&)>;
  static DrawPassId Add(int order, std::string name, Pass pass);
  static void Remove(DrawPassId id);
  // Names in drawing order (diagnostics, tests).
  static std::vector<std::string> Names();

  // Draws one whole frame on the renderer, unless it is the same as the last one drawn there.
  static void DrawFrame(Renderer& renderer);
  // Whether the last DrawFrame drew (false: it was the same as the one before and was skipped).
  static bool lastFrameDrawn();
  static uint64_t framesDrawn();
  static uint64_t framesSkipped();
  // The next frame is drawn even when it is unchanged (the screen's pixels were lost).
  static void Redraw();
  // Draws a frame on CurrentRenderer() in each of the engine's Draw phases (once per engine).
  static void Attach(Engine& engine);
  static void Detach(Engine& engine);
  static bool IsAttached(Engine& engine);

  static Color clearColor();
  static void SetClearColor(Color color);
};

// A component that draws in a frame pass while it is enabled.
class DrawPassComponent : public Component {
 public:
  DrawPassComponent(int order, std::string name, DrawPasses::Pass draw)
      : order_(order), name_(std::move(name)), draw_(std::move(draw)) {}
  void OnEnable() override { id_ = DrawPasses::Add(order_, name_, draw_); }
  void OnDisable() override { DrawPasses::Remove(id_); }

 private:
  int order_;
  std::string name_;
  DrawPasses::Pass draw_;
  DrawPassId id_ = 0;
};

}  // namespace pf
