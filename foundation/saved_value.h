#pragma once
// A saved value: one preference key with its type and default, written once where the subsystem
// that owns it lists its keys (progress, balances, flags, ...). Reads and writes go to the
// preferences of the running game's data folder. Stored keys and formats never change: a flag is
// the integer 0 or 1, as it always was.
#include <string>
#include <type_traits>
#include <utility>

#include "platform/storage/prefs.h"

template <class T>
class SavedValue {
  static_assert(std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
                    std::is_same_v<T, std::string>,
                "a saved value is an int, a float, a flag or a text");

 public:
  SavedValue(std::string key, T fallback) : key_(std::move(key)), fallback_(std::move(fallback)) {}

  const std::string& key() const { return key_; }
  const T& fallback() const { return fallback_; }

  T Get() const {
    if constexpr (std::is_same_v<T, int>) return pf::PlayerPrefs::GetInt(key_, fallback_);
    else if constexpr (std::is_same_v<T, float>) return pf::PlayerPrefs::GetFloat(key_, fallback_);
    else if constexpr (std::is_same_v<T, bool>) return pf::PlayerPrefs::GetInt(key_, fallback_ ? 1 : 0) != 0;
    else return pf::PlayerPrefs::GetString(key_, fallback_);
  }
  void Set(const T& value) const {
    if constexpr (std::is_same_v<T, int>) pf::PlayerPrefs::SetInt(key_, value);
    else if constexpr (std::is_same_v<T, float>) pf::PlayerPrefs::SetFloat(key_, value);
    else if constexpr (std::is_same_v<T, bool>) pf::PlayerPrefs::SetInt(key_, value ? 1 : 0);
    else pf::PlayerPrefs::SetString(key_, value);
  }
  bool Exists() const { return pf::PlayerPrefs::HasKey(key_); }
  void Delete() const { pf::PlayerPrefs::DeleteKey(key_); }

 private:
  std::string key_;
  T fallback_;
};
