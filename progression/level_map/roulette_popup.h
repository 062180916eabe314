#pragma once
// The prize-wheel popup ("Popups/RoulettePopup"): the area roulette a map button opens and the
// daily roulette that opens by itself among the map's start-up checks and spins alone. The prize
// and the flag that says it was won are one saved change.
#include <memory>
#include <string>
#include <vector>

#include "economy/iap_reward.h"
#include "economy/item_manager.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "ui/screens/conditioned_popup.h"
#include "ui/screens/self_initable.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

namespace Orvik {
class PellmoraRoulette;
}

namespace PellmoraKit {

struct RouletteInfo;

class RoulettePopup : public ConditionedPopup, public ISelfInitable {
 public:
  static constexpr float kAutoSpinDelay = 1;
  static constexpr float kWinDelay = 0.1f;
  static constexpr const char* kDailyClaimedKey = "IsDailyRouletteClaimed";

  pf::Ref<Orvik::PellmoraRoulette> pellmoraRoulette;
  // The prizes of the current spin.
  std::vector<IapPack::IapReward> rewards;
  // Loaded by name when a name is not among them.
  std::vector<std::shared_ptr<RouletteInfo>> rouletteInfos;
  // Saved in the same change as the prize (the flags that say it was won).
  EconomyChange claimChange;
  pf::Event<int> getRewardCallback;

  // The daily roulette: close button hidden, spins by itself, its claimed flag paid with the prize.
  void Init() override;
  void Init(const std::string& rouletteName, const std::string& rouletteInfoName, bool enableCloseButton,
            bool autoSpin);
  void Init(const std::string& rouletteName, std::shared_ptr<RouletteInfo> rouletteInfo, bool enableCloseButton,
            bool autoSpin);
  void OnSpinStart();
  // Refused while the wheel spins.
  void Close() override;
  void AutoSpin();
  void GetRewardIdxCallback(int rewardIdx);
  // Whether the set-up found prizes and weights of one length (the wheel spins only then).
  bool IsReady() const { return ready; }

 private:
  bool ready = false;
  pf::RoutineHandle autoSpinRoutine, rewardRoutine;
  pf::Routine AutoSpinLater();
  pf::Routine HandOut(int rewardIdx);
  void ShowCloseButton(bool show);
};

// The roulette button on a map: spins the area roulette once, after its level is passed.
class RouletteButtonRenderer : public pf::Component {
 public:
  pf::Ref<pf::UIImage> rouletteImage;
  pf::Ref<pf::Text> levelIdxText;
  int rouletteIdx = 0;
  int activatedLevelIdx = 0;
  bool isTriggered = false;
  bool isInitialized = false;

  void Init(int rouletteIdx, int activatedLevelIdx);
  // Re-reads the flag.
  bool IsTriggered();
  void RouletteButtonOnClick();
  static std::string TriggerKey(int levelIdx);
};

}  // namespace PellmoraKit
