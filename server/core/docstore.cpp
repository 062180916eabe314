/*
 * Keeps typed JSON documents in a key-value Storage and serves reads, queries, batched writes and
 * change notices on them. A request is checked for its shape and for what the caller may see or
 * change; a failed check is mostly thrown as DocError and turned into a reply by the public
 * method. After a successful write, Published raises seq_ through Changed, which answers waiting
 * listeners, and then calls the watchers. mutex_ guards the sequence, the recent changes and the
 * waiters; watch_mutex_ guards the watchers. Listeners are answered after mutex_ is released.
 */
#include "server/core/docstore.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "server/core/crypto.h"

namespace srv {

namespace {

constexpr char kDocs[] = "doc";
// How many changes a listener may lag behind. Further back, ListenAsync cannot tell what was
// missed and sends every target again.
constexpr size_t kRecentChanges = 10000;
constexpr size_t kMaxWrites = 500;
constexpr size_t kMaxInValues = 10;
constexpr long long kMaxWaitMs = 25'000;
constexpr size_t kMaxQueryLimit = 1000;
constexpr int kMaxDepth = 20;
constexpr size_t kMaxPathSegments = 8;

// A failed check on its way to the reply, thrown from any depth. It does not derive from
// std::exception, so a handler for that type alone lets it pass.
struct DocError {
  int status;
  std::string message;
};

[[noreturn]] void Fail(int status, std::string message) { throw DocError{status, std::move(message)}; }

// ---- paths ----

std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> out;
  size_t pos = 0;
  // The "<=" makes a trailing slash yield an empty last segment, which GoodSegment then refuses:
  // "a/b/" gives "a", "b" and "". An empty path gives one empty segment, so the result has at
  // least one entry.
  while (pos <= path.size()) {
    auto slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    out.push_back(path.substr(pos, slash - pos));
    pos = slash + 1;
  }
  return out;
}

bool GoodSegment(const std::string& s) {
  if (s.empty() || s.size() > 1500 || s == "." || s == "..") return false;
  // Control characters are refused because StorageKey uses the byte 0x01 as its separator. The
  // cast keeps UTF-8 bytes, which are negative where char is signed, from counting as control
  // characters.
  return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::vector<std::string> CheckPath(const Json& j, bool document, const char* what) {
  if (!j.is_string()) Fail(400, std::string("\"") + what + "\" is not a path");
  if (j.get_ref<const std::string&>().size() > 4096) Fail(400, std::string("\"") + what + "\" is too long");
  auto segs = Segments(j.get<std::string>());
  if (segs.size() > kMaxPathSegments) Fail(400, std::string("\"") + what + "\" is nested too deep");
  // Collections and documents alternate along a path, so a document has an even number of segments
  // and a collection an odd one: "jp_users/7" is a document, "jp_users/7/mails" a collection.
  if (!std::all_of(segs.begin(), segs.end(), GoodSegment) || (segs.size() % 2 == 0) != document)
    Fail(400, std::string("\"") + what + "\" is not a " + (document ? "document" : "collection") + " path");
  return segs;
}

// Puts the byte 0x01 in place of the last slash, so "a/b/c/d" is stored under "a/b/c", 0x01, "d".
// The documents of one collection then share a prefix that no subcollection has, and one scan
// finds just them. The path must hold a slash, which CheckPath ensures for documents.
std::string StorageKey(const std::string& path) {
  auto slash = path.rfind('/');
  return path.substr(0, slash) + '\x01' + path.substr(slash + 1);
}

std::string ParentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string IdOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The name alone matches, or the name after an underscore with something before it: for "users",
// both "users" and "jp_users" match, "_users" and "jpusers" do not.
bool EndsWithName(const std::string& collection, const std::string& name) {
  return collection == name ||
         (collection.size() > name.size() + 1 && collection.compare(collection.size() - name.size(), name.size(), name) == 0 &&
          collection[collection.size() - name.size() - 1] == '_');
}

// ---- values ----

const std::set<std::string> kTypes = {"null", "boolean", "integer", "double", "string", "timestamp", "array", "map"};

// Reads the type tag, the only key of a value such as {"integer": 5}. An empty object has no first
// entry to read, so the value must already have the form that CheckValue enforces.
std::string TypeOf(const Json& v) { return v.begin().key(); }

void CheckValue(const Json& v, const std::string& where, int depth = 0) {
  // The depth is tested before going further down, which bounds the recursion on nested arrays and
  // maps.
  if (depth > kMaxDepth) Fail(400, "value nested too deep at " + where);
  if (!v.is_object() || v.size() != 1 || !kTypes.count(v.begin().key())) Fail(400, "malformed value at " + where);
  const std::string t = TypeOf(v);
  const Json& x = v.begin().value();
  // A whole number is accepted under "double", but a fraction is not accepted under "integer". The
  // "nanos" of a timestamp may be left out and then count as 0.
  bool ok = (t == "null" && x.is_null()) || (t == "boolean" && x.is_boolean()) ||
            (t == "integer" && x.is_number_integer()) || (t == "double" && x.is_number()) ||
            (t == "string" && x.is_string()) || (t == "array" && x.is_array()) || (t == "map" && x.is_object()) ||
            (t == "timestamp" && x.is_object() && x.value("seconds", Json()).is_number_integer() &&
             x.value("nanos", Json(0)).is_number_integer());
  if (!ok) Fail(400, "malformed " + t + " at " + where);
  if (t == "array")
    for (auto& e : x) CheckValue(e, where + "[]", depth + 1);
  if (t == "map")
    for (auto& [k, e] : x.items()) CheckValue(e, where + "." + k, depth + 1);
}

// The order between types, so that a query can sort a field holding different ones. Integer and
// double share a rank because Compare treats both as numbers.
int TypeRank(const std::string& t) {
  if (t == "null") return 0;
  if (t == "boolean") return 1;
  if (t == "integer" || t == "double") return 2;
  if (t == "timestamp") return 3;
  if (t == "string") return 4;
  if (t == "array") return 5;
  return 6;
}

// Three-way order of two values: -1, 0 or 1. The type rank decides first and the content only
// within one rank, so a string sorts after any number. Sorting, cursors, array transforms and
// update conditions all rest on this order.
int Compare(const Json& a, const Json& b) {
  const std::string ta = TypeOf(a), tb = TypeOf(b);
  int ra = TypeRank(ta), rb = TypeRank(tb);
  if (ra != rb) return ra < rb ? -1 : 1;
  const Json& x = a.begin().value();
  const Json& y = b.begin().value();
  auto cmp = [](auto p, auto q) { return p < q ? -1 : (q < p ? 1 : 0); };
  switch (ra) {
    case 0: return 0;
    case 1: return cmp(x.get<bool>(), y.get<bool>());
    case 2:
      // Two integers are compared as 64-bit numbers, because a double cannot tell all neighbours
      // above 2^53 apart.
      if (ta == "integer" && tb == "integer") return cmp(x.get<long long>(), y.get<long long>());
      return cmp(x.get<double>(), y.get<double>());
    case 3: {
      int c = cmp(x["seconds"].get<long long>(), y["seconds"].get<long long>());
      return c ? c : cmp(x.value("nanos", 0LL), y.value("nanos", 0LL));
    }
    case 4: return cmp(x.get<std::string>(), y.get<std::string>());
    case 5: {
      // The first differing element decides. If one list is the start of the other, the shorter
      // comes first: [1, 2] sorts before [1, 2, 0].
      for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (int c = Compare(x[i], y[i])) return c;
      return cmp(x.size(), y.size());
    }
    default: {
      // Maps are compared entry by entry, the key before the value; when all shared places agree,
      // the smaller map comes first.
      auto i = x.begin(), j = y.begin();
      for (; i != x.end() && j != y.end(); ++i, ++j) {
        if (int c = cmp(i.key(), j.key())) return c;
        if (int c = Compare(i.value(), j.value())) return c;
      }
      return cmp(x.size(), y.size());
    }
  }
}

// Equality in the sense of Compare, so {"integer": 1} equals {"double": 1.0}. An array union
// therefore does not add the second to a list that holds the first.
bool Equal(const Json& a, const Json& b) { return Compare(a, b) == 0; }

Json TimestampValue(long long unix_ms) {
  // 1500 ms becomes 1 second and 500000000 nanos.
  return Json{{"timestamp", {{"seconds", unix_ms / 1000}, {"nanos", (unix_ms % 1000) * 1'000'000}}}};
}

// Only the sole key is looked at, not what it holds.
bool IsSentinel(const Json& v, const char* name) { return v.is_object() && v.size() == 1 && v.contains(name); }

// A write value: a value, or the server-timestamp sentinel (also inside maps).
Json ResolveValue(const Json& v, const std::string& where, const Json& now, int depth = 0) {
  if (IsSentinel(v, "serverTimestamp")) return now;
  // Only maps are walked. Anything else, an array included, goes to CheckValue as it is, so a
  // server timestamp inside an array is refused as an unknown type. A map at the depth limit goes
  // there too, and the depth is handed on so that its children fail the test.
  if (v.is_object() && v.size() == 1 && v.contains("map") && v["map"].is_object() && depth < kMaxDepth) {
    Json out = Json::object();
    for (auto& [k, e] : v["map"].items()) out[k] = ResolveValue(e, where + "." + k, now, depth + 1);
    return Json{{"map", out}};
  }
  CheckValue(v, where, depth);
  return v;
}

// ---- field paths ----

std::vector<std::string> FieldPath(const std::string& dotted) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (true) {
    auto dot = dotted.find('.', pos);
    parts.push_back(dotted.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos));
    // "a.b" gives "a" and "b", while "", ".a", "a." and "a..b" are refused. The result therefore
    // has at least one part, which the callers count on when they take the first or the last.
    if (parts.back().empty()) Fail(400, "malformed field path \"" + dotted + "\"");
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  if (parts.size() > static_cast<size_t>(kMaxDepth)) Fail(400, "field path too deep");
  return parts;
}

// The map of fields that holds the last part of `path`, created on the way when `create`.
Json* Parent(Json& fields, const std::vector<std::string>& path, bool create) {
  Json* map = &fields;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    auto it = map->find(path[i]);
    // A value in the way that is not a map counts as missing. When creating, it is replaced:
    // writing "a.b" where "a" holds {"integer": 1} turns "a" into a map and the 1 is gone.
    if (it == map->end() || TypeOf(*it) != "map") {
      if (!create) return nullptr;
      (*map)[path[i]] = Json{{"map", Json::object()}};
      it = map->find(path[i]);
    }
    map = &(*it)["map"];
  }
  return map;
}

// The value at a dotted path of the fields, or null when there is none.
const Json* FieldValue(const Json& fields, const std::vector<std::string>& path) {
  const Json* map = &fields;
  for (size_t i = 0; i < path.size(); ++i) {
    auto it = map->find(path[i]);
    if (it == map->end()) return nullptr;
    // The last part may hold any type; only the parts before it have to be maps.
    if (i + 1 == path.size()) return &*it;
    if (TypeOf(*it) != "map") return nullptr;
    map = &(*it)["map"];
  }
  return nullptr;
}

// Applies one operation to `fields` in place: a delete, an array union or removal, or a plain
// value. Commit passes its working copy, so a failure halfway leaves the stored document
// untouched.
void ApplyFieldOp(Json& fields, const std::string& dotted, const Json& op, const Json& now) {
  auto path = FieldPath(dotted);
  const std::string& last = path.back();
  if (IsSentinel(op, "delete")) {
    // Parent does not create here, so deleting below a missing map changes nothing and is no
    // error.
    if (Json* map = Parent(fields, path, false)) map->erase(last);
    return;
  }
  bool add = IsSentinel(op, "arrayUnion"), remove = IsSentinel(op, "arrayRemove");
  if (add || remove) {
    const Json& items = op.begin().value();
    if (!items.is_array()) Fail(400, "\"" + dotted + "\": the array transform takes a list");
    // The elements are checked as plain values, so a server timestamp is not taken inside an array
    // transform.
    for (auto& e : items) CheckValue(e, dotted + "[]");
    Json* map = Parent(fields, path, true);
    // A missing field, or one that is not an array, starts as an empty list and ends as an array.
    Json current = Json::array();
    if (auto it = map->find(last); it != map->end() && TypeOf(*it) == "array") current = (*it)["array"];
    for (auto& e : items) {
      auto same = [&](const Json& x) { return Equal(x, e); };
      // The test runs against the list as grown so far, so repeated items are added once: [1] with
      // the union of [2, 2] becomes [1, 2]. A removal takes out every equal element, not just the
      // first.
      if (add && std::none_of(current.begin(), current.end(), same)) current.push_back(e);
      if (remove) {
        Json kept = Json::array();
        for (auto& x : current)
          if (!same(x)) kept.push_back(x);
        current = kept;
      }
    }
    (*map)[last] = Json{{"array", current}};
    return;
  }
  Json* map = Parent(fields, path, true);
  (*map)[last] = ResolveValue(op, dotted, now);
}

// Set with merge: every leaf of the given maps becomes a field operation.
void FlattenMerge(const Json& fields, const std::string& prefix, std::vector<std::pair<std::string, Json>>& out,
                  int depth = 0) {
  for (auto& [k, v] : fields.items()) {
    // Merging {"a": {"map": {"b": v}}} yields the single operation "a.b", which leaves the other
    // entries of "a" alone.
    std::string path = prefix.empty() ? k : prefix + "." + k;
    // An empty map has no leaves, so it is kept as an operation of its own; otherwise writing one
    // would be lost.
    if (v.is_object() && v.size() == 1 && v.contains("map") && v["map"].is_object() && !v["map"].empty() &&
        depth < kMaxDepth)
      FlattenMerge(v["map"], path, out, depth + 1);
    else
      out.emplace_back(path, v);
  }
}

// ---- authorisation ----

bool IsUsers(const std::string& collection) { return EndsWithName(collection, "users"); }
bool IsLevelStats(const std::string& collection) { return EndsWithName(collection, "level_stats"); }

// `values` with every element equal to `drop` (or, for maps, whose "Uid" is `uid`) taken out.
Json Without(const Json& field, const std::string& uid, bool by_uid_field) {
  Json kept = Json::array();
  // A field of another type comes back whole, so the caller's comparison then covers all of it.
  if (!field.is_object() || TypeOf(field) != "array") return field;
  for (auto& e : field["array"]) {
    bool mine = by_uid_field ? (TypeOf(e) == "map" && e["map"].value("Uid", Json()) == Json{{"string", uid}})
                             : Equal(e, Json{{"string", uid}});
    if (!mine) kept.push_back(e);
  }
  return Json{{"array", kept}};
}

bool SameField(const Json& a, const Json& b, const std::string& name) {
  auto ia = a.find(name), ib = b.find(name);
  // Absent on both sides is no change; absent on one side is, even if the other holds an empty
  // list.
  if (ia == a.end() || ib == b.end()) return ia == a.end() && ib == b.end();
  return Equal(*ia, *ib);
}

// Lists in which another player may add or remove its own id and nothing else.
const std::set<std::string> kListFields = {"FriendUids", "PendingFriendUids", "GiftSentUids"};
const std::set<std::string> kUserFields = {"LastOnlineTime", "FriendUids", "PendingFriendUids", "GiftSentUids",
                                           "InvitationRewards", "SendGiftTimeDict"};

// A change another player may make to this player's user document.
bool AllowedOnOtherUser(const std::string& me, const std::optional<Json>& before, const Json& after) {
  auto fieldOr = [](const Json& fields, const std::string& name, const Json& fallback) {
    auto it = fields.find(name);
    return it == fields.end() ? fallback : *it;
  };
  Json emptyArray = Json{{"array", Json::array()}};
  Json emptyMap = Json{{"map", Json::object()}};
  // The first write to a user document may come from another player. Its lists may then name
  // nobody but the writer, and the rewards and gift times must be empty.
  if (!before) {
    for (auto& [k, v] : after.items()) {
      // The last online time is the owner's own to write.
      if (!kUserFields.count(k) || k == "LastOnlineTime") return false;
      if (kListFields.count(k) && !Equal(Without(v, me, false), emptyArray)) return false;
      if (k == "InvitationRewards" && !Equal(v, emptyArray)) return false;
      if (k == "SendGiftTimeDict" && !Equal(v, emptyMap)) return false;
    }
    return true;
  }
  // Names from both sides, so that dropping a field is noticed as well as adding one.
  std::set<std::string> names;
  for (auto& [k, v] : before->items()) names.insert(k);
  for (auto& [k, v] : after.items()) names.insert(k);
  for (auto& name : names) {
    if (SameField(*before, after, name)) continue;
    if (kListFields.count(name)) {
      // With the writer's id taken out of both sides, the rest must be equal, order included. For
      // writer "7", ["3"] to ["3", "7"] passes, while ["3", "5"] to ["5", "3"] fails. A missing
      // list counts as empty.
      Json b = Without(fieldOr(*before, name, emptyArray), me, false);
      Json a = Without(fieldOr(after, name, emptyArray), me, false);
      if (!Equal(a, b)) return false;
      continue;
    }
    if (name == "SendGiftTimeDict") {
      // Only its own entry may go.
      Json b = fieldOr(*before, name, emptyMap), a = fieldOr(after, name, emptyMap);
      if (TypeOf(b) != "map" || TypeOf(a) != "map") return false;
      Json bm = b["map"];
      // The new map must be the stored one without the writer's entry. An unchanged map was
      // already let through by SameField, so adding or altering an entry fails here.
      bm.erase(me);
      if (!Equal(Json{{"map", bm}}, a)) return false;
      continue;
    }
    // Any other changed field is refused, including "InvitationRewards" and "LastOnlineTime".
    return false;
  }
  return true;
}

// Entries of the lists whose Uid is not `me` must have been there before: a player adds or moves
// its own results and may push others out, but writes no result for someone else.
bool OnlyOwnNewEntries(const std::string& me, const std::optional<Json>& before, const Json& after) {
  // LevelStatsShape must have passed before this runs, since "array" and "map" are read below
  // without a test. Refusal calls the two in that order.
  std::vector<Json> old;
  if (before)
    for (const char* list : {"ScoreDatas", "OperationDatas"})
      if (auto it = before->find(list); it != before->end() && TypeOf(*it) == "array")
        for (auto& e : (*it)["array"]) old.push_back(e);
  for (auto& [k, v] : after.items())
    for (auto& e : v["array"]) {
      if (e["map"].value("Uid", Json()) == Json{{"string", me}}) continue;
      if (std::none_of(old.begin(), old.end(), [&](const Json& o) { return Equal(o, e); })) return false;
    }
  return true;
}

bool LevelStatsShape(const Json& after) {
  static const std::map<std::string, std::string> entry = {{"Uid", "string"},         {"CharacterName", "string"},
                                                           {"CharacterLevel", "integer"}, {"SkillLevel", "integer"},
                                                           {"Score", "integer"},       {"OperationNum", "integer"}};
  // Only what is present is checked: a list, or a field of an entry, may be missing.
  for (auto& [k, v] : after.items()) {
    if (k != "ScoreDatas" && k != "OperationDatas") return false;
    if (TypeOf(v) != "array" || v["array"].size() > 3) return false;
    for (auto& e : v["array"]) {
      if (TypeOf(e) != "map") return false;
      for (auto& [name, field] : e["map"].items()) {
        auto it = entry.find(name);
        if (it == entry.end() || TypeOf(field) != it->second) return false;
        // The game keeps these as 32-bit numbers and short names.
        const Json& x = field.begin().value();
        // An unsigned value is tested as such first, because one above the signed 64-bit maximum
        // would come out of get<long long> as a different number.
        if (it->second == "integer" && (x.is_number_float() || (x.is_number_unsigned() && x.get<unsigned long long>() > 2'147'483'647) ||
                                         x.get<long long>() < 0 || x.get<long long>() > 2'147'483'647))
          return false;
        if (it->second == "string" && x.get_ref<const std::string&>().size() > 256) return false;
      }
    }
  }
  return true;
}

// A mail as another player may send it: the mail fields only, unread, unclaimed, without rewards.
bool MailToOther(const Json& after) {
  auto texts = [](const Json& v) {
    if (TypeOf(v) != "map") return false;
    for (auto& [lang, text] : v["map"].items())
      if (TypeOf(text) != "string") return false;
    return true;
  };
  // Only the fields that are present are tested; none of them is required.
  for (auto& [k, v] : after.items()) {
    if (k == "Title" || k == "ShortDescription" || k == "Description") {
      if (!texts(v)) return false;
    } else if (k == "Date") {
      if (TypeOf(v) != "timestamp") return false;
    } else if (k == "Params") {
      if (TypeOf(v) != "string") return false;
    } else if (k == "IsRead" || k == "IsClaimed") {
      if (!Equal(v, Json{{"boolean", false}})) return false;
    } else if (k == "Rewards") {
      // Rewards reach another player only through the back-end's own filing (the invitation).
      if (TypeOf(v) != "array" || !v["array"].empty()) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The length of a list field; a missing document, a missing field or another type counts as 0.
size_t ListSize(const std::optional<Json>& fields, const std::string& name) {
  if (!fields) return 0;
  auto it = fields->find(name);
  if (it == fields->end() || TypeOf(*it) != "array") return 0;
  return (*it)["array"].size();
}

// A list that grows past its limit; a list already over it may still shrink.
bool GrowsPast(const std::optional<Json>& before, const std::optional<Json>& after, const std::string& name, int limit) {
  size_t now = ListSize(after, name);
  // With a limit of 50, going from 50 to 51 entries is refused, while 52 to 51 or an unchanged 52
  // passes. A negative limit counts as 0.
  return now > static_cast<size_t>(std::max(limit, 0)) && now > ListSize(before, name);
}

// A level top list as a writer leaves it: the others' entries of the stored list stay, the
// writer's own come from its write; best first (highest score, fewest shots), at most three. Two
// players writing at once thus both keep their entries.
Json MergeLevelStats(const std::string& me, const std::optional<Json>& before, const Json& after) {
  Json merged = Json::object();
  for (const char* list : {"ScoreDatas", "OperationDatas"}) {
    std::vector<Json> entries;
    auto mine = [&](const Json& e) { return e["map"].value("Uid", Json()) == Json{{"string", me}}; };
    if (before)
      if (auto it = before->find(list); it != before->end() && TypeOf(*it) == "array")
        for (auto& e : (*it)["array"])
          if (TypeOf(e) == "map" && !mine(e)) entries.push_back(e);
    if (auto it = after.find(list); it != after.end())
      for (auto& e : (*it)["array"])
        if (mine(e)) entries.push_back(e);
    // A list that neither side names is not created. One that is named but ends up without entries
    // is kept as an empty array.
    if (entries.empty() && after.find(list) == after.end() && !(before && before->contains(list))) continue;
    bool byScore = std::string(list) == "ScoreDatas";
    auto key = [&](const Json& e) {
      const Json& v = e["map"].value(byScore ? "Score" : "OperationNum", Json());
      return v.is_object() ? v.value("integer", 0LL) : 0LL;
    };
    // Highest score first, or fewest shots first.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Json& x, const Json& y) { return byScore ? key(x) > key(y) : key(x) < key(y); });
    // Stored scores 90, 70 and 50 of others and a new 80 of the writer leave 90, 80 and 70. On a
    // tie the others' entry stays ahead, because it was collected first and the sort is stable.
    if (entries.size() > 3) entries.resize(3);
    merged[list] = Json{{"array", entries}};
  }
  return merged;
}

// Why `caller` may not make this change, or "" when it may. `after` is empty for a delete.
std::string Refusal(StorageTxn& txn, const Caller& caller, const std::string& path, const std::optional<Json>& before,
                    const std::optional<Json>& after, const ServerConfig& config) {
  // The path has passed CheckPath as a document, so there are at least two segments and segs[1]
  // may be read.
  auto segs = Segments(path);
  const std::string me = caller.Id();
  if (IsUsers(segs[0])) {
    // The limits come before the owner's free pass below, so they bind the owner as well as other
    // players.
    if (segs.size() == 2 && GrowsPast(before, after, "FriendUids", config.friend_limit))
      return "the friend list is full";
    if (segs.size() == 2 && GrowsPast(before, after, "PendingFriendUids", config.friend_request_limit))
      return "the friend request list is full";
    // Everything at or below the caller's own user document is its own to write, at any depth.
    if (segs[1] == me) return "";
    if (segs.size() == 2) {
      if (!after) return "deleting another player's user document";
      // The account is looked up only when the write would create the document, so that none comes
      // into being for an unknown player.
      if (!before && !AccountExists(txn, segs[1])) return "no such player";
      if (!AllowedOnOtherUser(me, before, *after)) return "changing another player's user document beyond its own id";
      return "";
    }
    if (segs.size() == 4 && segs[2] == "mails") {
      // Another player may only file a new mail; an existing one can be neither overwritten nor
      // deleted.
      if (before || !after) return "changing another player's mail";
      if (!MailToOther(*after)) return "a mail to another player beyond the mail fields, or with rewards";
      return "";
    }
    return "writing under another player's user document";
  }
  if (IsLevelStats(segs[0]) && segs.size() == 2) {
    if (!after) return "deleting a level top list";
    // The shape comes first because the next check reads the entries without testing their types.
    if (!LevelStatsShape(*after)) return "a level top list of the wrong shape";
    if (!OnlyOwnNewEntries(me, before, *after)) return "a level top list entry of another player";
    return "";
  }
  return "writing outside the caller's documents";
}

// What other players are shown of a user document.
const std::set<std::string> kPublicUserFields = {"LastOnlineTime", "FriendUids", "PendingFriendUids"};

// True when `viewer` sees only the public fields of the document at `path`.
bool SeesPublicOnly(const Caller* viewer, const std::vector<std::string>& segs) {
  // A null viewer stands for no player at all, so nothing is hidden from it.
  return viewer && segs.size() == 2 && IsUsers(segs[0]) && segs[1] != viewer->Id();
}

Json PublicFields(const Json& fields) {
  Json out = Json::object();
  for (auto& [k, v] : fields.items())
    if (kPublicUserFields.count(k)) out[k] = v;
  return out;
}

// Why `viewer` may not read the document (or the collection) at `segs`, or "".
std::string ReadRefusal(const Caller& viewer, const std::vector<std::string>& segs) {
  if (IsUsers(segs[0])) {
    // Other players' user documents are readable, but DocSnapshot and RunQuery cut them down to
    // the public fields. The mails and whatever else lies deeper are left to the owner.
    if (segs.size() <= 2) return "";  // a user document, or the users (others' public fields only)
    if (segs[1] == viewer.Id()) return "";
    return "reading under another player's user document";
  }
  if (IsLevelStats(segs[0]) && segs.size() <= 2) return "";
  return "reading outside the player documents and top lists";
}

}  // namespace

DocumentStore::DocumentStore(Storage& storage, const ServerConfig& config, ClockFn clock, LogFn log)
    : storage_(storage), config_(config), clock_(std::move(clock)), log_(std::move(log)) {}

// Answers the requests still waiting while the members needed for that exist.
DocumentStore::~DocumentStore() { StopWaiting(); }

long long DocumentStore::Sequence() const {
  std::lock_guard lock(mutex_);
  return seq_;
}

void DocumentStore::StopWaiting() {
  std::vector<Waiter> waiting;
  long long seq = 0;
  {
    std::lock_guard lock(mutex_);
    // From here on ListenAsync answers at once and parks no request, so the list taken below is
    // the last one.
    stopping_ = true;
    waiting.swap(waiters_);
    // A deadline that already fired cannot be cancelled, but its Expire then finds no waiter and
    // does nothing, so no request is answered twice.
    for (auto& w : waiting) deadlines_.Cancel(w.deadline);
    seq = seq_;
  }
  for (auto& w : waiting) Answer(w.targets, {}, seq, w.done, w.viewer);
}

void DocumentStore::AuthoriseRead(const Caller& viewer, const std::string& path, bool document) {
  // A refusal leaves this method as a thrown DocError, so callers need a handler around it. The
  // path must have been checked before.
  std::string why = ReadRefusal(viewer, Segments(path));
  (void)document;
  if (why.empty()) return;
  if (log_) log_("document store: refused a read of player " + viewer.Id() + " at \"" + path + "\": " + why);
  Fail(403, "refused: " + why);
}

void DocumentStore::OutsideCommit(const OutsideChange& change) {
  if (change.everything) return Changed({}, true);
  // A range cannot be turned into single paths, so one in the document space counts as a change of
  // everything.
  for (auto& r : change.ranges)
    if (r.space == kDocs) return Changed({}, true);
  std::vector<std::string> paths;
  for (auto& [space, key] : change.keys) {
    // Reverses StorageKey: the last 0x01 becomes a slash again. Keys of other spaces are passed
    // over, and a change that touches only those does not raise the sequence. A document key
    // without the mark cannot be mapped, so everything counts as changed.
    size_t mark = key.rfind('\x01');
    if (space != kDocs) continue;
    if (mark == std::string::npos) return Changed({}, true);
    paths.push_back(key.substr(0, mark) + "/" + key.substr(mark + 1));
  }
  if (!paths.empty()) Changed(std::move(paths), false);
}

Json DocumentStore::DocSnapshot(const std::string& path, const Caller* viewer) {
  Json snap = {{"path", path}, {"id", IdOf(path)}, {"exists", false}};
  // Only the text is fetched inside the read; parsing comes after it has ended.
  std::optional<std::string> text;
  storage_.Read([&](StorageTxn& txn) {
    text = txn.Get(kDocs, StorageKey(path));
    return true;
  });
  // In the stored form "f" holds the fields, "c" the creation time and "u" the time of the last
  // write. A missing document is no error: the snapshot keeps "exists" false and has no fields.
  if (text) {
    auto doc = ParseJson(*text);
    if (!doc.is_object()) Fail(500, "a stored document cannot be read");
    snap["exists"] = true;
    snap["fields"] = SeesPublicOnly(viewer, Segments(path)) ? PublicFields(doc["f"]) : doc["f"];
    snap["create_time"] = doc["c"];
    snap["update_time"] = doc["u"];
  }
  return snap;
}

// Runs in stages: check the query, copy the matching texts in one read, parse, sort, cut at the
// cursor and the limit, and last hide what the viewer may not see. Without a viewer no access
// check applies and nothing is hidden.
Json DocumentStore::RunQuery(const Json& q, const Caller* viewer) {
  if (!q.is_object()) Fail(400, "the query is not an object");
  auto segs = CheckPath(q.value("collection", Json()), false, "collection");
  const std::string collection = q["collection"];
  if (viewer) AuthoriseRead(*viewer, collection, false);
  // The closing 0x01 keeps subcollections out: a query on "jp_users" does not pick up
  // "jp_users/7/mails".
  const std::string prefix = collection + '\x01';
  size_t limit = kMaxQueryLimit;
  if (q.contains("limit")) {
    if (!q["limit"].is_number_integer() || q["limit"].get<long long>() < 0) Fail(400, "\"limit\" is not a count");
    limit = std::min<size_t>(kMaxQueryLimit, q["limit"].get<size_t>());
  }
  std::string order_field;
  bool descending = false;
  if (q.contains("order_by")) {
    const Json& o = q["order_by"];
    if (!o.is_object() || !o.value("field", Json()).is_string()) Fail(400, "malformed \"order_by\"");
    order_field = o["field"];
    // Others' documents may not be ordered by what the player is not shown of them.
    if (viewer && segs.size() == 1 && IsUsers(segs[0]) && !kPublicUserFields.count(FieldPath(order_field)[0])) {
      if (log_) log_("document store: refused a query of player " + viewer->Id() + " ordered by \"" + order_field + "\"");
      Fail(403, "refused: players are ordered only by the fields others are shown");
    }
    // Called only for its check, so a malformed field name fails even when no document matches. It
    // also refuses an empty name, so below an empty order_field means that no order was asked for.
    FieldPath(order_field);
    descending = o.value("descending", false);
  }
  struct Row {
    std::string id;
    Json doc;
  };
  std::vector<std::pair<std::string, std::string>> texts;  // id, stored document
  const Json ids = q.value("where_id_in", Json());
  if (q.contains("where_id_in")) {
    if (!ids.is_array() || ids.size() > kMaxInValues) Fail(400, "\"where_id_in\" takes at most 10 ids");
    for (auto& id : ids)
      if (!id.is_string() || !GoodSegment(id.get<std::string>())) Fail(400, "malformed id in \"where_id_in\"");
  }
  if (q.contains("id_prefix") && !q["id_prefix"].is_string()) Fail(400, "malformed \"id_prefix\"");
  storage_.Read([&](StorageTxn& txn) {
    auto take = [&](std::string_view key, std::string_view value) {
      texts.emplace_back(std::string(key.substr(prefix.size())), std::string(value));
      return true;
    };
    if (q.contains("where_id_in")) {
      // The set drops repeated ids and puts the rest in id order, which the cursor needs when
      // there is no "order_by".
      std::set<std::string> unique;
      for (auto& id : ids) unique.insert(id.get<std::string>());
      for (auto& id : unique)
        if (auto text = txn.Get(kDocs, prefix + id)) texts.emplace_back(id, std::move(*text));
    } else if (q.contains("id_prefix")) {
      std::string from = prefix + q["id_prefix"].get<std::string>();
      // Ids from the prefix up to the prefix followed by U+F8FF, as the clients ask.
      txn.Scan(kDocs, from, from + "\xef\xa3\xbf\x01", false, take);
    } else {
      txn.Scan(kDocs, prefix, PrefixEnd(prefix), false, take);
    }
    return true;
  });
  std::vector<Row> rows;
  for (auto& [id, text] : texts) {
    Json doc = ParseJson(text);
    if (!doc.is_object()) Fail(500, "a stored document cannot be read");
    rows.push_back({id, std::move(doc)});
  }
  texts.clear();
  if (!order_field.empty()) {
    auto path = FieldPath(order_field);
    std::vector<std::pair<Json, Row>> keyed;
    // Documents without the order field have nothing to sort by and drop out of the result.
    for (auto& r : rows)
      if (const Json* v = FieldValue(r.doc["f"], path)) keyed.emplace_back(*v, std::move(r));
    auto before = [&](const Json& va, const std::string& ia, const Json& vb, const std::string& ib) {
      int c = Compare(va, vb);
      // Ties are broken by id, so that each document has one fixed place and a cursor between
      // equal values skips or repeats none. A descending query turns the id order round as well.
      if (c == 0) c = ia < ib ? -1 : (ib < ia ? 1 : 0);
      return descending ? c > 0 : c < 0;
    };
    std::sort(keyed.begin(), keyed.end(),
              [&](const auto& a, const auto& b) { return before(a.first, a.second.id, b.first, b.second.id); });
    if (q.contains("start_after")) {
      const Json& cursor = q["start_after"];
      if (!cursor.is_object() || !cursor.value("id", Json()).is_string()) Fail(400, "malformed \"start_after\"");
      std::string cid = cursor["id"];
      std::optional<Json> cvalue;
      // With the value given, paging goes on from that place even if the cursor's document has
      // since changed or gone. Without it, the value is looked up among the rows just read.
      if (cursor.contains("value")) {
        CheckValue(cursor["value"], "start_after");
        cvalue = cursor["value"];
      } else {
        for (auto& [v, r] : keyed)
          if (r.id == cid) cvalue = v;
      }
      if (!cvalue) {
        keyed.clear();  // the cursor's document is gone and no value was given
      } else {
        // Finds the first row strictly behind the cursor and drops all before it, the cursor's own
        // included. Values 1, 2, 3 with the cursor at 2 leave 3.
        auto it = std::find_if(keyed.begin(), keyed.end(),
                               [&](const auto& e) { return before(*cvalue, cid, e.first, e.second.id); });
        keyed.erase(keyed.begin(), it);
      }
    }
    rows.clear();
    for (auto& [v, r] : keyed) rows.push_back(std::move(r));
  } else if (q.contains("start_after")) {
    const Json& cursor = q["start_after"];
    if (!cursor.is_object() || !cursor.value("id", Json()).is_string()) Fail(400, "malformed \"start_after\"");
    std::string cid = cursor["id"];
    // Without "order_by" the cursor is a plain id: of "a", "b", "c", the cursor "b" leaves "c".
    rows.erase(rows.begin(), std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id > cid; }));
  }
  // Applied last, so the limit counts rows behind the cursor. All matching documents have been
  // read and parsed by then; a small limit shortens the reply, not the read.
  if (rows.size() > limit) rows.resize(limit);
  Json docs = Json::array();
  // Only a users collection mixes the viewer's own document with those of others. Deeper
  // collections need no cut, since AuthoriseRead lets only their owner in.
  const bool others_public = viewer && segs.size() == 1 && IsUsers(segs[0]);
  for (auto& r : rows)
    docs.push_back({{"path", collection + "/" + r.id},
                    {"id", r.id},
                    {"exists", true},
                    {"fields", others_public && r.id != viewer->Id() ? PublicFields(r.doc["f"]) : r.doc["f"]},
                    {"create_time", r.doc["c"]},
                    {"update_time", r.doc["u"]}});
  return Json{{"documents", docs}};
}

Json DocumentStore::Snapshot(const Json& target, const Caller* viewer) {
  // Taken before the data is read. A commit in between then leaves newer data under an older
  // number, so a listener continuing from it hears of that change again instead of missing it.
  long long seq = Sequence();
  Json snap;
  if (target.contains("doc")) {
    CheckPath(target["doc"], true, "doc");
    if (viewer) AuthoriseRead(*viewer, target["doc"], true);
    snap = DocSnapshot(target["doc"], viewer);
  } else if (target.contains("query")) {
    snap = RunQuery(target["query"], viewer);
  } else {
    Fail(400, "a target is {\"doc\"} or {\"query\"}");
  }
  snap["seq"] = seq;
  return snap;
}

// Tells whether a change concerns a target without running its query: any change directly in the
// queried collection counts, even to a document the query would not return. "jp_users/7/mails/x"
// touches a query on "jp_users/7/mails" but not one on "jp_users". The target's form must have
// been checked before.
bool DocumentStore::Touches(const Json& target, const std::vector<std::string>& paths) const {
  if (target.contains("doc")) {
    const std::string& p = target["doc"].get_ref<const std::string&>();
    return std::find(paths.begin(), paths.end(), p) != paths.end();
  }
  const std::string collection = target["query"].value("collection", "");
  return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return ParentOf(p) == collection; });
}

Reply DocumentStore::Get(const Caller& caller, const Json& body) {
  try {
    if (!body.is_object()) Fail(400, "the body is not an object");
    // Comes before AuthoriseRead, which takes the path apart without checking it.
    CheckPath(body.value("path", Json()), true, "path");
    AuthoriseRead(caller, body["path"], true);
    Json snap = DocSnapshot(body["path"], &caller);
    snap["seq"] = Sequence();
    return JsonReply(200, Json{{"status", "success"}, {"document", snap}});
  } catch (const DocError& e) {
    return ErrorReply(e.status, e.message);
  }
}

Reply DocumentStore::Query(const Caller& caller, const Json& body) {
  try {
    if (!body.is_object()) Fail(400, "the body is not an object");
    Json result = RunQuery(body.value("query", Json()), &caller);
    result["status"] = "success";
    result["seq"] = Sequence();
    return JsonReply(200, result);
  } catch (const DocError& e) {
    return ErrorReply(e.status, e.message);
  }
}

// Checks the form of every write, works out the resulting documents in memory, stores them in one
// transaction and then announces them. A batch is all or nothing: the first write that fails
// throws before anything is stored.
Reply DocumentStore::Commit(const Caller& caller, const Json& body) {
  // One checked write of the batch. Its pointers lead into `body` and are good only while this
  // call runs.
  struct Write {
    std::string op, path;
    const Json* fields = nullptr;
    const Json* when = nullptr;  // an update's condition: dotted field -> the value it must hold
    bool merge = false;
  };
  std::vector<Write> writes;
  std::vector<std::string> paths;
  // One clock reading serves the whole batch, so its server timestamps, its update times and the
  // "commit_time" of the reply agree.
  long long now_ms = clock_();
  Json now = TimestampValue(now_ms);
  Json nowRaw = now["timestamp"];
  try {
    if (!body.is_object() || !body.value("writes", Json()).is_array()) Fail(400, "\"writes\" is not a list");
    const Json& list = body["writes"];
    if (list.empty() || list.size() > kMaxWrites) Fail(400, "a batch holds 1 to 500 writes");
    for (size_t i = 0; i < list.size(); ++i) {
      const Json& w = list[i];
      if (!w.is_object() || !w.value("op", Json()).is_string()) Fail(400, "write " + std::to_string(i) + " has no op");
      Write out;
      out.op = w["op"];
      if (out.op == "add") {
        CheckPath(w.value("collection", Json()), false, "collection");
        // The id is drawn here and not in work_out, so a repeated attempt writes to the same path.
        out.path = w["collection"].get<std::string>() + "/" + RandomId(20);
        out.op = "create";
      } else if (out.op == "set" || out.op == "update" || out.op == "delete") {
        CheckPath(w.value("path", Json()), true, "path");
        out.path = w["path"];
      } else {
        Fail(400, "unknown op \"" + out.op + "\"");
      }
      if (out.op != "delete") {
        auto it = w.find("fields");
        if (it == w.end() || !it->is_object()) Fail(400, "write " + std::to_string(i) + " has no fields");
        out.fields = &*it;
      }
      out.merge = w.value("merge", false);
      if (auto it = w.find("when"); it != w.end()) {
        // The condition must name at least one field, and only an update may carry it, because
        // only an update requires the document to exist.
        if (out.op != "update" || !it->is_object() || it->empty())
          Fail(400, "write " + std::to_string(i) + ": \"when\" is a field condition of an update");
        for (auto& [field, value] : it->items()) {
          FieldPath(field);
          CheckValue(value, "when." + field);
        }
        out.when = &*it;
      }
      writes.push_back(out);
    }
    // The batch is worked out on a read snapshot (the JSON work holds no write lock), then
    // written in a short transaction if none of its documents changed meanwhile; after a few
    // lost races it is worked out inside the write itself.
    std::map<std::string, std::optional<std::string>> original, result;
    auto work_out = [&](StorageTxn& txn) {
      // This can run up to four times, three on a read and once inside the write, so everything it
      // collects starts empty.
      original.clear();
      result.clear();
      paths.clear();
      // Later writes of the batch see the earlier ones.
      std::map<std::string, std::optional<Json>> work;
      // Reads a document on its first use and keeps the stored text in `original` for the later
      // comparison. The returned reference stays valid when more documents are loaded, since
      // adding to a std::map moves no entry.
      auto load = [&](const std::string& path) -> std::optional<Json>& {
        auto it = work.find(path);
        if (it != work.end()) return it->second;
        std::optional<Json> doc;
        auto text = txn.Get(kDocs, StorageKey(path));
        if (text) {
          doc = ParseJson(*text);
          if (!doc->is_object()) Fail(500, "a stored document cannot be read");
        }
        original[path] = std::move(text);
        return work[path] = doc;
      };
      for (auto& w : writes) {
        std::optional<Json>& doc = load(w.path);
        // A copy, because `doc` is overwritten below and the old fields are still needed to judge
        // and merge the change.
        std::optional<Json> before = doc ? std::optional<Json>((*doc)["f"]) : std::nullopt;
        std::optional<Json> after;
        if (w.op == "delete") {
          after.reset();
        } else if (w.op == "update" || (w.op == "set" && w.merge)) {
          if (w.op == "update" && !doc) Fail(404, "no document to update at " + w.path);
          // `before` is set here: conditions come only with updates, and an update without a
          // document has just failed. The condition sees what earlier writes of the batch did, but
          // nothing of this one.
          if (w.when)
            for (auto& [field, value] : w.when->items()) {
              const Json* held = FieldValue(*before, FieldPath(field));
              if (!held || !Equal(*held, value))
                Fail(409, "condition failed: \"" + field + "\" does not hold the expected value at " + w.path);
            }
          Json fields = before ? *before : Json::object();
          // An update names dotted paths and replaces what lies there, while a merging set goes
          // down to the leaves. With "a" holding x and y, updating "a" to a map with only x loses
          // y; merging the same map keeps it.
          if (w.op == "update") {
            for (auto& [k, v] : w.fields->items()) ApplyFieldOp(fields, k, v, now);
          } else {
            std::vector<std::pair<std::string, Json>> ops;
            FlattenMerge(*w.fields, "", ops);
            for (auto& [k, v] : ops) ApplyFieldOp(fields, k, v, now);
          }
          after = fields;
        } else {  // set or create
          // Starts from nothing, so stored fields that the write does not name are gone. The keys
          // are plain field names here and are not split at dots.
          Json fields = Json::object();
          for (auto& [k, v] : w.fields->items()) {
            if (!GoodSegment(k)) Fail(400, "malformed field name \"" + k + "\"");
            fields[k] = ResolveValue(v, k, now);
          }
          after = fields;
        }
        // Judges the finished fields and not the operation, so a set, a merge and an update fall
        // under the same rules.
        std::string why = Refusal(txn, caller, w.path, before, after, config_);
        if (!why.empty()) Fail(403, "refused: " + why + " (" + w.path + ")");
        if (after) {
          auto segs = Segments(w.path);
          // Comes after Refusal, because the merge takes the checked shape of the new lists for
          // granted.
          if (IsLevelStats(segs[0]) && segs.size() == 2) after = MergeLevelStats(caller.Id(), before, *after);
        }
        if (!after) {
          doc.reset();
        } else {
          // Overwriting keeps the creation time. After a delete earlier in the same batch there is
          // no document left, so the time starts anew.
          Json created = doc ? (*doc)["c"] : nowRaw;
          doc = Json{{"f", *after}, {"c", created}, {"u", nowRaw}};
        }
        paths.push_back(w.path);
      }
      for (auto& [path, doc] : work)
        if (std::find(paths.begin(), paths.end(), path) != paths.end())
          result[path] = doc ? std::optional<std::string>(DumpJson(*doc)) : std::nullopt;
    };
    auto store = [&](StorageTxn& txn) {
      for (auto& [path, text] : result) {
        if (text)
          txn.Put(kDocs, StorageKey(path), *text);
        else
          txn.Erase(kDocs, StorageKey(path));
      }
    };
    bool written = false;
    for (int attempt = 0; attempt < 3 && !written; ++attempt) {
      storage_.Read([&](StorageTxn& txn) {
        work_out(txn);
        return true;
      });
      written = storage_.Transact([&](StorageTxn& txn) {
        // Compares the whole stored text. A document that was missing compares as empty, so one
        // created meanwhile is noticed too, and the false return ends this attempt without a
        // write.
        for (auto& [path, text] : original)
          if (txn.Get(kDocs, StorageKey(path)) != text) return false;
        store(txn);
        return true;
      });
    }
    if (!written)
      storage_.Transact([&](StorageTxn& txn) {
        work_out(txn);
        store(txn);
        return true;
      });
  } catch (const DocError& e) {
    if (e.status == 403 && log_) log_("document store: refused a write of player " + caller.Id() + ": " + e.message);
    return ErrorReply(e.status, e.message);
  }
  // The reply keeps one path per write, in order, which is how the sender of an "add" learns the
  // new id. The notice needs each path only once.
  std::vector<std::string> unique = paths;
  std::sort(unique.begin(), unique.end());
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  // Done after the transaction, because listeners and watchers read the documents anew and have to
  // find the new state.
  Published(unique);
  long long seq = Sequence();
  return JsonReply(200, Json{{"status", "success"}, {"seq", seq}, {"commit_time", nowRaw}, {"paths", paths}});
}

namespace {

Json Texts(const char* jp, const char* en, const char* ch) {
  return Json{{"map", {{"Japanese", {{"string", jp}}}, {"English", {{"string", en}}}, {"Chinese", {{"string", ch}}}}}};
}

Json InvitationMail(const Json& now, const Json& rewards) {
  Json list = Json::array();
  for (auto& r : rewards)
    if (r.is_object())
      list.push_back(Json{{"map",
                           {{"rewardType", {{"string", r.value("rewardType", "")}}},
                            {"id", {{"integer", r.value("id", 0LL)}}},
                            {"amount", {{"integer", r.value("amount", 0LL)}}}}}});
  // Only the first reward that is an object goes into the mail; with none, the mail is filed with
  // an empty list.
  if (list.size() > 1) list.erase(list.begin() + 1, list.end());
  return Json{{"Title", Texts("友達招待のご報酬", "Invitation Reward", "新玩家邀請獎勵")},
              {"Description", Texts("新しいプレイヤーを招待するので50ダイヤをもらいます",
                                    "You got 50 diamonds for inviting new players", "因為成功邀請新玩家加入而獲得50鑽石")},
              {"ShortDescription", Texts("50ダイヤをもらいます", "You got 50 diamonds", "獲得50鑽石")},
              {"Date", now},
              {"IsRead", {{"boolean", false}}},
              {"IsClaimed", {{"boolean", false}}},
              {"Rewards", {{"array", list}}}};
}

}  // namespace

// Credits `inviter` for the calling player: an entry in the inviter's user document, a reward mail
// and a marker for the caller, written in one transaction. Malformed input gets a 400, while an
// outcome such as "limit_reached" is a normal reply that names it in "result".
Reply DocumentStore::FileInvitation(const Caller& caller, const Json& body) {
  if (!body.is_object() || !body.value("collection", Json()).is_string() || !body.value("inviter", Json()).is_string())
    return ErrorReply(400, "needs \"collection\" and \"inviter\"");
  const std::string collection = body["collection"], inviter = body["inviter"];
  if (!GoodSegment(collection) || !IsUsers(collection)) return ErrorReply(400, "not a users collection");
  uint32_t id = 0;
  if (!ParseUid(inviter, id)) return ErrorReply(400, "not a player id");
  const std::string me = caller.Id();
  const std::string userPath = collection + "/" + inviter;
  Json now = TimestampValue(clock_());
  std::string result = "filed", mailPath;
  auto refuse = [&](const char* why) {
    // The false return tells decide's caller that there is nothing to store.
    result = why;
    return false;
  };
  if (inviter == me) return JsonReply(200, Json{{"status", "success"}, {"result", "own_id"}});
  // The marker belongs to the invited player within one users collection, whoever the inviter is,
  // so a player counts for one inviter only.
  const std::string invitedKey = collection + "/" + me;
  // Worked out from what was read; written by `store` only while those reads still hold.
  std::optional<std::string> text, invited, docText;
  std::string mailText;
  auto decide = [&]() {
    // An earlier attempt may have left a refusal here.
    result = "filed";
    if (!text) return refuse("no_inviter");
    Json doc = ParseJson(*text);
    if (!doc.is_object()) throw std::runtime_error("the stored document " + userPath + " cannot be read");
    Json& fields = doc["f"];
    Json entries = fields.value("InvitationRewards", Json{{"array", Json::array()}});
    // A field of another type is treated as an empty list and replaced.
    if (!entries.is_object() || TypeOf(entries) != "array") entries = Json{{"array", Json::array()}};
    // Looked at before the marker, so repeating a call for the same inviter gives
    // "already_rewarded", as long as the entry is there, and one for a different inviter
    // "already_invited".
    for (auto& e : entries["array"])
      if (e.is_object() && TypeOf(e) == "map" && e["map"].value("Uid", Json()) == Json{{"string", me}})
        return refuse("already_rewarded");
    if (invited) return refuse("already_invited");
    // With a limit of 10, the tenth entry is still taken and the eleventh refused.
    if (entries["array"].size() >= static_cast<size_t>(std::max(config_.invite_reward_limit, 0)))
      return refuse("limit_reached");
    entries["array"].push_back(Json{{"map", {{"Uid", {{"string", me}}}, {"IsClaimed", {{"boolean", false}}}}}});
    fields["InvitationRewards"] = entries;
    doc["u"] = now["timestamp"];
    docText = DumpJson(doc);
    // Kept from the first attempt, so later ones reuse the same mail path.
    if (mailPath.empty()) mailPath = userPath + "/mails/" + RandomId(20);
    Json mail = {{"f", InvitationMail(now, config_.mail_rewards_to_others)}, {"c", now["timestamp"]}, {"u", now["timestamp"]}};
    mailText = DumpJson(mail);
    return true;
  };
  auto read = [&](StorageTxn& txn) {
    text = txn.Get(kDocs, StorageKey(userPath));
    invited = txn.Get("invited", invitedKey);
  };
  auto store = [&](StorageTxn& txn) {
    txn.Put(kDocs, StorageKey(userPath), *docText);
    txn.Put(kDocs, StorageKey(mailPath), mailText);
    txn.Put("invited", invitedKey, inviter);
  };
  bool settled = false;
  for (int attempt = 0; attempt < 3 && !settled; ++attempt) {
    storage_.Read([&](StorageTxn& txn) {
      read(txn);
      return true;
    });
    bool write = decide();
    settled = storage_.Transact([&](StorageTxn& txn) {
      // Compared even when nothing is to be written, so that a refusal, too, is given only on data
      // that still holds.
      if (txn.Get(kDocs, StorageKey(userPath)) != text || txn.Get("invited", invitedKey) != invited) return false;
      if (write) store(txn);
      return true;
    });
  }
  if (!settled)
    storage_.Transact([&](StorageTxn& txn) {
      read(txn);
      // Here the reading and the deciding happen inside the write, so no comparison is needed. On
      // a refusal nothing is stored, and `result` already names the reason.
      if (!decide()) return false;
      store(txn);
      return true;
    });
  // `result` tells whether anything was stored; `settled` is also true for a refusal.
  if (result == "filed") Published({mailPath, userPath});
  return JsonReply(200, Json{{"status", "success"}, {"result", result}});
}

void DocumentStore::Changed(std::vector<std::string> paths, bool outside) {
  std::vector<std::pair<Waiter, std::vector<size_t>>> woken;
  long long seq = 0;
  {
    std::lock_guard lock(mutex_);
    // The number is raised, the waiters searched and the change recorded under one lock. A
    // listener arriving at the same time therefore either finds the change in recent_ or is
    // already in waiters_ and is woken here.
    seq = ++seq_;
    for (auto w = waiters_.begin(); w != waiters_.end();) {
      std::vector<size_t> changed;
      // A change from outside without known paths counts for every target.
      for (size_t i = 0; i < w->targets.size(); ++i)
        if (outside || Touches(w->targets[i], paths)) changed.push_back(i);
      if (changed.empty()) {
        ++w;
        continue;
      }
      deadlines_.Cancel(w->deadline);
      woken.emplace_back(std::move(*w), std::move(changed));
      w = waiters_.erase(w);
    }
    recent_.push_back({seq_, std::move(paths), outside});
    while (recent_.size() > kRecentChanges) recent_.pop_front();
  }
  // Answer reads the storage and reaches Sequence, which takes mutex_ itself, so it runs after the
  // lock is released.
  for (auto& [w, changed] : woken) Answer(w.targets, changed, seq, w.done, w.viewer);
}

void DocumentStore::Expire(long long waiter) {
  std::optional<Waiter> w;
  long long seq = 0;
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& x) { return x.id == waiter; });
    // Changed or StopWaiting took the waiter out while this call was waiting for the lock, and
    // answers it.
    if (found == waiters_.end()) return;
    w = std::move(*found);
    waiters_.erase(found);
    seq = seq_;
  }
  // An empty list of changes tells the client that the wait ran out; it can listen again from the
  // same number.
  Answer(w->targets, {}, seq, w->done, w->viewer);
}

void DocumentStore::Answer(const Json& targets, const std::vector<size_t>& changed, long long seq,
                           const ReplyFn& done, const Caller& viewer) {
  Reply reply;
  // Failures become replies as well, since a waiter whose `done` is not called would leave its
  // request unanswered.
  try {
    Json changes = Json::array();
    // The snapshot is read now and may be newer than `seq`. The reply keeps the older number, so
    // the later change is reported once more instead of being lost.
    for (size_t i : changed) changes.push_back({{"target", i}, {"snapshot", Snapshot(targets[i], &viewer)}});
    reply = JsonReply(200, Json{{"status", "success"}, {"seq", seq}, {"changes", changes}});
  } catch (const DocError& e) {
    reply = ErrorReply(e.status, e.message);
  } catch (const std::exception& e) {
    if (log_) log_(std::string("document store: a listen reply failed: ") + e.what());
    reply = ErrorReply(500, "internal error");
  }
  done(std::move(reply));
}

void DocumentStore::Published(std::vector<std::string> paths) {
  // Listeners are served before the watchers. The paths are passed as a copy because the watchers
  // below need them too.
  Changed(paths, false);
  std::lock_guard lock(watch_mutex_);
  auto watchers = watchers_;  // a callback may watch or unwatch
  for (auto& w : watchers)
    if (Touches(w.target, paths)) w.fn(Snapshot(w.target));
}

long long DocumentStore::Watch(const Json& target, SnapshotFn fn) {
  try {
    if (!target.is_object()) return 0;
    // Held across the first snapshot, so a commit after it is delivered, not lost.
    std::lock_guard lock(watch_mutex_);
    // This also checks the target: a malformed one throws before it is added, so Touches can read
    // the stored targets as they are.
    Json first = Snapshot(target);
    long long id = next_watch_++;
    watchers_.push_back({id, target, fn});
    fn(first);
    return id;
  } catch (const DocError& e) {
    if (log_) log_("document store: cannot watch: " + e.message);
    return 0;
  }
}

void DocumentStore::Unwatch(long long id) {
  std::lock_guard lock(watch_mutex_);
  watchers_.erase(std::remove_if(watchers_.begin(), watchers_.end(), [&](const Watcher& w) { return w.id == id; }),
                  watchers_.end());
}

Reply DocumentStore::Listen(const Caller& caller, const Json& body) {
  // The blocking form of ListenAsync: the calling thread is held until a change, the deadline or
  // the shutdown gives a reply. The promise is shared because the stored callback keeps it until
  // then.
  auto answer = std::make_shared<std::promise<Reply>>();
  std::future<Reply> reply = answer->get_future();
  ListenAsync(caller, body, [answer](Reply r) { answer->set_value(std::move(r)); });
  return reply.get();
}

// Replies at once when something changed after "since", or else parks the request as a Waiter that
// holds no thread. `done` is then called from Changed, Expire or StopWaiting, so possibly on
// another thread.
void DocumentStore::ListenAsync(const Caller& caller, const Json& body, ReplyFn done) {
  Json targets;
  std::vector<size_t> changed;
  long long seq = 0;
  try {
    if (!body.is_object() || !body.value("targets", Json()).is_array() || body["targets"].empty() ||
        body["targets"].size() > 100)
      Fail(400, "\"targets\" is a list of 1 to 100 targets");
    targets = body["targets"];
    // All targets are checked before any waiting, and one bad or refused target fails the whole
    // request.
    for (auto& t : targets) {
      if (!t.is_object()) Fail(400, "malformed target");
      if (t.contains("doc")) {
        CheckPath(t["doc"], true, "doc");
        AuthoriseRead(caller, t["doc"], true);
      } else if (t.contains("query") && t["query"].is_object()) {
        CheckPath(t["query"].value("collection", Json()), false, "collection");
        AuthoriseRead(caller, t["query"]["collection"], false);
      } else {
        Fail(400, "a target is {\"doc\"} or {\"query\"}");
      }
    }
    auto since_in = ClampedInteger(body.value("since", Json(0)), 0, std::numeric_limits<long long>::max());
    auto wait_in = ClampedInteger(body.value("wait_ms", Json(kMaxWaitMs)), 0, kMaxWaitMs);
    if (!since_in || !wait_in) Fail(400, "\"since\" and \"wait_ms\" are numbers");
    long long since = *since_in;
    long long wait_ms = *wait_in;
    std::lock_guard lock(mutex_);
    // True when recent_ cannot tell what was missed. If it holds 101 to 200, a "since" of 100 can
    // be served, as 101 comes next, but 99 cannot, because change 100 is gone. A number above seq_
    // has not been given out here, so it gets everything as well.
    bool everything = since <= 0 || since > seq_ || recent_.empty() || since < recent_.front().seq - 1;
    // A caller that is exactly up to date has missed nothing, even while recent_ is still empty.
    if (everything && !(since > 0 && since == seq_)) {
      for (size_t i = 0; i < targets.size(); ++i) changed.push_back(i);
    } else {
      for (size_t i = 0; i < targets.size(); ++i)
        for (auto& c : recent_)
          if (c.seq > since && (c.outside || Touches(targets[i], c.paths))) {
            changed.push_back(i);
            break;
          }
    }
    seq = seq_;
    // mutex_ has been held since the search above, so no change can slip in between finding
    // nothing and adding the waiter.
    if (changed.empty() && !stopping_ && wait_ms > 0) {
      long long id = next_waiter_++;
      // The deadline may fire before the waiter is in the list; Expire then blocks on mutex_ until
      // it has been added.
      long long deadline =
          deadlines_.At(Deadlines::Clock::now() + std::chrono::milliseconds(wait_ms), [this, id] { Expire(id); });
      // `targets` and `done` are moved away here, so the return must follow: the Answer at the end
      // uses both.
      waiters_.push_back({id, std::move(targets), std::move(done), deadline, caller});
      return;
    }
  } catch (const DocError& e) {
    done(ErrorReply(e.status, e.message));
    return;
  }
  // Reached when something changed, when "wait_ms" is 0 or when the store is stopping; in the last
  // two cases the list of changes may be empty.
  Answer(targets, changed, seq, done, caller);
}

}  // namespace srv
