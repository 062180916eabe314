/*
 * Turns the JSON settings file into a ServerConfig and holds the small number and time helpers.
 * LoadConfig reads and parses the file and passes the result to ConfigFromJson, which starts from
 * the defaults and overwrites a setting only when its key holds a usable value. A bad entry
 * therefore leaves its default standing and does not stop the load. The helpers keep no state.
 */
#include "server/core/config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace srv {

long long SystemClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

ServerConfig ConfigFromJson(const Json& j, const LogFn& log) {
  ServerConfig c;
  if (!j.is_object()) {
    if (log) log("config: not a JSON object, using the defaults");
    return c;
  }
  // get throws on a type mismatch before the assignment happens, so `into` still holds its default
  // afterwards.
  auto read = [&](const Json& obj, const char* key, auto& into) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    try {
      into = it->get<std::decay_t<decltype(into)>>();
    } catch (const std::exception&) {
      if (log) log(std::string("config: ignoring \"") + key + "\" of the wrong type");
    }
  };
  if (auto it = j.find("remote_config"); it != j.end()) {
    if (it->is_object())
      c.remote_values = *it;
    else if (log)
      log("config: \"remote_config\" is not an object");
  }
  if (auto it = j.find("time_played"); it != j.end() && it->is_object()) {
    read(*it, "enable", c.time_played_enable);
    read(*it, "period", c.time_played_period);
    read(*it, "gems", c.time_played_gems);
  }
  if (auto it = j.find("regions"); it != j.end() && it->is_object()) {
    for (auto& [k, v] : it->items()) {
      // Both bounds are inclusive: 840 and -840 pass, 841 does not. An accepted region is added to
      // the default offsets or replaces the one of the same name; the others stay.
      if (v.is_number_integer() && v.get<int>() >= -14 * 60 && v.get<int>() <= 14 * 60)
        c.region_offset_minutes[k] = v.get<int>();
      else if (log)
        log("config: ignoring region \"" + k + "\": the offset is not whole minutes within 14 hours");
    }
  }
  read(j, "measurement_secret", c.measurement_secret);
  read(j, "link_host", c.link_host);
  read(j, "web_host", c.web_host);
  read(j, "remote_assets_dir", c.remote_assets_dir);
  read(j, "admin_token", c.admin_token);
  read(j, "leaderboard_size", c.leaderboard_size);
  read(j, "friend_limit", c.friend_limit);
  read(j, "invite_reward_limit", c.invite_reward_limit);
  read(j, "friend_request_limit", c.friend_request_limit);
  if (auto it = j.find("mail_rewards_to_others"); it != j.end()) {
    if (it->is_array())
      c.mail_rewards_to_others = *it;
    else if (log)
      log("config: \"mail_rewards_to_others\" is not a list");
  }
  // A size out of range goes back to 50, not to the nearest bound: 0 and 5000 both give 50.
  if (c.leaderboard_size < 1 || c.leaderboard_size > 1000) c.leaderboard_size = 50;
  return c;
}

ServerConfig LoadConfig(const std::string& file, const LogFn& log) {
  std::ifstream in(file);
  if (!in) {
    if (log) log("config: cannot read " + file + ", using the defaults");
    return {};
  }
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = ParseJson(ss.str());
  if (j.is_discarded()) {
    if (log) log("config: " + file + " is not valid JSON, using the defaults");
    return {};
  }
  return ConfigFromJson(j, log);
}

bool ParseInt(std::string_view text, long long& out) {
  if (text.empty()) return false;
  // from_chars stops at the first character it cannot use, so the end is checked too: "12x" parses
  // as 12 but stops at "x", which gives false.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

std::optional<long long> ClampedInteger(const Json& value, long long lo, long long hi) {
  if (value.is_number_unsigned()) {
    auto v = value.get<unsigned long long>();
    // Compared while still unsigned, since a value above the signed maximum would turn negative in
    // the cast.
    return hi >= 0 && v > static_cast<unsigned long long>(hi) ? hi : std::clamp(static_cast<long long>(v), lo, hi);
  }
  if (value.is_number_integer()) return std::clamp(value.get<long long>(), lo, hi);
  if (!value.is_number_float()) return std::nullopt;
  double d = value.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  // Both bounds are tested before the last cast, which is undefined for a double out of range.
  // With hi = 25000, 1e30 gives 25000 and 12.9 gives 12.
  if (d <= static_cast<double>(lo)) return lo;
  if (d >= static_cast<double>(hi)) return hi;
  return static_cast<long long>(d);
}

std::string Padded(long long value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, value);
  return buf;
}

std::string IsoTime(long long unix_ms) {
  std::time_t secs = static_cast<std::time_t>(unix_ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  // For 1500 this prints "1970-01-01T00:00:01.500Z".
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(unix_ms % 1000));
  return buf;
}

}  // namespace srv
