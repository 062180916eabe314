// Images in memory and PNG files (SDL2_image).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/render/renderer.h"

namespace pf {
namespace {
// NaN fails every comparison, so the negated test turns it into 0 along with negative values.
// Rounding is to nearest: 0.5 gives 127.5, which becomes 128.
uint32_t Channel(float v) {
  if (!(v >= 0)) v = 0;
  if (v > 1) v = 1;
  return static_cast<uint32_t>(std::lround(v * 255.f));
}
}  // namespace

// Channel stops at 255, so no channel can spill into its neighbour's bits. Opaque red (1, 0, 0, 1)
// packs to 0xFF0000FF.
uint32_t Image::Pack(Color c) {
  return (Channel(c.r) << 24) | (Channel(c.g) << 16) | (Channel(c.b) << 8) | Channel(c.a);
}

Color Image::Unpack(uint32_t rgba) {
  return Color::FromRgba8(static_cast<unsigned char>(rgba >> 24), static_cast<unsigned char>(rgba >> 16),
                          static_cast<unsigned char>(rgba >> 8), static_cast<unsigned char>(rgba));
}

bool SavePng(const Image& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    Log::Error("png: cannot save an empty or inconsistent image to '" + path + "'");
    return false;
  }
  // The surface borrows the image's pixels without copying them, so the image must outlive it.
  // Freeing the surface leaves the pixels alone.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image.pixels.data()), image.width,
                                                      image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA8888);
  if (!s) {
    Log::Error(std::string("png: cannot wrap the image: ") + SDL_GetError());
    return false;
  }
  int rc = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) {
    Log::Error("png: cannot write '" + path + "': " + IMG_GetError());
    return false;
  }
  return true;
}

std::optional<Image> LoadPng(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) {
    Log::Error("png: cannot read '" + path + "': " + IMG_GetError());
    return std::nullopt;
  }
  // A PNG may load as palette, grey or 24-bit pixels; after the conversion each pixel is one
  // 0xRRGGBBAA word, as Image keeps them.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
  SDL_FreeSurface(loaded);
  if (!s) {
    Log::Error("png: cannot convert '" + path + "': " + SDL_GetError());
    return std::nullopt;
  }
  Image image(s->w, s->h);
  SDL_LockSurface(s);
  // Rows are copied one at a time because the surface's pitch may be wider than the four bytes per
  // pixel that Image uses.
  for (int y = 0; y < s->h; ++y)
    std::memcpy(&image.pixels[static_cast<size_t>(y) * s->w],
                static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                static_cast<size_t>(s->w) * 4);
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return image;
}

}  // namespace pf
