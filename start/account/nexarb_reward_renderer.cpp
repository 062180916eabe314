/*
 * Runs two clocks in Update: one turns active seconds into completed reward periods, the other
 * hands their count to OrvikStat at a fixed pace. OnEnable takes the settings from OrvikStat and
 * passes them to Init, which sets isInitialized; until then neither Update nor OnDestroy sends a
 * report. The counting side is steered through OnActiveActionTriggered, StartCount and PauseCount,
 * which share isCounting, while timeCount holds the seconds left in the activity window.
 * completeSessionsCount joins the two sides: CompletePeriod raises it and a successful
 * SendRewardLog clears it.
 */
#include "start/account/nexarb_reward_renderer.h"

#include <cmath>

#include "foundation/localization.h"
#include "foundation/sound.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/time.h"
#include "platform/ui/animator.h"
#include "platform/ui/graphic.h"
#include "platform/ui/particles.h"
#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"
#include "ui/widgets/progress_bar.h"

void NexarbRewardRenderer::Awake() { animator = pf::Ref<pf::Animator>(gameObject()->GetComponent<pf::Animator>()); }

void NexarbRewardRenderer::OnEnable() {
  // Enabling the object again must not repeat Init, which would refill the sync timer and reset
  // the bar.
  if (enabledOnce) return;
  enabledOnce = true;
  OrvikStat* stat = OrvikStat::Instance();
  if (!stat->IsNexarbUser()) {
    gameObject()->SetActive(false);
    return;
  }
  Init(stat->GetTimeoutPeriod(), syncPeriod, stat->GetRewardInterval(), stat->GetRewardAmount());
}

void NexarbRewardRenderer::Init(float timeout, float sync, float reward, int amount) {
  timeoutPeriod = timeout;
  syncPeriod = sync;
  rewardPeriod = reward;
  rewardAmount = amount;
  if (auto* bar = rewardProgressBar.Get()) bar->Init(0, rewardPeriod, 0);
  syncTimeCount = syncPeriod;
  isInitialized = true;
}

void NexarbRewardRenderer::Update() {
  const float dt = pf::Time::unscaledDeltaTime();
  if (isInitialized) {
    syncTimeCount -= dt;
    if (syncTimeCount <= 0) {
      syncTimeCount = syncPeriod;
      SendRewardLog();
    }
  }
  if (isCounting && timeCount > 0) {
    rewardTimeCount += dt;
    timeCount -= dt;
    // Progress outlives the window: with a timeout of 5 and a period of 10, two windows run to
    // their end make up one period. The count restarts from 0 and drops the surplus, so one frame
    // completes at most one period.
    if (rewardTimeCount >= rewardPeriod) {
      rewardTimeCount = 0;
      CompletePeriod();
    }
    if (timeCount <= 0) {
      timeCount = 0;
      isCounting = false;
      SetFillColor(inactiveProgressbarColor);
    }
  }
  if (auto* bar = rewardProgressBar.Get()) bar->UpdateProgress(rewardTimeCount);
}

void NexarbRewardRenderer::OnDestroy() {
  if (isInitialized) SendRewardLog();
}

void NexarbRewardRenderer::CompletePeriod() {
  ++completeSessionsCount;
  onRewardSessionCompletedEvent.Invoke(rewardAmount);
  if (auto* text = gemAmountText.Get()) text->text = "+" + std::to_string(rewardAmount);
}

void NexarbRewardRenderer::SendRewardLog() {
  if (completeSessionsCount <= 0) return;
  if (!pf::Network::InternetReachable()) {
    onSendRewardLogFailureEvent.Invoke();
    return;
  }
  OrvikStat* stat = OrvikStat::Instance();
  // The count is cleared only when the send reports success; otherwise it is carried into the next
  // sync.
  if (stat && stat->SendCompleteRewardSessions(completeSessionsCount)) completeSessionsCount = 0;
}

// Leaves rewardTimeCount alone, so progress adds up from shot to shot; StartCount begins the
// period anew.
void NexarbRewardRenderer::OnActiveActionTriggered() {
  isCounting = true;
  timeCount = timeoutPeriod;
  SetFillColor(activeProgressbarColor);
}

void NexarbRewardRenderer::StartCount() {
  rewardTimeCount = 0;
  timeCount = timeoutPeriod;
  isCounting = true;
  SetFillColor(activeProgressbarColor);
}

// Keeps both counters, so counting resumes where it stopped. Resuming with timeCount at 0 adds
// nothing until the window is refilled.
void NexarbRewardRenderer::PauseCount(bool pause) {
  isCounting = !pause;
  SetFillColor(pause ? inactiveProgressbarColor : activeProgressbarColor);
}

void NexarbRewardRenderer::ShowTimingPolicyPopup() {
  auto* screen = BaseScreen::Current();
  if (!screen) return;
  const std::string seconds = std::to_string(static_cast<int>(std::lround(timeoutPeriod)));
  screen->ShowAlertString(Translations::Replace(Translations::Translate("TimingPolicyDescription", "TimingPolicyDescription"),
                                                {{"$prop", seconds}}));
}

void NexarbRewardRenderer::PlayGetRewardAnimation() {
  pf::Animator* a = animator.Get();
  if (!a) {
    pf::Log::Error("animator of NexarbRewardRenderer is missing");
    return;
  }
  a->Play("GetGemReward");
}

void NexarbRewardRenderer::PlayGemParticleSystem() {
  PellmoraKit::SoundPlayer::PlaySoundFx("Coin");
  if (auto* burst = gemParticleSystem.Get()) burst->Play();
}

void NexarbRewardRenderer::SetFillColor(const pf::Color& color) {
  auto* bar = rewardProgressBar.Get();
  if (!bar) return;
  bar->fillColor = color;
  if (auto* fill = bar->fill.Get()) fill->color = color;
}
