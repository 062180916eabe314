#include "economy/check_for_free_lives.h"

#include <charconv>
#include <cmath>

#include "economy/balances.h"
#include "economy/economy_saves.h"
#include "economy/item_manager.h"
#include "foundation/player_saves.h"
#include "foundation/time_manager.h"
#include "online/resource_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace {
constexpr int64_t kTicksAtUnixEpoch = 621355968000000000LL;
constexpr uint64_t kLocalMark = 0x8000000000000000ULL;
constexpr uint64_t kUtcMark = 0x4000000000000000ULL;
constexpr uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFULL;
}  // namespace

std::string CheckForFreeLives::EncodeMoment(int64_t unixMillis) {
  uint64_t ticks = static_cast<uint64_t>(unixMillis * 10000 + kTicksAtUnixEpoch);
  return std::to_string(static_cast<int64_t>((ticks & kTicksMask) | kLocalMark));
}

std::optional<int64_t> CheckForFreeLives::DecodeMoment(const std::string& text) {
  int64_t raw = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), raw);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  uint64_t bits = static_cast<uint64_t>(raw);
  if ((bits & kLocalMark) == 0 && (bits & kUtcMark) == 0) return std::nullopt;  // kind without a zone
  int64_t ticks = static_cast<int64_t>(bits & kTicksMask);
  return (ticks - kTicksAtUnixEpoch) / 10000;
}

int CheckForFreeLives::Lives() const { return LivesSystem::Instance().Get(); }

int64_t CheckForFreeLives::NowMillis() const {
  // The game clock: lives come with time that really passed, not with a device clock moved on.
  if (TimeManager* clock = TimeManager::Instance()) return clock->GetCurrentUnixMillis();
  pf::Engine* engine = pf::Engine::Current();
  return engine ? engine->clock().NowUnixMillis() : 0;
}

void CheckForFreeLives::Awake() {
  // A grant cut short by a kill is finished before lives are counted on (the program's start-up
  // has done so already; a scene built without it has not).
  if (auto* items = ItemManager::Instance(); items && EconomySaves::Journal().Exists())
    items->RecoverJournal();
  LivesSystem::Instance().Seed();
  CheckLives();
  // Counted again once the game clock has its reading (the back-end may answer a frame later).
  if (TimeManager* clock = TimeManager::Instance()) {
    pf::Ref<CheckForFreeLives> self(this);
    clockReadHandler = clock->onTimeInitialized.Add([self] {
      if (CheckForFreeLives* lives = self.Get()) lives->CheckLives();
    });
  }
}

void CheckForFreeLives::OnDestroy() {
  if (TimeManager* clock = TimeManager::Instance(); clock && clockReadHandler) clock->onTimeInitialized.Remove(clockReadHandler);
}

void CheckForFreeLives::OnApplicationPause(bool paused) {
  if (!paused) CheckLives();
}

void CheckForFreeLives::OnApplicationQuit() {
  // Leaving the game in the middle of a level costs a life, and the attempt counts as lost.
  if (!pf::GameObject::Find("GameScreen")) return;
  RemoveLife();
  if (ResourceManager* resources = ResourceManager::Instance())
    resources->AttemptMainLevel(ProgressSaves::LastSelectedLevel().Get(), false, 0);
}

void CheckForFreeLives::CheckLives() {
  const BalanceConfig& config = BalanceConfig::Current();
  const int maxLives = config.MaxLives;
  isRunningCountdown = false;
  int lives = Lives();
  if (lives >= maxLives) return;
  const SavedValue<std::string>& nextLife = EconomySaves::NextLifeTime();
  if (!nextLife.Exists()) return;
  auto due = DecodeMoment(nextLife.Get());
  if (!due) {
    // Counts as missing: no countdown until the next life lost writes a fresh moment.
    pf::Log::Warning("next life time \"" + nextLife.Get() + "\" is unreadable; treated as missing");
    return;
  }
  int64_t now = NowMillis();
  if (*due > now) {
    StartCountdown(static_cast<int>((*due - now) / 1000));
    return;
  }
  int64_t elapsed = (now - *due) / 1000;
  int period = config.TimeToNextLife > 0 ? config.TimeToNextLife : 1;
  int64_t earned = elapsed / period + 1;
  int64_t total = lives + earned;
  int updated = static_cast<int>(total < maxLives ? total : maxLives);
  EconomySaves::Lives().Set(updated);
  if (total < maxLives)
    StartCountdown(static_cast<int>(period - elapsed % period));
  else
    onCountdownFinished.Invoke(updated);
}

void CheckForFreeLives::Update() {
  if (!isRunningCountdown) {
    accTime = 0;
    return;
  }
  accTime += pf::Time::deltaTime();
  while (isRunningCountdown && accTime >= 1.0f) {
    accTime -= 1.0f;
    timeSpan -= 1;
    SetTimeToNextLife(static_cast<int>(timeSpan));
    onCountdownUpdated.Invoke(timeSpan, Lives());
    // A countdown that started at 0 s would otherwise never end. The next life's countdown, when
    // one starts, goes on from the excess.
    if (static_cast<int>(timeSpan) <= 0) {
      StopCountdown();
      AddLife();
    }
  }
}

void CheckForFreeLives::StartCountdown(int seconds) {
  SetTimeToNextLife(seconds);
  timeSpan = seconds;
  isRunningCountdown = true;
  onCountdownUpdated.Invoke(timeSpan, Lives());
}

void CheckForFreeLives::StopCountdown() {
  isRunningCountdown = false;
  onCountdownFinished.Invoke(Lives());
}

void CheckForFreeLives::SetTimeToNextLife(int seconds) {
  EconomySaves::NextLifeTime().Set(EncodeMoment(NowMillis() + static_cast<int64_t>(seconds) * 1000));
}

void CheckForFreeLives::AddLife() {
  const BalanceConfig& config = BalanceConfig::Current();
  LivesSystem::Instance().AddOneLife();
  if (Lives() >= config.MaxLives)
    StopCountdown();
  else if (!isRunningCountdown)
    StartCountdown(config.TimeToNextLife);
}

void CheckForFreeLives::RemoveLife() {
  const BalanceConfig& config = BalanceConfig::Current();
  LivesSystem::Instance().RemoveLife();
  if (Lives() < config.MaxLives && !isRunningCountdown) StartCountdown(config.TimeToNextLife);
}

bool CheckForFreeLives::RefillLives() {
  const BalanceConfig& config = BalanceConfig::Current();
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("lives not refilled: no item manager");
    return false;
  }
  // The lives and their price in one change: a kill leaves both or neither.
  EconomyChange refill;
  refill.prefSets.emplace_back(LivesSystem::KEY, config.MaxLives);
  refill.prefAdds.emplace_back(CoinsSystem::KEY, -config.LivesRefillCost);
  if (!items->Commit(refill)) {
    pf::Log::Error("lives not refilled: the price of " + std::to_string(config.LivesRefillCost) + " coins is not covered");
    return false;
  }
  StopCountdown();
  return true;
}
