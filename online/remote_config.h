#pragma once
// Remote configuration: in-app defaults, the values fetched from the back-end and the values in
// force. Readers ask for a typed value with their own default; before activation they get the
// in-app default, and a value missing everywhere or unreadable as the asked type gives the
// reader's default and an error line. One store per process, read on the main thread.
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace pf::cloud {
class Cloud;
}

class RemoteConfig {
 public:
  RemoteConfig() = delete;

  // Replaces the in-app defaults.
  static void SetDefaults(const std::map<std::string, std::string>& defaults);
  // Asks the back-end for its values ("/config/fetch"); done(ok, error) runs on the main thread.
  // A failed exchange or a reply without a "values" object keeps what was fetched before.
  static void Fetch(pf::cloud::Cloud& cloud, std::function<void(bool ok, const std::string& error)> done);
  // The fetched values come into force; false when nothing new was fetched.
  static bool Activate();
  // Forgets everything (tests).
  static void Reset();

  // The active value, else the in-app default, as text.
  static std::optional<std::string> Value(const std::string& key);

  // Readers as the analytics facade names them (its log lines name it).
  static bool GetBool(const std::string& key, bool defaultValue);
  static long long GetLong(const std::string& key, long long defaultValue);
  static double GetDouble(const std::string& key, double defaultValue);
  static std::string GetString(const std::string& key, const std::string& defaultValue);

  // Parsing of one text; nothing when it does not read as the type.
  static std::optional<bool> ParseBool(const std::string& text);
  static std::optional<long long> ParseLong(const std::string& text);
  static std::optional<double> ParseDouble(const std::string& text);
};
