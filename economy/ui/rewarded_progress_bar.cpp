/*
 * Places one reward cell per threshold along a segmented bar and turns a click on a cell into a
 * grant. InitSegmentRewards throws away the cells of its previous call, builds new ones and gives
 * each a click closure; the closure asks the owner's callbacks and then has the cell draw itself
 * as claimed. Segments, rewards, range and fixed positions must be set before that call, because
 * the cells are laid out from them once. GetProgressRatio reads the same fixed positions, which
 * keeps the fill and the cells aligned.
 */
#include "economy/ui/rewarded_progress_bar.h"

#include <algorithm>

#include "economy/item_manager.h"
#include "economy/ui/economy_look.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

void SegmentRewardRenderer::Init(float threshold, pf::SpritePtr rewardSprite, const std::string& rewardTextStr,
                                 bool isAvailable, bool isRewardClaimed, std::function<void()> action) {
  if (pf::GameObject* glow = glowObj.Get()) glow->SetActive(isAvailable);
  // Runs after the glow was set from isAvailable, so a claimed cell ends up without glow even if
  // it still counts as available.
  CheckRewardGotten(isRewardClaimed);
  if (pf::UIImage* image = rewardImg.Get()) image->SetSprite(std::move(rewardSprite));
  if (pf::Text* text = rewardText.Get()) text->text = rewardTextStr;
  // The cast drops the fraction: with the default prefix a threshold of 7.9 reads "Lv 7".
  if (pf::Text* text = thresholdText.Get()) text->text = thresholdPrefixStr + std::to_string(static_cast<int>(threshold));
  if (pf::Button* button = rewardButton.Get()) button->onClick.Add(std::move(action));
}

// Passing false hides the mask and the indicator but does not bring the glow back; only Init turns
// it on.
void SegmentRewardRenderer::CheckRewardGotten(bool isRewardClaimed) {
  if (isRewardClaimed)
    if (pf::GameObject* glow = glowObj.Get()) glow->SetActive(false);
  if (pf::GameObject* mask = maskObj.Get()) mask->SetActive(isRewardClaimed);
  if (pf::GameObject* indicator = rewardGottenIndicatorObj.Get()) indicator->SetActive(isRewardClaimed);
}

namespace Orvik::UI {

void RewardedProgressBar::InitSegmentRewards(bool isHorizontal, float /*progress*/,
                                             std::function<bool(int)> isRewardIdxAvailable,
                                             std::function<bool(int)> isRewardIdxClaimedGetter,
                                             std::function<void(int, bool)> isRewardIdxClaimedSetter,
                                             std::function<bool(int, const IapPack::IapReward&)> getRewardAction) {
  auto* rt = GetComponent<pf::RectTransform>();
  pf::Rect r = rt ? rt->rect() : pf::Rect{};
  const float length = isHorizontal ? r.width : r.height;
  const float start = isHorizontal ? r.x : r.y;  // the rectangle's own left (or bottom) edge
  for (const auto& cell : segmentRewardRenderers)
    if (cell) pf::Destroy(cell->gameObject());
  segmentRewardRenderers.clear();
  const bool fixed = HasFixedPositions();
  // Surplus segments or rewards get no cell, and both lists can be indexed up to this count.
  const size_t pairs = std::min(segments.size(), rewards.size());
  ItemManager* manager = ItemManager::Instance();
  for (size_t i = 0; i < pairs; ++i) {
    const float s = segments[i];
    const float range = maximum - minimum;
    // Fixed positions are used as they are. Otherwise, with a range of 0 to 50, a length of 200
    // and a start of -100, threshold 20 lands at -100 + 200 * 20 / 50 = -20. An empty range puts
    // every cell at the start.
    const float position = fixed ? (*thPositions)[i] : start + (range != 0 ? length * (s - minimum) / range : 0);
    pf::GameObject* cell = rewardCellTemplate ? rewardCellTemplate(gameObject()) : nullptr;
    auto* renderer = cell ? cell->GetComponent<SegmentRewardRenderer>() : nullptr;
    if (!renderer) continue;
    if (auto* cellRt = cell->GetComponent<pf::RectTransform>())
      cellRt->SetAnchoredPosition(isHorizontal ? pf::Vec2{position, 0} : pf::Vec2{0, position});
    const int idx = static_cast<int>(i);
    const IapPack::IapReward reward = rewards[i];
    // The closure keeps a Ref and tests it after the callbacks, since an owner may rebuild the bar
    // while granting and so destroy this cell.
    pf::Ref<SegmentRewardRenderer> cellRef(renderer);
    auto click = [idx, reward, cellRef, isRewardIdxAvailable, isRewardIdxClaimedSetter, getRewardAction] {
      // Availability is asked again at click time, so a cell can become claimable without a
      // rebuild. The claimed getter is not asked here: refusing a second click is up to this
      // callback or getRewardAction.
      if (!isRewardIdxAvailable || !isRewardIdxAvailable(idx)) return;
      if (getRewardAction && !getRewardAction(idx, reward)) return;
      if (isRewardIdxClaimedSetter) isRewardIdxClaimedSetter(idx, true);
      if (cellRef) cellRef->CheckRewardGotten(true);
    };
    renderer->Init(s, manager ? manager->GetEntitySprite(reward) : nullptr, "X" + std::to_string(reward.amount),
                   isRewardIdxAvailable && isRewardIdxAvailable(idx),
                   isRewardIdxClaimedGetter && isRewardIdxClaimedGetter(idx), click);
    segmentRewardRenderers.emplace_back(renderer);
  }
}

float RewardedProgressBar::GetProgressRatio(float progress) {
  if (!HasFixedPositions()) return SegmentedProgressBar::GetProgressRatio(progress);
  if (progress >= maximum) return 1;
  // Turns a cell position into a share of the bar: with leftMostPosition -100 and totalLength 200,
  // position -20 gives 0.4.
  auto relative = [this](size_t k) { return totalLength != 0 ? ((*thPositions)[k] - leftMostPosition) / totalLength : 0; };
  for (size_t k = 0; k < segments.size() && k < thPositions->size(); ++k) {
    // Stops at the first threshold not below progress, which needs segments in ascending order.
    if (progress > segments[k]) continue;
    const float lower = k == 0 ? minimum : segments[k - 1];
    const float r0 = k == 0 ? 0 : relative(k - 1);
    const float span = segments[k] - lower;
    // With minimum 0, thresholds 10 and 30 and shares 0.25 and 0.75, progress 20 gives 0.25 + 10 /
    // 20 * 0.5 = 0.5, and progress 10 gives exactly 0.25.
    return r0 + (span != 0 ? (progress - lower) / span : 0) * (relative(k) - r0);
  }
  return 1;
}

}  // namespace Orvik::UI
