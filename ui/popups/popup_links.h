#pragma once
// What the popups ask of the economy: the shop item a quantity popup shows and the icon of a kind
// of thing it costs. Filled once by app/.
#include <string>

#include "foundation/links.h"
#include "platform/render/sprite.h"

// A shop item's texts as the quantity popup shows them.
struct PopupItemTexts {
  std::string title;
  std::string description;
};

struct PopupLinks : LinkTable {
  PopupLinks() : LinkTable("PopupLinks") {}

  // The texts of the item with this id; empty texts for an unknown one.
  Link<PopupItemTexts(int itemId)> itemLookup{*this, "itemLookup"};
  // The icon of an entity type (coins, diamonds, ...); null for none.
  Link<pf::SpritePtr(int entityType)> entitySprite{*this, "entitySprite"};

  static PopupLinks& Get() { return GameContext::Current().Links<PopupLinks>(); }
};
