#pragma once
// A progress bar with a reward cell at each threshold; a cell that is available grants (through
// its owner) once and then shows itself claimed.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "economy/iap_reward.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"
#include "ui/widgets/progress_bar.h"

namespace pf {
class Text;
class UIImage;
class Button;
}  // namespace pf

class SegmentRewardRenderer : public pf::Component {
 public:
  pf::Ref<pf::UIImage> rewardImg;
  pf::Ref<pf::Text> rewardText;
  pf::Ref<pf::Text> thresholdText;  // optional
  std::string thresholdPrefixStr = "Lv ";
  pf::Ref<pf::GameObject> rewardGottenIndicatorObj;  // optional
  pf::Ref<pf::GameObject> maskObj;                   // optional
  pf::Ref<pf::GameObject> glowObj;
  pf::Ref<pf::Button> rewardButton;

  void Init(float threshold, pf::SpritePtr rewardSprite, const std::string& rewardTextStr, bool isAvailable,
            bool isRewardClaimed, std::function<void()> rewardButtonOnClickAction);
  void CheckRewardGotten(bool isRewardClaimed);
};

namespace Orvik::UI {

class RewardedProgressBar : public SegmentedProgressBar {
 public:
  std::vector<IapPack::IapReward> rewards;  // one per segment
  pf::TemplateBuilder rewardCellTemplate;   // a cell with a SegmentRewardRenderer
  std::optional<std::vector<float>> thPositions;  // fixed cell positions along the bar
  float leftMostPosition = 0;
  float totalLength = 1;
  std::vector<pf::Ref<SegmentRewardRenderer>> segmentRewardRenderers;

  void SetRewards(std::vector<IapPack::IapReward> list) { rewards = std::move(list); }
  // One cell per (threshold, reward) pair; a click on an available cell runs getRewardAction with
  // the cell's index and reward and, when that answers that it granted, marks the index claimed
  // (an owner whose grant writes its claimed flag with the reward passes no setter) and shows the
  // cell claimed. A refused grant leaves the cell as it was.
  void InitSegmentRewards(bool isHorizontal, float progress, std::function<bool(int)> isRewardIdxAvailable,
                          std::function<bool(int)> isRewardIdxClaimedGetter,
                          std::function<void(int, bool)> isRewardIdxClaimedSetter,
                          std::function<bool(int, const IapPack::IapReward&)> getRewardAction);
  // With fixed cell positions the fill moves linearly between the cells, so each threshold lands
  // under its cell; otherwise the segmented bar's ratio.
  float GetProgressRatio(float progress) override;

 private:
  bool HasFixedPositions() const { return thPositions && thPositions->size() == rewards.size(); }
};

}  // namespace Orvik::UI
