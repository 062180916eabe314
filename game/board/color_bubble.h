#pragma once
// Colour bubbles, which match by colour and may carry a cover, and the covers themselves.
#include <string>

#include "game/board/bubble.h"
#include "game/board/enums.h"
#include "platform/render/sprite.h"

class ColorBubble : public Bubble {
 public:
  ColorBubble() { kind = BubbleKind::Color; }
  using KindClass = ColorBubble;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::Color; }
  PellmoraKit::ColorBubbleType Type = PellmoraKit::ColorBubbleType::Black;
  // The cover on the bubble; the cover object is the bubble's second child.
  PellmoraKit::CoverType CoverType = PellmoraKit::CoverType::None;
  // Seconds since the last chance to blink.
  float accTime = 0;
  // The picture child and its scale when the bubble was made.
  pf::Ref<pf::GameObject> childTransform;
  pf::Vec3 originalScale{1, 1, 1};

  static constexpr float kBlinkPeriod = 5.0f;

  // Whether the picture is on screen (its UpdateVisibility).
  bool Visible() const;
  // The colour's name, as "Red".
  std::string GetBubbleName() override;
  void ShowExplosionFx(FxPool* fxPool) override;
  // The cover object, when the bubble has one.
  pf::GameObject* CoverObject() const;
  // Sends the cover object back to its pool; the cover type is left to the caller.
  void ReturnCoverObject();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
};

// Base of the covers that sit on colour bubbles.
class BubbleCover : public pf::Component {
 public:
  ~BubbleCover() override = default;
};

class IceCover : public BubbleCover {};

class CloudCover : public BubbleCover {
 public:
  pf::Ref<pf::SpriteRenderer> spriteRenderer;
  pf::SpritePtr originalSprite;

  void Awake() override;
  void Start() override;
  void OnDisable() override;
};
