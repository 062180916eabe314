#pragma once
// Level statistics and top-list offers that the back-end did not take (a server that is down, no
// player id yet, no network), kept in one saved value until they can be sent. The queue holds at
// most one entry per statistics node and one per level's offers, kLimit of each; every change of
// it is one saved write, so a kill leaves the queue as it was before or after the change.
#include <optional>
#include <string>
#include <vector>

#include "online/firestore_manager.h"
#include "online/resource_manager.h"

namespace PendingLevelStats {

// The queue is saved as StatSaves::PendingStats.
constexpr size_t kLimit = 30;
// First passes kept per node (a player passes a level for the first time once).
constexpr size_t kBubblesLimit = 8;

// A node's change: counters to add, and the bubbles of each first pass for the running mean.
struct StatChange {
  // Counters only: first_pass_level_num and the mean follow from firstPassBubbles.
  MainLevelStatInfo counts;
  std::vector<int> firstPassBubbles;

  void ApplyTo(MainLevelStatInfo& info) const;
  bool Empty() const;
  bool operator==(const StatChange&) const = default;
};

struct StatEntry {
  std::string node;  // "level_stat/level_7"
  StatChange change;
};

// A level's results not yet offered to its top lists: the best score and the fewest shots.
struct OfferEntry {
  int level = 0;
  std::optional<Orvik::PassLevelData> score, shots;
};

struct Queue {
  std::vector<StatEntry> stats;
  std::vector<OfferEntry> offers;
  bool Empty() const { return stats.empty() && offers.empty(); }
};

// The saved queue; none, or an unreadable one (with an error line), is empty, and an unreadable
// entry is skipped.
Queue Load();
void Save(const Queue& queue);

// Adds the change to its node's entry; beyond the limit the oldest entry goes, with a warning.
void AddStat(const std::string& node, const StatChange& change);
// Takes a sent change (a part of the entry as it was) out of its node's entry.
void RemoveStat(const std::string& node, const StatChange& sent);
// Keeps the result for the lists it improved locally, in place of an older one.
void AddOffer(int level, const Orvik::PassLevelData& data, bool higherScore, bool fewerShots);
// Drops the level's kept result of the lists named when it equals the one offered.
void RemoveOffer(int level, const Orvik::PassLevelData& offered, bool fromScore, bool fromShots);

}  // namespace PendingLevelStats
