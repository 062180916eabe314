#pragma once
// Claiming friends' gifts, whichever button asks: the gift leaves the own document first and its
// coins are granted, in one saved change, only once the store has acknowledged that removal.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace FriendGifts {

// Claims the gifts of `senders` (all of the own document's when none are named). done gets the
// senders paid for; their coins (friendGiftCoinAmount each) are granted before it runs. A gift
// that is not there any more, whose claim is still out, or whose removal the store refused is not
// paid.
void Claim(const std::optional<std::vector<std::string>>& senders,
           std::function<void(const std::vector<std::string>& paidSenders)> done);

}  // namespace FriendGifts
