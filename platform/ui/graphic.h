#pragma once
// Things a canvas draws: images (a sprite or a solid colour, simple, nine-sliced or filled),
// raw images (a texture such as a render texture), and masks that clip their children.
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "platform/ui/layout.h"

namespace pf {

class RectTransform;
class Canvas;

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  // Set by controls (pressed and disabled colours, toggle marks); multiplies color when drawn.
  Color tint = Color::White();

  void Awake() override;

  RectTransform* rectTransform() const;
  Canvas* canvas() const;
  // The colour drawn: color x tint, alpha also x the canvas groups' alpha.
  Color DrawColor(float group_alpha) const;

  virtual void Draw(Renderer& renderer, float group_alpha) = 0;
  // Whether a screen point counts as a hit (the rectangle by default).
  virtual bool IsRaycastLocationValid(Vec2 screen) const;

 protected:
  // Drawing helpers in the element's local space; they follow the Transform's rotation and scale
  // and its canvas's mapping to the screen.
  Vec2 LocalToScreen(Vec2 local) const;
  Vec2 ScreenScale() const;  // screen pixels per local unit, by axis (negative when mirrored)
  void DrawTextureLocal(Renderer& r, const Texture& texture, const Rect& local, Color tint,
                        const Rect* source) const;
  void FillLocal(Renderer& r, const Rect& local, Color c) const;
  void FillPolygonLocal(Renderer& r, const std::vector<Vec2>& points, Color c) const;
  void FillPolygonLocal(Renderer& r, const Vec2* points, size_t count, Color c) const;
  void DrawSpriteLocal(Renderer& r, const Sprite& sprite, const Rect& local, Color c) const;
  // Limits drawing to a local rectangle (its screen bounds) until the renderer's PopClip.
  void PushClipLocal(Renderer& r, const Rect& local) const;
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Fill origins: Horizontal Left 0 / Right 1; Vertical Bottom 0 / Top 1;
// Radial360 Bottom 0 / Right 1 / Top 2 / Left 3.
namespace FillOrigin {
constexpr int Left = 0, Right = 1;
constexpr int Bottom = 0, Top = 1;
constexpr int RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3;
}  // namespace FillOrigin

// The UI image: a sprite (a picture, or a shape drawn by code), or a solid colour without one.
// A sprite's native size in canvas units is its world size x 100 (a picture of ppu 100 shows one
// canvas unit per pixel), divided by pixelsPerUnitMultiplier.
class UIImage : public Graphic, public ILayoutElement {
 public:
  static constexpr float kReferencePixelsPerUnit = 100;

  SpritePtr sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  float fillAmount = 1;
  bool fillClockwise = true;
  bool preserveAspect = false;
  RectOffset border;  // nine-slice border in texels (Sliced)
  float pixelsPerUnitMultiplier = 1;

  void SetSprite(SpritePtr s) { sprite = std::move(s); }
  // Sprite size in canvas units; zero without a sprite.
  Vec2 spriteSize() const;
  void SetNativeSize();

  // The rectangle drawn in local space (preserveAspect fits the sprite inside the rect).
  Rect DrawRect() const;
  // Filled type: the covered area as convex polygons in local space.
  std::vector<std::vector<Vec2>> FillPolygons() const;
  // The same into out's first entries, keeping their memory; returns how many there are.
  size_t FillPolygons(std::vector<std::vector<Vec2>>& out) const;
  // Filled type: whether a local point lies in the covered area.
  bool IsFilledAt(Vec2 local) const;
  // Radial fill: the covered area as vertical strips, each a local rectangle with its share of
  // the picture (0..1, y up).
  struct Strip {
    Rect local, uv;
  };
  std::vector<Strip> RadialStrips(int columns) const;
  // The same appended to out.
  void RadialStrips(int columns, std::vector<Strip>& out) const;

  void Draw(Renderer& renderer, float group_alpha) override;
  LayoutSizes GetLayoutSizes(int axis) const override;

 private:
  void DrawFilled(Renderer& r, Color c, const Texture* texture, const Rect& source);
  void DrawSliced(Renderer& r, Color c, const Texture& texture, const Rect& source);
};

// A texture drawn over the rectangle; uvRect picks the part (0..1, y up).
class RawImage : public Graphic {
 public:
  TexturePtr texture;
  Rect uvRect{0, 0, 1, 1};

  void Draw(Renderer& renderer, float group_alpha) override;
};

// Clips its children (and itself) to its rectangle. showMaskGraphic draws the graphic on the
// same object as usual; when off, the graphic only shapes the clip and catches rays.
class Mask : public Component {
 public:
  bool showMaskGraphic = true;

  void Awake() override;
  RectTransform* rectTransform() const;
  Rect ClipRect() const;  // screen pixels
};

}  // namespace pf
