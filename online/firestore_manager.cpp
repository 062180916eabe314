/*
 * Stores player documents and per-level top lists in the cloud document store and converts between
 * the game's structs and the store's tagged values, such as {"string": ...} or {"array": ...}.
 * Init picks the collection names for the country and the release type; the callback methods run
 * it themselves, while the Async methods use the names as they stand, so Init has to come first.
 * Friend, gift and reward operations read the documents they must check, decide inside the
 * callback, then write array unions and removals, so that other clients' changes to the same lists
 * survive. Results come back through a RemoteTask or a callback.
 */
#include "online/firestore_manager.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "foundation/backend_client.h"
#include "foundation/foundation_saves.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace Orvik {

using pf::Json;
using pf::cloud::DocumentSnapshot;
using pf::cloud::WriteBatch;
namespace V = pf::cloud::Value;

namespace {

Json Str(const std::string& s) { return V::String(s); }

Json TimeValue(const Timestamp& t) { return V::Timestamp(t.seconds, t.nanos); }

// Gives no value for anything but a tagged timestamp, including a stored null; a missing seconds
// or nanos part counts as 0.
std::optional<Timestamp> ReadTime(const Json& value) {
  if (!value.is_object() || !value.contains("timestamp") || !value["timestamp"].is_object()) return std::nullopt;
  const Json& t = value["timestamp"];
  return Timestamp{t.value("seconds", 0LL), static_cast<int>(t.value("nanos", 0LL))};
}

// Elements that aren't tagged strings are skipped, so one malformed entry shortens the list but
// doesn't lose the rest.
std::vector<std::string> ReadIds(const Json& value) {
  std::vector<std::string> out;
  if (!value.is_object() || !value.contains("array") || !value["array"].is_array()) return out;
  for (auto& e : value["array"])
    if (e.is_object() && e.contains("string") && e["string"].is_string()) out.push_back(e["string"]);
  return out;
}

// Wraps the ids as one array value, which replaces a field. IdValues below returns the bare
// elements that ArrayUnion and ArrayRemove take.
Json IdArray(const std::vector<std::string>& ids) {
  std::vector<Json> values;
  for (auto& id : ids) values.push_back(Str(id));
  return V::Array(values);
}

std::vector<Json> IdValues(const std::vector<std::string>& ids) {
  std::vector<Json> values;
  for (auto& id : ids) values.push_back(Str(id));
  return values;
}

// The pointer leads into the given fields, so it is valid only while that Json lives unchanged.
// Null means the field is absent.
const Json* Field(const Json& fields, const std::string& name) {
  auto it = fields.find(name);
  return it == fields.end() ? nullptr : &*it;
}

// A missing field and one of another type both read as 0, so callers can't tell them from a stored
// 0. StrOf does the same with an empty string.
long long IntOf(const Json& map, const std::string& name) {
  const Json* v = Field(map, name);
  if (!v || !v->is_object() || !v->contains("integer") || !(*v)["integer"].is_number_integer()) return 0;
  return (*v)["integer"].get<long long>();
}

std::string StrOf(const Json& map, const std::string& name) {
  const Json* v = Field(map, name);
  if (!v || !v->is_object() || !v->contains("string") || !(*v)["string"].is_string()) return "";
  return (*v)["string"];
}

std::string Join(const std::vector<std::string>& ids) {
  std::string out;
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + ids[i];
  return out;
}

// Takes the store's convention that an empty error text means success. Either the task fails or ok
// runs, never both, and ok runs before this returns, so callers may capture by reference.
template <class T>
void FailOrRun(const std::string& error, const RemoteTask<T>& task, const std::function<void()>& ok) {
  if (!error.empty()) return task.Fail(error);
  ok();
}

}  // namespace

Timestamp Timestamp::Now() {
  // The nanosecond count is split in two: 1,500,000,000 ns becomes 1 second and 500,000,000 nanos.
  // This is the device's clock; fields that must not depend on it use V::ServerTimestamp instead.
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return {ns / 1000000000, static_cast<int>(ns % 1000000000)};
}

// ---- FirestoreUserData ----

std::string FirestoreUserData::InvitationReward::ToString() const {
  return "uid:" + Uid + ",IsClaimed" + (IsClaimed ? "True" : "False");
}
// Hashes the text form, so the claimed state counts too: the same Uid claimed and unclaimed gives
// two different texts.
size_t FirestoreUserData::InvitationReward::Hash() const { return std::hash<std::string>{}(ToString()); }
// GetInvitationRewardAsync builds this same value to find the stored entry and remove it, so
// changing a field name or type here would stop it from matching entries already stored.
Json FirestoreUserData::InvitationReward::ToValue() const {
  return V::Map({{"Uid", Str(Uid)}, {"IsClaimed", V::Boolean(IsClaimed)}});
}

FirestoreUserData::FirestoreUserData(Ids friendUids, Ids pendingFriendUids, Ids giftSentUids, const Ids& sendGiftTimeKeys)
    : FirestoreUserData(std::move(friendUids), std::move(pendingFriendUids), std::move(giftSentUids)) {
  // The clock is read once, so all the keys get exactly the same time.
  Timestamp now = Timestamp::Now();
  for (auto& key : sendGiftTimeKeys) SendGiftTimeDict[key] = now;
}

std::string FirestoreUserData::ToString() const {
  return "FriendUids: " + Join(FriendUids) + "PendingFriendUids: " + Join(PendingFriendUids) + "GiftSentUids: " + Join(GiftSentUids);
}

// Adds up what waits for the player: unclaimed rewards, received gifts and friend requests. With
// two unclaimed rewards, one claimed, three gifts and one request the result is 2 + 3 + 1 = 6.
int FirestoreUserData::GetPendingEventCount() const {
  int unclaimed = static_cast<int>(std::count_if(InvitationRewards.begin(), InvitationRewards.end(),
                                                 [](const InvitationReward& r) { return !r.IsClaimed; }));
  return unclaimed + static_cast<int>(GiftSentUids.size() + PendingFriendUids.size());
}

Json FirestoreUserData::ToFields() const {
  Json fields = Json::object();
  // An unset time is left out of the fields altogether, whereas a gift time without a value is
  // written as null below, which keeps its key in the map.
  if (LastOnlineTime) fields["LastOnlineTime"] = TimeValue(*LastOnlineTime);
  fields["FriendUids"] = IdArray(FriendUids);
  fields["PendingFriendUids"] = IdArray(PendingFriendUids);
  fields["GiftSentUids"] = IdArray(GiftSentUids);
  std::vector<Json> rewards;
  for (auto& r : InvitationRewards) rewards.push_back(r.ToValue());
  fields["InvitationRewards"] = V::Array(rewards);
  Json times = Json::object();
  for (auto& [id, t] : SendGiftTimeDict) times[id] = t ? TimeValue(*t) : V::Null();
  fields["SendGiftTimeDict"] = V::Map(times);
  return fields;
}

// Accepts incomplete documents: a field that is absent or of the wrong kind leaves the default, so
// a document made by a single friend request still reads as a full user.
FirestoreUserData FirestoreUserData::FromFields(const Json& fields) {
  FirestoreUserData data;
  if (!fields.is_object()) return data;
  if (const Json* v = Field(fields, "LastOnlineTime")) data.LastOnlineTime = ReadTime(*v);
  if (const Json* v = Field(fields, "FriendUids")) data.FriendUids = ReadIds(*v);
  if (const Json* v = Field(fields, "PendingFriendUids")) data.PendingFriendUids = ReadIds(*v);
  if (const Json* v = Field(fields, "GiftSentUids")) data.GiftSentUids = ReadIds(*v);
  if (const Json* v = Field(fields, "InvitationRewards"); v && v->contains("array") && (*v)["array"].is_array()) {
    for (auto& e : (*v)["array"]) {
      // A reward that isn't a map is skipped, and one without a readable IsClaimed flag counts as
      // unclaimed.
      if (!e.is_object() || !e.contains("map") || !e["map"].is_object()) continue;
      const Json& m = e["map"];
      bool claimed = m.contains("IsClaimed") && m["IsClaimed"].value("boolean", false);
      data.InvitationRewards.emplace_back(StrOf(m, "Uid"), claimed);
    }
  }
  // A null time reads back as an entry without a value, so the keys written by ToFields survive a
  // round trip.
  if (const Json* v = Field(fields, "SendGiftTimeDict"); v && v->contains("map") && (*v)["map"].is_object())
    for (auto& [id, t] : (*v)["map"].items()) data.SendGiftTimeDict[id] = ReadTime(t);
  return data;
}

// ---- PassLevelRanking ----

namespace {
Json EntriesValue(const std::vector<PassLevelData>& list) {
  std::vector<Json> out;
  for (auto& d : list)
    out.push_back(V::Map({{"Uid", Str(d.Uid)},
                          {"CharacterName", Str(d.CharacterName)},
                          {"CharacterLevel", V::Integer(d.CharacterLevel)},
                          {"SkillLevel", V::Integer(d.SkillLevel)},
                          {"Score", V::Integer(d.Score)},
                          {"OperationNum", V::Integer(d.OperationNum)}}));
  return V::Array(out);
}
// Keeps the stored order, which CheckUpdateData relies on: it expects each list best first and
// doesn't sort. A null pointer, meaning the field is absent, gives an empty list.
std::vector<PassLevelData> ReadEntries(const Json* value) {
  std::vector<PassLevelData> out;
  if (!value || !value->is_object() || !value->contains("array") || !(*value)["array"].is_array()) return out;
  for (auto& e : (*value)["array"]) {
    if (!e.is_object() || !e.contains("map") || !e["map"].is_object()) continue;
    const Json& m = e["map"];
    out.push_back({StrOf(m, "Uid"), StrOf(m, "CharacterName"), static_cast<int>(IntOf(m, "CharacterLevel")),
                   static_cast<int>(IntOf(m, "SkillLevel")), static_cast<int>(IntOf(m, "Score")),
                   static_cast<int>(IntOf(m, "OperationNum"))});
  }
  return out;
}
}  // namespace

Json PassLevelRanking::ToFields() const {
  return Json{{"ScoreDatas", EntriesValue(ScoreDatas)}, {"OperationDatas", EntriesValue(OperationDatas)}};
}
// Puts the candidate into the list of the given type and returns its place from 0, or -1 when it
// doesn't get in. Only the list in memory changes; saving it is a separate call.
int PassLevelRanking::CheckUpdateData(const PassLevelData& candidate, RankingType type) {
  std::vector<PassLevelData>& list = type == RankingType::Score ? ScoreDatas : OperationDatas;
  // The player's earlier entry goes first, so a player holds at most one place and isn't compared
  // with their own old result. The new entry takes over whether it is better or worse.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const PassLevelData& d) { return d.Uid == candidate.Uid; }),
             list.end());
  // More points win in the score list, fewer operations in the other one. The comparison is
  // strict, so a tie isn't better.
  auto better = [type](const PassLevelData& a, const PassLevelData& b) {
    return type == RankingType::Score ? a.Score > b.Score : a.OperationNum < b.OperationNum;
  };
  // The candidate passes all entries it doesn't beat, which places it behind equal ones: a score
  // of 80 against 90, 80, 70 stops at rank 2, after the older 80.
  int rank = 0;
  while (rank < static_cast<int>(list.size()) && !better(candidate, list[rank])) ++rank;
  // Reached only when RANK_LIMIT entries are at least as good. In a list within the limit, a
  // player who was already listed always gets a place again, because removing the old entry freed
  // one.
  if (rank >= RANK_LIMIT) return -1;
  list.insert(list.begin() + rank, candidate);
  // The insertion can make the list one too long; cutting it drops the worst entry, never the
  // candidate, whose rank is below the limit.
  if (static_cast<int>(list.size()) > RANK_LIMIT) list.resize(RANK_LIMIT);
  return rank;
}

std::string PassLevelRanking::ToString() const {
  auto text = [](const std::vector<PassLevelData>& list) {
    std::string out;
    for (auto& d : list)
      out += "[" + d.Uid + "," + d.CharacterName + "," + std::to_string(d.Score) + "," + std::to_string(d.OperationNum) + "]";
    return out;
  };
  return "ScoreDatas: " + text(ScoreDatas) + " OperationDatas: " + text(OperationDatas);
}

PassLevelRanking PassLevelRanking::FromFields(const Json& fields) {
  PassLevelRanking r;
  if (!fields.is_object()) return r;
  r.ScoreDatas = ReadEntries(Field(fields, "ScoreDatas"));
  r.OperationDatas = ReadEntries(Field(fields, "OperationDatas"));
  return r;
}

// ---- FireStoreManager: set-up ----

void FireStoreManager::Awake() {
  // Makes the next Init work out the collection names again.
  isInitialized = false;
  pf::DontDestroyOnLoad(gameObject());
}

// A client set on this object wins over the shared one from BackendClient, so all the store calls
// here can be pointed at another back-end in one place.
pf::cloud::DocumentStore FireStoreManager::db() {
  return pf::cloud::DocumentStore(cloud_ ? *cloud_ : BackendClient::Get());
}

// The result becomes the start of the collection names, so changing a text here would move the
// players of that country to other collections. An unlisted number is used as its digits, for
// example 7 gives "7".
std::string FireStoreManager::CountryName(int country) {
  switch (country) {
    case 0: return "other";
    case 1: return "jp";
    case 2: return "us";
    default: return std::to_string(country);
  }
}

// Does nothing once the names are set, so a country saved later has no effect until Awake resets
// the flag or the overload below is called directly.
void FireStoreManager::Init() {
  if (isInitialized) return;
  Init(CountryName(RegionSaves::Country().Get()), Values::IsReleaseVersion);
}

// Sets the names without asking whether they were set before. For "jp" a release version uses
// "jp_users" and "jp_level_stats", any other "jp_temp_users" and "jp_temp_level_stats", which
// keeps test data apart from real players.
void FireStoreManager::Init(const std::string& countryName, bool isReleaseVersion) {
  userCollectionRef = countryName + "_" + (isReleaseVersion ? "users" : "temp_users");
  passLevelStatCollectionRef = countryName + "_" + (isReleaseVersion ? "level_stats" : "temp_level_stats");
  isInitialized = true;
}

// ---- store helpers ----

void FireStoreManager::ReadDocument(const std::string& path, std::function<void(const Json&)> found,
                                    std::function<void()> missing, std::function<void()> readFailed) {
  // One of three callbacks runs: readFailed when there is no snapshot, missing when the snapshot
  // says the document doesn't exist, found otherwise. The first two may be empty; found is called
  // without a check and must be set.
  db().Get(path, [path, found = std::move(found), missing = std::move(missing), readFailed = std::move(readFailed)](
                     const DocumentSnapshot* doc, const std::string& error) {
    if (!doc) {
      pf::Log::Warning("reading " + path + " failed: " + error);
      if (readFailed) readFailed();
      return;
    }
    if (!doc->exists) {
      pf::Log::Info("Document " + doc->id + " does not exist!");
      if (missing) missing();
      return;
    }
    found(doc->fields);
  });
}

// The callback runs after a failed write as well, with only a log line to show for it. A caller
// that has to know the outcome uses WritePassLevelRanking or one of the tasks.
void FireStoreManager::WriteDocument(const std::string& path, const Json& fields, std::function<void()> callback) {
  db().Set(path, fields, false, [path, callback = std::move(callback)](const std::string& error) {
    if (!error.empty()) pf::Log::Warning("writing " + path + " failed: " + error);
    if (callback) callback();
  });
}

// The lambda keeps its own copy of the task, which settles the one returned here when the store
// answers.
RemoteTask<> FireStoreManager::CommitTask(const WriteBatch& batch) {
  RemoteTask<> task;
  db().Commit(batch, [task](const std::string& error) { FailOrRun(error, task, [&] { task.Complete(); }); });
  return task;
}

// Has three outcomes: a failed task for a store error, true when the batch was written, and false
// when the store answered without error but didn't write it. False is a normal result, so callers
// have to look at it.
RemoteTask<bool> FireStoreManager::CommitWhenAsync(const WriteBatch& batch) {
  RemoteTask<bool> task;
  db().CommitWhen(batch, [task](bool written, const std::string& error) {
    if (!error.empty()) return task.Fail(error);
    task.Complete(written);
  });
  return task;
}

// Changes just the named fields of a document that must already exist. Where the document may be
// missing, the methods here use a merging Set instead.
RemoteTask<> FireStoreManager::UpdateTask(const std::string& path, const Json& fields) {
  RemoteTask<> task;
  db().Update(path, fields, [task](const std::string& error) { FailOrRun(error, task, [&] { task.Complete(); }); });
  return task;
}

// Reads the documents of many players with several queries at once. Ids without a document are
// simply absent from the result, and the order within one query is the store's, so callers look
// players up by id and not by position.
RemoteTask<PlayerDocs> FireStoreManager::ReadPlayers(const std::vector<std::string>& ids) {
  RemoteTask<PlayerDocs> task;
  // Division rounded up: if kIdsPerQuery were 10, 25 ids would give (25 + 9) / 10 = 3 queries, of
  // 10, 10 and 5 ids.
  size_t sets = (ids.size() + kIdsPerQuery - 1) / kIdsPerQuery;
  // Without ids no query would run and no callback would ever finish the task, so it is completed
  // here.
  if (sets == 0) {
    task.Complete({});
    return task;
  }
  pf::Log::Debug("chunk num : " + std::to_string(sets));
  // Shared by the callbacks of all the queries, which keep it alive after this method has
  // returned.
  struct Gather {
    std::vector<std::optional<PlayerDocs>> parts;
    size_t left;
    bool failed = false;
  };
  // One slot per query, so the parts are joined in the order of the ids' chunks whichever answer
  // comes first.
  auto gather = std::make_shared<Gather>(Gather{std::vector<std::optional<PlayerDocs>>(sets), sets});
  for (size_t s = 0; s < sets; ++s) {
    std::vector<std::string> chunk(ids.begin() + s * kIdsPerQuery, ids.begin() + std::min(ids.size(), (s + 1) * kIdsPerQuery));
    pf::Log::Debug("chunk : " + Join(chunk));
    pf::cloud::Query q;
    q.collection = userCollectionRef;
    q.whereIdIn = chunk;
    db().Run(q, [task, gather, s](const std::vector<DocumentSnapshot>* docs, const std::string& error) {
      // The first error settles the task; later answers are dropped so that it isn't settled
      // twice.
      if (gather->failed) return;
      if (!docs) {
        gather->failed = true;
        return task.Fail(error);
      }
      PlayerDocs part;
      for (auto& d : *docs)
        if (d.exists) part.emplace_back(d.id, FirestoreUserData::FromFields(d.fields));
      gather->parts[s] = std::move(part);
      // Counted down only after the slot is filled, so at zero every slot has a value and can be
      // read below without a check.
      if (--gather->left > 0) return;
      PlayerDocs all;
      for (auto& p : gather->parts) all.insert(all.end(), p->begin(), p->end());
      task.Complete(std::move(all));
    });
  }
  return task;
}

// ---- user document ----

void FireStoreManager::GetUserProfile(const std::string& userId, std::function<void(const FirestoreUserData&)> cb,
                                      std::function<void()> failedCallback) {
  Init();
  GetFirestoreData<FirestoreUserData>(UserPath(userId), std::move(cb), std::move(failedCallback));
}

// A player without a document is a completed task with an empty result; the task fails only when
// the read itself fails. Callers need to check Failed first and then the optional.
RemoteTask<std::optional<FirestoreUserData>> FireStoreManager::GetUserProfileAsync(const std::string& userId) {
  RemoteTask<std::optional<FirestoreUserData>> task;
  db().Get(UserPath(userId), [task](const DocumentSnapshot* doc, const std::string& error) {
    if (!doc) return task.Fail(error);
    if (!doc->exists) return task.Complete(std::nullopt);
    task.Complete(FirestoreUserData::FromFields(doc->fields));
  });
  return task;
}

void FireStoreManager::SetUserProfile(const std::string& uid, const FirestoreUserData& userData, std::function<void()> callback) {
  Init();
  SetFirestoreData(UserPath(uid), userData, std::move(callback));
}

// Writes the LastOnlineTime held in userData, if it has one, unlike CreateUserProfileAsync, which
// takes the time from the store.
RemoteTask<> FireStoreManager::SetUserProfileAsync(const std::string& userId, const FirestoreUserData& userData) {
  return CommitTask(WriteBatch().Set(UserPath(userId), userData.ToFields()));
}

RemoteTask<> FireStoreManager::CreateUserProfileAsync(const std::string& userId, const std::optional<FirestoreUserData>& data) {
  // Without data a default user is written. Any LastOnlineTime in the given data is ignored, since
  // the store's time is used below.
  FirestoreUserData doc = data.value_or(FirestoreUserData());
  // A merge: unions and map entries never drop what another client wrote meanwhile.
  Json fields = Json::object();
  fields["LastOnlineTime"] = V::ServerTimestamp();  // the store's time, not the device's
  fields["FriendUids"] = V::ArrayUnion(IdValues(doc.FriendUids));
  fields["PendingFriendUids"] = V::ArrayUnion(IdValues(doc.PendingFriendUids));
  fields["GiftSentUids"] = V::ArrayUnion(IdValues(doc.GiftSentUids));
  std::vector<Json> rewards;
  for (auto& r : doc.InvitationRewards) rewards.push_back(r.ToValue());
  fields["InvitationRewards"] = V::ArrayUnion(rewards);
  Json times = Json::object();
  for (auto& [id, t] : doc.SendGiftTimeDict) times[id] = t ? TimeValue(*t) : V::Null();
  fields["SendGiftTimeDict"] = V::Map(times);
  return CommitTask(WriteBatch().Set(UserPath(userId), fields, true));
}

pf::cloud::ListenerRegistration FireStoreManager::AddUserDataListener(const std::string& uid,
                                                                      std::function<void(const FirestoreUserData&)> onChanged) {
  return db().Listen(UserPath(uid), [uid, onChanged = std::move(onChanged)](const DocumentSnapshot& doc) {
    // A snapshot with neither path nor id carries no document at all and is only logged. One for a
    // document that doesn't exist is passed over silently, so the listener isn't told of a
    // deletion.
    if (doc.path.empty() && doc.id.empty()) {
      pf::Log::Error("listener has no snapshot comeback under uid " + uid);
      return;
    }
    if (doc.exists && onChanged) onChanged(FirestoreUserData::FromFields(doc.fields));
  });
}

RemoteTask<> FireStoreManager::UpdateUserOnlineStatusAsync(const std::string& uid) {
  return UpdateTask(UserPath(uid), {{"LastOnlineTime", V::ServerTimestamp()}});
}

// Writes the online time at once and then every period seconds, for as long as the routine is run;
// it has no end of its own. The uid is taken by value because the routine outlives the caller's
// string.
pf::Routine FireStoreManager::UpdateUserOnlineStatusCoroutine(std::string uid, float period) {
  std::string path = UserPath(uid);
  // Starting with a full period makes the first pass write immediately.
  float elapsed = period;
  for (;;) {
    // Unscaled time goes on while the game's time scale is 0, so a paused player still shows as
    // online.
    elapsed += pf::Time::unscaledDeltaTime();
    if (elapsed >= period) {
      // A failed write is ignored, as the next period writes again. The time beyond the period is
      // dropped: with a period of 60, reaching 60.3 starts again from 0.
      db().Update(path, {{"LastOnlineTime", V::ServerTimestamp()}}, [](const std::string&) {});
      elapsed = 0;
    }
    co_await pf::NextFrame{};
  }
}

// ---- friends ----

RemoteTask<FireStoreManager::AddFriendResult> FireStoreManager::SendAddFriendRequestAsync(const std::string& uid,
                                                                                          const std::string& friendUid,
                                                                                          int friendLimit, int pendingLimit) {
  // Reads the target's document, checks the target's own lists against both limits and then adds
  // uid to its PendingFriendUids. The sender's document is neither read nor changed, so the
  // sender's own limit isn't part of the result.
  RemoteTask<AddFriendResult> task;
  if (uid.empty()) {
    task.Fail("uid cannot be null or empty");
    return task;
  }
  // Asking oneself is answered as an existing friendship, without reading the store.
  if (uid == friendUid) {
    task.Complete(AddFriendResult::AlreadyBeFriend);
    return task;
  }
  std::string path = UserPath(friendUid);
  // The answer may arrive after this object is destroyed. The reference lets the callback notice
  // that before it uses the manager; the other methods that read first and write later do the
  // same.
  pf::Ref<FireStoreManager> self(this);
  GetUserProfileAsync(friendUid).Then([self, task, uid, path, friendLimit, pendingLimit](const auto& read) {
    if (read.Failed()) return task.Fail(read.Error());
    if (!self) return task.Fail("the store manager is gone");
    auto finish = [task](const RemoteTask<>& w) {
      if (w.Failed()) return task.Fail(w.Error());
      task.Complete(AddFriendResult::Success);
    };
    const auto& target = read.Result();
    if (!target) {
      // A merge never replaces a document made meanwhile; the store refuses an id that is no player.
      self->CommitTask(WriteBatch().Set(path, {{"PendingFriendUids", V::ArrayUnion({Str(uid)})}}, true)).Then(finish);
      return;
    }
    auto has = [&](const std::vector<std::string>& ids) { return std::find(ids.begin(), ids.end(), uid) != ids.end(); };
    // Friendship is checked before the limits, so an existing friend is reported as such even when
    // the list is full. With a friendLimit of 50, a target with 50 friends is refused and one with
    // 49 still gets the request.
    if (has(target->FriendUids)) return task.Complete(AddFriendResult::AlreadyBeFriend);
    if (static_cast<int>(target->FriendUids.size()) >= friendLimit) return task.Complete(AddFriendResult::ExceedFriendLimit);
    if (static_cast<int>(target->PendingFriendUids.size()) >= pendingLimit)
      return task.Complete(AddFriendResult::ExceedPendingFriendLimit);
    self->UpdateTask(path, {{"PendingFriendUids", V::ArrayUnion({Str(uid)})}}).Then(finish);
  });
  return task;
}

// Sends the requests without reading the targets or checking limits. These are updates in one
// batch, so a target without a document makes the whole call fail;
// BatchSendCheckedFriendRequestAsync handles such targets one by one.
RemoteTask<> FireStoreManager::BatchSendFriendRequestAsync(const std::string& uid, const std::vector<std::string>& friendUids) {
  WriteBatch batch;
  bool any = false;
  for (auto& id : friendUids) {
    if (id == uid) continue;
    batch.Update(UserPath(id), {{"PendingFriendUids", V::ArrayUnion({Str(uid)})}});
    any = true;
  }
  // With an empty list, or only the sender's own id, there is nothing to commit and the task is
  // already complete on return.
  if (!any) {
    RemoteTask<> done;
    done.Complete();
    return done;
  }
  return CommitTask(batch);
}

// Digits only, at least one and at most kMaxPlayerIdLength. This also keeps out '/' and '.', which
// would split a document path or a field path. QueryPlayersByUidPrefix uses the same test for the
// beginning of an id.
bool FireStoreManager::IsPlayerId(const std::string& text) {
  if (text.empty() || text.size() > kMaxPlayerIdLength) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

RemoteTask<FireStoreManager::BatchRequestResults> FireStoreManager::BatchSendCheckedFriendRequestAsync(
    const std::string& uid, const std::vector<std::string>& friendUids, int friendLimit, int pendingLimit) {
  // Gives one result per distinct id, in the order of first mention, and sends the allowed
  // requests in a single batch. A refused id doesn't hold back the others, but a failed read or
  // commit fails the whole task.
  RemoteTask<BatchRequestResults> task;
  if (uid.empty()) {
    task.Fail("uid cannot be null or empty");
    return task;
  }
  std::vector<std::string> ids;
  for (const std::string& id : friendUids) {
    // A single malformed id rejects the whole call before anything is read or written.
    if (!IsPlayerId(id)) {
      task.Fail("not a player id: \"" + id + "\"");
      return task;
    }
    // Repeated ids are dropped, so "7", "9", "7" gives two results and not three.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  pf::Ref<FireStoreManager> self(this);
  ReadPlayers(ids).Then([self, task, uid, ids, friendLimit, pendingLimit](const RemoteTask<PlayerDocs>& read) {
    if (read.Failed()) return task.Fail(read.Error());
    if (!self) return task.Fail("the store manager is gone");
    // The pointers lead into the read's result and hold only during this callback, which is why
    // the later commit callback captures the finished results and not this map.
    std::map<std::string, const FirestoreUserData*> found;
    for (auto& [id, doc] : read.Result()) found[id] = &doc;
    BatchRequestResults results;
    WriteBatch batch;
    bool any = false;
    for (const std::string& id : ids) {
      AddFriendResult result = AddFriendResult::Success;
      auto it = found.find(id);
      auto has = [&](const std::vector<std::string>& list) { return std::find(list.begin(), list.end(), uid) != list.end(); };
      // The sender's own id is answered first, whether or not its document was found. The
      // remaining checks follow the order of the single request.
      if (id == uid) {
        result = AddFriendResult::AlreadyBeFriend;
      } else if (it == found.end()) {
        // As a single request: the request makes the target's document when it has none.
        batch.Set(self->UserPath(id), {{"PendingFriendUids", V::ArrayUnion({Str(uid)})}}, true);
      } else if (has(it->second->FriendUids)) {
        result = AddFriendResult::AlreadyBeFriend;
      } else if (static_cast<int>(it->second->FriendUids.size()) >= friendLimit) {
        result = AddFriendResult::ExceedFriendLimit;
      } else if (static_cast<int>(it->second->PendingFriendUids.size()) >= pendingLimit) {
        result = AddFriendResult::ExceedPendingFriendLimit;
      } else {
        batch.Update(self->UserPath(id), {{"PendingFriendUids", V::ArrayUnion({Str(uid)})}});
      }
      if (result == AddFriendResult::Success) any = true;
      results.emplace_back(id, result);
    }
    // When all ids were refused the batch is empty, so the results are returned without a commit.
    if (!any) return task.Complete(std::move(results));
    self->CommitTask(batch).Then([task, results](const RemoteTask<>& w) {
      if (w.Failed()) return task.Fail(w.Error());
      task.Complete(results);
    });
  });
  return task;
}

RemoteTask<FireStoreManager::AddFriendResult> FireStoreManager::AcceptFriendRequestAsync(const std::string& uid,
                                                                                         const std::string& friendUid,
                                                                                         int friendLimit, bool noWait) {
  // Reads both players, then makes them friends on both sides in one batch. ExceedFriendLimit
  // covers two cases: with a full own list nothing is written and the request stays, with a full
  // requester the request is removed.
  RemoteTask<AddFriendResult> task;
  pf::Ref<FireStoreManager> self(this);
  ReadPlayers({uid, friendUid}).Then([self, task, uid, friendUid, friendLimit, noWait](const RemoteTask<PlayerDocs>& read) {
    if (read.Failed()) return task.Fail(read.Error());
    if (!self) return task.Fail("the store manager is gone");
    const FirestoreUserData *own = nullptr, *requester = nullptr;
    // The documents come in no promised order, so they are told apart by id. A missing own
    // document leaves own null, which skips the check of the own limit.
    for (auto& [id, doc] : read.Result()) (id == uid ? own : requester) = &doc;
    if (!requester) return task.Fail("no document for player " + friendUid);
    // Both sides are checked; a full own list keeps the request for later.
    if (own && static_cast<int>(own->FriendUids.size()) >= friendLimit) return task.Complete(AddFriendResult::ExceedFriendLimit);
    RemoteTask<> write;
    AddFriendResult result;
    if (static_cast<int>(requester->FriendUids.size()) < friendLimit) {
      WriteBatch batch;
      batch.Update(self->UserPath(uid), {{"FriendUids", V::ArrayUnion({Str(friendUid)})},
                                         {"PendingFriendUids", V::ArrayRemove({Str(friendUid)})}});
      // The requester's pending list is cleaned as well, for the case where both players had asked
      // each other.
      batch.Update(self->UserPath(friendUid),
                   {{"FriendUids", V::ArrayUnion({Str(uid)})}, {"PendingFriendUids", V::ArrayRemove({Str(uid)})}});
      write = self->CommitTask(batch);
      result = AddFriendResult::Success;
    } else {
      // The requester can't take another friend, so only the own pending list changes and the
      // requester's document is left alone.
      write = self->UpdateTask(self->UserPath(uid), {{"PendingFriendUids", V::ArrayRemove({Str(friendUid)})}});
      result = AddFriendResult::ExceedFriendLimit;
    }
    // With noWait the task completes as soon as the write has been started, so a later failure of
    // that write isn't reported to the caller.
    if (noWait) return task.Complete(result);
    write.Then([task, result](const RemoteTask<>& w) {
      if (w.Failed()) return task.Fail(w.Error());
      task.Complete(result);
    });
  });
  return task;
}

RemoteTask<FireStoreManager::AddFriendResult> FireStoreManager::AcceptAllFriendRequestAsync(const FirestoreUserData& userData,
                                                                                            const std::string& uid, int friendLimit) {
  // Works through the requests listed in userData, but reads the player's friends afresh, so the
  // free places are counted from the store and not from the caller's copy.
  RemoteTask<AddFriendResult> task;
  if (userData.PendingFriendUids.empty()) {
    task.Complete(AddFriendResult::NoFriendsToAdd);
    return task;
  }
  // Copied because the callbacks run after the caller's userData may be gone.
  std::vector<std::string> pending = userData.PendingFriendUids;
  pf::Ref<FireStoreManager> self(this);
  GetUserProfileAsync(uid).Then([self, task, uid, friendLimit, pending](const auto& ownRead) {
    if (ownRead.Failed()) return task.Fail(ownRead.Error());
    if (!self) return task.Fail("the store manager is gone");
    std::vector<std::string> ownFriends = ownRead.Result() ? ownRead.Result()->FriendUids : std::vector<std::string>{};
    self->ReadPlayers(pending).Then([self, task, uid, friendLimit, pending, ownFriends](const RemoteTask<PlayerDocs>& read) {
      if (read.Failed()) return task.Fail(read.Error());
      if (!self) return task.Fail("the store manager is gone");
      std::map<std::string, const FirestoreUserData*> found;
      for (auto& [id, doc] : read.Result()) found[id] = &doc;
      // Free places in the own list. With a limit of 50 and 48 friends it is 2, so of three new
      // requesters the first two are accepted and the third stays pending. It may be negative if
      // the list is already over the limit.
      int room = friendLimit - static_cast<int>(ownFriends.size());
      WriteBatch batch;
      // Accepted ids become friends; processed ids leave the pending list. The second list also
      // holds the requests dropped without a friendship.
      std::vector<std::string> accepted, processed;
      bool atLimit = false;
      for (auto& id : pending) {
        auto it = found.find(id);
        if (it == found.end()) {
          processed.push_back(id);  // no such document: the request is dropped
          continue;
        }
        // An id that is already a friend takes no free place, yet still goes through the batch so
        // that the leftover request is cleared on both sides.
        bool already = std::find(ownFriends.begin(), ownFriends.end(), id) != ownFriends.end();
        // A requester with a full list is dropped from the pending list, unlike the case of a full
        // own list below, where the request can be accepted later.
        if (static_cast<int>(it->second->FriendUids.size()) >= friendLimit) {
          atLimit = true;
          processed.push_back(id);
          continue;
        }
        if (!already && room <= 0) {
          atLimit = true;  // own list full: the request stays
          continue;
        }
        if (!already) --room;
        accepted.push_back(id);
        processed.push_back(id);
        batch.Update(self->UserPath(id), {{"FriendUids", V::ArrayUnion({Str(uid)})}, {"PendingFriendUids", V::ArrayRemove({Str(uid)})}});
      }
      // Exactly the requests handled here go; one that arrived meanwhile stays.
      batch.Update(self->UserPath(uid), {{"FriendUids", V::ArrayUnion(IdValues(accepted))},
                                         {"PendingFriendUids", V::ArrayRemove(IdValues(processed))}});
      // Both sides of all the friendships are in this one batch, so no player is left with a
      // friend who doesn't list them in return.
      self->CommitTask(batch).Then([task, atLimit](const RemoteTask<>& w) {
        if (w.Failed()) return task.Fail(w.Error());
        // ExceedFriendLimit means that at least one request ran into a limit; others may have been
        // accepted in the same call.
        task.Complete(atLimit ? AddFriendResult::ExceedFriendLimit : AddFriendResult::Success);
      });
    });
  });
  return task;
}

RemoteTask<> FireStoreManager::DeclineFriendRequestAsync(const std::string& uid, const std::string& friendUid) {
  return UpdateTask(UserPath(uid), {{"PendingFriendUids", V::ArrayRemove({Str(friendUid)})}});
}

// Removes just the requests known to userData; one that arrived after that copy was read stays in
// the store.
RemoteTask<> FireStoreManager::DeclineAllFriendRequestAsync(const std::string& uid, const FirestoreUserData& userData) {
  return UpdateTask(UserPath(uid), {{"PendingFriendUids", V::ArrayRemove(IdValues(userData.PendingFriendUids))}});
}

// Clears the friendship, waiting gifts and gift times on both sides. The dotted name
// "SendGiftTimeDict." + id addresses one entry of the map, so the times of other friends are kept.
RemoteTask<> FireStoreManager::RemoveFriendAsync(const std::string& uid, const std::string& friendUid) {
  WriteBatch batch;
  batch.Update(UserPath(uid), {{"FriendUids", V::ArrayRemove({Str(friendUid)})},
                               {"GiftSentUids", V::ArrayRemove({Str(friendUid)})},
                               {"SendGiftTimeDict." + friendUid, V::DeleteField()}});
  batch.Update(UserPath(friendUid), {{"FriendUids", V::ArrayRemove({Str(uid)})},
                                     {"GiftSentUids", V::ArrayRemove({Str(uid)})},
                                     {"SendGiftTimeDict." + uid, V::DeleteField()}});
  return CommitTask(batch);
}

void FireStoreManager::DirectMutualAddFriends(const std::string& uid, const std::string& friendUid) {
  pf::Ref<FireStoreManager> self(this);
  GetUserProfileAsync(friendUid).Then([self, uid, friendUid](const auto& read) {
    // Only a failed read stops the friendship; a friend without a document is fine, because the
    // merging Set below creates it. The own document is updated and has to exist. Nobody is told
    // the outcome.
    if (read.Failed() || !self) return;
    WriteBatch batch;
    batch.Update(self->UserPath(uid), {{"FriendUids", V::ArrayUnion({Str(friendUid)})}});
    batch.Set(self->UserPath(friendUid), {{"FriendUids", V::ArrayUnion({Str(uid)})}}, true);
    self->CommitTask(batch);
  });
}

// Changes one side only: friendUid enters uid's list but not the other way round. The returned
// task is dropped, so a failure goes unnoticed by the caller.
void FireStoreManager::DirectAddFriend(const std::string& uid, const std::string& friendUid) {
  UpdateTask(UserPath(uid), {{"FriendUids", V::ArrayUnion({Str(friendUid)})}});
}

RemoteTask<PlayerDocs> FireStoreManager::GetFriendsUserDataAsync(const FirestoreUserData& userData) {
  return ReadPlayers(userData.FriendUids);
}

// ---- gifts and invitation rewards ----

RemoteTask<> FireStoreManager::SendGiftAsync(const std::string& uid, const std::string& friendUid) {
  // GiftSentUids in a player's document holds those who sent that player a gift, so uid is added
  // to the friend's list. The sending time goes into the sender's own document under the friend's
  // id.
  WriteBatch batch;
  batch.Update(UserPath(friendUid), {{"GiftSentUids", V::ArrayUnion({Str(uid)})}});
  batch.Update(UserPath(uid), {{"SendGiftTimeDict." + friendUid, V::ServerTimestamp()}});
  return CommitTask(batch);
}

RemoteTask<std::vector<std::string>> FireStoreManager::SendGiftBatchAsync(const std::string& uid,
                                                                        const std::vector<std::string>& friendUids) {
  // Completes with the ids that were really gifted, which may be fewer than asked for. Friends
  // without a document are left out, not reported as an error.
  RemoteTask<std::vector<std::string>> task;
  pf::Ref<FireStoreManager> self(this);
  // Only friends whose document exists are gifted, so one missing document fails nothing.
  ReadPlayers(friendUids).Then([self, task, uid, friendUids](const RemoteTask<PlayerDocs>& read) {
    if (read.Failed()) return task.Fail(read.Error());
    if (!self) return task.Fail("the store manager is gone");
    std::set<std::string> present;
    for (auto& [id, doc] : read.Result()) present.insert(id);
    std::vector<std::string> sent;
    // Keeps the caller's order and takes each id once, so a repeated friend is neither gifted nor
    // listed twice.
    for (auto& id : friendUids)
      if (present.count(id) && std::find(sent.begin(), sent.end(), id) == sent.end()) sent.push_back(id);
    if (sent.empty()) return task.Complete({});
    WriteBatch batch;
    // The times for all the friends are gathered into one update of the sender's document, instead
    // of one update per friend.
    Json times = Json::object();
    for (auto& id : sent) {
      batch.Update(self->UserPath(id), {{"GiftSentUids", V::ArrayUnion({Str(uid)})}});
      times["SendGiftTimeDict." + id] = V::ServerTimestamp();
    }
    batch.Update(self->UserPath(uid), times);
    self->CommitTask(batch).Then([task, sent](const RemoteTask<>& w) {
      if (w.Failed()) return task.Fail(w.Error());
      task.Complete(sent);
    });
  });
  return task;
}

// Here uid is the receiver and friendUid the sender whose gift is taken off the list.
RemoteTask<> FireStoreManager::RemoveGiftAsync(const std::string& uid, const std::string& friendUid) {
  return UpdateTask(UserPath(uid), {{"GiftSentUids", V::ArrayRemove({Str(friendUid)})}});
}

// Takes off only the gifts listed in userData, so one that came in after it was read isn't lost.
RemoteTask<> FireStoreManager::RemoveAllGiftsAsync(const std::string& uid, const FirestoreUserData& userData) {
  return UpdateTask(UserPath(uid), {{"GiftSentUids", V::ArrayRemove(IdValues(userData.GiftSentUids))}});
}

RemoteTask<> FireStoreManager::AddInvitationRewardAsync(const std::string& uid, const std::string& invitedUid) {
  // The back-end checks the inviter and writes the entry (and the mail) itself, for the signed-in
  // player, who must be invitedUid.
  RemoteTask<> task;
  // An empty error isn't enough for success: the back-end may answer and still refuse, and any
  // result but "filed" fails the task with that result in its text.
  db().FileInvitation(userCollectionRef, uid, [task, invitedUid](const std::string& result, const std::string& error) {
    if (!error.empty()) return task.Fail(error);
    if (result != "filed") return task.Fail("the invitation of " + invitedUid + " was not filed: " + result);
    task.Complete();
  });
  return task;
}

RemoteTask<> FireStoreManager::GetInvitationRewardAsync(const std::string& uid, const std::string& invitedUid) {
  // One batch: the entry turns from unclaimed to claimed at once.
  WriteBatch batch;
  // The entry is matched by its whole value, so it is removed in its unclaimed form and added in
  // its claimed form. This takes two updates, since one set of fields can hold just one operation
  // for a name.
  batch.Update(UserPath(uid), {{"InvitationRewards", V::ArrayRemove({FirestoreUserData::InvitationReward(invitedUid, false).ToValue()})}});
  batch.Update(UserPath(uid), {{"InvitationRewards", V::ArrayUnion({FirestoreUserData::InvitationReward(invitedUid, true).ToValue()})}});
  return CommitTask(batch);
}

// ---- player queries ----

namespace {
// Players who must not be offered as new friends: the current friends and the player themselves.
std::set<std::string> Banned(const FirestoreUserData& current, const std::string& uid) {
  std::set<std::string> banned(current.FriendUids.begin(), current.FriendUids.end());
  banned.insert(uid);
  return banned;
}
}  // namespace

RemoteTask<PlayerDocs> FireStoreManager::QueryPlayersByUidPrefix(const FirestoreUserData& currentUserData, const std::string& uid,
                                                                 const std::string& queriedUidPrefix, int limit) {
  // Finds players whose id starts with the given digits, without the player and their friends. The
  // store applies the limit before that filter, so a limit of 10 with three friends among the hits
  // gives 7 players, even if more would match.
  RemoteTask<PlayerDocs> task;
  if (!IsPlayerId(queriedUidPrefix)) {
    task.Fail("not the beginning of a player id: \"" + queriedUidPrefix + "\"");
    return task;
  }
  pf::cloud::Query q;
  q.collection = userCollectionRef;
  q.idPrefix = queriedUidPrefix;
  q.limit = limit;
  // The excluded ids are copied into the callback, so currentUserData needn't outlive this call.
  db().Run(q, [task, banned = Banned(currentUserData, uid)](const std::vector<DocumentSnapshot>* docs, const std::string& error) {
    if (!docs) return task.Fail(error);
    PlayerDocs out;
    for (auto& d : *docs)
      if (d.exists && !banned.count(d.id)) out.emplace_back(d.id, FirestoreUserData::FromFields(d.fields));
    task.Complete(std::move(out));
  });
  return task;
}

RemoteTask<FirestorePagination<PlayerDocs>> FireStoreManager::QueryRandomPlayers(
    const FirestoreUserData& currentUserData, const std::string& uid, int limit, bool isFirstQuery,
    const std::optional<DocumentSnapshot>& paginationCursor) {
  // Pages through the players by LastOnlineTime, latest first; nothing is drawn at random. A first
  // query starts at the top, and a later one passes the endQueryCursor of the page before.
  RemoteTask<FirestorePagination<PlayerDocs>> task;
  pf::cloud::Query q;
  q.collection = userCollectionRef;
  q.orderBy = "LastOnlineTime";
  q.descending = true;
  q.limit = limit;
  if (!isFirstQuery) {
    // A later query without a cursor has nowhere to go on from, so it returns an empty page and
    // doesn't start again at the top.
    if (!paginationCursor) {
      task.Complete({});
      return task;
    }
    // The cursor gives the id as well as the time, because several players can share one time and
    // the time alone wouldn't mark an exact place.
    q.startAfterId = paginationCursor->id;
    auto it = paginationCursor->fields.find("LastOnlineTime");
    if (it != paginationCursor->fields.end()) q.startAfterValue = *it;
  }
  db().Run(q, [task, banned = Banned(currentUserData, uid)](const std::vector<DocumentSnapshot>* docs, const std::string& error) {
    if (!docs) return task.Fail(error);
    FirestorePagination<PlayerDocs> page;
    for (auto& d : *docs) {
      if (!d.exists) continue;
      // The cursor moves before the filter, so a page made up of friends alone still leads on to
      // the next. An empty queryResult therefore isn't the end of the list; a page without a
      // cursor is.
      page.endQueryCursor = d;
      if (!banned.count(d.id)) page.queryResult.emplace_back(d.id, FirestoreUserData::FromFields(d.fields));
    }
    task.Complete(std::move(page));
  });
  return task;
}

// ---- level top lists ----

void FireStoreManager::GetPassLevelRanking(int levelIdx, std::function<void(const PassLevelRanking&)> cb,
                                           std::function<void()> failedCallback, std::function<void()> readFailed) {
  Init();
  GetFirestoreData<PassLevelRanking>(passLevelStatCollectionRef + "/" + LevelDocumentId(levelIdx), std::move(cb),
                                     std::move(failedCallback), std::move(readFailed));
}

void FireStoreManager::SetPassLevelRanking(int levelIdx, const PassLevelRanking& passLevelRanking, std::function<void()> callback) {
  Init();
  SetFirestoreData(passLevelStatCollectionRef + "/" + LevelDocumentId(levelIdx), passLevelRanking, std::move(callback));
}

void FireStoreManager::WritePassLevelRanking(int levelIdx, const PassLevelRanking& passLevelRanking,
                                             std::function<void(bool written)> done) {
  // Replaces the whole document, so passLevelRanking must hold both lists, not just the changed
  // one. Unlike SetPassLevelRanking it tells done whether the write succeeded, so a caller can
  // react to a failure.
  Init();
  const std::string path = passLevelStatCollectionRef + "/" + LevelDocumentId(levelIdx);
  db().Set(path, passLevelRanking.ToFields(), false, [path, done = std::move(done)](const std::string& error) {
    if (!error.empty()) pf::Log::Warning("writing " + path + " failed: " + error);
    if (done) done(error.empty());
  });
}

}  // namespace Orvik
