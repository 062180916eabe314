#pragma once
// The game's own art, drawn by code: bubbles, covers, blockers, boosters, collectables and the
// panel and button looks of the UI.
//
// Pictures are named by keys ("Bubble/Blue", "Blocker/Stone", "Booster/Bomb", "Cover/Ice",
// "UI/Panel"; Keys() lists them). Each is drawn once on first use and kept. Bubbles and the other
// board pieces are 128 x 128 pixels; their sprites are one world unit across.
//
// Every bubble colour carries its own white mark (a star, a drop, a square...), so colours read
// without colour vision.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/render/sprite.h"

namespace pf {
class UIImage;
}

class Art {
 public:
  // Bubble colours, by ColorBubbleType value: Black, Blue, Brown, Green, Orange, Pink, Purple,
  // Red, White, Yellow.
  static constexpr int kBubbleColorCount = 10;
  static constexpr int kTileSize = 128;

  enum class Mark { Star, Drop, Square, Triangle, Diamond, Heart, Moon, Cross, Circle, Hexagon };

  static std::string BubbleKey(int colorIndex);  // "Bubble/Blue"; "Bubble/Rainbow" when out of range
  static pf::Color BubbleColor(int colorIndex);
  static Mark BubbleMark(int colorIndex);
  static std::shared_ptr<const pf::Image> BubbleImage(int colorIndex);
  // On the current renderer; null when there is none.
  static pf::TexturePtr BubbleTexture(int colorIndex);
  static pf::SpritePtr BubbleSprite(int colorIndex);

  // Keys of the board pieces by their type's value; empty when out of range.
  static std::string CoverKey(int coverType);              // CoverType (None has no picture)
  static std::string BlockerKey(int blockerType);          // BlockerBubbleType
  static std::string BoosterKey(int boosterType);          // BoosterBubbleType
  static std::string PurchasableBoosterKey(int type);      // PurchasableBoosterBubbleType
  static std::string CollectableKey(int collectableType);  // CollectableBubbleType

  // The picture of a map of the level map, by map index from 0 ("Map/Map1" ...); past the last
  // look the looks come round again.
  static std::string MapKey(int mapIndex);

  static bool Has(const std::string& key);
  static const std::vector<std::string>& Keys();
  // The picture of a key; null (and one log line) when unknown.
  static std::shared_ptr<const pf::Image> Picture(const std::string& key);
  // The texture on the current renderer; null when unknown or without a renderer.
  static pf::TexturePtr Texture(const std::string& key);
  // A sprite of the picture, one world unit per kTileSize pixels unless told otherwise.
  static pf::SpritePtr Sprite(const std::string& key);

  // Border widths (pixels) of the UI pictures that stretch by nine slices ("UI/Panel",
  // "UI/Button..."): corners keep their size, edges stretch one way, the middle both.
  struct Slices {
    int left = 0, right = 0, top = 0, bottom = 0;
  };
  static Slices NineSlice(const std::string& key);
  // Draws a nine-slice picture stretched over a screen rectangle (corners at their pixel size,
  // shrunk when the rectangle is smaller than two corners).
  static void DrawNineSlice(pf::Renderer& renderer, const std::string& key, const pf::Rect& rect,
                            pf::Color tint = pf::Color::White());
  // Makes a UI image show the nine-slice picture, a texel of its corners taking unitsPerTexel
  // canvas units.
  static void SliceImage(pf::UIImage& image, const std::string& key, float unitsPerTexel);
};
