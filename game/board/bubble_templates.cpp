/*
 * Makes the pools that bubbles, covers, leaves and effects are drawn from, with pictures put
 * together from plain tinted shapes. FillBubblePools hands FillList a builder for each enumeration
 * value; MakePool stores it, and the object itself is made when the pool runs the builder with a
 * parent. The place in a list equals the numeric value of the type, which is how PoolAt finds it,
 * so a type without a template still takes up a null entry.
 */
#include "game/board/bubble_templates.h"

#include <string>

#include "game/board/blocker_bubble.h"
#include "game/board/booster_bubble.h"
#include "game/board/color_bubble.h"
#include "game/board/falling.h"
#include "game/board/special_bubble.h"
#include "platform/render/sprite.h"

using namespace PellmoraKit;

namespace {

// There is no default case, so a compiler can warn about a colour left out; such a value shows
// white.
pf::Color Tint(ColorBubbleType type) {
  switch (type) {
    case ColorBubbleType::Black:
      return {0.15f, 0.15f, 0.18f};
    case ColorBubbleType::Blue:
      return {0.20f, 0.45f, 0.95f};
    case ColorBubbleType::Brown:
      return {0.55f, 0.35f, 0.20f};
    case ColorBubbleType::Green:
      return {0.25f, 0.75f, 0.30f};
    case ColorBubbleType::Orange:
      return {1.00f, 0.60f, 0.15f};
    case ColorBubbleType::Pink:
      return {1.00f, 0.55f, 0.75f};
    case ColorBubbleType::Purple:
      return {0.60f, 0.30f, 0.80f};
    case ColorBubbleType::Red:
      return {0.90f, 0.20f, 0.20f};
    case ColorBubbleType::White:
      return {0.95f, 0.95f, 0.95f};
    case ColorBubbleType::Yellow:
      return {1.00f, 0.90f, 0.20f};
  }
  return pf::Color::White();
}

// A shape mark per colour, so that colours read without colour vision.
pf::SpriteShape Mark(int index) {
  static constexpr pf::SpriteShape marks[] = {pf::SpriteShape::Circle, pf::SpriteShape::Square,
                                              pf::SpriteShape::Triangle, pf::SpriteShape::Diamond,
                                              pf::SpriteShape::Hexagon};
  // The five shapes repeat, so 0 and 5 are both circles and only the tint tells them apart. The
  // index must not be negative.
  return marks[index % 5];
}

void TintPicture(pf::GameObject* bubble, pf::Color color, pf::SpriteShape shape, const std::string& name) {
  // Child 0 is taken to be the picture from CreateBubbleObject. It must exist, while a picture
  // without a renderer is passed over.
  if (auto* renderer = bubble->GetChild(0)->GetComponent<pf::SpriteRenderer>()) {
    renderer->SetSprite(pf::Sprite::FromShape(shape, name));
    renderer->SetColor(color);
  }
}

// Shared recipe of the bubble templates: bare object, picture, then the bubble component of class
// T and Falling. With out given, the caller gets the component to set fields such as Type, which
// this function does not know.
template <class T>
pf::GameObject* MakeBubble(pf::GameObject* parent, const std::string& name, float width, pf::Color color,
                           pf::SpriteShape shape, T** out = nullptr) {
  pf::GameObject* object = CreateBubbleObject(name, width, kBubbleRadiusShare * width, parent);
  // Has to be done before play starts, because Bubble takes the picture it shows at Start as the
  // one to go back to when hidden.
  TintPicture(object, color, shape, name);
  T* bubble = object->AddComponent<T>();
  object->AddComponent<Falling>();
  if (out) *out = bubble;
  return object;
}

// Each pool sits on its own child of holder. Nothing is built here: the builder is only stored, so
// the pool must not be asked for objects before Prefab is set.
ObjectPool* MakePool(pf::GameObject* holder, const std::string& name, pf::TemplateBuilder builder) {
  auto* object = pf::GameObject::Create(name, holder);
  auto* pool = object->AddComponent<ObjectPool>();
  pool->Prefab = std::move(builder);
  return pool;
}

pf::GameObject* MakeBlocker(pf::GameObject* parent, BlockerBubbleType type, float width) {
  const std::string name(EnumName(type));
  const pf::Color grey{0.55f, 0.55f, 0.6f};
  BlockerBubble* blocker = nullptr;
  pf::GameObject* object = nullptr;
  if (type == BlockerBubbleType::RockBubble) {
    // A pointer of the exact class is needed because MakeBubble takes T**, and a RockBubble** does
    // not convert to BlockerBubble**. The timed branch does the same.
    RockBubble* rock = nullptr;
    object = MakeBubble<RockBubble>(parent, name, width, RockBubble::kRockTint, pf::SpriteShape::Hexagon, &rock);
    blocker = rock;
  } else if (IsTimedBlocker(type)) {
    TimedBlockerBubble* timed = nullptr;
    object = MakeBubble<TimedBlockerBubble>(parent, name, width, grey, pf::SpriteShape::Diamond, &timed);
    timed->roundLimit = kTimedBlockerRoundLimit;
    // The label is created after the picture, so the picture keeps child index 0.
    timed->countDownText = pf::GameObject::Create("CountDown", object)->AddComponent<BubbleLabel>();
    blocker = timed;
  } else {
    object = MakeBubble<BlockerBubble>(parent, name, width, grey, pf::SpriteShape::Square, &blocker);
  }
  blocker->Type = type;
  return object;
}

// Boosters share one tint and the circle shape; the class T and the sprite name set them apart. No
// Type is written here.
template <class T>
pf::GameObject* MakeBooster(pf::GameObject* parent, BoosterBubbleType type, float width) {
  return MakeBubble<T>(parent, std::string(EnumName(type)), width, {1, 0.8f, 0.3f}, pf::SpriteShape::Circle);
}

// Maps each type to its class. A new type needs a case here: its pool would exist all the same,
// but its builder would return null.
pf::GameObject* MakeBoosterOf(pf::GameObject* parent, BoosterBubbleType type, float width) {
  switch (type) {
    case BoosterBubbleType::Bomb:
      return MakeBooster<BombBubble>(parent, type, width);
    case BoosterBubbleType::HorizontalBomb:
      return MakeBooster<HorizontalBombBubble>(parent, type, width);
    case BoosterBubbleType::ColorBomb:
      return MakeBooster<ColorBombBubble>(parent, type, width);
    case BoosterBubbleType::EnergyFillBubble:
      return MakeBooster<EnergyFillBubble>(parent, type, width);
    case BoosterBubbleType::BubbleTreasure:
      return MakeBooster<BubbleTreasure>(parent, type, width);
    case BoosterBubbleType::AddBubbleBooster:
      return MakeBooster<AddBubbleBooster>(parent, type, width);
  }
  return nullptr;
}

pf::GameObject* MakeCover(pf::GameObject* parent, CoverType type, float width) {
  auto* object = pf::GameObject::Create(std::string(EnumName(type)) + "Cover", parent);
  auto* picture = pf::GameObject::Create("Picture", object);
  auto* renderer = picture->AddComponent<pf::SpriteRenderer>();
  renderer->SetSprite(pf::Sprite::FromShape(pf::SpriteShape::Circle, "Cover"));
  // Slightly wider than the bubble, so a width of 2 gives 2.1. With alpha 0.6 the colour beneath
  // still shows.
  renderer->SetSize({width * 1.05f, width * 1.05f});
  renderer->SetColor({0.85f, 0.95f, 1.0f, 0.6f});
  renderer->SetSortingOrder(2);
  if (type == CoverType::Ice) object->AddComponent<IceCover>();
  if (type == CoverType::Cloud) object->AddComponent<CloudCover>();
  return object;
}

// Unlike a bubble, an effect carries its renderer on the object itself, with no picture child. The
// given colour is shown at half opacity, whatever its own alpha.
pf::GameObject* MakeEffect(pf::GameObject* parent, const std::string& name, float width, pf::Color color) {
  auto* object = pf::GameObject::Create(name, parent);
  auto* renderer = object->AddComponent<pf::SpriteRenderer>();
  renderer->SetSprite(pf::Sprite::FromShape(pf::SpriteShape::Circle, name));
  renderer->SetSize({width * 1.3f, width * 1.3f});
  renderer->SetColor(color.WithAlpha(0.5f));
  // PlaceEffect only takes and positions an effect, so how long it lasts is set here.
  object->AddComponent<AutoKillPooled>()->Delay = 1.0f;
  return object;
}

pf::GameObject* MakeLeaf(pf::GameObject* parent, float width) {
  auto* object = pf::GameObject::Create("Leaf", parent);
  auto* picture = pf::GameObject::Create("Picture", object);
  auto* renderer = picture->AddComponent<pf::SpriteRenderer>();
  renderer->SetSprite(pf::Sprite::FromShape(pf::SpriteShape::Diamond, "Leaf"));
  renderer->SetSize({width * 0.6f, width * 0.4f});
  renderer->SetColor({0.3f, 0.7f, 0.3f});
  pf::GameObject::Create("Mouth", object);
  pf::GameObject::Create("Tears", object);
  // Added last, so the three children are in place before the component is.
  object->AddComponent<Leaf>();
  return object;
}

// Counts from 0 up to EnumCount, so the enumeration must run without gaps. An empty builder gives
// a null entry and not a skipped one: leaving it out would move the later types down by one, and
// PoolAt would return the wrong pool.
template <class E, class Make>
void FillList(PoolList& list, pf::GameObject* holder, const std::string& prefix, Make make) {
  list.clear();
  for (int i = 0; i < EnumCount<E>(); ++i) {
    E type = static_cast<E>(i);
    pf::TemplateBuilder builder = make(type);
    list.emplace_back(builder ? MakePool(holder, prefix + std::string(EnumName(type)), std::move(builder)) : nullptr);
  }
}

}  // namespace

void FillBubblePools(BubblePool& bubblePool, FxPool& fxPool, float width) {
  pf::GameObject* holder = bubblePool.gameObject();
  // The builders copy type and width, since they can run after this function has returned and its
  // locals are gone.
  FillList<ColorBubbleType>(bubblePool.ColorBubblePools, holder, "Color_", [width](ColorBubbleType type) {
    return pf::TemplateBuilder([type, width](pf::GameObject* parent) {
      ColorBubble* bubble = nullptr;
      auto* object =
          MakeBubble<ColorBubble>(parent, std::string(EnumName(type)), width, Tint(type), Mark(ToInt(type)), &bubble);
      // MakeBubble knows only the class; without this line PostLevelInitialize could not read the
      // right colour off the board.
      bubble->Type = type;
      return object;
    });
  });
  FillList<BoosterBubbleType>(bubblePool.BoosterBubblePools, holder, "Booster_", [width](BoosterBubbleType type) {
    return pf::TemplateBuilder([type, width](pf::GameObject* parent) { return MakeBoosterOf(parent, type, width); });
  });
  FillList<BlockerBubbleType>(bubblePool.BlockerBubblePools, holder, "Blocker_", [width](BlockerBubbleType type) {
    return pf::TemplateBuilder([type, width](pf::GameObject* parent) { return MakeBlocker(parent, type, width); });
  });
  FillList<CollectableBubbleType>(
      bubblePool.CollectableBubblePools, holder, "Collectable_", [width](CollectableBubbleType type) {
        return pf::TemplateBuilder([type, width](pf::GameObject* parent) {
          CollectableBubble* fish = nullptr;
          auto* object = MakeBubble<CollectableBubble>(parent, std::string(EnumName(type)), width, {0.4f, 0.8f, 1.0f},
                                                       pf::SpriteShape::Triangle, &fish);
          fish->Type = type;
          return object;
        });
      });
  FillList<CoverType>(bubblePool.CoverPools, holder, "Cover_", [width](CoverType type) {
    // None keeps entry 0 empty, so AddCover finds no pool for it and hangs nothing.
    if (type == CoverType::None) return pf::TemplateBuilder();
    return pf::TemplateBuilder([type, width](pf::GameObject* parent) { return MakeCover(parent, type, width); });
  });
  FillList<PurchasableBoosterBubbleType>(
      bubblePool.PurchasableBoosterBubblePools, holder, "Purchasable_", [width](PurchasableBoosterBubbleType type) {
        const pf::Color gold{1, 0.85f, 0.2f};
        switch (type) {
          case PurchasableBoosterBubbleType::SuperAim:
            return pf::TemplateBuilder();  // an aiming aid, not a bubble
          case PurchasableBoosterBubbleType::RainbowBubble:
            return pf::TemplateBuilder([width, gold](pf::GameObject* parent) {
              return MakeBubble<RainbowBoosterBubble>(parent, "RainbowBubbleBooster", width, gold,
                                                      pf::SpriteShape::Hexagon);
            });
          case PurchasableBoosterBubbleType::HorizontalBomb:
            return pf::TemplateBuilder([width, gold](pf::GameObject* parent) {
              return MakeBubble<HorizontalBombBoosterBubble>(parent, "HorizontalBombBooster", width, gold,
                                                             pf::SpriteShape::Square);
            });
          case PurchasableBoosterBubbleType::CircleBomb:
            return pf::TemplateBuilder([width, gold](pf::GameObject* parent) {
              return MakeBubble<BombBoosterBubble>(parent, "CircleBombBooster", width, gold, pf::SpriteShape::Circle);
            });
        }
        // A value without a case gets a null entry here, not a pool whose builder fails.
        return pf::TemplateBuilder();
      });
  bubblePool.EnergyBubblePool = MakePool(holder, "EnergyBubbles", [width](pf::GameObject* parent) {
    return MakeBubble<SpecialBubble>(parent, "EnergyBubble", width, {0.9f, 0.9f, 1.0f}, pf::SpriteShape::Hexagon);
  });
  bubblePool.LeafPool = MakePool(holder, "Leaves", [width](pf::GameObject* parent) { return MakeLeaf(parent, width); });

  pf::GameObject* fxHolder = fxPool.gameObject();
  // Fills one effect list. The tag is passed for its type alone, which picks the enumeration; its
  // value is unused. Types for which skip returns true get a null entry.
  auto effects = [&](PoolList& list, auto tag, const std::string& prefix, auto skip) {
    using E = decltype(tag);
    FillList<E>(list, fxHolder, prefix, [width, prefix, skip](E type) {
      if (skip(type)) return pf::TemplateBuilder();
      // prefix is copied as well: by the time an effect is built, the caller's temporary string
      // may be gone.
      return pf::TemplateBuilder([width, prefix, type](pf::GameObject* parent) {
        return MakeEffect(parent, prefix + std::string(EnumName(type)), width, pf::Color::White());
      });
    });
  };
  auto none = [](auto) { return false; };
  effects(fxPool.ColorBubbleParticlePools, ColorBubbleType{}, "FxColor_", none);
  // Iron bubbles have no burst; PlaceEffect answers their null pool with null.
  effects(fxPool.BlockerBubbleParticlePools, BlockerBubbleType{}, "FxBlocker_",
          [](BlockerBubbleType t) { return t == BlockerBubbleType::IronBubble; });
  effects(fxPool.BoosterBubbleParticlePools, BoosterBubbleType{}, "FxBooster_", none);
  effects(fxPool.CollectableBubbleParticlePools, CollectableBubbleType{}, "FxCollectable_", none);
  // None gets an effect pool here, unlike in CoverPools, where its entry is empty.
  effects(fxPool.CoverParticlePools, CoverType{}, "FxCover_", none);
  effects(fxPool.SpecialBubbleParticlePools, SpecialBubble::SpecialBubbleType{}, "FxSpecial_", none);
  fxPool.LeafParticlePool = MakePool(fxHolder, "FxLeaf", [width](pf::GameObject* parent) {
    return MakeEffect(parent, "FxLeaf", width, {0.3f, 0.7f, 0.3f});
  });
  fxPool.EnergyBubblePool = MakePool(fxHolder, "FxEnergy", [width](pf::GameObject* parent) {
    return MakeEffect(parent, "FxEnergy", width, {0.8f, 0.8f, 1.0f});
  });
}
