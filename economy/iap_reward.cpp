/*
 * Converts reward records to and from JSON and decides which of them can be granted. FromJson
 * checks only that a record can be read, IsGrantable judges its content, and ListFromJson applies
 * both to each entry and gives up the whole list at the first bad one.
 */
#include "economy/iap_reward.h"

#include "platform/core/log.h"

std::string IapPack::IapReward::ToString() const {
  return std::string(EntityTypeName(entityType)) + ", id " + std::to_string(id) + ", entityName " + entityName +
         ", amount " + std::to_string(amount);
}

// Starts from a default reward and overwrites only the members present, so an empty object reads
// as Coin, id -1, amount 0.
std::optional<IapPack::IapReward> IapPack::IapReward::FromJson(const pf::Json& json) {
  if (!json.is_object()) return std::nullopt;
  IapReward reward;
  try {
    if (auto it = json.find("entityType"); it != json.end()) {
      if (it->is_number()) {
        // The range is tested before the cast, because a number outside the table of names would
        // make an EntityType that has no name.
        auto value = pf::JsonToInt<int>(*it);
        if (!value || *value < 0 || *value >= static_cast<int>(kEntityTypeNames.size())) {
          pf::Log::Error("reward with unknown kind " + it->dump());
          return std::nullopt;
        }
        reward.entityType = static_cast<EntityType>(*value);
      } else if (auto kind = EntityTypeFromName(it->get<std::string>())) {
        reward.entityType = *kind;
      } else {
        pf::Log::Error("reward with unknown kind " + it->dump());
        return std::nullopt;
      }
    }
    // Unlike the numbers below, a name of the wrong type is ignored and stays empty.
    if (auto it = json.find("entityName"); it != json.end() && it->is_string()) reward.entityName = it->get<std::string>();
    // A value that is not a number, or one that does not fit, refuses the reward.
    for (auto [key, out] : {std::pair{"id", &reward.id}, std::pair{"amount", &reward.amount}}) {
      // A missing key keeps its default, while one that is present but unreadable refuses the
      // whole record.
      auto it = json.find(key);
      if (it == json.end()) continue;
      auto value = pf::ReadJsonInt<int>(*it, std::string("reward record unreadable: ") + key);
      if (!value) return std::nullopt;
      *out = *value;
    }
  } catch (const pf::Json::exception& e) {
    pf::Log::Error(std::string("reward record unreadable: ") + e.what());
    return std::nullopt;
  }
  return reward;
}

// The kind is written as a number, which FromJson accepts as well as the name, so a written record
// can be read back.
pf::OrderedJson IapPack::IapReward::ToJson() const {
  pf::OrderedJson json;
  json["entityType"] = static_cast<int>(entityType);
  json["entityName"] = entityName;
  json["id"] = id;
  json["amount"] = amount;
  return json;
}

bool IapPack::IapReward::IsGrantable() const {
  if (amount < 0) return false;
  switch (entityType) {
    case EntityType::Character:
      return false;
    case EntityType::Skin:
      return !entityName.empty();
    case EntityType::Booster:
      return id >= 0 && id < 4;
    default:
      return true;
  }
}

// Errors give the position counted from 0, so the third entry is reported as reward 2.
std::optional<std::vector<IapPack::IapReward>> IapPack::IapReward::ListFromJson(const pf::Json& json,
                                                                               const std::string& assetName) {
  if (!json.is_array()) {
    pf::Log::Error(assetName + ": the reward list is not a list");
    return std::nullopt;
  }
  std::vector<IapReward> rewards;
  for (size_t i = 0; i < json.size(); ++i) {
    auto reward = FromJson(json[i]);
    if (!reward) {
      pf::Log::Error(assetName + ": reward " + std::to_string(i) + " is unreadable; the list is refused");
      return std::nullopt;
    }
    // IsGrantable would refuse this too. Testing it first lets the error name the allowed range.
    if (reward->amount < 0) {
      pf::Log::Error(assetName + ": reward " + std::to_string(i) + " (" + reward->ToString() +
                     ") has an amount outside 0..2147483647; the list is refused");
      return std::nullopt;
    }
    if (!reward->IsGrantable()) {
      pf::Log::Error(assetName + ": reward " + std::to_string(i) + " (" + reward->ToString() +
                     ") cannot be granted; the list is refused");
      return std::nullopt;
    }
    rewards.push_back(std::move(*reward));
  }
  return rewards;
}
