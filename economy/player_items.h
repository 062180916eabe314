#pragma once
// Items: the catalogue of every item that exists and what the player owns, kept in the file
// "playerItems.json" of the persistent data folder.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/json.h"

struct Item {
  int id = -1;
  std::string title;        // translation token of the name
  int value = 0;            // effect value, e.g. experience points
  std::string description;  // fallback description text
  bool stackable = true;
  int rarity = 0;
  std::string slug;

  bool operator==(const Item&) const = default;
  // Missing members keep their defaults; members of the wrong type too.
  static Item FromJson(const pf::Json& json);
  // The file's member order; the icon reference is written as {"instanceID": 0}.
  pf::OrderedJson ToJson() const;
};

// The item catalogue.
class ItemSystem {
 public:
  std::vector<Item> items;
  // Art key of each item's icon (the catalogue's "sprite"), by id.
  std::vector<std::pair<int, std::string>> spriteKeys;
  // The first record with the id, or nothing.
  const Item* FetchItemById(int id) const;
  std::string SpriteKeyOf(int id) const;
  // {"items": [...]}; each item may name its icon by art key in "sprite".
  static ItemSystem FromJson(const pf::Json& json);
};

class PlayerItems {
 public:
  struct ItemStatus {
    Item item;  // a copy of the catalogue record taken when the entry was made
    int amount = 0;
    ItemStatus() = default;
    ItemStatus(Item i, int a) : item(std::move(i)), amount(a) {}
    bool operator==(const ItemStatus&) const = default;
  };

  // In order of first acquisition; entries are never removed.
  std::vector<ItemStatus> itemStatuses;

  ItemStatus* GetItemStatus(int id);
  const ItemStatus* GetItemStatus(int id) const;

  // The file text: one line of JSON and a line break.
  std::string ToFileText() const;
  // Nothing when the text is not a PlayerItems record.
  static std::optional<PlayerItems> FromFileText(const std::string& text);
};
