/*
 * Reads the event calendar from JSON and keeps the players' progress through an event's level
 * chains. Loading goes from the asset to its records and from each record to its products, quests
 * and chains, and the first problem refuses the whole calendar. Each reader writes only the end of
 * a sentence, and its caller puts in front which element it was, so the log names the exact place.
 * Chain progress is not held in these objects but in EventSaves, under the event's name and the
 * chain's index, so renaming an event or reordering its chains detaches the saved progress.
 */
#include "progression/events/event_data.h"

#include <set>

#include "foundation/udate_time.h"
#include "game/board/level_info.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "progression/events/event_saves.h"

namespace PellmoraKit {

// ---- Level chains ----

std::shared_ptr<LevelInfo> EventLevelSystem::EventLevelInfo::levelInfo() const {
  // Asks for the level by name on each call and keeps nothing in the record, so the calendar can
  // be loaded without loading its levels.
  return FileUtils::LoadLevel(levelName);
}

EventLevelSystem::LevelChainProgress EventLevelSystem::GetLevelChainProgress(int i) const {
  LevelChainProgress progress;
  progress.currentLevelIdx = EventSaves::ChainLevelIdx(eventName, i).Get();
  // At level 0 the chain counts as not begun: the saved bubble number is ignored and the full
  // supply is given, so a player without a save starts correctly. From level 1 on, the saved
  // remainder is used. A chain that does not exist reports 0 bubbles.
  if (progress.currentLevelIdx != 0)
    progress.remainBubbleNum = EventSaves::ChainRemainBubbles(eventName, i).Get();
  else
    progress.remainBubbleNum = HasChain(i) ? levelChains[static_cast<size_t>(i)].totalBubbleNum : 0;
  return progress;
}

// Const because only the saves change, not this object. Neither the index nor the numbers are
// checked here; ResetLevelChainProgress does check the index, as it needs the chain's supply.
void EventLevelSystem::SetLevelChainProgress(int i, int remainBubbleNum, int currentLevelIdx) const {
  EventSaves::ChainRemainBubbles(eventName, i).Set(remainBubbleNum);
  EventSaves::ChainLevelIdx(eventName, i).Set(currentLevelIdx);
}

void EventLevelSystem::ResetLevelChainProgress(int i) const {
  if (!HasChain(i)) return;
  SetLevelChainProgress(i, levelChains[static_cast<size_t>(i)].totalBubbleNum, 0);
}

// These are the same spellings that ReadChain accepts. The return after the switch covers a value
// outside the enum.
std::string EventLevelSystem::DifficultyName(Difficulty difficulty) {
  switch (difficulty) {
    case Difficulty::Normal:
      return "Normal";
    case Difficulty::Hard:
      return "Hard";
    case Difficulty::Extreme:
      return "Extreme";
  }
  return "Normal";
}

// ---- The asset ----

namespace {

// A missing key and a value of the wrong type are treated alike: "5" in quotes or 5.5 silently
// gives the fallback. Required numbers use a fallback that their range check then refuses, such as
// 0 for eventDuration.
int IntOr(const pf::Json& json, const char* key, int fallback) {
  auto it = json.find(key);
  return it != json.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

bool BoolOr(const pf::Json& json, const char* key, bool fallback) {
  auto it = json.find(key);
  return it != json.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// The numbers of a list of n to m numbers; nothing when it is not one.
std::optional<std::vector<float>> Numbers(const pf::Json& json, size_t n, size_t m) {
  // The length is checked before any value is read, so callers may index the first n entries
  // without looking again.
  if (!json.is_array() || json.size() < n || json.size() > m) return std::nullopt;
  std::vector<float> out;
  for (const pf::Json& v : json) {
    if (!v.is_number()) return std::nullopt;
    out.push_back(v.get<float>());
  }
  return out;
}

// Required texts use the empty fallback and are refused when it comes back, so a name given as a
// number is reported as missing.
std::string TextOr(const pf::Json& json, const char* key, const std::string& fallback = "") {
  auto it = json.find(key);
  return it != json.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Fills the chain as it goes and stops at the first problem, so after false the chain is half
// filled and must be dropped. In the returns below, the comma first stores the message and then
// yields false.
bool ReadChain(const pf::Json& json, EventLevelSystem::LevelChain& chain, std::string& error) {
  if (!json.is_object()) return error = "is not an object", false;
  chain.totalBubbleNum = IntOr(json, "totalBubbleNum", 0);
  if (chain.totalBubbleNum <= 0) return error = "has no bubble supply (totalBubbleNum)", false;
  const std::string difficulty = TextOr(json, "difficulty", "Normal");
  if (difficulty == "Normal") chain.difficulty = EventLevelSystem::Difficulty::Normal;
  else if (difficulty == "Hard") chain.difficulty = EventLevelSystem::Difficulty::Hard;
  else if (difficulty == "Extreme") chain.difficulty = EventLevelSystem::Difficulty::Extreme;
  else return error = "has an unknown difficulty \"" + difficulty + "\"", false;
  auto levels = json.find("levels");
  if (levels == json.end() || !levels->is_array() || levels->empty()) return error = "has no levels", false;
  for (const pf::Json& level : *levels) {
    EventLevelSystem::EventLevelInfo info;
    // A level is either just its name or an object with a name and a bubbleIncrement. An element
    // of any other type leaves the name empty and is refused below with the same message.
    if (level.is_string()) info.levelName = level.get<std::string>();
    else if (level.is_object()) {
      info.levelName = TextOr(level, "levelName");
      info.bubbleIncrement = IntOr(level, "bubbleIncrement", 0);
    }
    if (info.levelName.empty()) return error = "names a level without a name", false;
    chain.levels.push_back(info);
  }
  // Rewards are optional: a chain without the key pays nothing, but a key that holds something
  // other than a list is refused.
  if (auto rewards = json.find("rewards"); rewards != json.end()) {
    if (!rewards->is_array()) return error = "has a reward list that is not a list", false;
    for (const pf::Json& element : *rewards) {
      auto reward = IapPack::IapReward::FromJson(element);
      if (!reward) return error = "has an unreadable reward", false;
      // A skin is named by the rotation when the chain pays; every other record as it is.
      const bool rotatingSkin = reward->entityType == EntityType::Skin && reward->entityName.empty();
      // A skin without a name is let through unchecked because GetSkinReward gives it one later.
      // Everything else must be grantable now, so a bad reward shows up at loading and not when a
      // player finishes the chain.
      if (!rotatingSkin && !reward->IsGrantable()) return error = "has a reward that can't be granted: " + reward->ToString(), false;
      chain.rewards.push_back(*reward);
    }
  }
  return true;
}

bool ReadProduct(const pf::Json& json, EventProduct& product, std::string& error) {
  if (!json.is_object()) return error = "is not an object", false;
  product.productName = TextOr(json, "productName");
  if (product.productName.empty()) return error = "has no productName", false;
  // A product without an entityType is a coin product, while a name that is not known is refused.
  auto kind = EntityTypeFromName(TextOr(json, "entityType", "Coin"));
  if (!kind) return error = "has an unknown entityType", false;
  product.entityType = *kind;
  product.itemId = IntOr(json, "itemId", -1);
  product.amount = IntOr(json, "amount", 0);
  product.price = IntOr(json, "price", 0);
  product.purchaseLimit = IntOr(json, "purchaseLimit", -1);
  // A missing amount reads as 0 and is refused, but a missing price also reads as 0 and is
  // accepted. The lowest limit let through is -1, which is also what a product without one gets.
  if (product.amount <= 0 || product.price < 0 || product.purchaseLimit < -1)
    return error = "has an amount below 1, a negative price or a limit below -1", false;
  return true;
}

// Reads one event; its name comes first because the quests' label and the chains' saves need it.
// As in ReadChain, the record may be half filled after false.
bool ReadRecord(const pf::Json& json, EventData& data, std::string& error) {
  if (!json.is_object()) return error = "is not an object", false;
  data.eventName = TextOr(json, "eventName");
  if (data.eventName.empty()) return error = "has no eventName", false;
  const std::string start = TextOr(json, "eventStartDateTime");
  auto date = UDateTime::Parse(start);
  if (!date) return error = "has an unreadable eventStartDateTime \"" + start + "\"", false;
  // The start is moved into every year, so it must exist in every year.
  if (date->month == 2 && date->day == 29) return error = "starts on 29 February, which most years lack", false;
  data.eventStartDateTime = *date;
  // SetToSameYear also drops the milliseconds, so the stored start agrees with the one computed
  // for any year.
  data.eventStartDateTime.millisecond = 0;
  data.eventDuration = IntOr(json, "eventDuration", 0);
  if (data.eventDuration <= 0) return error = "has no eventDuration", false;
  // Falls back to the value the record was built with, so an event without its own template keeps
  // the default one. The sprite names below fall back to empty text.
  data.eventPopupTemplate = TextOr(json, "eventPopupTemplate", data.eventPopupTemplate);
  data.eventLevelScreenIcon = TextOr(json, "eventLevelScreenIcon");
  data.eventLevelButtonSprite = TextOr(json, "eventLevelButtonSprite");
  data.eventTokenSprite = TextOr(json, "eventTokenSprite");
  if (auto color = json.find("eventLevelCountdownTextColor"); color != json.end()) {
    auto c = Numbers(*color, 3, 4);
    if (!c) return error = "has a countdown colour that is not [r, g, b(, a)]", false;
    // The fourth number is optional: [1, 0.5, 0] is read as fully opaque.
    data.eventLevelCountdownTextColor = {(*c)[0], (*c)[1], (*c)[2], c->size() > 3 ? (*c)[3] : 1.f};
  }
  if (auto offset = json.find("eventLevelCountdownTextOffset"); offset != json.end()) {
    auto o = Numbers(*offset, 2, 2);
    if (!o) return error = "has a countdown offset that is not [x, y]", false;
    data.eventLevelCountdownTextOffset = {(*o)[0], (*o)[1]};
  }
  if (auto products = json.find("eventProducts"); products != json.end()) {
    if (!products->is_array()) return error = "has eventProducts that is not a list", false;
    std::set<std::string> names;
    for (const pf::Json& element : *products) {
      EventProduct product;
      // Each accepted product adds one name to the set, so its size is the index of the product
      // being read. The message grows outwards, for example to "product 2 has no productName".
      if (!ReadProduct(element, product, error)) return error = "product " + std::to_string(names.size()) + " " + error, false;
      if (!names.insert(product.productName).second) return error = "names product " + product.productName + " twice", false;
      data.eventProductSystem.eventProducts.push_back(product);
    }
  }
  if (auto quests = json.find("eventQuests"); quests != json.end()) {
    auto system = AchievementSystem::FromJson(*quests, "event " + data.eventName + " quests");
    if (!system) return error = "has unreadable eventQuests", false;
    // The quests are moved in whole. When they can't be read, the label passed above, with the
    // event's name in it, tells which event they belong to.
    data.eventQuestSystem = std::move(*system);
  }
  // Must be set, because the chain progress is saved under this name; without it, chains with the
  // same index in different events would share one save.
  data.eventLevelSystem.eventName = data.eventName;
  if (auto chains = json.find("levelChains"); chains != json.end()) {
    if (!chains->is_array()) return error = "has levelChains that is not a list", false;
    for (const pf::Json& element : *chains) {
      EventLevelSystem::LevelChain chain;
      // Taken before the chain is added, so it is the zero-based index of the chain now being
      // read, the same one that the progress methods take.
      const std::string index = std::to_string(data.eventLevelSystem.levelChains.size());
      if (!ReadChain(element, chain, error)) return error = "chain " + index + " " + error, false;
      data.eventLevelSystem.levelChains.push_back(std::move(chain));
    }
  }
  return true;
}

}  // namespace

std::optional<EventCalendarAsset> EventCalendarAsset::FromJson(const pf::Json& json, std::string& error) {
  if (!json.is_object()) {
    error = "the calendar is not an object";
    return std::nullopt;
  }
  // Every setting starts from its built-in default and is replaced only by a value of the right
  // type, so a calendar may list just the ones it changes.
  EventCalendarAsset asset;
  EventCalendarSettings& s = asset.settings;
  s.noEventCycle = BoolOr(json, "noEventCycle", s.noEventCycle);
  s.singleEventMonth = IntOr(json, "singleEventMonth", s.singleEventMonth);
  s.useEventDataEventTime = BoolOr(json, "useEventDataEventTime", s.useEventDataEventTime);
  s.eventAnnouncementDayNum = IntOr(json, "eventAnnouncementDayNum", s.eventAnnouncementDayNum);
  s.eventStartDateInMonth = IntOr(json, "eventStartDateInMonth", s.eventStartDateInMonth);
  s.eventDurationDayNum = IntOr(json, "eventDurationDayNum", s.eventDurationDayNum);
  s.eventShopExtraDurationDayNum = IntOr(json, "eventShopExtraDurationDayNum", s.eventShopExtraDurationDayNum);
  // The ranges are checked after the defaults are filled in, and also for settings that the chosen
  // mode does not use: singleEventMonth must be 1 to 12 even when the cycle runs every month.
  if (s.singleEventMonth < 1 || s.singleEventMonth > 12 || s.eventStartDateInMonth < 1 || s.eventStartDateInMonth > 31 ||
      s.eventDurationDayNum < 1 || s.eventShopExtraDurationDayNum < 0 || s.eventAnnouncementDayNum < 0) {
    error = "a setting is out of range (month 1-12, start day 1-31, a duration of at least 1 day, no negative days)";
    return std::nullopt;
  }
  auto records = json.find("eventDatas");
  // An empty list is refused too, since no event can run without a record.
  if (records == json.end() || !records->is_array() || records->empty()) {
    error = "no list \"eventDatas\" with at least one event";
    return std::nullopt;
  }
  std::set<std::string> names;
  for (const pf::Json& element : *records) {
    EventData data;
    if (!ReadRecord(element, data, error)) {
      // Completes the sentence begun by the readers, for example "event 1 chain 0 has no levels".
      // Events are counted from 0 in the order of the list.
      error = "event " + std::to_string(asset.eventDatas.size()) + " " + error;
      return std::nullopt;
    }
    // Names must be unique because FindEventData returns the first match and the saved chain
    // progress is kept by name.
    if (!names.insert(data.eventName).second) {
      error = "the event name " + data.eventName + " is given twice";
      return std::nullopt;
    }
    asset.eventDatas.push_back(std::move(data));
  }
  // The records stay in the order they were listed. EventCalendar's lookups need them by start
  // month, so they have to go through OrderEventDatas before use.
  return asset;
}

std::optional<EventCalendarAsset> EventCalendarAsset::Load(const std::string& key) {
  auto text = pf::Resources::LoadText(key + ".json");
  if (!text) {
    pf::Log::Error("event calendar " + key + ".json is missing: no event runs");
    return std::nullopt;
  }
  // With the last argument false, a syntax error throws nothing and gives a discarded value. That
  // is not an object, so FromJson refuses it and the log says that the calendar is not an object.
  pf::Json json = pf::Json::parse(*text, nullptr, false);
  std::string error;
  auto asset = FromJson(json, error);
  // Both failures end the same way, with one log entry and an empty result, so the caller only has
  // to handle having no calendar.
  if (!asset) pf::Log::Error("event calendar " + key + ".json refused, no event runs: " + error);
  return asset;
}

}  // namespace PellmoraKit
