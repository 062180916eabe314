/*
 * Turns the JSON files of a resource folder into gacha pools and refuses those that could not be
 * drawn from. LoadAll passes each file to FromJson, where ReadPool fills a pool field by field
 * through Reader and finishes with Validate. The first problem found travels back as one error
 * text, and an empty text means success. Validate leans on YieldableRarities, which predicts the
 * rarities a draw can give, so that each has a released character when the pool is loaded.
 */
#include "characters/gacha/gacha_pool_info.h"

#include <algorithm>

#include "characters/roster/character_registry.h"
#include "game/board/enums.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"

// Lets Reader::Enum look up an EntityType by its name. The specialization has to stand before the
// first use that would instantiate the template for this type.
template <>
struct PellmoraKit::EnumNames<EntityType> {
  static constexpr std::array<std::string_view, 9> names = kEntityTypeNames;
};

namespace {

using PellmoraKit::EnumFromName;
using PellmoraKit::EnumName;

// A missing key counts as success and leaves the field at its default; only a value of the wrong
// kind fails. Both members are references, so a Reader must not outlive the JSON or the error text
// it was given.
struct Reader {
  const pf::Json& json;
  std::string& error;

  bool Text(const char* key, std::string& out) {
    auto it = json.find(key);
    if (it == json.end()) return true;
    if (!it->is_string()) return Fail(std::string(key) + " is not a text");
    out = it->get<std::string>();
    return true;
  }
  bool Int(const char* key, int& out) {
    auto it = json.find(key);
    if (it == json.end()) return true;
    auto n = pf::JsonToInt<int>(*it);
    if (!n) return Fail(std::string(key) + " is not a whole number: " + it->dump());
    out = *n;
    return true;
  }
  bool Bool(const char* key, bool& out) {
    auto it = json.find(key);
    if (it == json.end()) return true;
    if (!it->is_boolean()) return Fail(std::string(key) + " is not true or false");
    out = it->get<bool>();
    return true;
  }
  template <class E>
  bool Enum(const char* key, E& out) {
    auto it = json.find(key);
    if (it == json.end()) return true;
    // A value that is not a text becomes nullopt, so it fails in the same way as an unknown name.
    std::optional<E> value = it->is_string() ? EnumFromName<E>(it->get<std::string>()) : std::nullopt;
    if (!value) return Fail(std::string(key) + " is unknown: " + it->dump());
    out = *value;
    return true;
  }
  // Takes the value instead of a key, because it serves both the entries of the character list and
  // the single featured character.
  bool Character(const pf::Json& name, std::shared_ptr<CharacterData>& out) {
    if (!name.is_string()) return Fail("a character is not named by a text: " + name.dump());
    out = CharacterRegistry::Instance().GetCharacterData(name.get<std::string>());
    if (!out) return Fail("no character '" + name.get<std::string>() + "'");
    return true;
  }
  // Returns false so that a reader can store the reason and fail in one statement.
  bool Fail(std::string why) {
    error = std::move(why);
    return false;
  }
};

std::string RarityName(Rarity rarity) { return std::string(EnumName(rarity)); }

}  // namespace

// Filtered anew on each call, so a draw follows the registry's current view of what is released,
// not the one at load.
std::vector<std::shared_ptr<CharacterData>> GachaPoolInfo::GetReleasedCharacterPool() const {
  return CharacterRegistry::Instance().FilterUnreleasedCharacterData(characterPool);
}

// The pointer leads into rarityWeights and is valid only while that list is unchanged. Validate
// refuses duplicate rarities, so the first match is the only one.
const GachaPoolInfo::RarityWeight* GachaPoolInfo::FindRarityWeight(Rarity rarity) const {
  for (const auto& row : rarityWeights)
    if (row.rarity == rarity) return &row;
  return nullptr;
}

// Mirrors how GachaPanel draws, and must change along with its GetRarity and RarityAt. The
// guarantee needs a pass of its own: with weight 100 below it and 0 at it, the normal draw never
// gives the upper row, yet the filtered table totals 0 and gives exactly that one.
std::vector<Rarity> GachaPoolInfo::YieldableRarities() const {
  std::vector<Rarity> yieldable;
  auto add = [&](Rarity r) {
    if (std::find(yieldable.begin(), yieldable.end(), r) == yieldable.end()) yieldable.push_back(r);
  };
  // A row with weight can come out; when every weight is 0 the last row always does.
  auto addFrom = [&](const std::vector<RarityWeight>& rows) {
    int total = 0;
    for (const auto& row : rows) {
      total += row.weight;
      if (row.weight > 0) add(row.rarity);
    }
    if (total == 0 && !rows.empty()) add(rows.back().rarity);
  };
  addFrom(rarityWeights);
  if (hasTenGachaGuarantee) {
    std::vector<RarityWeight> guaranteed;
    for (const auto& row : rarityWeights)
      if (row.rarity >= tenGachaGuaranteeRarity) guaranteed.push_back(row);
    addFrom(guaranteed);
  }
  return yieldable;
}

std::string GachaPoolInfo::Validate() const {
  if (gachaPoolName.empty()) return "the pool has no name";
  if (entityType != EntityType::Coin && entityType != EntityType::Gem)
    return "the price is in " + std::string(EntityTypeName(entityType)) + ", not coins or diamonds";
  // The limit keeps the ten draw's price within an int: 214748364 * 10 = 2147483640, just under
  // the maximum of 2147483647.
  if (cost < 0 || cost > INT32_MAX / 10) return "the price " + std::to_string(cost) + " is out of range";
  if (rarityWeights.empty()) return "the rarity table is empty";
  // Summed in 64 bits so that the total itself cannot overflow before it is compared. The int sums
  // in YieldableRarities and GachaPanel::GetRarity depend on this limit.
  int64_t total = 0;
  for (size_t i = 0; i < rarityWeights.size(); ++i) {
    const auto& row = rarityWeights[i];
    if (row.weight < 0) return "rarity " + RarityName(row.rarity) + " has a negative weight";
    total += row.weight;
    if (row.repeatRewardAmount < 0) return "rarity " + RarityName(row.rarity) + " has a negative repeat reward";
    for (size_t j = 0; j < i; ++j)
      if (rarityWeights[j].rarity == row.rarity) return "rarity " + RarityName(row.rarity) + " occurs twice";
  }
  if (total > INT32_MAX) return "the weights add up beyond a whole number";
  if (hasTenGachaGuarantee &&
      std::none_of(rarityWeights.begin(), rarityWeights.end(),
                   [&](const RarityWeight& row) { return row.rarity >= tenGachaGuaranteeRarity; }))
    return "the guarantee of " + RarityName(tenGachaGuaranteeRarity) + " has no row at or above it";
  // Comes last because YieldableRarities expects weights that are not negative and whose sum fits
  // an int. An empty character pool is refused here too, since a table with rows yields at least
  // one rarity.
  const auto released = GetReleasedCharacterPool();
  for (Rarity rarity : YieldableRarities())
    if (std::none_of(released.begin(), released.end(), [&](const auto& c) { return c->rarity == rarity; }))
      return "rarity " + RarityName(rarity) + " can come out but no released character has it";
  return "";
}

namespace {

bool ReadPool(const pf::Json& json, GachaPoolInfo& pool, std::string& error) {
  using RarityWeight = GachaPoolInfo::RarityWeight;
  if (!json.is_object()) {
    error = "a pool is not an object";
    return false;
  }
  Reader read{json, error};
  // The chain stops at the first failure, so error keeps that reason. The name is read first,
  // which lets FromJson quote it when a later field fails.
  if (!read.Text("gachaPoolName", pool.gachaPoolName) || !read.Text("backgroundSprite", pool.backgroundSprite) ||
      !read.Enum("gachaType", pool.gachaType) || !read.Int("priority", pool.priority) ||
      !read.Enum("entityType", pool.entityType) || !read.Int("cost", pool.cost) ||
      !read.Bool("hasTenGachaGuarantee", pool.hasTenGachaGuarantee) ||
      !read.Enum("tenGachaGuaranteeRarity", pool.tenGachaGuaranteeRarity) ||
      !read.Bool("hasSRchanceDoubled", pool.hasSRchanceDoubled) || !read.Bool("isInEvent", pool.isInEvent))
    return false;
  // A missing list is read as an empty one and then refused by Validate.
  const pf::Json rows = json.value("rarityWeights", pf::Json::array());
  const pf::Json characters = json.value("characterPool", pf::Json::array());
  if (!rows.is_array() || !characters.is_array()) {
    error = "rarityWeights and characterPool must be lists";
    return false;
  }
  for (const pf::Json& entry : rows) {
    RarityWeight row;
    // Building the reader only binds references; no key is looked up until the entry has proved to
    // be an object.
    Reader rowReader{entry, error};
    if (!entry.is_object()) {
      error = "a rarity row is not an object: " + entry.dump();
      return false;
    }
    if (!rowReader.Enum("rarity", row.rarity) || !rowReader.Int("weight", row.weight) ||
        !rowReader.Int("repeatRewardItemId", row.repeatRewardItemId) ||
        !rowReader.Int("repeatRewardAmount", row.repeatRewardAmount))
      return false;
    pool.rarityWeights.push_back(row);
  }
  for (const pf::Json& name : characters) {
    std::shared_ptr<CharacterData> character;
    if (!read.Character(name, character)) return false;
    pool.characterPool.push_back(std::move(character));
  }
  // Optional: without the key the pointer stays null and the panel leaves its picture alone. A key
  // that is present must name a known character.
  if (auto it = json.find("topCharacterData"); it != json.end() && !read.Character(*it, pool.topCharacterData))
    return false;
  error = pool.Validate();
  return error.empty();
}

}  // namespace

// On failure the half-filled pool is dropped after lending its name to the message; the name is
// empty if reading failed before it was set.
std::optional<GachaPoolInfo> GachaPoolInfo::FromJson(const pf::Json& json, std::string& error) {
  GachaPoolInfo pool;
  if (ReadPool(json, pool, error)) return pool;
  error = "gacha pool '" + pool.gachaPoolName + "': " + error;
  return std::nullopt;
}

// A refused file is logged and skipped, so one bad pool does not keep the others from loading. The
// result follows the folder listing; priority is not applied here.
std::vector<GachaPoolInfo> GachaPoolInfo::LoadAll() {
  std::vector<GachaPoolInfo> pools;
  for (const auto& name : pf::Resources::List(kFolder)) {
    const std::string key = std::string(kFolder) + "/" + name;
    auto json = pf::Resources::LoadJson(key);
    // Set in advance because FromJson, which otherwise supplies the reason, does not run when the
    // file could not be parsed.
    std::string error = json ? "" : "not readable JSON";
    std::optional<GachaPoolInfo> pool = json ? FromJson(*json, error) : std::nullopt;
    if (!pool) {
      pf::Log::Error("refused " + key + ": " + error);
      continue;
    }
    pools.push_back(std::move(*pool));
  }
  return pools;
}
