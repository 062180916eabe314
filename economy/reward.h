#pragma once
// Level rewards and costs: coins, lives or items. They grant themselves at the end of a level,
// and as the materials of an upgrade they report what is owned, the gap, and consume themselves.
#include <memory>
#include <optional>
#include <string>

#include "economy/entity_type.h"
#include "platform/render/sprite.h"

struct EconomyChange;

// What is missing of a cost: kind, item id (0 when unused) and how many.
struct EntityGap {
  EntityType entityType = EntityType::Coin;
  int id = 0;
  int gap = 0;
  bool operator==(const EntityGap&) const = default;
};

class Reward {
 public:
  virtual ~Reward() = default;

  int amount = 0;
  bool isRandomAmount = false;
  int randomAmountMin = 0;
  int randomAmountMax = 0;  // exclusive

  // amount, or a draw from randomAmountMin up to but not including randomAmountMax.
  int GetRewardAmount() const;
  virtual std::string ToString() const { return "reward : " + std::to_string(amount); }
  virtual pf::SpritePtr GetSprite() const { return nullptr; }
  // Grants floor(GetRewardAmount() * multiplier), saved before returning; false when refused.
  bool GainReward(float multiplier);
  // Adds that grant to a change, to be committed with others (a level's rewards and the flag
  // that says they were paid); false (nothing added, an error line) when the amount is outside
  // 0..2^31-1. Nothing for the base reward.
  virtual bool AddTo(EconomyChange& change, float multiplier) const;
  // What a grant of amount with multiplier gives: the product rounded down; nothing outside
  // 0..2^31-1. Texts show the same number.
  static std::optional<int> ScaledAmount(int amount, float multiplier);
  virtual int GetOwnedAmount() const { return 0; }
  // The gap uses the fixed amount, never a draw.
  virtual EntityGap GetEntityGap() const { return {EntityType::Coin, 0, -1}; }
  bool IsConstraintSatisfied() const { return GetOwnedAmount() >= amount; }
  // Takes the fixed amount; false when nothing was taken.
  virtual bool ConsumeAmount(bool /*nonnegativeGuard*/) { return false; }
  // Names rewards of the same kind and item, for merging lists.
  virtual std::string GetTag() const { return ""; }

 protected:
  // floor(GetRewardAmount() * multiplier); nothing (an error line) outside 0..2^31-1.
  std::optional<int> Scaled(float multiplier) const;
};

class CoinReward final : public Reward {
 public:
  CoinReward() = default;
  explicit CoinReward(int coins) { amount = coins; }
  std::string ToString() const override { return "coinReward : " + std::to_string(amount); }
  pf::SpritePtr GetSprite() const override;
  bool AddTo(EconomyChange& change, float multiplier) const override;
  int GetOwnedAmount() const override;
  EntityGap GetEntityGap() const override { return {EntityType::Coin, 0, amount - GetOwnedAmount()}; }
  bool ConsumeAmount(bool nonnegativeGuard) override;
  std::string GetTag() const override { return "coin"; }
};

class HeartReward final : public Reward {
 public:
  HeartReward() = default;
  explicit HeartReward(int lives) { amount = lives; }
  pf::SpritePtr GetSprite() const override;
  bool AddTo(EconomyChange& change, float multiplier) const override;
  std::string GetTag() const override { return "heart"; }
};

class ItemReward final : public Reward {
 public:
  ItemReward() = default;
  ItemReward(int item, int count) : itemId(item) { amount = count; }
  std::string ToString() const override {
    return "itemReward " + std::to_string(itemId) + " : " + std::to_string(amount);
  }
  pf::SpritePtr GetSprite() const override;
  bool AddTo(EconomyChange& change, float multiplier) const override;
  int GetOwnedAmount() const override;
  EntityGap GetEntityGap() const override { return {EntityType::Item, itemId, amount - GetOwnedAmount()}; }
  bool ConsumeAmount(bool nonnegativeGuard) override;
  std::string GetTag() const override { return "item" + std::to_string(itemId); }

  int itemId = 0;
};

using RewardPtr = std::shared_ptr<Reward>;
