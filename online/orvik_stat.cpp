#include "online/orvik_stat.h"

namespace {
std::string& PlayerIdCache() {
  static std::string id;
  return id;
}
}  // namespace

OrvikStat* OrvikStat::Instance() {
  if (auto* existing = pf::GameObject::FindObjectOfType<OrvikStat>()) return existing;
  pf::GameObject* object = pf::GameObject::Create("OrvikStat");
  if (!object) return nullptr;
  pf::DontDestroyOnLoad(object);
  return object->AddComponent<OrvikStat>();
}

std::string OrvikStat::TrimmedUid() {
  std::string& cache = PlayerIdCache();
  if (cache.empty())
    if (auto* stat = pf::GameObject::FindObjectOfType<OrvikStat>(true)) cache = stat->GetTrimmedUid();
  return cache;
}

void OrvikStat::SetTrimmedUid(const std::string& playerId) {
  if (!playerId.empty()) PlayerIdCache() = playerId;
}

void OrvikStat::ClearTrimmedUid() { PlayerIdCache().clear(); }

std::string OrvikStat::GetTrimmedUid() const { return uid.substr(0, uid.find(':')); }
