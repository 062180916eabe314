#pragma once
// The drawing interface. Two back-ends implement it: an SDL2 window and an off-screen software
// surface (headless runs, tests), which can write the frame to a PNG.
//
// Coordinates are screen pixels with the origin at the lower-left corner and y going up, the same
// as pf::Input. Colours are straight (not premultiplied) alpha. A pixel (x, y) covers the square
// [x, x+1) x [y, y+1); ReadPixels rows run from the top, so it lands at row height-1-y.
//
// Frames are drawn by pf::DrawPasses (platform/render/draw_passes.h): it begins the frame, runs the
// registered passes in order (world sprites, then the UI, then overlays) and ends the frame. Draw
// through a pass; a plain Draw-phase hook on the engine would run after the frame was presented.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace pf {

// RGBA pixels in memory, rows from the top.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBBAA
  Image() = default;
  Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  void Set(int x, int y, uint32_t rgba) { pixels[static_cast<size_t>(y) * width + x] = rgba; }
  static uint32_t Pack(Color c);
  static Color Unpack(uint32_t rgba);
};

bool SavePng(const Image& image, const std::string& path);
std::optional<Image> LoadPng(const std::string& path);

// A texture owned by one renderer; the renderer frees it with the last handle.
class Texture : public std::enable_shared_from_this<Texture> {
 public:
  virtual ~Texture() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // False once its renderer is gone (the handle then draws nothing).
  virtual bool valid() const { return true; }
  // Changes whenever what the texture holds may have changed (a render texture drawn into).
  uint64_t version() const { return version_; }
  void MarkChanged();

 private:
  uint64_t version_ = 0;
};
using TexturePtr = std::shared_ptr<Texture>;

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct TextStyle {
  float size = 24;       // pixel height
  Color color = Color::White();
  TextAlign align = TextAlign::Left;
  TextVAlign valign = TextVAlign::Top;
  bool bold = false;
  bool wrap = true;      // wrap at the rectangle's width
};

class Renderer {
 public:
  Renderer();
  virtual ~Renderer();  // stops being the current renderer
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Unique for the life of the process; caches of textures key on it (a new renderer may reuse
  // the address of a destroyed one).
  uint64_t serial() const { return serial_; }
  // Frames begun on this renderer so far.
  uint64_t framesBegun() const { return frames_begun_; }

  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual bool headless() const = 0;

  virtual void BeginFrame(Color clear) = 0;
  // Begins a frame that changes only the region (game pixels, y up): the rest of the last
  // finished frame stays, drawing (clears too) is limited to the region, and only the region is
  // presented. False when the back-end cannot keep the last frame; then nothing was begun.
  virtual bool BeginFrameIn(Color /*clear*/, const Rect& /*region*/) { return false; }
  // The part of the last finished frame that was drawn and presented (game pixels, y up).
  virtual Rect lastDrawnRegion() const { return {0, 0, static_cast<float>(width()), static_cast<float>(height())}; }
  virtual void EndFrame() = 0;  // presents (window) or keeps the frame (headless)

  virtual TexturePtr CreateTexture(const Image& image) = 0;
  virtual TexturePtr LoadTexture(const std::string& path) = 0;  // PNG; null on failure
  virtual TexturePtr CreateRenderTexture(int width, int height) = 0;
  // Draws into the render texture until SetTarget(nullptr).
  virtual void SetTarget(const TexturePtr& target) = 0;

  // A texture (or its source sub-rectangle in texel rows from the top) centred at center, of the
  // given pixel size, rotated counter-clockwise, tinted by colour (alpha included). A negative
  // size.x mirrors the picture left to right, a negative size.y upside down.
  virtual void DrawTexture(const Texture& texture, Vec2 center, Vec2 size, float rotation_degrees, Color tint,
                           const Rect* source = nullptr) = 0;
  virtual void FillRect(const Rect& rect, Color color) = 0;
  virtual void FillCircle(Vec2 center, float radius, Color color) = 0;
  virtual void FillPolygon(const std::vector<Vec2>& convex_points, Color color) = 0;
  virtual void DrawLine(Vec2 a, Vec2 b, float thickness, Color color) = 0;

  // Text in a rectangle; rich tags (<color=#rrggbb>, <b>, <link=id>) are read by the caller's
  // layout, this draws plain runs.
  virtual void DrawText(const std::string& utf8, const Rect& box, const TextStyle& style) = 0;
  virtual Vec2 MeasureText(const std::string& utf8, const TextStyle& style, float wrap_width = 0) = 0;

  // Masks: drawing is limited to the rectangle until PopClip.
  virtual void PushClip(const Rect& rect) = 0;
  virtual void PopClip() = 0;

  // The last finished frame (off-screen), or the window's game frame at game size (before it is
  // letterboxed into the window).
  virtual Image ReadPixels() = 0;

  // Clears the whole current target (the frame or a render texture); the SDL back-ends ignore the
  // clip for it.
  virtual void Clear(Color color) { FillRect({0, 0, static_cast<float>(targetWidth()), static_cast<float>(targetHeight())}, color); }
  // Size of what is drawn into now: the frame, or the render texture given to SetTarget.
  virtual int targetWidth() const { return width(); }
  virtual int targetHeight() const { return height(); }
  // Pixels of a render texture of this renderer (rows from the top); empty for other textures.
  virtual Image ReadTexture(const TexturePtr& /*render_texture*/) { return {}; }
  // True between BeginFrame and EndFrame.
  virtual bool inFrame() const { return false; }

 protected:
  // Back-ends call it from BeginFrame.
  void CountFrame() { ++frames_begun_; }
  // A stand-in that draws for another renderer answers to its serial (texture caches key on it).
  void UseSerialOf(const Renderer& other) { serial_ = other.serial_; }

 private:
  uint64_t serial_;
  uint64_t frames_begun_ = 0;
};

// The off-screen software back-end: an RGBA surface in memory, no video driver needed. It keeps
// the last finished frame for ReadPixels. Null (with a log line) if the surface cannot be made.
std::unique_ptr<Renderer> CreateOffscreenRenderer(int width, int height);

// The renderer the engine draws with; null until a back-end is made.
Renderer* CurrentRenderer();
void SetCurrentRenderer(Renderer* renderer);

}  // namespace pf
