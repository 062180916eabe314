#pragma once
// Settings of the back-end, read from the JSON file given with --config.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/wire.h"

namespace srv {

using LogFn = std::function<void(std::string_view line)>;
// Unix time in milliseconds.
using ClockFn = std::function<long long()>;
long long SystemClockMs();

struct ServerConfig {
  // Remote configuration values handed to every client.
  Json remote_values = Json::object();
  // Hub play time offered in the log-in reply.
  bool time_played_enable = true;
  int time_played_period = 60;
  int time_played_gems = 10;
  // Offset of each country's regional midnight from UTC, in minutes.
  std::map<std::string, int, std::less<>> region_offset_minutes{{"jp", 9 * 60}, {"us", -4 * 60}};
  // Secret that the analytics collect endpoint checks; empty accepts any.
  std::string measurement_secret;
  // Invitation links: the short link's host and the deep link's web host.
  std::string link_host = "https://pellmora.link";
  std::string web_host = "https://pellmora.game";
  int leaderboard_size = 50;
  // Most friends, and most incoming friend requests, a user document may hold; a write that grows
  // a list past its limit is refused, so concurrent senders cannot pass it.
  int friend_limit = 50;
  int friend_request_limit = 50;
  // Most invitation entries an inviter's user document holds.
  int invite_reward_limit = 10;
  // The reward of the invitation mail the back-end files for an inviter (the first entry; players
  // cannot send rewards to each other).
  Json mail_rewards_to_others = Json::array({{{"rewardType", "Gem"}, {"id", -1}, {"amount", 50}}});
  // The folder of the remote asset store served under "/remote_assets/" (its "manifest.json" and
  // the bundle files it names); empty serves none.
  std::string remote_assets_dir;
  // The token of the operators' path ("/admin/", admin.h); empty closes it. Never logged.
  std::string admin_token;
};

// Reads the settings; keys that are missing keep their defaults. A file that cannot be read or is
// not a JSON object gives the defaults and a log line.
ServerConfig LoadConfig(const std::string& file, const LogFn& log);
ServerConfig ConfigFromJson(const Json& json, const LogFn& log);

// Strict decimal integer (an optional leading "-"); false on anything else or overflow.
bool ParseInt(std::string_view text, long long& out);
// A number of a request as a whole number clamped to [lo, hi], checked before any cast: none for a
// value that is not a finite number. A fraction is cut towards zero.
std::optional<long long> ClampedInteger(const Json& value, long long lo, long long hi);
// Zero-padded decimal, so that keys sort by number.
std::string Padded(long long value, int width = 20);
// "2026-12-27T19:40:00.123Z"
std::string IsoTime(long long unix_ms);

}  // namespace srv
