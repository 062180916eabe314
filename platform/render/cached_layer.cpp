#include "platform/render/cached_layer.h"

namespace pf {

void CachedLayer::Draw(Renderer& r) {
  int w = r.width(), h = r.height();
  if (w <= 0 || h <= 0 || !paint_) return;
  if (!texture_ || !texture_->valid() || serial_ != r.serial() || width_ != w || height_ != h) {
    texture_.reset();
    TexturePtr target = r.CreateRenderTexture(w, h);
    if (!target) {
      paint_(r);  // no render textures here: paint straight onto the screen
      return;
    }
    r.SetTarget(target);
    r.Clear(Color::Clear());
    paint_(r);
    r.SetTarget(nullptr);
    ++paints_;
    // Kept as a plain texture made from the pixels: an opaque one is then drawn by a copy.
    Image pixels = r.ReadTexture(target);
    texture_ = pixels.width == w && pixels.height == h ? r.CreateTexture(pixels) : target;
    if (!texture_) texture_ = target;
    serial_ = r.serial();
    width_ = w;
    height_ = h;
  }
  r.DrawTexture(*texture_, {static_cast<float>(w) / 2, static_cast<float>(h) / 2},
                {static_cast<float>(w), static_cast<float>(h)}, 0, Color::White());
}

}  // namespace pf
