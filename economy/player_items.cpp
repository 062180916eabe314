/*
 * Turns the item catalogue and the player's holdings into C++ records and back to JSON. Every
 * field goes through one tolerant reader, so a missing or misfitting member keeps its default and
 * does not cost the whole record. The catalogue keeps icon keys in a list beside the items, joined
 * by id, while the player's entries hold full item copies and are written out again as text.
 * Lookups are linear and return the first match, or null or an empty string when there is none.
 */
#include "economy/player_items.h"

#include <type_traits>

#include "platform/core/log.h"

namespace {
// An absent key is silent, while a present value that does not fit logs a warning. In both cases
// out is left untouched, so the caller must have set the default beforehand.
template <class T>
void Read(const pf::Json& json, const char* key, T& out) {
  auto it = json.find(key);
  if (it == json.end()) return;
  // bool counts as an integral type in C++, so it is excluded here and takes the get path with the
  // strings.
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    // Checked: a cast of 2.5 or 1e30 to an int would be undefined.
    if (auto value = pf::JsonToInt<T>(*it)) {
      out = *value;
      return;
    }
  } else {
    try {
      out = it->get<T>();
      return;
    } catch (const pf::Json::exception&) {
    }
  }
  pf::Log::Warning(std::string("item member ") + key + " is not a fitting value; default kept");
}
}  // namespace

Item Item::FromJson(const pf::Json& json) {
  Item item;
  if (!json.is_object()) return item;
  Read(json, "id", item.id);
  Read(json, "title", item.title);
  Read(json, "value", item.value);
  Read(json, "description", item.description);
  Read(json, "stackable", item.stackable);
  Read(json, "rarity", item.rarity);
  Read(json, "slug", item.slug);
  return item;
}

pf::OrderedJson Item::ToJson() const {
  pf::OrderedJson json;
  json["id"] = id;
  json["title"] = title;
  json["value"] = value;
  json["description"] = description;
  json["stackable"] = stackable;
  json["rarity"] = rarity;
  json["slug"] = slug;
  // This member is constant and Item::FromJson does not read it, so loading and saving again gives
  // the same text.
  json["sprite"] = pf::OrderedJson{{"instanceID", 0}};
  return json;
}

const Item* ItemSystem::FetchItemById(int id) const {
  for (const auto& item : items)
    if (item.id == id) return &item;
  // The pointer aims into the items vector and is valid only until that vector is changed.
  return nullptr;
}

ItemSystem ItemSystem::FromJson(const pf::Json& json) {
  ItemSystem system;
  if (auto it = json.find("items"); json.is_object() && it != json.end() && it->is_array())
    for (const auto& entry : *it) {
      // An entry that is not an object still becomes a record, with the default id -1. The push
      // comes first because the sprite key below is filed under the id just read.
      system.items.push_back(Item::FromJson(entry));
      if (auto sprite = entry.find("sprite"); sprite != entry.end() && sprite->is_string())
        system.spriteKeys.emplace_back(system.items.back().id, sprite->get<std::string>());
    }
  return system;
}

std::string ItemSystem::SpriteKeyOf(int id) const {
  for (const auto& [itemId, key] : spriteKeys)
    if (itemId == id) return key;
  return "";
}

PlayerItems::ItemStatus* PlayerItems::GetItemStatus(int id) {
  for (auto& status : itemStatuses)
    if (status.item.id == id) return &status;
  return nullptr;
}

const PlayerItems::ItemStatus* PlayerItems::GetItemStatus(int id) const {
  // The non-const overload only searches, so nothing is written through the cast, and the caller
  // gets a pointer to const again.
  return const_cast<PlayerItems*>(this)->GetItemStatus(id);
}

std::string PlayerItems::ToFileText() const {
  pf::OrderedJson list = pf::OrderedJson::array();
  for (const auto& status : itemStatuses) {
    pf::OrderedJson entry;
    entry["item"] = status.item.ToJson();
    entry["amount"] = status.amount;
    list.push_back(std::move(entry));
  }
  pf::OrderedJson root;
  root["itemStatuses"] = std::move(list);
  return root.dump() + "\n";
}

std::optional<PlayerItems> PlayerItems::FromFileText(const std::string& text) {
  std::string error;
  std::optional<pf::Json> parsed = pf::TryParseJson(text, error);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const pf::Json& json = *parsed;
  PlayerItems items;
  auto list = json.find("itemStatuses");
  // An object without the list is a valid record of a player who owns nothing; a list of the wrong
  // type refuses the whole text.
  if (list == json.end()) return items;
  if (!list->is_array()) return std::nullopt;
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    ItemStatus status;
    // Without an "item" member the entry stays in the list with the default id -1.
    if (auto it = entry.find("item"); it != entry.end()) status.item = Item::FromJson(*it);
    Read(entry, "amount", status.amount);
    if (status.amount < 0) {
      // Would block every later grant of the item: a count below 0 means none.
      pf::Log::Warning("item " + std::to_string(status.item.id) + " is stored with amount " +
                       std::to_string(status.amount) + "; read as 0");
      status.amount = 0;
    }
    items.itemStatuses.push_back(std::move(status));
  }
  return items;
}
