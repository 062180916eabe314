/*
 * Keeps three layers of text values, in-app defaults, fetched and active, and turns them into
 * typed values on reading. Fetch only fills the fetched layer; Activate copies it into force, so
 * readers see no change until that call. The typed getters go through Read, which takes the text
 * from Value and hands it to the parser of the type. The state is one Store owned by the current
 * game context.
 */
#include "online/remote_config.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "foundation/game_context.h"
#include "platform/cloud/cloud.h"
#include "platform/core/json.h"
#include "platform/core/log.h"

namespace {

struct Store {
  std::map<std::string, std::string> defaults, fetched, active;
  bool fresh = false;  // fetched since the last activation
};

// The running game's configuration.
Store& Values() { return GameContext::Current().Own<Store>(); }

// A fetched value as text: text as it is, numbers and flags in their JSON form.
std::optional<std::string> AsText(const pf::Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean() || value.is_number()) return value.dump();
  return std::nullopt;
}

// A text that is found but does not parse ends the search: an active "abc" asked for as a number
// gives defaultValue, even if the in-app default under that key would parse.
template <class T>
T Read(const std::string& key, T defaultValue, const char* reader, std::optional<T> (*parse)(const std::string&)) {
  if (auto text = RemoteConfig::Value(key))
    if (auto value = parse(*text)) return *value;
  pf::Log::Warning(std::string("[FirebaseManager][") + reader + "] catch error: " + key);
  return defaultValue;
}

// Gives plain text the same parser signature, so GetString can go through Read.
std::optional<std::string> Same(const std::string& text) { return text; }

}  // namespace

void RemoteConfig::SetDefaults(const std::map<std::string, std::string>& defaults) { Values().defaults = defaults; }

void RemoteConfig::Fetch(pf::cloud::Cloud& cloud, std::function<void(bool, const std::string&)> done) {
  cloud.PostJson("/config/fetch", pf::Json::object(), [done](const pf::Json* body, const std::string& error) {
    auto finish = [&](bool ok, const std::string& why) {
      if (!ok) pf::Log::Warning("remote configuration: the fetch failed: " + why);
      if (done) done(ok, why);
    };
    if (!body) return finish(false, error);
    auto it = body->find("values");
    if (!body->is_object() || it == body->end() || !it->is_object()) return finish(false, "the reply has no values");
    // Filled aside and moved in whole, so a key the back-end no longer sends disappears and a
    // refused reply changes nothing.
    std::map<std::string, std::string> fetched;
    for (auto& [key, value] : it->items()) {
      if (auto text = AsText(value))
        fetched[key] = *text;
      else
        pf::Log::Warning("remote configuration: ignoring \"" + key + "\": not a text, number or flag");
    }
    Values().fetched = std::move(fetched);
    Values().fresh = true;
    finish(true, "");
  });
}

bool RemoteConfig::Activate() {
  Store& s = Values();
  if (!s.fresh) return false;
  // A replacement, not a merge: an active key missing from the new fetch falls back to its in-app
  // default.
  s.active = s.fetched;
  s.fresh = false;
  pf::Log::Info("remote configuration: " + std::to_string(s.active.size()) + " values in force");
  return true;
}

void RemoteConfig::Reset() { Values() = Store{}; }

std::optional<std::string> RemoteConfig::Value(const std::string& key) {
  const Store& s = Values();
  if (auto it = s.active.find(key); it != s.active.end()) return it->second;
  if (auto it = s.defaults.find(key); it != s.defaults.end()) return it->second;
  return std::nullopt;
}

std::optional<bool> RemoteConfig::ParseBool(const std::string& text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "true" || lower == "1") return true;
  if (lower == "false" || lower == "0") return false;
  return std::nullopt;
}

std::optional<long long> RemoteConfig::ParseLong(const std::string& text) {
  long long value = 0;
  // The whole text must be the number: "12" reads as 12, but "12px" stops at the p, and "1.5", "
  // 12" and "+5" are refused. A value out of range comes back as an error.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> RemoteConfig::ParseDouble(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan"; the finite test keeps them from the callers.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

bool RemoteConfig::GetBool(const std::string& key, bool defaultValue) {
  return Read<bool>(key, defaultValue, "GetRemoteConfigBool", ParseBool);
}
long long RemoteConfig::GetLong(const std::string& key, long long defaultValue) {
  return Read<long long>(key, defaultValue, "GetRemoteConfigLong", ParseLong);
}
double RemoteConfig::GetDouble(const std::string& key, double defaultValue) {
  return Read<double>(key, defaultValue, "GetRemoteConfigDouble", ParseDouble);
}
std::string RemoteConfig::GetString(const std::string& key, const std::string& defaultValue) {
  return Read<std::string>(key, defaultValue, "GetRemoteConfigString", Same);
}
