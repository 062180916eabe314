/*
 * Connects a reward bar to saved flags: one lambda offers a reward, one reports it as claimed, and
 * the last passes the flag to `grant` along with the reward, so that both are saved together.
 */
#include "economy/daily/flag_reward_bar.h"

#include "economy/ui/rewarded_progress_bar.h"
#include "foundation/values.h"

void InitFlagRewardBar(Orvik::UI::RewardedProgressBar& bar, int progress, const std::string& flagPrefix,
                       std::function<bool(const IapPack::IapReward&, const EconomyChange& claimed)> grant) {
  auto key = [flagPrefix](int i) { return flagPrefix + std::to_string(i); };
  pf::Ref<Orvik::UI::RewardedProgressBar> barRef(&bar);
  bar.InitSegmentRewards(
      true, static_cast<float>(progress),
      [barRef, progress, key](int i) {
        // With progress 3, segments at 2 and 3 are offered and one at 5 is not. The Ref and index
        // checks cover a destroyed bar and a reward without a segment.
        return barRef && i >= 0 && i < static_cast<int>(barRef->segments.size()) &&
               barRef->segments[static_cast<size_t>(i)] <= static_cast<float>(progress) && !Values::IsTriggered(key(i));
      },
      [key](int i) { return Values::IsTriggered(key(i)); },
      // The flag is written with the reward, by the grant.
      nullptr,
      [key, grant = std::move(grant)](int i, const IapPack::IapReward& reward) {
        EconomyChange claimed;
        claimed.prefSets.emplace_back(key(i), 1);
        return grant && grant(reward, claimed);
      });
}
