#include "online/orvik_stat.h"

#include "foundation/player_id.h"
#include "foundation/values.h"
#include "platform/core/json.h"
#include "platform/core/log.h"

namespace {
std::string FindTrimmedUid() {
  auto* stat = pf::GameObject::FindObjectOfType<OrvikStat>(true);
  return stat ? stat->GetTrimmedUid() : "";
}
pf::Ref<OrvikStat>& InstanceCache() {
  static pf::Ref<OrvikStat> instance;
  return instance;
}
}  // namespace

void LocalStatRecorder::Post(const std::string& path, const StatForm& form, const std::string& cookie,
                             std::function<void(bool ok, const std::string& body)> done) {
  requests.push_back({path, form, !cookie.empty()});
  if (requests.size() > 1000) requests.pop_front();
  std::string body = "{}";
  if (path == "/casual_games/add_game_play") body = pf::Json{{"game_id", nextGameId++}}.dump();
  if (done) done(true, body);
}

OrvikStat* OrvikStat::Instance() {
  auto& cache = InstanceCache();
  if (OrvikStat* cached = cache.Get(); cached && !cached->IsDestroyPending()) return cached;
  OrvikStat* found = pf::GameObject::FindObjectOfType<OrvikStat>();
  if (!found) {
    pf::GameObject* object = pf::GameObject::Create("OrvikStat");
    if (!object) return nullptr;
    pf::DontDestroyOnLoad(object);
    found = object->AddComponent<OrvikStat>();
  }
  cache = pf::Ref<OrvikStat>(found);
  return found;
}

OrvikStat::OrvikStat() { PlayerId::SetLookup(&FindTrimmedUid); }

std::string OrvikStat::TrimmedUid() { return PlayerId::Get(); }

void OrvikStat::SetTrimmedUid(const std::string& playerId) { PlayerId::Set(playerId); }

void OrvikStat::ClearTrimmedUid() { PlayerId::Clear(); }

std::string OrvikStat::GetTrimmedUid() const { return uid.substr(0, uid.find(':')); }

IStatTransport& OrvikStat::Transport() {
  if (!transport) transport = std::make_shared<LocalStatRecorder>();
  return *transport;
}

void OrvikStat::PostForm(const std::string& path, const StatForm& form,
                         std::function<void(bool ok, const std::string& body)> done) {
  Transport().Post(path, form, uid.empty() ? "" : "uid=" + uid, std::move(done));
}

void OrvikStat::SendGameStart() {
  auto play = std::make_shared<GamePlay>();
  lastGamePlay = play;
  pf::Ref<OrvikStat> self(this);
  PostForm("/casual_games/add_game_play", {}, [self, play](bool ok, const std::string& body) {
    // Without an id this play's records go under 0, never under another play.
    play->answered = true;
    if (ok) {
      std::string error;
      auto reply = pf::TryParseJson(body, error);
      std::optional<int> id;
      if (reply && reply->is_object() && reply->contains("game_id"))
        id = pf::ReadJsonInt<int>((*reply)["game_id"], "game play reply game_id");
      if (id)
        play->id = *id;
      else
        pf::Log::Warning("game play reply without a game id");
    } else {
      pf::Log::Warning("game play report failed");
    }
    OrvikStat* stat = self.Get();
    if (!stat) return;
    if (stat->lastGamePlay == play) stat->game_id = play->id;
    auto waiting = std::move(play->waitingRecords);
    play->waitingRecords.clear();
    for (auto& form : waiting) stat->PostGameRecord(std::move(form), play->id);
  });
}

void OrvikStat::SendGameEnd(int special_event_1, int special_event_2, int special_event_3, int special_event_4,
                            int special_event_5) {
  StatForm form = {{"special_event_1", std::to_string(special_event_1)},
                   {"special_event_2", std::to_string(special_event_2)},
                   {"special_event_3", std::to_string(special_event_3)},
                   {"special_event_4", std::to_string(special_event_4)},
                   {"special_event_5", std::to_string(special_event_5)}};
  if (lastGamePlay && !lastGamePlay->answered) {
    lastGamePlay->waitingRecords.push_back(std::move(form));
    return;
  }
  PostGameRecord(std::move(form), lastGamePlay ? lastGamePlay->id : 0);
}

void OrvikStat::PostGameRecord(StatForm form, int id) {
  form.insert(form.begin(), {"game_id", std::to_string(id)});
  PostForm("/casual_games/add_game_record", form);
}

void OrvikStat::SendDiamondPurchase(int diamondUsage, const std::string& productName, bool isSuccessful) {
  pf::Log::Warning("Try send diamond purchase of " + productName + " with price " + std::to_string(diamondUsage));
  if (!Values::IsReleaseVersion) return;
  PostForm("/log/record_iap_diamond_log", {{"diamond_usage", std::to_string(diamondUsage)},
                                           {"product_name", productName},
                                           {"is_success", isSuccessful ? "true" : "false"}});
}

void OrvikStat::SendUserSetBasicInformation(const std::string& nickname, int gender, int age) {
  PostForm("/user/set_basic_information",
           {{"nickname", nickname}, {"gender", std::to_string(gender)}, {"age", std::to_string(age)}});
}
