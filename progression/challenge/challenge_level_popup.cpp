/*
 * Fills the challenge popup from saved progress and the level catalogue, and starts either a
 * single numbered level or a challenge run. Init reads the best score once for the text and the
 * bar, then rebuilds the numbered buttons, which share the popup's catalogue pointer and take
 * their state from the saves at that moment. Milestone claims come back from the bar through
 * callbacks that end in GetReward, where the reward and its claimed flag travel together. Both
 * ways of starting play check for lives first.
 */
#include "progression/challenge/challenge_level_popup.h"

#include <algorithm>
#include <string>

#include "economy/balances.h"
#include "economy/item_manager.h"
#include "economy/ui/reward_views.h"
#include "economy/ui/rewarded_progress_bar.h"
#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/sound.h"
#include "foundation/values.h"
#include "game/popups/level_start_popups.h"
#include "game/screen/game_screen.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "progression/challenge/challenge_level_system.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/transition_manager.h"

namespace PellmoraKit {

namespace {

constexpr const char* kBuyLivesPopup = "Popups/BuyLivesPopup";

// Switches the label's whole game object, and an unset reference is skipped, so a button template
// may leave out a label or a star.
void SetShown(const pf::Ref<pf::Text>& text, bool shown) {
  if (pf::Text* t = text.Get()) t->gameObject()->SetActive(shown);
}
void SetShown(const pf::Ref<pf::UIImage>& image, bool shown) {
  if (pf::UIImage* i = image.Get()) i->gameObject()->SetActive(shown);
}

bool HasLives() { return LivesSystem::Instance().Get() > 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The numbered buttons

ChallengeLevelButton::State ChallengeLevelButton::StateOf(int numLevel, int currentLevel) {
  // With current level 4, button 3 is Played, 4 is Current and 5 is Locked.
  if (numLevel == currentLevel) return State::Current;
  return numLevel < currentLevel ? State::Played : State::Locked;
}

// A saved 0 also gives 3, so a played button never appears without a yellow star.
int ChallengeLevelButton::ShownStars(int savedStars) { return savedStars == 1 || savedStars == 2 ? savedStars : 3; }

void ChallengeLevelButton::Init(int numLevel) {
  NumLevel = numLevel;
  // Both labels get the number whatever the state; the switch below then decides which of them is
  // visible.
  for (const pf::Ref<pf::Text>& label : {numLevelTextBlue, numLevelTextPink})
    if (pf::Text* t = label.Get()) t->text = std::to_string(NumLevel);
  // The state is a snapshot that OnButtonPressed relies on later: a win recorded afterwards
  // changes the button only when Init runs again.
  state = StateOf(NumLevel, ChallengeSaves::CurrentLevel());
  pf::UIImage* image = buttonImage.Get();
  const pf::Ref<pf::UIImage> stars[] = {star1, star2, star3};
  switch (state) {
    case State::Current:
      if (image) image->SetSprite(currentButtonSprite);
      for (const auto& star : stars) SetShown(star, false);
      SetShown(numLevelTextBlue, false);
      SetShown(numLevelTextPink, true);
      break;
    case State::Played: {
      if (image) image->SetSprite(playedButtonSprite);
      SetShown(numLevelTextPink, false);
      SetShown(numLevelTextBlue, true);
      // All three stars become visible but only the first ones turn yellow. With 2 saved, star1
      // and star2 get the yellow sprite and star3 keeps the sprite it already has.
      const int shown = ShownStars(ChallengeSaves::Stars(NumLevel).Get());
      for (int i = 0; i < 3; ++i) {
        SetShown(stars[i], true);
        if (i < shown)
          if (pf::UIImage* star = stars[i].Get()) star->SetSprite(yellowStarSprite);
      }
      break;
    }
    case State::Locked:
      if (image) image->SetSprite(lockedButtonSprite);
      SetShown(numLevelTextBlue, false);
      SetShown(numLevelTextPink, false);
      for (const auto& star : stars) SetShown(star, false);
      break;
  }
}

void ChallengeLevelButton::OnButtonPressed() {
  pf::Log::Warning("level button is pressed");
  if (state == State::Locked) return;
  BaseScreen* screen = BaseScreen::Current();
  if (!screen) return;
  if (!HasLives()) {
    screen->OpenPopup(kBuyLivesPopup);
    return;
  }
  // Without a catalogue the count is 0, so every number ends in the alert instead of opening a
  // start popup.
  const int count = levelSystem ? levelSystem->LevelCount() : 0;
  if (NumLevel < 1 || NumLevel > count) {
    screen->ShowAlertWithToken("LevelNotExistDescription");
    return;
  }
  // The callback captures this copy and not the button, which InitChallengeLevels destroys when it
  // rebuilds the list.
  const int level = NumLevel;
  screen->OpenPopup<StartGamePopup>(StartGamePopup::kKey,
                                    [level](StartGamePopup* p) { p->LoadLevelData("Challenge", level); });
}

// ---------------------------------------------------------------------------------------------
// The popup

float ChallengeLevelPopup::BarRatio(int highScore) {
  // The cast comes before the division, since integer division would give 0 for every score below
  // 30. A score of 15 gives 0.5, 45 is held at 1 and a negative score at 0.
  return std::clamp(static_cast<float>(highScore) / kBarMaximum, 0.f, 1.f);
}

void ChallengeLevelPopup::Init() {
  const int h = ProgressSaves::ChallengeLevelHighScore().Get();
  if (pf::Text* text = highScoreText.Get()) {
    std::string line = Translations::Translate("HighScoreDescriptionTemplate", "HighScoreDescriptionTemplate");
    const std::string mark = "$prop";
    // Only the first mark is replaced, and a text without the mark is shown as it is. With a best
    // score of 12, "Best: $prop" becomes "Best: 12".
    if (const size_t at = line.find(mark); at != std::string::npos) line.replace(at, mark.size(), std::to_string(h));
    text->text = line;
  }
  InitRewardedProgressBar(h);
  InitChallengeLevels();
}

void ChallengeLevelPopup::InitRewardedProgressBar(int highScore) {
  Orvik::UI::RewardedProgressBar* bar = rewardedProgressBar.Get();
  if (!bar) return;
  // Past the scale the bar stands full.
  bar->InitWithFillFromZero(static_cast<float>(std::min(highScore, kBarMaximum)), kBarMaximum, 0);
  // The callbacks hold references that they check on each call, because they are stored in the bar
  // and may run after this method has returned.
  pf::Ref<Orvik::UI::RewardedProgressBar> barRef(bar);
  pf::Ref<ChallengeLevelPopup> self(this);
  // Reads the save on each call, so a milestone claimed a moment ago counts as claimed at once.
  auto claimed = [](int k) { return ChallengeSaves::RewardClaimed(k).Get() > 0; };
  bar->InitSegmentRewards(
      false, static_cast<float>(highScore),
      [barRef, claimed](int k) {
        if (!barRef || k < 0 || k >= static_cast<int>(barRef->segments.size())) return false;
        // The best score is read again here and not taken from highScore. A segment at 10 is
        // available with a best score of 10 or 12 while unclaimed, but not with 9.
        return IsMilestoneAvailable(barRef->segments[static_cast<size_t>(k)],
                                    ProgressSaves::ChallengeLevelHighScore().Get(), claimed(k));
      },
      claimed,
      // The claimed flag is written with the reward.
      nullptr, [self](int k, const IapPack::IapReward& reward) {
        // If the popup is gone the claim reports false and nothing is granted.
        ChallengeLevelPopup* popup = self.Get();
        return popup && popup->GetReward(k, reward);
      });
}

bool ChallengeLevelPopup::GetReward(int milestone, const IapPack::IapReward& reward) {
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("no item manager: challenge milestone " + std::to_string(milestone) + " is not granted");
    return false;
  }
  // The flag is handed over with the reward because two separate writes could leave a reward that
  // can be claimed twice, or a flag without its reward. Any value above 0 reads as claimed.
  EconomyChange claimed;
  claimed.prefSets.emplace_back(ChallengeSaves::RewardClaimed(milestone).key(), 1);
  if (!items->GetIapRewards({reward}, claimed)) {
    pf::Log::Error("challenge milestone " + std::to_string(milestone) + " refused; it stays claimable");
    return false;
  }
  // From here on the reward is granted: a missing sound or parent screen only drops the feedback,
  // and the result stays true.
  if (auto* sound = GetComponent<PlaySound>()) sound->Play("Coin");
  if (BaseScreen* screen = ParentScreen.Get()) {
    const std::string text =
        Translations::Translate("ChallengeRewardObtainedDescription", "ChallengeRewardObtainedDescription");
    pf::SpritePtr sprite = items->GetEntitySprite(reward);
    const int amount = reward.amount;
    screen->OpenPopup<ObtainItemPopup>("Popups/ObtainItemPopup", [text, sprite, amount](ObtainItemPopup* popup) {
      popup->Init(text, sprite, amount);
    });
  }
  return true;
}

void ChallengeLevelPopup::ChallengeButtonOnClicked() {
  pf::Log::Warning("challenge button is pressed");
  BaseScreen* screen = ParentScreen.Get();
  if (!screen) return;
  if (!HasLives()) {
    screen->OpenPopup(kBuyLivesPopup);
    return;
  }
  // The package is stored before either route below leaves for the game.
  ProgressSaves::LastSelectedPackage().Set("Challenge");
  if (OrvikStat* stat = OrvikStat::Instance()) stat->SendGameStart();
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(Values::CHALLENGE_GAMEPLAY, true);
  // A transition component on the popup takes the place of the direct scene load; the return keeps
  // both from running.
  if (auto* transition = GetComponent<ScreenTransition>()) {
    transition->PerformTransition();
    return;
  }
  pf::SceneManager::LoadScene(GameScreen::kSceneName);
}

void ChallengeLevelPopup::InitChallengeLevels() {
  // A loaded catalogue is kept for later calls, while a failed load leaves the pointer null and is
  // tried again next time.
  if (!levelSystem) levelSystem = ChallengeLevelSystem::Load();
  pf::GameObject* holder = levelsHolderT.Get();
  if (!holder || !challengeLevelButtonTemplate) return;
  // Runs backwards because each immediate destroy shortens the child list. Clearing first keeps a
  // repeated Init from adding a second set of buttons.
  for (int i = holder->ChildCount() - 1; i >= 0; --i) pf::DestroyImmediate(holder->GetChild(i));
  const int count = levelSystem ? levelSystem->LevelCount() : 0;
  for (int n = 1; n <= count; ++n) {
    pf::GameObject* object = challengeLevelButtonTemplate(holder);
    auto* button = object ? object->GetComponent<ChallengeLevelButton>() : nullptr;
    if (!button) continue;
    button->levelSystem = levelSystem;
    button->Init(n);
  }
}

// Collects the buttons from the holder's children, so they come in level order; without a holder
// the list is empty. Children already waiting to be destroyed are left out.
std::vector<ChallengeLevelButton*> ChallengeLevelPopup::Buttons() const {
  std::vector<ChallengeLevelButton*> buttons;
  pf::GameObject* holder = levelsHolderT.Get();
  for (int i = 0; holder && i < holder->ChildCount(); ++i)
    if (auto* button = holder->GetChild(i)->GetComponent<ChallengeLevelButton>())
      if (!button->gameObject()->IsDestroyPending()) buttons.push_back(button);
  return buttons;
}

}  // namespace PellmoraKit
