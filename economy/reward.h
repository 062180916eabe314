#pragma once
// Level rewards: coins, lives or items. These records hold what a reward is; granting it belongs
// to the item manager.
#include <memory>

class Reward {
 public:
  virtual ~Reward() = default;

  int amount = 0;
  bool isRandomAmount = false;
  int randomAmountMin = 0;
  int randomAmountMax = 0;
};

class CoinReward final : public Reward {
 public:
  CoinReward() = default;
  explicit CoinReward(int coins) { amount = coins; }
};

class HeartReward final : public Reward {
 public:
  HeartReward() = default;
  explicit HeartReward(int lives) { amount = lives; }
};

class ItemReward final : public Reward {
 public:
  ItemReward() = default;
  ItemReward(int item, int count) : itemId(item) { amount = count; }

  int itemId = 0;
};

using RewardPtr = std::shared_ptr<Reward>;
