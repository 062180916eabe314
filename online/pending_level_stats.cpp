/*
 * Keeps unsent level statistics and top-list results as one saved JSON text. No queue stays in
 * memory between calls: an add or remove loads it, finds the entry by node or level, changes it
 * and saves the whole queue again. Loading checks what it reads field by field, so the limits used
 * when adding and when reading must agree. A removal is told what was sent, so that what was added
 * to the entry meanwhile can stay.
 */
#include "online/pending_level_stats.h"

#include <algorithm>
#include <array>

#include "online/online_saves.h"
#include "platform/core/json.h"
#include "platform/core/log.h"

using pf::Json;

namespace PendingLevelStats {

namespace {

// The counters of a record, by name; first passes are counted by their bubbles instead.
using Counter = int MainLevelStatInfo::*;
// Applying, adding, subtracting, the zero test, saving and reading all walk this table, so a
// counter left out of it is neither sent nor kept. The names are also the saved JSON keys: after a
// rename, counts saved under the old name are ignored.
constexpr std::array<std::pair<const char*, Counter>, 8> kCounters = {{
    {"user_attempt_num", &MainLevelStatInfo::user_attempt_num},
    {"user_pass_num", &MainLevelStatInfo::user_pass_num},
    {"total_attempt_num", &MainLevelStatInfo::total_attempt_num},
    {"total_pass_num", &MainLevelStatInfo::total_pass_num},
    {"continue_level_user_num", &MainLevelStatInfo::continue_level_user_num},
    {"total_continue_level_num", &MainLevelStatInfo::total_continue_level_num},
    {"one_shot_trial_user_num", &MainLevelStatInfo::one_shot_trial_user_num},
    {"one_shot_pass_user_num", &MainLevelStatInfo::one_shot_pass_user_num},
}};

// A count kept for later: a whole number from 0 to this.
constexpr int kCountLimit = 1'000'000;

Json ToJson(const Orvik::PassLevelData& d) {
  return {{"Uid", d.Uid},           {"CharacterName", d.CharacterName}, {"CharacterLevel", d.CharacterLevel},
          {"SkillLevel", d.SkillLevel}, {"Score", d.Score},             {"OperationNum", d.OperationNum}};
}

bool ReadText(const Json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Both bounds are inclusive, and out is written only on success. A missing key, a value that does
// not convert and one out of range all give false.
bool ReadInt(const Json& j, const char* key, int& out, int low = 0, int high = kCountLimit) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  auto n = pf::JsonToInt<int>(*it);
  if (!n || *n < low || *n > high) return false;
  out = *n;
  return true;
}

// All six fields must be present, or there is no result. Score may run to 1,000,000,000 either
// way, which still fits a 32-bit int.
std::optional<Orvik::PassLevelData> ReadData(const Json& j) {
  Orvik::PassLevelData d;
  if (!j.is_object() || !ReadText(j, "Uid", d.Uid) || !ReadText(j, "CharacterName", d.CharacterName) ||
      !ReadInt(j, "CharacterLevel", d.CharacterLevel, -kCountLimit) || !ReadInt(j, "SkillLevel", d.SkillLevel, -kCountLimit) ||
      !ReadInt(j, "Score", d.Score, -kCountLimit * 1000, kCountLimit * 1000) ||
      !ReadInt(j, "OperationNum", d.OperationNum, -kCountLimit, kCountLimit))
    return std::nullopt;
  return d;
}

// One bad part rejects the whole entry, but a counter may be missing, since Save leaves out zeros.
std::optional<StatEntry> ReadStat(const Json& j) {
  StatEntry e;
  if (!j.is_object() || !ReadText(j, "node", e.node) || e.node.empty()) return std::nullopt;
  auto counts = j.find("counts");
  auto bubbles = j.find("bubbles");
  if (counts == j.end() || !counts->is_object() || bubbles == j.end() || !bubbles->is_array() ||
      bubbles->size() > kBubblesLimit)
    return std::nullopt;
  for (auto [name, counter] : kCounters)
    if (counts->contains(name) && !ReadInt(*counts, name, e.change.counts.*counter)) return std::nullopt;
  for (const Json& b : *bubbles) {
    auto n = pf::JsonToInt<int>(b);
    if (!n || *n < 0 || *n > kCountLimit) return std::nullopt;
    e.change.firstPassBubbles.push_back(*n);
  }
  return e;
}

std::optional<OfferEntry> ReadOffer(const Json& j) {
  OfferEntry e;
  if (!j.is_object() || !ReadInt(j, "level", e.level)) return std::nullopt;
  // A missing or null result just leaves its slot empty; one that is present but malformed rejects
  // the whole offer.
  for (auto [key, slot] : {std::pair{"score", &e.score}, std::pair{"shots", &e.shots}}) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) continue;
    *slot = ReadData(*it);
    if (!*slot) return std::nullopt;
  }
  if (!e.score && !e.shots) return std::nullopt;
  return e;
}

// New entries are appended, so the front is the oldest. An entry that is updated keeps its place,
// so age counts from when it was first added.
template <class Entry>
void Bound(std::vector<Entry>& entries, const char* what) {
  while (entries.size() > kLimit) {
    pf::Log::Warning(std::string("too many ") + what + " waiting for the back-end; the oldest is dropped");
    entries.erase(entries.begin());
  }
}

}  // namespace

// Adds on top of what info holds, so applying the same change twice counts it twice.
void StatChange::ApplyTo(MainLevelStatInfo& info) const {
  for (auto [name, counter] : kCounters) info.*counter += counts.*counter;
  for (int bubbles : firstPassBubbles) info.UpdateFirstPassBubbleNum(bubbles);
}

// Fields of counts outside the table, such as first_pass_level_num, do not make a change
// non-empty.
bool StatChange::Empty() const {
  return firstPassBubbles.empty() &&
         std::all_of(kCounters.begin(), kCounters.end(), [this](const auto& c) { return counts.*(c.second) == 0; });
}

Queue Load() {
  Queue queue;
  const auto& kept = StatSaves::PendingStats();
  if (!kept.Exists()) return queue;
  std::string error;
  std::optional<Json> saved = pf::TryParseJson(kept.Get(), error);
  // Only the returned queue is empty here; the unreadable text stays stored until the next Save.
  if (!saved || !saved->is_object()) {
    pf::Log::Error("the level statistics waiting for the back-end could not be read; they are dropped");
    return queue;
  }
  size_t skipped = 0;
  // Returns a copy of the array, or an empty one when the key is missing or holds something else,
  // so the loops below need no checks.
  auto list = [&saved](const char* key) {
    auto it = saved->find(key);
    return it != saved->end() && it->is_array() ? *it : Json::array();
  };
  for (const Json& j : list("stats")) {
    // Entries past kLimit count as skipped too. Here the first ones in saved order are kept,
    // whereas Bound drops from the front.
    if (auto e = ReadStat(j); e && queue.stats.size() < kLimit)
      queue.stats.push_back(std::move(*e));
    else
      ++skipped;
  }
  for (const Json& j : list("offers")) {
    if (auto e = ReadOffer(j); e && queue.offers.size() < kLimit)
      queue.offers.push_back(std::move(*e));
    else
      ++skipped;
  }
  if (skipped) pf::Log::Error(std::to_string(skipped) + " unreadable level statistics entries were skipped");
  return queue;
}

void Save(const Queue& queue) {
  if (queue.Empty()) {
    StatSaves::PendingStats().Delete();
    return;
  }
  Json stats = Json::array(), offers = Json::array();
  for (const StatEntry& e : queue.stats) {
    Json counts = Json::object();
    for (auto [name, counter] : kCounters)
      if (e.change.counts.*counter) counts[name] = e.change.counts.*counter;
    stats.push_back({{"node", e.node}, {"counts", counts}, {"bubbles", e.change.firstPassBubbles}});
  }
  for (const OfferEntry& e : queue.offers)
    offers.push_back({{"level", e.level},
                      {"score", e.score ? ToJson(*e.score) : Json()},
                      {"shots", e.shots ? ToJson(*e.shots) : Json()}});
  StatSaves::PendingStats().Set(Json{{"stats", stats}, {"offers", offers}}.dump());
}

void AddStat(const std::string& node, const StatChange& change) {
  if (change.Empty()) return;
  Queue queue = Load();
  auto it = std::find_if(queue.stats.begin(), queue.stats.end(), [&](const StatEntry& e) { return e.node == node; });
  if (it == queue.stats.end()) {
    queue.stats.push_back({node, {}});
    // push_back may have moved the vector's storage, so the iterator is taken anew.
    it = queue.stats.end() - 1;
  }
  StatChange& kept = it->change;
  // Capped because ReadStat refuses an entry with a larger counter: 999,990 plus 20 is kept as
  // 1,000,000.
  for (auto [name, counter] : kCounters) kept.counts.*counter = std::min(kCountLimit, kept.counts.*counter + change.counts.*counter);
  // Bubbles are appended in order and those beyond the limit are dropped, so the ones already sent
  // remain at the front for RemoveStat.
  for (int bubbles : change.firstPassBubbles)
    if (kept.firstPassBubbles.size() < kBubblesLimit) kept.firstPassBubbles.push_back(bubbles);
  Bound(queue.stats, "level statistics");
  Save(queue);
  pf::Log::Info("level statistics of " + node + " kept until the back-end takes them");
}

void RemoveStat(const std::string& node, const StatChange& sent) {
  Queue queue = Load();
  auto it = std::find_if(queue.stats.begin(), queue.stats.end(), [&](const StatEntry& e) { return e.node == node; });
  if (it == queue.stats.end()) return;
  StatChange& kept = it->change;
  // With 5 attempts and bubbles 12, 9, 15 kept, a sent change of 3 attempts and 12, 9 leaves 2
  // attempts and 15. If more was sent than is kept, the entry is not the one that was sent from,
  // as when the limit pushed that one out and a new one was started; it is then dropped whole.
  bool sound = sent.firstPassBubbles.size() <= kept.firstPassBubbles.size();
  for (auto [name, counter] : kCounters) {
    kept.counts.*counter -= sent.counts.*counter;
    sound = sound && kept.counts.*counter >= 0;
  }
  // The entry grew only at its end since it was sent.
  if (sound) kept.firstPassBubbles.erase(kept.firstPassBubbles.begin(),
                                         kept.firstPassBubbles.begin() + static_cast<long>(sent.firstPassBubbles.size()));
  if (!sound || kept.Empty()) queue.stats.erase(it);
  Save(queue);
}

void AddOffer(int level, const Orvik::PassLevelData& data, bool higherScore, bool fewerShots) {
  if (!higherScore && !fewerShots) return;
  Queue queue = Load();
  auto it = std::find_if(queue.offers.begin(), queue.offers.end(), [&](const OfferEntry& e) { return e.level == level; });
  if (it == queue.offers.end()) {
    queue.offers.push_back({level, {}, {}});
    it = queue.offers.end() - 1;
  }
  // The new result replaces the kept one without a comparison, so the caller must have found it
  // better. One result may fill both slots.
  if (higherScore) it->score = data;
  if (fewerShots) it->shots = data;
  Bound(queue.offers, "top-list results");
  Save(queue);
  pf::Log::Info("the result of level " + std::to_string(level) + " is kept until the top lists can take it");
}

void RemoveOffer(int level, const Orvik::PassLevelData& offered, bool fromScore, bool fromShots) {
  Queue queue = Load();
  auto it = std::find_if(queue.offers.begin(), queue.offers.end(), [&](const OfferEntry& e) { return e.level == level; });
  if (it == queue.offers.end()) return;
  // Compared by value, so a result that AddOffer put in during the sending stays: if the offered
  // score was 500 and 700 is kept now, nothing is cleared. An empty slot never matches.
  if (fromScore && it->score == offered) it->score.reset();
  if (fromShots && it->shots == offered) it->shots.reset();
  if (!it->score && !it->shots) queue.offers.erase(it);
  Save(queue);
}

}  // namespace PendingLevelStats
