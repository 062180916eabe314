#pragma once
// The drawing interface. Two back-ends implement it: an SDL2 window and an off-screen software
// surface (headless runs, tests), which can write the frame to a PNG.
//
// Coordinates are screen pixels with the origin at the lower-left corner and y going up, the same
// as pf::Input. Colours are straight (not premultiplied) alpha.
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
class Texture {
 public:
  virtual ~Texture() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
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
  virtual ~Renderer() = default;

  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual bool headless() const = 0;

  virtual void BeginFrame(Color clear) = 0;
  virtual void EndFrame() = 0;  // presents (window) or keeps the frame (headless)

  virtual TexturePtr CreateTexture(const Image& image) = 0;
  virtual TexturePtr LoadTexture(const std::string& path) = 0;  // PNG; null on failure
  virtual TexturePtr CreateRenderTexture(int width, int height) = 0;
  // Draws into the render texture until SetTarget(nullptr).
  virtual void SetTarget(const TexturePtr& target) = 0;

  // A texture (or its source sub-rectangle in texel rows from the top) centred at center, of the
  // given pixel size, rotated counter-clockwise, tinted by colour (alpha included).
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

  // The last finished frame (headless), or the window's back buffer.
  virtual Image ReadPixels() = 0;
};

// The renderer the engine draws with; null until a back-end is made.
Renderer* CurrentRenderer();
void SetCurrentRenderer(Renderer* renderer);

}  // namespace pf
