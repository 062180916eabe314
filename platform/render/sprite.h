#pragma once
// Sprites of the 2D world and the component that draws them.
//
// A Sprite is a picture (an Image of ours, a PNG file or a texture) or a shape drawn by code. It is
// independent of any renderer: pictures are uploaded to a renderer the first time they are drawn
// there. A SpriteRenderer draws a sprite at its object's transform through the main camera; the
// world pass (DrawPasses::kWorld) draws them sorted by sorting layer, order in layer, then z (a
// larger z is farther away, so drawn first), then hierarchy order (depth first, earlier first).
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/renderer.h"

namespace pf {

enum class SpriteShape { None, Circle, Square, Triangle, Diamond, Hexagon };

// Where and how big a sprite lands on the screen, for shapes drawn by code.
struct SpriteDraw {
  Vec2 center;            // screen pixels
  Vec2 size;              // screen pixels, negative when flipped
  float rotation = 0;     // degrees counter-clockwise
  Color color;
};

class Sprite;
using SpritePtr = std::shared_ptr<const Sprite>;

class Sprite {
 public:
  using Painter = std::function<void(Renderer&, const SpriteDraw&)>;

  // pixels_per_unit: how many of the picture's pixels make one world unit.
  static SpritePtr FromImage(Image image, float pixels_per_unit = 100, std::string name = "");
  static SpritePtr FromImage(std::shared_ptr<const Image> image, float pixels_per_unit = 100, std::string name = "");
  // A PNG file (a path, or a path under assets/); null with a log line when it cannot be read.
  static SpritePtr FromFile(const std::string& path, float pixels_per_unit = 100);
  // A texture of one renderer (drawn only there).
  static SpritePtr FromTexture(TexturePtr texture, float pixels_per_unit = 100, std::string name = "");
  // A shape one world unit across, filled with the renderer's colour.
  static SpritePtr FromShape(SpriteShape shape, std::string name = "");
  // Drawn by code; world_size is its size at scale 1.
  static SpritePtr FromPainter(Painter painter, Vec2 world_size = {1, 1}, std::string name = "");

  // The part of the picture to show (texels, rows from the top) and the pivot (0..1 of the size,
  // from the lower-left) that sits at the transform's position.
  SpritePtr WithRect(Rect texels) const;
  SpritePtr WithPivot(Vec2 pivot) const;

  const std::string& name() const { return name_; }
  SpriteShape shape() const { return shape_; }
  bool hasPicture() const { return image_ || texture_; }
  const Image* image() const { return image_.get(); }
  Vec2 pivot() const { return pivot_; }
  const Rect& rect() const { return rect_; }
  float pixelsPerUnit() const { return pixels_per_unit_; }
  // Size in world units at scale 1.
  Vec2 size() const;
  // The texture on this renderer (made on first use); null for shapes.
  TexturePtr TextureFor(Renderer& renderer) const;
  // Draws the sprite on the screen.
  void Draw(Renderer& renderer, const SpriteDraw& draw) const;

 private:
  Sprite() = default;
  std::string name_;
  SpriteShape shape_ = SpriteShape::None;
  std::shared_ptr<const Image> image_;
  TexturePtr texture_;
  Painter painter_;
  Vec2 painter_size_{1, 1};
  Rect rect_;  // empty: the whole picture
  Vec2 pivot_{0.5f, 0.5f};
  float pixels_per_unit_ = 100;
  // Textures made from the picture, by renderer serial; shared by the WithRect/WithPivot copies.
  std::shared_ptr<std::unordered_map<uint64_t, TexturePtr>> uploads_;
};

// Sorting layers in drawing order; "Default" always exists.
class SortingLayers {
 public:
  // Replaces the order; "Default" is put first when missing.
  static void Set(const std::vector<std::string>& names_back_to_front);
  // Appends a layer in front of the others (no change when it exists); returns its index.
  static int Add(const std::string& name);
  // Index of a layer; an unknown name counts as "Default" (one warning per name).
  static int IndexOf(const std::string& name);
  static std::vector<std::string> Names();
};

// An axis-aligned box in world units.
struct Bounds {
  Vec3 center;
  Vec3 size;
  Vec3 extents() const { return size * 0.5f; }
  Vec3 min() const { return center - extents(); }
  Vec3 max() const { return center + extents(); }
  bool Intersects(const Rect& r) const;
  bool Contains(Vec3 p) const;
};

class SpriteRenderer : public Component {
 public:
  const SpritePtr& sprite() const { return sprite_; }
  void SetSprite(SpritePtr sprite) { sprite_ = std::move(sprite); }
  Color color() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  float alpha() const { return color_.a; }
  void SetAlpha(float alpha) { color_.a = alpha; }
  bool flipX() const { return flip_x_; }
  bool flipY() const { return flip_y_; }
  void SetFlipX(bool flip) { flip_x_ = flip; }
  void SetFlipY(bool flip) { flip_y_ = flip; }

  // Size in world units before the transform's scale: the sprite's own unless set.
  Vec2 size() const;
  void SetSize(Vec2 world_size) { size_ = world_size; has_size_ = true; }
  void ResetSize() { has_size_ = false; }

  const std::string& sortingLayerName() const { return sorting_layer_; }
  void SetSortingLayerName(std::string name) { sorting_layer_ = std::move(name); }
  int sortingLayerIndex() const { return SortingLayers::IndexOf(sorting_layer_); }
  int sortingOrder() const { return sorting_order_; }
  void SetSortingOrder(int order) { sorting_order_ = order; }

  // World box around the drawn sprite (rotation and scale included).
  Bounds bounds() const;
  // Whether the main camera saw it in the last drawn frame.
  bool isVisible() const { return visible_; }

  void OnDisable() override;

  // The world pass: draws every enabled sprite renderer of the loaded scenes through the main
  // camera and sends OnBecameVisible / OnBecameInvisible to the objects' components.
  static void DrawWorld(Renderer& renderer);
  // The sprite renderers in the order the world pass draws them (tests, tools).
  static std::vector<SpriteRenderer*> DrawOrder();

 private:
  SpriteDraw ScreenPlacement(const class Camera& camera) const;

  SpritePtr sprite_;
  Color color_ = Color::White();
  bool flip_x_ = false, flip_y_ = false;
  Vec2 size_{1, 1};
  bool has_size_ = false;
  std::string sorting_layer_ = "Default";
  int sorting_order_ = 0;
  bool visible_ = false;
};

}  // namespace pf
