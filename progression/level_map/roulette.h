#pragma once
// The prize wheel: segments with weights, a weighted pick and a 5 s spin that ends with the
// picked segment at the top.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "economy/iap_reward.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"

namespace pf {
class RectTransform;
class Transform;
}  // namespace pf

namespace Orvik {

class Roulette : public pf::Component {
 public:
  static constexpr float kSpinSeconds = 5;
  static constexpr float kExtraTurnsDegrees = 1080;

  pf::TemplateBuilder separatorTemplate;
  pf::Ref<pf::GameObject> separatorsHolderT;
  pf::TemplateBuilder rewardTemplate;
  pf::Ref<pf::GameObject> rewardsHolderT;
  // The rotating wheel; its width sets the radius.
  pf::Ref<pf::RectTransform> mainRouletteT;
  float rewardOnRadiusProportion = 0.7f;
  // One per segment.
  std::vector<int> weights;
  float spinTime = kSpinSeconds;
  bool allowMultipleSpin = false;
  bool isSpinnedOnce = false;
  // A uniform integer in [min, max); the platform's random numbers when unset.
  std::function<int(int min, int max)> randomRange;

  pf::Event<int> getRewardCallback;
  pf::Event<> onSpinStart;

  bool IsSpinning() const { return isSpinning; }
  int SegmentCount() const { return static_cast<int>(weights.size()); }

  void Init(const std::function<void(pf::GameObject* child, int index)>& rewardSetter);
  void DestroyCells();
  virtual void InstantiateSeparators();
  virtual void InstantiateRewards();
  virtual void InitRewards(const std::function<void(pf::GameObject* child, int index)>& initRewardAction);
  // A segment index by weight; the last one when the weights run out; -1 without segments.
  int GetRandomRewardIdx();
  // The walk of the pick: the first index whose running sum of weights exceeds r.
  static int PickByWeight(const std::vector<int>& weights, int r);
  virtual void Spin();
  virtual void ShowResult(int rewardIdx);
  // The wheel angle that shows segment k at the top after the extra turns.
  static float TargetAngle(int k, int segmentCount);

 private:
  bool isSpinning = false;
};

class PellmoraRoulette : public Roulette {
 public:
  // The wheel's default prizes, one per segment.
  std::vector<IapPack::IapReward> rewards;
};

}  // namespace Orvik

namespace PellmoraKit {

// Wheel contents, a configuration asset "Configuration/" + name.
struct RouletteInfo {
  std::string name;
  std::string rouletteNameToken;
  std::vector<int> weights;
  std::vector<IapPack::IapReward> rewards;

  // Null (with an error line naming the asset) when it is missing or unreadable, or when its
  // rewards and weights differ in length.
  static std::shared_ptr<RouletteInfo> Load(const std::string& name);
  static std::shared_ptr<RouletteInfo> FromJson(const pf::Json& json, const std::string& name);
  static constexpr const char* kArea = "AreaRouletteInfo";
  static constexpr const char* kDaily = "DailyRouletteInfo";
};

}  // namespace PellmoraKit
