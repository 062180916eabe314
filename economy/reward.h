#pragma once
// Level rewards: coins, lives or items, granted at the end of a level.
#include <memory>
#include <string>

class Reward {
 public:
  virtual ~Reward() = default;

  int amount = 0;
  bool isRandomAmount = false;
  int randomAmountMin = 0;
  int randomAmountMax = 0;  // exclusive

  // amount, or a draw from randomAmountMin up to but not including randomAmountMax.
  int GetRewardAmount() const;
  // Grants floor(GetRewardAmount() * multiplier).
  virtual void GainReward(float multiplier);
  virtual std::string ToString() const { return "reward : " + std::to_string(amount); }

 protected:
  int Scaled(float multiplier) const;
};

class CoinReward final : public Reward {
 public:
  CoinReward() = default;
  explicit CoinReward(int coins) { amount = coins; }
  void GainReward(float multiplier) override;
  std::string ToString() const override { return "coinReward : " + std::to_string(amount); }
};

class HeartReward final : public Reward {
 public:
  HeartReward() = default;
  explicit HeartReward(int lives) { amount = lives; }
  void GainReward(float multiplier) override;
};

class ItemReward final : public Reward {
 public:
  ItemReward() = default;
  ItemReward(int item, int count) : itemId(item) { amount = count; }
  void GainReward(float multiplier) override;
  std::string ToString() const override {
    return "itemReward " + std::to_string(itemId) + " : " + std::to_string(amount);
  }

  int itemId = 0;
};

using RewardPtr = std::shared_ptr<Reward>;
