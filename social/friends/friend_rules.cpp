/*
 * Filters and formats plain data for the friend screens, with no state kept between calls.
 * Legalize copies the document and rebuilds its request and gift lists through Kept, while the
 * other functions turn timestamps or a nickname reply into a yes or no, a text or a map.
 */
#include "social/friends/friend_rules.h"

#include <algorithm>
#include <functional>
#include <set>

#include "foundation/localization.h"
#include "foundation/values.h"
#include "platform/core/log.h"

namespace FriendRules {

bool IsPlayerId(const std::string& text) { return Orvik::FireStoreManager::IsPlayerId(text); }

namespace {

// The ids of `from` that pass `keep`, each once, at most `limit`; the rest is logged as `what`.
Orvik::FirestoreUserData::Ids Kept(const Orvik::FirestoreUserData::Ids& from, size_t limit, const char* what,
                                   const std::function<bool(const std::string&)>& keep) {
  Orvik::FirestoreUserData::Ids kept;
  std::set<std::string> seen;
  for (const std::string& id : from) {
    // keep is asked first, so a refused id never enters seen; insert reports false for a repeat.
    if (!keep(id) || !seen.insert(id).second) {
      pf::Log::Warning(std::string("dropped the ") + what + " of \"" + id + "\": not a player we take it from");
      continue;
    }
    // Tested after the filter, so dropped ids use up none of the limit: with limit 2, a, a, b, c
    // keeps a and b.
    if (kept.size() >= limit) {
      pf::Log::Warning(std::string("dropped the ") + what + " of " + id + ": more than " + std::to_string(limit));
      continue;
    }
    kept.push_back(id);
  }
  return kept;
}

}  // namespace

Orvik::FirestoreUserData Legalize(const Orvik::FirestoreUserData& document, const std::string& ownUid) {
  Orvik::FirestoreUserData checked = document;
  // Both filters use this set in opposite ways: a friend cannot be a requester, and only a friend
  // can be a giver.
  const std::set<std::string> friends(document.FriendUids.begin(), document.FriendUids.end());
  checked.PendingFriendUids =
      Kept(document.PendingFriendUids, Values::FRIEND_REQUEST_LIMIT, "friend request", [&](const std::string& id) {
        return IsPlayerId(id) && id != ownUid && !friends.contains(id);
      });
  checked.GiftSentUids = Kept(document.GiftSentUids, Values::FRIEND_LIMIT, "gift", [&](const std::string& id) {
    return IsPlayerId(id) && id != ownUid && friends.contains(id);
  });
  return checked;
}

namespace {
// Rounds down for times before 1970 too: second -1 gives -86400 / 86400 = -1, where plain division
// would give day 0.
long long UtcDay(long long seconds) { return seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400; }
}  // namespace

bool IsSentToday(const std::optional<Orvik::Timestamp>& sentAt, const Orvik::Timestamp& now) {
  return sentAt && UtcDay(sentAt->seconds) == UtcDay(now.seconds);
}

std::string OnlineStatusText(const std::optional<Orvik::Timestamp>& lastOnline, const Orvik::Timestamp& now) {
  // A time the store has not assigned yet is being written now.
  const double seconds =
      lastOnline ? static_cast<double>(now.seconds - lastOnline->seconds) + (now.nanos - lastOnline->nanos) / 1e9 : 0;
  const double minutes = seconds / 60;
  // Clamped at 0, so a last online time ahead of now reads as online. For 7500 seconds whole is
  // 125, and 125 / 60 % 24 gives 2 hours.
  const long long whole = static_cast<long long>(std::max(0.0, seconds)) / 60;
  auto with = [](const char* token, long long n) {
    return Translations::Replace(Translations::Translate(token, token), {{"$prop", std::to_string(n)}});
  };
  if (minutes < 2) return Translations::Translate("Online", "Online");
  if (minutes < 60) return with("OnlineMinutesAgo", whole % 60);
  if (minutes < 1440) return with("OnlineHoursAgo", whole / 60 % 24);
  return with("OnlineDaysAgo", whole / 1440);
}

std::map<std::string, std::string> NicknamesById(const OrvikStat::BatchedUserBasicInfo& info) {
  std::map<std::string, std::string> names;
  // If an id occurs twice, the later nickname wins.
  for (const auto& pair : info.result) names[std::to_string(pair.uid)] = pair.nickname;
  return names;
}

}  // namespace FriendRules
