#pragma once
// The developer's snapshot of the local save: the statistics counters, the profile texts, the owned
// characters and the items record, as JSON for the log.
#include <map>
#include <string>
#include <vector>

#include "economy/player_items.h"
#include "platform/core/json.h"

namespace PellmoraKit {

class GameStatistics {
 public:
  // A counter as saved: its key, the full name of its type and its text.
  struct PreferenceKeyValuePair {
    std::string key;
    std::string typeStr;
    std::string valueStr;
  };
  static constexpr const char* kIntType = "System.Int32";

  std::vector<PreferenceKeyValuePair> preferenceKeyValuePairs;

  virtual ~GameStatistics() = default;
  // One pair per key of Values::gameStatisticsKeys, in that order; an unsaved counter reads 0.
  void Setup();
  // The pairs by key, converted back (a later pair wins); once.
  void Init();
  const std::map<std::string, int>& Dict() const { return dict; }
  pf::OrderedJson ToJson() const;
  virtual std::string ToString() const { return ToJson().dump(); }

 private:
  std::map<std::string, int> dict;
  bool initialized = false;
};

class PlayerData {
 public:
  GameStatistics gameStatistics;
  std::string playerAvatarIconName, playerNickName, currentTitleName;
  std::vector<std::string> ownedCharacterNames;
  // The economy's items record itself; empty before Setup.
  const PlayerItems* playerItems = nullptr;

  virtual ~PlayerData() = default;
  void Setup();
  virtual std::string ToString() const;
};

}  // namespace PellmoraKit
