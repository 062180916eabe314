#pragma once
// The look of the shop's cells and of the store purchase button, on the popups' look.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"

namespace pf {
class ParticleEmitter;
}
namespace PellmoraKit {
class IapPurchaseButton;
class PurchasableItem;
class PurchasableItemPack;
class ProductRenderer;
}  // namespace PellmoraKit

namespace ShopLook {

constexpr pf::Vec2 kDiamondCell{300, 400};
constexpr pf::Vec2 kPackCell{960, 460};
constexpr pf::Vec2 kProductCell{220, 290};

// A green button that shows the store's price of the product and buys it when pressed.
PellmoraKit::IapPurchaseButton* AddPurchaseButton(pf::GameObject* parent, const std::string& name,
                                                  const std::string& storeId, pf::Vec2 center, pf::Vec2 size);
// A burst of sparkles at a point of the parent, played on demand.
pf::ParticleEmitter* AddSparkles(pf::GameObject* parent, pf::Vec2 at, pf::Color color);
// The diamond pictures a diamond cell chooses from by its CoinIcon: a gem, a pile, a chest.
std::vector<pf::SpritePtr> DiamondIcons();
// A diamond product's cell: badges, picture, amount and the price button (bought through
// PurchaseManager).
PellmoraKit::PurchasableItem* BuildDiamondCell(pf::GameObject* parent);
// A pack's cell: title, its rewards in a row and the store purchase button.
PellmoraKit::PurchasableItemPack* BuildPackCell(pf::GameObject* parent);
// An item-shop cell: the item, and a button with the currency and the price.
PellmoraKit::ProductRenderer* BuildProductCell(pf::GameObject* parent);

}  // namespace ShopLook
