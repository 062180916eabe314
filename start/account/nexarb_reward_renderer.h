#pragma once
// The hub play-time widget: counts active play (the seconds after each shot, up to timeoutPeriod),
// completes a reward period every rewardPeriod seconds of it, and reports the completed periods to
// the statistics service every syncPeriod seconds. Runs on unscaled time.
#include <string>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pf {
class Animator;
class ParticleEmitter;
class Text;
}  // namespace pf
namespace Orvik::UI {
class ProgressBar;
}

class NexarbRewardRenderer : public pf::Component {
 public:
  pf::Event<int> onRewardSessionCompletedEvent;
  pf::Event<> onSendRewardLogFailureEvent;
  float timeoutPeriod = 5;
  float syncPeriod = 30;
  float rewardPeriod = 10;
  int rewardAmount = 10;
  pf::Color activeProgressbarColor{0.35f, 0.85f, 0.45f, 1};
  pf::Color inactiveProgressbarColor{0.6f, 0.6f, 0.6f, 1};
  pf::Ref<Orvik::UI::ProgressBar> rewardProgressBar;
  pf::Ref<pf::ParticleEmitter> gemParticleSystem;
  pf::Ref<pf::Text> gemAmountText;
  pf::Ref<pf::GameObject> noRewardIndicatorObj;
  pf::Ref<pf::Animator> animator;

  bool isInitialized = false;
  float rewardTimeCount = 0;
  float syncTimeCount = 0;
  float timeCount = 0;
  bool isCounting = false;
  int completeSessionsCount = 0;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

  void Init(float timeoutPeriod, float syncPeriod, float rewardPeriod, int rewardAmount);
  // A shot: counting on with a full activity window.
  void OnActiveActionTriggered();
  void StartCount();
  void PauseCount(bool pause);
  void ShowTimingPolicyPopup();
  void PlayGetRewardAnimation();
  void PlayGemParticleSystem();
  void OnSendLogFailure() { onSendRewardLogFailureEvent.Invoke(); }
  // Reports the completed periods when the network is reachable; the count stays when nothing
  // could be sent.
  void SendRewardLog();

 private:
  void SetFillColor(const pf::Color& color);
  void CompletePeriod();
  bool enabledOnce = false;
};
