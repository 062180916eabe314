/*
 * Turns friends' gifts into coins: ResourceManager claims them and names the senders paid for,
 * then the callback grants the coins and passes the list to done.
 */
#include "social/friends/friend_gifts.h"

#include "economy/item_manager.h"
#include "foundation/values.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"

namespace FriendGifts {

void Claim(const std::optional<std::vector<std::string>>& senders,
           std::function<void(const std::vector<std::string>&)> done) {
  ResourceManager* resources = ResourceManager::Instance();
  if (!resources) {
    if (done) done({});
    return;
  }
  resources->ClaimGifts(senders, [done](const std::vector<std::string>& paid) {
    std::vector<std::string> granted = paid;
    if (!paid.empty()) {
      // One reward covers the batch: three senders give 3 * friendGiftCoinAmount.
      const int coins = static_cast<int>(paid.size()) * Values::friendGiftCoinAmount;
      ItemManager* items = ItemManager::Instance();
      if (!items || !items->GetIapRewards({IapPack::IapReward(EntityType::Coin, -1, coins)})) {
        pf::Log::Error("the coins of " + std::to_string(paid.size()) + " claimed gifts could not be granted");
        // done must not name senders whose coins were not granted.
        granted.clear();
      }
    }
    if (done) done(granted);
  });
}

}  // namespace FriendGifts
