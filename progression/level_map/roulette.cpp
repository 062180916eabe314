/*
 * Builds a prize wheel from templates, picks a segment by weight and turns the wheel until that
 * segment is at the top. The weights drive it all: their number is the segment count, so they must
 * be set before separators and cells are built and before a spin. Spin draws the winner first and
 * then animates towards it, so the turning is only display; listeners get the index when the tween
 * completes. The JSON readers at the end return null rather than partly filled wheel contents.
 */
#include "progression/level_map/roulette.h"

#include <cmath>
#include <numbers>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"

namespace Orvik {

namespace {

void ForEachChild(pf::GameObject* holder, const std::function<void(pf::GameObject*, int)>& action) {
  if (!holder || !action) return;
  for (int i = 0; i < holder->ChildCount(); ++i) action(holder->GetChild(i), i);
}

// Runs from the last child to the first, because immediate destruction shortens the list and a
// forward walk would skip children.
void DestroyChildren(pf::GameObject* holder) {
  if (!holder) return;
  for (int i = holder->ChildCount() - 1; i >= 0; --i) pf::DestroyImmediate(holder->GetChild(i));
}

}  // namespace

void Roulette::Init(const std::function<void(pf::GameObject*, int)>& rewardSetter) {
  ForEachChild(rewardsHolderT.Get(), rewardSetter);
}

void Roulette::InitRewards(const std::function<void(pf::GameObject*, int)>& initRewardAction) {
  ForEachChild(rewardsHolderT.Get(), initRewardAction);
}

void Roulette::DestroyCells() {
  DestroyChildren(separatorsHolderT.Get());
  DestroyChildren(rewardsHolderT.Get());
}

void Roulette::InstantiateSeparators() {
  if (!separatorTemplate) {
    pf::Log::Error("No available separators, abort.");
    return;
  }
  pf::GameObject* holder = separatorsHolderT.Get() ? separatorsHolderT.Get() : gameObject();
  const int n = SegmentCount();
  for (int i = 0; i < n; ++i) {
    pf::GameObject* separator = separatorTemplate(holder);
    // Separators stand half a segment away from the cell centres: with 8 segments they are at
    // 22.5, 67.5 and so on, the cells at 0, 45, 90. Without segments the loop does not run, so
    // nothing is divided by zero.
    if (separator) separator->transform().SetLocalRotation((static_cast<float>(i) + 0.5f) * 360.0f / static_cast<float>(n));
  }
}

void Roulette::InstantiateRewards() {
  if (!rewardTemplate) {
    pf::Log::Error("roulette " + gameObject()->Name() + " has no reward template, abort.");
    return;
  }
  const int n = SegmentCount();
  if (n <= 0) return;
  pf::GameObject* holder = rewardsHolderT.Get() ? rewardsHolderT.Get() : gameObject();
  const float width = mainRouletteT ? mainRouletteT->size().x : 0;
  // The width is a diameter, hence the half: a wheel 600 wide with the proportion 0.7 puts the
  // cells 210 from the centre.
  const float r = rewardOnRadiusProportion * width / 2;
  for (int i = 0; i < n; ++i) {
    pf::GameObject* cell = rewardTemplate(holder);
    if (!cell) continue;
    const float turn = static_cast<float>(i) * 360.0f / static_cast<float>(n);
    // The added 90 degrees put cell 0 at the top instead of at the right. With 8 segments, cell 2
    // has turn 90 and theta 180, which is the left side.
    const float theta = (turn + 90.0f) * std::numbers::pi_v<float> / 180.0f;
    if (auto* rect = cell->GetComponent<pf::RectTransform>()) rect->SetAnchoredPosition({r * std::cos(theta), r * std::sin(theta)});
    else cell->transform().SetLocalPosition({r * std::cos(theta), r * std::sin(theta), 0});
    // The cell leans by its own turn, so it is upright once the wheel has brought it to the top.
    cell->transform().SetLocalRotation(turn);
  }
}

// Weights 1, 3, 6 give running sums 1, 4, 10: r 0 picks index 0, r 1 to 3 picks 1 and r 4 to 9
// picks 2. When all weights are 0 no sum exceeds r, and the last index is returned.
int Roulette::PickByWeight(const std::vector<int>& weights, int r) {
  if (weights.empty()) return -1;
  int sum = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    sum += weights[i];
    if (sum > r) return static_cast<int>(i);
  }
  return static_cast<int>(weights.size()) - 1;
}

int Roulette::GetRandomRewardIdx() {
  int total = 0;
  for (int w : weights) total += std::max(0, w);
  const int r = randomRange ? randomRange(0, total) : pf::Random::Range(0, total);
  pf::Log::Info("Get random r : " + std::to_string(r));
  return PickByWeight(weights, r);
}

// Undoes the turn at which InstantiateRewards placed cell k, then adds three full turns: k 2 of 8
// gives -90 - 1080 = -1170.
float Roulette::TargetAngle(int k, int segmentCount) {
  if (segmentCount <= 0) return -kExtraTurnsDegrees;
  return -static_cast<float>(k) * 360.0f / static_cast<float>(segmentCount) - kExtraTurnsDegrees;
}

void Roulette::Spin() {
  if (isSpinning) return;
  if (!allowMultipleSpin && isSpinnedOnce) return;
  if (weights.empty()) {
    pf::Log::Error("roulette " + gameObject()->Name() + " has no segments to spin");
    return;
  }
  // Set before the listeners run, so a Spin called from an onSpinStart handler is refused unless
  // multiple spins are allowed.
  isSpinnedOnce = true;
  pf::Log::Info("spin!");
  onSpinStart.Invoke();
  isSpinning = true;
  const int k = GetRandomRewardIdx();
  pf::Transform* wheel = mainRouletteT ? &mainRouletteT->gameObject()->transform() : &transform();
  pf::Ref<Roulette> self(this);
  // Beyond360 keeps the full turns in the movement. The completion handler goes through a Ref,
  // since the roulette may be destroyed during the spin.
  pf::Tweens::LocalRotate(*wheel, TargetAngle(k, SegmentCount()), kSpinSeconds, pf::RotateMode::Beyond360)
      .SetEase(pf::Ease::OutExpo)
      .SetTarget(this)
      .OnComplete([self, k] {
        Roulette* roulette = self.Get();
        if (!roulette) return;
        // Cleared before the callback, so listeners find the wheel at rest when they receive the
        // index.
        roulette->isSpinning = false;
        roulette->getRewardCallback.Invoke(k);
      });
}

void Roulette::ShowResult(int rewardIdx) { pf::Log::Info("You got reward : " + std::to_string(rewardIdx)); }

}  // namespace Orvik

namespace PellmoraKit {

std::shared_ptr<RouletteInfo> RouletteInfo::FromJson(const pf::Json& json, const std::string& name) {
  if (!json.is_object()) {
    pf::Log::Error("roulette info " + name + " is not an object");
    return nullptr;
  }
  auto info = std::make_shared<RouletteInfo>();
  info->name = name;
  if (json.contains("rouletteNameToken") && json["rouletteNameToken"].is_string())
    info->rouletteNameToken = json["rouletteNameToken"].get<std::string>();
  const pf::Json* weights = json.contains("weights") ? &json["weights"] : nullptr;
  if (!weights || !weights->is_array()) {
    pf::Log::Error("roulette info " + name + " has no weights list");
    return nullptr;
  }
  for (const auto& w : *weights) {
    if (!w.is_number_integer() || w.get<int>() < 0) {
      pf::Log::Error("roulette info " + name + " has a weight that is not a whole number of 0 or more");
      return nullptr;
    }
    info->weights.push_back(w.get<int>());
  }
  // A missing list and an unreadable one both end as an empty optional, so one check covers the
  // two.
  auto rewards = json.contains("rewards") ? IapPack::IapReward::ListFromJson(json["rewards"], name)
                                          : std::optional<std::vector<IapPack::IapReward>>{};
  if (!rewards) {
    pf::Log::Error("roulette info " + name + " has no readable rewards list");
    return nullptr;
  }
  info->rewards = std::move(*rewards);
  if (info->rewards.size() != info->weights.size()) {
    pf::Log::Error("roulette info " + name + " has " + std::to_string(info->rewards.size()) + " rewards but " +
                   std::to_string(info->weights.size()) + " weights");
    return nullptr;
  }
  return info;
}

std::shared_ptr<RouletteInfo> RouletteInfo::Load(const std::string& name) {
  auto json = pf::Resources::LoadJson("Configuration/" + name);
  if (!json) return nullptr;
  return FromJson(*json, name);
}

}  // namespace PellmoraKit
