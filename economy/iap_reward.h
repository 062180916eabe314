#pragma once
// The universal reward record: purchases, mails, gifts, daily rewards, quests, events.
#include <optional>
#include <string>
#include <vector>

#include "economy/entity_type.h"
#include "platform/core/json.h"

class IapPack {
 public:
  struct IapReward {
    EntityType entityType = EntityType::Coin;
    std::string entityName;  // skin or character name; empty for the other kinds
    int id = -1;             // item id, booster index or title index; -1 when unused
    int amount = 0;

    IapReward() = default;
    IapReward(EntityType type, int rewardId, int rewardAmount) : entityType(type), id(rewardId), amount(rewardAmount) {}
    // A skin or character given by name.
    IapReward(EntityType type, std::string name) : entityType(type), entityName(std::move(name)), amount(1) {}

    bool operator==(const IapReward&) const = default;
    // "Coin, id -1, entityName , amount 5"
    std::string ToString() const;

    // {"entityType": 0 or "Coin", "entityName": "", "id": -1, "amount": 5}; missing members keep
    // their defaults, an unknown kind gives nothing.
    static std::optional<IapReward> FromJson(const pf::Json& json);
    pf::OrderedJson ToJson() const;
    // Whether the grant path can give this record (an amount of 0 or more; a character is given by
    // its own flag, a skin needs its name, a booster one of the four indexes).
    bool IsGrantable() const;
    // A list of records as a configuration asset holds it. A list that names a record the grant
    // path cannot give (a negative amount among them), or an unreadable record, is refused whole
    // with an error naming the asset and the record: nothing of it would be granted silently short.
    static std::optional<std::vector<IapReward>> ListFromJson(const pf::Json& json, const std::string& assetName);
  };
};
