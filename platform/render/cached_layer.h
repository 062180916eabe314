#pragma once
// A layer of the screen that does not change (a backdrop with its light spots, a frame of
// panels), painted once into a texture and drawn from it afterwards: one copy instead of every
// shape of it, every frame. It is painted again on a new renderer, at a new screen size, or after
// Invalidate.
//
// Meant for layers that cover every pixel they own with opaque paint (what is translucent in the
// picture is blended once into the texture and once more onto the screen). A layer that covers
// the whole screen opaquely is drawn by a plain copy.
#include <cstdint>
#include <functional>

#include "platform/render/renderer.h"

namespace pf {

class CachedLayer {
 public:
  using Painter = std::function<void(Renderer&)>;
  explicit CachedLayer(Painter paint) : paint_(std::move(paint)) {}

  // Draws the layer over the screen (painting it first when needed).
  void Draw(Renderer& renderer);
  void Invalidate() { texture_.reset(); }
  // Times the painter ran (tests).
  int paints() const { return paints_; }

 private:
  Painter paint_;
  TexturePtr texture_;
  uint64_t serial_ = 0;
  int width_ = 0, height_ = 0;
  int paints_ = 0;
};

}  // namespace pf
