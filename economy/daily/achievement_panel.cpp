/*
 * Fills the title list and the reward bar above the count of owned titles, and pays out what the
 * bar offers. Both Init forms lead to Build, which runs once per panel, counts what can be claimed
 * and gives each row a callback that leads back to the bar. The bar is worked out afresh from the
 * claim flags each time, so the panel keeps no count that could go stale. Bar rewards pass through
 * GetTitleReward, which commits the grant before it shows anything.
 */
#include "economy/daily/achievement_panel.h"

#include "economy/daily/daily_content.h"
#include "economy/daily/daily_links.h"
#include "economy/daily/flag_reward_bar.h"
#include "economy/item_manager.h"
#include "economy/ui/reward_views.h"
#include "economy/ui/rewarded_progress_bar.h"
#include "foundation/localization.h"
#include "foundation/sound.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "ui/screens/base_screen.h"

namespace {

// Bronze, silver, gold and rose for title levels 1 to 4; plain titles get a soft blue.
pf::Color FrameTint(int frameLevel) {
  static const pf::Color tints[] = {{0.62f, 0.78f, 0.95f, 1}, {0.80f, 0.55f, 0.32f, 1}, {0.78f, 0.80f, 0.84f, 1},
                                    {0.98f, 0.80f, 0.25f, 1}, {0.95f, 0.55f, 0.70f, 1}};
  // Levels outside the table take the nearest end: 7 gets rose, a negative level gets the plain
  // blue.
  return tints[std::clamp(frameLevel, 0, 4)];
}

}  // namespace

bool PellmoraAchievementRenderer::Init(const Entry& entry, bool useWin, bool useTranslation,
                                       std::function<void()> callback, std::function<int()> winCount) {
  if (pf::UIImage* frame = frameRenderer.Get()) {
    // The linked frame function counts from 0, so level 1 is passed as 0. FrameTint takes the
    // level unshifted, because its entry 0 belongs to plain titles.
    if (const auto& initFrame = DailyLinks::Get().initFrame)
      initFrame(*frame, entry.level - 1);
    else
      frame->color = FrameTint(entry.level);
  }
  return DynamicAchievementEntryRenderer::Init(entry, useWin, useTranslation, std::move(callback), std::move(winCount));
}

// The linked list wins whenever the link is set, even if it returns no titles; the shipped
// catalogue serves only without the link.
std::vector<AchievementView::AchievementEntry> AchievementPanel::Titles() {
  if (const auto& titleEntries = DailyLinks::Get().titleEntries) return titleEntries();
  return AchievementContent::Shipped().Entries();
}

// Counts claimed titles, not completed ones: a title that has reached its threshold adds nothing
// until it is claimed.
int AchievementPanel::GetOwnedTitleNum() {
  int owned = 0;
  for (const auto& title : Titles())
    if (title.IsClaimed()) ++owned;
  return owned;
}

// A later call drops its callback and returns -1, which is not a count and must not be added to
// one.
int AchievementPanel::Init(std::function<void()> getRewardCallback, bool /*isCountingReward*/) {
  if (IsInitialized) return -1;
  IsInitialized = true;
  return Build(std::move(getRewardCallback));
}

// Shares the flag with the other Init. If this one runs first, no host callback is attached to the
// rows and the other returns -1.
void AchievementPanel::Init() {
  if (IsInitialized) return;
  IsInitialized = true;
  Build({});
}

int AchievementPanel::Build(std::function<void()> hostCallback) {
  const auto titles = Titles();
  int count = 0;
  // A title at 10 of 10 counts while unclaimed and stops counting once its flag is set.
  for (const auto& title : titles)
    if (title.Progress(false) >= title.threshold && !title.IsClaimed()) ++count;
  // The row callbacks may outlive the panel, so they hold a checked reference instead of this. The
  // host is told first and the panel looked up afterwards, because the host's callback could
  // destroy it.
  pf::Ref<AchievementPanel> self(this);
  std::vector<AchievementEntryData> rows;
  rows.reserve(titles.size());
  for (const auto& title : titles)
    rows.emplace_back(title, false, [self, hostCallback] {
      if (hostCallback) hostCallback();
      if (AchievementPanel* panel = self.Get()) panel->InitTitleProgressBar(true);
    });
  mVerticalDynamicScroll.spacing = kRowSpacing;
  // Without a scroll view no rows are shown, but the bar and the returned count still work.
  if (verticalScroll) mVerticalDynamicScroll.Initiate(verticalScroll.Get(), std::move(rows), 0, achievementPrefab, true);
  InitTitleProgressBar(false);
  return count;
}

void AchievementPanel::OnResume() {
  InitTitleProgressBar(false);
  Panel::OnResume();
}

// With increaseFromPrev the claim flag must already be set: owned then includes the new title, and
// the fill moves from 6 to 7 when the seventh is claimed. Otherwise the bar fills from zero.
void AchievementPanel::InitTitleProgressBar(bool increaseFromPrev) {
  Orvik::UI::RewardedProgressBar* bar = rewardedProgressBar.Get();
  if (!bar) return;
  const int total = static_cast<int>(Titles().size());
  const int owned = GetOwnedTitleNum();
  if (increaseFromPrev) {
    bar->Init(static_cast<float>(owned), static_cast<float>(total), 0);
    bar->MoveFill(static_cast<float>(owned - 1), static_cast<float>(owned));
  } else {
    bar->InitWithFillFromZero(static_cast<float>(owned), static_cast<float>(total), 0);
  }
  pf::Ref<AchievementPanel> self(this);
  InitFlagRewardBar(*bar, owned, kTitleRewardKey, [self](const IapPack::IapReward& reward, const EconomyChange& claimed) {
    AchievementPanel* panel = self.Get();
    // A panel that is gone reports false, so the reward is not granted.
    return panel && panel->GetTitleReward(reward, claimed);
  });
}

// The reward and its claimed flag go into one change, so neither can be stored without the other,
// and a refusal leaves the reward claimable.
bool AchievementPanel::GetTitleReward(const IapPack::IapReward& reward, const EconomyChange& claimed) {
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("no item manager: the title bar reward is not granted");
    return false;
  }
  if (!items->GetIapRewards({reward}, claimed)) {
    pf::Log::Error("the title bar reward " + reward.ToString() + " is refused; it stays claimable");
    return false;
  }
  if (auto* sound = GetComponent<PellmoraKit::PlaySound>()) sound->Play("Coin");
  BaseScreen* screen = GetComponentInParent<BaseScreen>();
  if (!screen) screen = BaseScreen::Current();
  // The reward is already granted here, so a missing screen only costs the popup and the result
  // must stay true.
  if (!screen) return true;
  const std::string text = Translations::Translate("TitleProgressRewardObtainedDescription",
                                                   "TitleProgressRewardObtainedDescription");
  pf::SpritePtr sprite = items ? items->GetEntitySprite(reward) : nullptr;
  const int amount = reward.amount;
  // The popup's setup captures copies, not the panel or the reward reference, so it does not
  // depend on either still existing when it runs.
  screen->OpenPopup<ObtainItemPopup>("Popups/ObtainItemPopup",
                                     [text, sprite, amount](ObtainItemPopup* popup) { popup->Init(text, sprite, amount); });
  return true;
}

// Builds a single row under the holder, outside the recycled list. False when the template, the
// holder or the row component is missing, or when the row's own Init refuses.
bool AchievementPanel::InitAchievementEntry(const AchievementView::AchievementEntry& entry,
                                            std::function<void()> claimRewardCallback) {
  pf::GameObject* holder = achievementsHolderT.Get();
  pf::GameObject* made = achievementPrefab && holder ? achievementPrefab(holder) : nullptr;
  auto* row = made ? made->GetComponent<PellmoraAchievementRenderer>() : nullptr;
  if (!row) return false;
  pf::Ref<AchievementPanel> self(this);
  return row->Init(entry, false, true, [self, claimRewardCallback] {
    if (claimRewardCallback) claimRewardCallback();
    if (AchievementPanel* panel = self.Get()) panel->InitTitleProgressBar(true);
  }, {});
}
