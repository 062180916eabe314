#include "economy/iap_reward.h"

#include "platform/core/log.h"

std::string IapPack::IapReward::ToString() const {
  return std::string(EntityTypeName(entityType)) + ", id " + std::to_string(id) + ", entityName " + entityName +
         ", amount " + std::to_string(amount);
}

std::optional<IapPack::IapReward> IapPack::IapReward::FromJson(const pf::Json& json) {
  if (!json.is_object()) return std::nullopt;
  IapReward reward;
  try {
    if (auto it = json.find("entityType"); it != json.end()) {
      if (it->is_number()) {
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
    if (auto it = json.find("entityName"); it != json.end() && it->is_string()) reward.entityName = it->get<std::string>();
    // A value that is not a number, or one that does not fit, refuses the reward.
    for (auto [key, out] : {std::pair{"id", &reward.id}, std::pair{"amount", &reward.amount}}) {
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

pf::OrderedJson IapPack::IapReward::ToJson() const {
  pf::OrderedJson json;
  json["entityType"] = static_cast<int>(entityType);
  json["entityName"] = entityName;
  json["id"] = id;
  json["amount"] = amount;
  return json;
}
