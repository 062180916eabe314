/*
 * Runs a prize wheel inside a popup, from choosing its contents to granting the prize, and drives
 * the map button that opens it. The Init overloads narrow down to the last one, which fills the
 * wheel, builds its cells, connects its events and may start a delayed spin. When the wheel stops,
 * its callback starts HandOut, which saves the prize together with claimChange, tells the popup's
 * own listeners and shows the prize. Whoever opens the popup must therefore fill claimChange
 * before the wheel stops. The close button and Close are both held back while a spin or its
 * hand-out is under way.
 */
#include "progression/level_map/roulette_popup.h"

#include "economy/ui/reward_views.h"
#include "foundation/player_saves.h"
#include "foundation/sound.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "progression/level_map/level_map_look.h"
#include "progression/level_map/map_saves.h"
#include "progression/level_map/roulette.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {

namespace {

const pf::Color kGrey{0.55f, 0.55f, 0.55f, 1};

}  // namespace

void RoulettePopup::Init() {
  std::shared_ptr<RouletteInfo> info;
  // The loop does not stop at a match, so of several infos with this name the last one is used.
  for (const auto& candidate : rouletteInfos)
    if (candidate && candidate->name == RouletteInfo::kDaily) info = candidate;
  if (!info) info = RouletteInfo::Load(RouletteInfo::kDaily);
  if (!info) pf::Log::Error("daily roulette info is not found!");
  // Today's spin counts as used only together with its prize.
  claimChange = {};
  claimChange.prefSets.emplace_back(MapSaves::DailyRouletteClaimed().key(), 1);
  // The close button is hidden, so the spin has to start by itself; the last Init shows the button
  // again if the wheel cannot spin.
  Init(PopupLook::Tr("DailySpin"), std::move(info), false, true);
}

// Looks among rouletteInfos before loading the asset. If neither has it, a null info goes on to
// the next overload, which then falls back to the wheel's own prizes.
void RoulettePopup::Init(const std::string& rouletteName, const std::string& rouletteInfoName,
                         bool enableCloseButton, bool autoSpin) {
  std::shared_ptr<RouletteInfo> info;
  for (const auto& candidate : rouletteInfos)
    if (candidate && candidate->name == rouletteInfoName) info = candidate;
  if (!info) info = RouletteInfo::Load(rouletteInfoName);
  if (!info) pf::Log::Error("roulette info is not found with name : " + rouletteInfoName);
  Init(rouletteName, std::move(info), enableCloseButton, autoSpin);
}

void RoulettePopup::Init(const std::string& /*rouletteName*/, std::shared_ptr<RouletteInfo> info,
                         bool enableCloseButton, bool autoSpin) {
  ShowCloseButton(enableCloseButton);
  Orvik::PellmoraRoulette* wheel = pellmoraRoulette.Get();
  if (!wheel) {
    pf::Log::Error("roulette popup without its wheel");
    ready = false;
    // Overrides the caller's choice: with no wheel there will be no spin, and a hidden button
    // would leave the player without it.
    ShowCloseButton(true);
    return;
  }
  // Prizes and weights come from the same source: both from the info, or both as already set on
  // the wheel. Mixing them could pair a prize with another segment's weight.
  rewards = info ? info->rewards : wheel->rewards;
  if (info) wheel->weights = info->weights;
  ready = !rewards.empty() && rewards.size() == wheel->weights.size();
  if (!ready) {
    // A wheel whose prizes and segments differ would pay a prize it does not show: it stays still.
    pf::Log::Error("roulette has " + std::to_string(rewards.size()) + " rewards but " +
                   std::to_string(wheel->weights.size()) + " weights; it will not spin");
    // Spin refuses a wheel without weights, so clearing them blocks a later call to Spin or
    // AutoSpin as well.
    wheel->weights.clear();
    ShowCloseButton(true);
    return;
  }
  pf::GameObject* cells = wheel->rewardsHolderT.Get();
  // Existing cells are kept when their number fits the segments. Otherwise separators go too,
  // since their angles depend on the same count; this must come after the weights are set.
  if (!cells || cells->ChildCount() != wheel->SegmentCount()) {
    wheel->DestroyCells();
    wheel->InstantiateSeparators();
    wheel->InstantiateRewards();
  }
  LevelMapLook::DressWheel(*wheel);
  ItemManager* items = ItemManager::Instance();
  // The wheel calls this for its cells before InitRewards returns, so capturing the popup directly
  // is enough here, unlike in the event handlers below.
  wheel->InitRewards([this, items](pf::GameObject* cell, int i) {
    auto* renderer = cell ? cell->GetComponent<RewardPanelRenderer>() : nullptr;
    if (!renderer || i >= static_cast<int>(rewards.size())) return;
    const IapPack::IapReward& prize = rewards[i];
    renderer->Init(items ? items->GetEntitySprite(prize) : nullptr, "X" + std::to_string(prize.amount), true,
                   prize.entityType == EntityType::Item ? prize.id : -1);
  });
  // Init can run more than once on the same wheel. Without clearing, a second HandOut would start
  // for one spin and grant the prize twice.
  wheel->onSpinStart.Clear();
  wheel->getRewardCallback.Clear();
  wheel->onSpinStart.Add([self = pf::Ref<RoulettePopup>(this)] {
    if (RoulettePopup* popup = self.Get()) popup->OnSpinStart();
  });
  wheel->getRewardCallback.Add([self = pf::Ref<RoulettePopup>(this)](int k) {
    if (RoulettePopup* popup = self.Get()) popup->GetRewardIdxCallback(k);
  });
  if (autoSpin) {
    // Stops a spin still waiting from an earlier Init, so that only the newest delay counts.
    if (autoSpinRoutine) StopCoroutine(autoSpinRoutine);
    autoSpinRoutine = StartCoroutine(AutoSpinLater());
  }
}

pf::Routine RoulettePopup::AutoSpinLater() {
  co_await pf::WaitForSeconds{kAutoSpinDelay};
  AutoSpin();
}

void RoulettePopup::AutoSpin() {
  pf::Log::Info("auto spin!");
  Orvik::PellmoraRoulette* wheel = pellmoraRoulette.Get();
  if (wheel && !wheel->IsSpinning()) wheel->Spin();
}

void RoulettePopup::OnSpinStart() {
  SoundPlayer::PlaySoundFx("RouletteStart");
  ShowCloseButton(false);
}

void RoulettePopup::Close() {
  // The spinning flag drops just before the wheel's callback starts the reward routine, so these
  // two checks follow each other without a gap in which the popup could close and lose the prize.
  if (Orvik::PellmoraRoulette* wheel = pellmoraRoulette.Get(); wheel && wheel->IsSpinning()) return;
  if (rewardRoutine && rewardRoutine->IsRunning()) return;
  ConditionedPopup::Close();
}

void RoulettePopup::GetRewardIdxCallback(int rewardIdx) { rewardRoutine = StartCoroutine(HandOut(rewardIdx)); }

pf::Routine RoulettePopup::HandOut(int k) {
  SoundPlayer::PlaySoundFx("Win");
  co_await pf::WaitForSeconds{kWinDelay};
  // The index comes from the wheel's weights but is used on this popup's rewards, so it is checked
  // again before the prize is read.
  if (k < 0 || k >= static_cast<int>(rewards.size())) {
    pf::Log::Error("roulette stopped on segment " + std::to_string(k) + " without a prize");
    ShowCloseButton(true);
    co_return;
  }
  // Copied, because the handler that fills the reward popup keeps the prize beyond this step.
  const IapPack::IapReward prize = rewards[k];
  ItemManager* items = ItemManager::Instance();
  // The prize and the flags that say it was won: one saved change.
  if (!items || !items->GetIapRewards({prize}, claimChange)) {
    pf::Log::Error("roulette prize " + prize.ToString() + " could not be granted; nothing was saved");
    ShowCloseButton(true);
    co_return;
  }
  // Comes after the grant has succeeded, because the map button answers by re-reading the saved
  // flag. On the failure paths above it is not invoked, and the button stays as it was.
  getRewardCallback.Invoke(k);
  if (BaseScreen* screen = ParentScreen.Get()) {
    pf::Ref<RoulettePopup> self(this);
    screen->OpenPopup<IRewardListPopup>(std::string(BaseScreen::kPopupPrefix) + "ObtainMailPopup",
                                        [self, prize](IRewardListPopup* shown) {
                                          shown->Init(PopupLook::Tr("RewardObtainedDescription"), {prize});
                                          // Closing the prize list closes the roulette too; the
                                          // Ref covers a popup that is already gone by then.
                                          shown->OnClose.Add([self] {
                                            if (RoulettePopup* popup = self.Get()) popup->Close();
                                          });
                                        });
  }
  ShowCloseButton(true);
}

void RoulettePopup::ShowCloseButton(bool show) {
  if (pf::GameObject* button = GetCloseButton()) button->SetActive(show);
}

// ---- Map button ----

std::string RouletteButtonRenderer::TriggerKey(int levelIdx) { return MapSaves::RouletteSpun(levelIdx).key(); }

// Shows the saved state, grey once spun. It is also the refresh after a win, when the click
// handler calls it again with the same values.
void RouletteButtonRenderer::Init(int index, int levelIdx) {
  rouletteIdx = index;
  activatedLevelIdx = levelIdx;
  isTriggered = MapSaves::RouletteSpun(levelIdx).Get() != 0;
  const pf::Color tint = isTriggered ? kGrey : pf::Color::White();
  if (pf::UIImage* image = rouletteImage.Get()) image->color = tint;
  if (pf::Text* label = levelIdxText.Get()) {
    label->color = tint;
    label->text = PopupLook::Tr("Level") + " " + std::to_string(levelIdx);
  }
  isInitialized = true;
}

bool RouletteButtonRenderer::IsTriggered() {
  isTriggered = MapSaves::RouletteSpun(activatedLevelIdx).Get() != 0;
  return isTriggered;
}

void RouletteButtonRenderer::RouletteButtonOnClick() {
  if (!isInitialized) return;
  BaseScreen* screen = BaseScreen::Current();
  if (!screen) return;
  const int level = activatedLevelIdx;
  // The level counts as passed when it lies below the next level: a button for level 20 opens the
  // wheel from next level 21 on, while at 20 the player gets the alert text.
  if (level < ProgressSaves::NextLevel().Get()) {
    // Reads the save again instead of relying on the value from Init, so a roulette already spun
    // does not open twice.
    if (IsTriggered()) return;
    pf::Ref<RouletteButtonRenderer> self(this);
    screen->OpenPopup<RoulettePopup>(
        std::string(BaseScreen::kPopupPrefix) + "RoulettePopup", [self, level](RoulettePopup* popup) {
          // The spin's flag and the level it leaves selected are saved with its prize.
          popup->claimChange = {};
          popup->claimChange.prefSets.emplace_back(MapSaves::RouletteSpun(level).key(), 1);
          popup->claimChange.prefSets.emplace_back(ProgressSaves::LastSelectedLevel().key(), level);
          popup->Init(PopupLook::Tr("AreaSpin"), RouletteInfo::kArea, true, false);
          // Added to the popup's own event, which its Init leaves alone; Init clears the handlers
          // on the wheel.
          popup->getRewardCallback.Add([self](int) {
            if (RouletteButtonRenderer* button = self.Get()) button->Init(button->rouletteIdx, button->activatedLevelIdx);
          });
        });
    return;
  }
  std::string text = PopupLook::Tr("UnlockRouletteDescription");
  const std::string prop = "$prop";
  // The search resumes at the replaced spot. The inserted digits cannot contain the placeholder,
  // so the loop ends after the last one.
  for (size_t at = text.find(prop); at != std::string::npos; at = text.find(prop, at))
    text.replace(at, prop.size(), std::to_string(level));
  screen->ShowAlertString(text);
}

}  // namespace PellmoraKit
