#include "economy/check_for_free_lives.h"

#include <charconv>
#include <cmath>

#include "economy/balances.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/storage/prefs.h"

using pf::PlayerPrefs;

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

int CheckForFreeLives::Lives() const { return PlayerPrefs::GetInt(LivesSystem::KEY, 0); }

int64_t CheckForFreeLives::NowMillis() const {
  pf::Engine* engine = pf::Engine::Current();
  return engine ? engine->clock().NowUnixMillis() : 0;
}

void CheckForFreeLives::Awake() {
  if (!PlayerPrefs::HasKey(LivesSystem::KEY)) PlayerPrefs::SetInt(LivesSystem::KEY, MaxLives);
  CheckLives();
}

void CheckForFreeLives::OnApplicationPause(bool paused) {
  if (!paused) CheckLives();
}

void CheckForFreeLives::OnApplicationQuit() {
  // Leaving the game in the middle of a level costs a life.
  if (pf::GameObject::Find("GameScreen")) RemoveLife();
}

void CheckForFreeLives::CheckLives() {
  isRunningCountdown = false;
  int lives = Lives();
  if (lives >= MaxLives) return;
  if (!PlayerPrefs::HasKey(NEXT_LIFE_TIME)) return;
  auto due = DecodeMoment(PlayerPrefs::GetString(NEXT_LIFE_TIME, ""));
  if (!due) {
    pf::Log::Warning("next life time is unreadable; a new countdown starts");
    StartCountdown(TimeToNextLife);
    return;
  }
  int64_t now = NowMillis();
  if (*due > now) {
    StartCountdown(static_cast<int>((*due - now) / 1000));
    return;
  }
  int64_t elapsed = (now - *due) / 1000;
  int period = TimeToNextLife > 0 ? TimeToNextLife : 1;
  int64_t earned = elapsed / period + 1;
  int64_t total = lives + earned;
  int updated = static_cast<int>(total < MaxLives ? total : MaxLives);
  PlayerPrefs::SetInt(LivesSystem::KEY, updated);
  if (total < MaxLives)
    StartCountdown(static_cast<int>(period - elapsed % period));
  else
    onCountdownFinished.Invoke(updated);
}

void CheckForFreeLives::Update() {
  if (!isRunningCountdown) return;
  accTime += pf::Time::deltaTime();
  if (accTime < 1.0f) return;
  accTime = 0;
  timeSpan -= 1;
  SetTimeToNextLife(static_cast<int>(timeSpan));
  onCountdownUpdated.Invoke(timeSpan, Lives());
  // A countdown that started at 0 s would otherwise never end.
  if (static_cast<int>(timeSpan) <= 0) {
    StopCountdown();
    AddLife();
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
  PlayerPrefs::SetString(NEXT_LIFE_TIME, EncodeMoment(NowMillis() + static_cast<int64_t>(seconds) * 1000));
}

void CheckForFreeLives::AddLife() {
  LivesSystem::Instance().AddOneLife(MaxLives);
  if (Lives() >= MaxLives)
    StopCountdown();
  else if (!isRunningCountdown)
    StartCountdown(TimeToNextLife);
}

void CheckForFreeLives::RemoveLife() {
  LivesSystem::Instance().RemoveLife();
  if (Lives() < MaxLives && !isRunningCountdown) StartCountdown(TimeToNextLife);
}

void CheckForFreeLives::RefillLives() {
  LivesSystem::Instance().Refill(MaxLives);
  CoinsSystem::Instance().SpendCoins(LivesRefillCost);
  StopCountdown();
}
