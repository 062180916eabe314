#pragma once
// The rules of the friend screens that need no screen: which ids are players, what of another
// player's writes is shown or paid, whether today's gift was sent, and the online-status text.
#include <map>
#include <string>

#include "online/firestore_manager.h"
#include "online/orvik_stat.h"

namespace FriendRules {

// Digits only, 1 to FireStoreManager::kMaxPlayerIdLength of them.
bool IsPlayerId(const std::string& text);
// The beginning of a player id for the prefix search: the same rule.
inline bool IsPlayerIdPrefix(const std::string& text) { return IsPlayerId(text); }

// The own document as the screens may trust it. Its requests and gifts are other players' writes:
// a request is kept once, from a player id that is neither the own id nor a friend, at most
// FRIEND_REQUEST_LIMIT of them; a gift once, from a friend, at most FRIEND_LIMIT of them. What is
// dropped gets a log line.
Orvik::FirestoreUserData Legalize(const Orvik::FirestoreUserData& document, const std::string& ownUid);

// Whether the gift to a friend sent at `sentAt` was sent on the UTC date of `now`.
bool IsSentToday(const std::optional<Orvik::Timestamp>& sentAt, const Orvik::Timestamp& now);
// "Online", or how long ago in minutes, hours or days, from the last online time.
std::string OnlineStatusText(const std::optional<Orvik::Timestamp>& lastOnline, const Orvik::Timestamp& now);

// The nickname reply as a map from the decimal player id to the full nickname.
std::map<std::string, std::string> NicknamesById(const OrvikStat::BatchedUserBasicInfo& info);

}  // namespace FriendRules
