// A level played through its popups, headless: the start popup, the goals popup that starts play,
// the win popup with stars and rewards; and a loss, one paid continue, a second loss and the lose
// popup. The saved results and balances are checked at each end.
#include <gtest/gtest.h>

#include "economy/item_manager.h"
#include "foundation/values.h"
#include "game/board/game_configuration.h"
#include "game/board/level_info.h"
#include "game/popups/end_popups.h"
#include "game/screen/effects.h"
#include "game/screen/hud.h"
#include "game/popups/game_popups.h"
#include "game/popups/level_start_popups.h"
#include "game/popups/pause_popup.h"
#include "game/popups/run_end_popups.h"
#include "game/board/level_info.h"
#include "foundation/player_id.h"
#include "foundation/sound.h"
#include "platform/core/network.h"
#include "online/resource_manager.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "tests/game/screen/screen_scene.h"
#include "ui/popups/confirmation_popup.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/transition_manager.h"

namespace {

using namespace screen_test;
using PellmoraKit::AutoPlayer;
using PellmoraKit::ChallengeContinuePopup;
using PellmoraKit::EndChallengePopup;
using PellmoraKit::EventLevelContinuePopup;
using PellmoraKit::LevelGoalsPopup;
using PellmoraKit::LoseEventPopup;
using PellmoraKit::LoseRewardPopup;
using PellmoraKit::StartEventGamePopup;
using PellmoraKit::WinEventPopup;
using PellmoraKit::LosePopup;
using PellmoraKit::OutOfBubblesPopup;
using PellmoraKit::PausePopup;
using PellmoraKit::SoundSystem;
using PellmoraKit::StartGamePopup;
using PellmoraKit::WinPopup;

constexpr const char* kLevelScreen = "LevelScreen";

// The centre of a UI object on the screen.
pf::Vec2 Centre(const pf::GameObject* object) {
  const auto r = object->GetComponent<pf::RectTransform>()->screenRect();
  return {r.x + r.width / 2, r.y + r.height / 2};
}

// A tap as a finger or the mouse makes it: a press, a small move and the release.
void Tap(ScreenScene& scene, pf::Vec2 at) {
  scene.runner.PointerDown(at);
  scene.runner.Step();
  scene.runner.PointerMove(at + pf::Vec2{0, 6});
  scene.runner.Step();
  scene.runner.PointerUp(at + pf::Vec2{0, 6});
  scene.runner.Step();
}


class LevelFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    PellmoraKit::GamePopups::RegisterTemplates();
    scene.runner.engine().RegisterScene(kLevelScreen, [](pf::Scene&) {
      StandardPopups::RegisterTemplates();
      if (!ResourceManager::Instance()) pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
      if (!ItemManager::Instance()) pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
      if (!TransitionManager::Instance()) pf::GameObject::Create("Transitions")->AddComponent<TransitionManager>();
      pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
      canvasObject->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
      auto* screen = pf::GameObject::Create(kLevelScreen)->AddComponent<BaseScreen>();
      screen->Canvas = canvasObject->GetComponent<pf::Canvas>();
    });
  }
  void TearDown() override {
    for (const std::string& key : PellmoraKit::GamePopups::TemplateKeys()) pf::Resources::UnregisterTemplate(key);
  }

  template <class T>
  T* Front() const {
    BaseScreen* screen = scene.screen;
    if (!screen) return nullptr;
    Popup* popup = screen->GetCurrentPopup();
    return popup ? dynamic_cast<T*>(popup) : nullptr;
  }
  template <class T>
  static T* Find() {
    return pf::GameObject::FindObjectOfType<T>();
  }
  // The game screen of the loaded scene.
  GameScreen* FindScreen() {
    for (pf::GameObject* root : scene.runner.engine().activeScene().GetRootGameObjects())
      if (auto* s = root->GetComponent<GameScreen>()) return s;
    return nullptr;
  }

  ScreenScene scene;
};

TEST_F(LevelFlow, StartPopupGoalsPopupAndAWonLevelEndInTheWinPopupWithItsRewards) {
  ASSERT_TRUE(scene.runner.engine().LoadSceneNow(kLevelScreen));
  scene.runner.Step();
  auto* levels = Find<BaseScreen>();
  ASSERT_NE(levels, nullptr);
  levels->OpenPopup<StartGamePopup>(StartGamePopup::kKey, [](StartGamePopup* p) { EXPECT_TRUE(p->LoadLevelData(1)); });
  // The popup opens once the popup templates are mapped.
  scene.runner.StepUntil([&] { return levels->GetCurrentPopup() != nullptr; }, 120);
  auto* start = dynamic_cast<StartGamePopup*>(levels->GetCurrentPopup());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->levelText->text, "Level 1");
  EXPECT_EQ(start->numBubblesText->text, std::to_string(start->CurrentLevel()->NumBubbles));
  // The colour order saved for the game screen and the goals popup.
  EXPECT_EQ(pf::PlayerPrefs::GetInt("num_available_colors", 0),
            static_cast<int>(start->CurrentLevel()->AvailableColors.size()));

  ItemManager* items = ItemManager::Instance();
  ASSERT_NE(items, nullptr);
  const int coins = items->GetCoinNum(), diamonds = items->GetDiamondNum(), lives = items->GetLiveNum();
  // Signed in and online: the win is offered to the level's top list.
  PlayerId::Set("4242");
  pf::Network::SetForced(true);
  start->OnPlayButtonPressed();
  // Through the loading screen.
  ASSERT_TRUE(scene.runner.StepUntil([&] { return FindScreen() != nullptr; }, 600));
  scene.screen = FindScreen();
  EXPECT_EQ(ScreenScene::Saved(Values::LAST_SELECTED_LEVEL), 1);
  EXPECT_EQ(pf::PlayerPrefs::GetString(Values::PREVIOUS_SCENE, ""), kLevelScreen);

  // The goals popup shows the goals and holds play for 1.5 s, then starts it.
  scene.runner.Step();
  auto* goals = Front<LevelGoalsPopup>();
  ASSERT_NE(goals, nullptr);
  EXPECT_EQ(goals->GoalRowCount(), static_cast<int>(scene.screen->GetLevelInfo()->Goals.size()));
  EXPECT_FALSE(pf::PlayerPrefs::HasKey("num_available_colors"));
  EXPECT_FALSE(scene.screen->CanPlayerShoot());
  scene.runner.StepSeconds(1.0f);
  EXPECT_FALSE(scene.screen->CanPlayerShoot());
  ASSERT_TRUE(scene.runner.StepUntil([&] { return scene.screen->CanPlayerShoot(); }, 120));
  EXPECT_EQ(Front<LevelGoalsPopup>(), nullptr);
  EXPECT_EQ(Values::GetWinInPackage("GamePlayDaily"), 1);  // the day's games, for the daily quests

  scene.PlayToTheEnd(AutoPlayer::Aim::Match);
  ASSERT_TRUE(scene.Logic().GameWon());
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<WinPopup>() != nullptr; }, 3000));
  WinPopup* win = Front<WinPopup>();
  const int score = scene.Logic().gameState().Score;
  const auto& info = *scene.screen->GetLevelInfo();
  const int expectedStars = score >= info.Star3Score ? 3 : score >= info.Star2Score ? 2 : 0;
  EXPECT_EQ(win->Stars(), expectedStars);
  EXPECT_EQ(win->starImages[0]->color.r, expectedStars > 0 ? 1.f : WinPopup::kGreyStar.r);
  EXPECT_EQ(ScreenScene::Saved(Values::GetLevelStarEntryName(1)), expectedStars);
  EXPECT_EQ(ScreenScene::Saved(Values::GetLevelHighScoreEntryName(1)), score);
  EXPECT_EQ(ScreenScene::Saved(Values::NEXT_LEVEL), 2);
  EXPECT_EQ(ScreenScene::Saved(Values::PASSED_LEVEL_NUM), 1);
  EXPECT_EQ(Values::GetWinInPackage("PassLevelDaily"), 1);
  EXPECT_EQ(Values::GetWinInPackage("FinishChallengeDaily"), 0);
  // First pass: level 1's 10 coins doubled, and one diamond; no life taken by a win. They are
  // granted as the popup opens: the panels show the plain amounts under the first-pass banner,
  // then count up to what was granted.
  EXPECT_EQ(win->RewardLabels(), (std::vector<std::string>{"x10", "x1"}));
  EXPECT_EQ(items->GetCoinNum(), coins + 20);
  EXPECT_EQ(items->GetDiamondNum(), diamonds + 1);
  ASSERT_NE(win->firstPassEffect, nullptr);
  EXPECT_TRUE(win->firstPassEffect->gameObject()->activeSelf());
  ASSERT_TRUE(scene.runner.StepUntil([&] { return win->IsCounting(); }, 300));
  EXPECT_FALSE(win->firstPassEffect->gameObject()->activeSelf());
  ASSERT_TRUE(scene.runner.StepUntil([&] { return !win->IsCounting(); }, 300));
  EXPECT_EQ(win->RewardLabels(), (std::vector<std::string>{"x20", "x1"}));
  EXPECT_TRUE(win->particleEffectsHolderObj->activeSelf());
  EXPECT_EQ(items->GetLiveNum(), lives);
  EXPECT_FALSE(Values::IsFirstPass());
  EXPECT_EQ(ScreenScene::Saved(Values::GetLevelOperationNumEntryName(1)), scene.Logic().operationNum);
  pf::Network::SetForced(std::nullopt);
  PlayerId::Clear();
}

TEST_F(LevelFlow, ALossOffersAContinueOnceThenTheLosePopupTakesALife) {
  ItemManager* items = nullptr;
  scene.Open(1);
  items = ItemManager::Instance();
  ASSERT_NE(items, nullptr);
  items->AddDiamonds(20);
  const int diamonds = items->GetDiamondNum(), coins = items->GetCoinNum(), lives = items->GetLiveNum();
  const auto& config = *scene.screen->GameConfig;
  ASSERT_EQ(config.ExtraBubblesCost.entityType, EntityType::Gem);

  scene.PlayToTheEnd(AutoPlayer::Aim::Miss);
  ASSERT_TRUE(scene.Logic().GameLost());
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<OutOfBubblesPopup>() != nullptr; }, 600));
  OutOfBubblesPopup* offer = Front<OutOfBubblesPopup>();
  EXPECT_EQ(offer->numBubblesText->text, "+ " + std::to_string(config.NumExtraBubbles));
  EXPECT_TRUE(offer->continueButtonObj->activeSelf());
  EXPECT_FALSE(offer->freeContinueButtonObj->activeSelf());
  offer->OnBuyButtonPressed();
  scene.runner.Step();
  EXPECT_FALSE(scene.Logic().GameLost());
  EXPECT_EQ(scene.Bubbles().NumBubblesLeft(), config.NumExtraBubbles);
  EXPECT_EQ(items->GetDiamondNum(), diamonds - config.ExtraBubblesCost.amount);
  EXPECT_EQ(ScreenScene::Saved(Values::GetContinueLevelEntryName(1)), 1);

  scene.PlayToTheEnd(AutoPlayer::Aim::Miss);
  ASSERT_TRUE(scene.Logic().GameLost());
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<OutOfBubblesPopup>() != nullptr; }, 600));
  // Giving up the first pass warns first with the bonus at stake; declining brings the offer back.
  Front<OutOfBubblesPopup>()->OnQuitButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<LoseRewardPopup>() != nullptr; }, 60));
  EXPECT_EQ(Front<LoseRewardPopup>()->RewardLabels(), (std::vector<std::string>{"x10", "x1"}));
  Front<LoseRewardPopup>()->OnCancelButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<OutOfBubblesPopup>() != nullptr; }, 60));
  EXPECT_TRUE(Values::IsFirstPass());
  Front<OutOfBubblesPopup>()->OnQuitButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<LoseRewardPopup>() != nullptr; }, 60));
  Front<LoseRewardPopup>()->OnAcceptButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<LosePopup>() != nullptr; }, 600));
  EXPECT_NE(Front<LosePopup>()->scoreText->text.find(std::to_string(scene.Logic().gameState().Score)),
            std::string::npos);

  EXPECT_EQ(ScreenScene::Saved(Values::GetLevelStarEntryName(1)), 0);
  EXPECT_EQ(ScreenScene::Saved(Values::GetLevelHighScoreEntryName(1)), 0);
  EXPECT_EQ(ScreenScene::Saved(Values::NEXT_LEVEL), 0);
  EXPECT_EQ(items->GetLiveNum(), lives - 1);
  EXPECT_EQ(items->GetCoinNum(), coins);
  EXPECT_EQ(items->GetDiamondNum(), diamonds - config.ExtraBubblesCost.amount);
  // The lost attempt ends the first pass: a later win is not doubled.
  EXPECT_FALSE(Values::IsFirstPass());

  // A mark per goal, crossed where it was missed, with the HUD's picture of it.
  LosePopup* lose = Front<LosePopup>();
  const auto& goals = scene.screen->GetLevelInfo()->Goals;
  ASSERT_NE(lose->goalGroup, nullptr);
  ASSERT_EQ(lose->goalGroup->ChildCount(), static_cast<int>(goals.size()));
  for (int i = 0; i < lose->goalGroup->ChildCount(); ++i) {
    auto* mark = lose->goalGroup->GetChild(i)->GetComponent<PellmoraKit::EndGameGoalWidget>();
    const bool done = goals[static_cast<size_t>(i)]->IsComplete(scene.Logic().gameState());
    EXPECT_EQ(mark->TickImage->enabled(), done);
    EXPECT_EQ(mark->CrossImage->enabled(), !done);
    EXPECT_EQ(mark->Image->sprite, scene.screen->LevelGoalsWidget->Widget(static_cast<size_t>(i))->Image->sprite);
  }
  // The top list's button waits for its popup; a suggestion stores its word and leaves as the
  // close button does.
  EXPECT_FALSE(lose->gameObject()->transform().Find("PassLevelInfoButton")->gameObject()->activeSelf());
  pf::GameObject* shop = lose->gameObject()->transform().Find("ShopButton")->gameObject();
  scene.runner.StepSeconds(1);  // the popup has opened
  Tap(scene, Centre(shop));
  ASSERT_TRUE(scene.runner.StepUntil([&] { return FindScreen() == nullptr; }, 600));
  EXPECT_EQ(pf::PlayerPrefs::GetString("suggestion", ""), "Shop");
}

TEST_F(LevelFlow, SubscribersContinueForFreeUpToTheDailyLimit) {
  pf::PlayerPrefs::SetInt(Values::IS_MID_SUBSCRIPTION, 1);
  pf::PlayerPrefs::SetInt(Values::MID_SUBSCRIPTION_FREE_CONTINUE_LEVEL, 2);
  scene.Open(1);
  scene.PlayToTheEnd(AutoPlayer::Aim::Miss);
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<OutOfBubblesPopup>() != nullptr; }, 600));
  OutOfBubblesPopup* offer = Front<OutOfBubblesPopup>();
  ASSERT_TRUE(offer->freeContinueButtonObj->activeSelf());
  EXPECT_FALSE(offer->continueButtonObj->activeSelf());
  const int diamonds = ItemManager::Instance()->GetDiamondNum();
  offer->OnFreeBuyButtonPressed();
  scene.runner.Step();
  EXPECT_FALSE(scene.Logic().GameLost());
  EXPECT_EQ(ItemManager::Instance()->GetDiamondNum(), diamonds);
  EXPECT_EQ(ScreenScene::Saved(Values::MID_SUBSCRIPTION_FREE_CONTINUE_LEVEL), 3);

  // The third free continue was the last of the day: only the paid one is offered.
  scene.PlayToTheEnd(AutoPlayer::Aim::Miss);
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<OutOfBubblesPopup>() != nullptr; }, 600));
  EXPECT_FALSE(Front<OutOfBubblesPopup>()->freeContinueButtonObj->activeSelf());
  EXPECT_TRUE(Front<OutOfBubblesPopup>()->continueButtonObj->activeSelf());
}

TEST_F(LevelFlow, AStartPopupForAMissingLevelShowsAnAlertAndOffersNoPlay) {
  ASSERT_TRUE(scene.runner.engine().LoadSceneNow(kLevelScreen));
  scene.runner.Step();
  auto* levels = Find<BaseScreen>();
  levels->OpenPopup<StartGamePopup>(StartGamePopup::kKey, [](StartGamePopup* p) {
    EXPECT_FALSE(p->LoadLevelData("NoSuchPackage", 3));
  });
  scene.runner.StepUntil([&] { return Find<StartGamePopup>() != nullptr; }, 120);
  scene.runner.Step();
  auto* start = Find<StartGamePopup>();
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(start->playButton->gameObject()->activeSelf());
  EXPECT_NE(dynamic_cast<IAlertPopup*>(levels->GetCurrentPopup()), nullptr);
  start->OnPlayButtonPressed();
  scene.runner.Step();
  EXPECT_EQ(scene.runner.engine().activeScene().name(), kLevelScreen);
}

}  // namespace

// The pause button locks the input; resuming lifts only the pause's lock, so a shot still
// resolving keeps the launcher locked. The switches flip their saved values and back.
TEST_F(LevelFlow, PauseAndResumeKeepAShotsLockAndTheSwitchesRoundTrip) {
  scene.Open(1);
  GameScreen* screen = scene.screen;
  ASSERT_TRUE(scene.runner.StepUntil([&] { return screen->CanPlayerShoot(); }, 300));
  screen->LockInput(InputLockReason::Shot);
  screen->OpenPausePopup();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<PausePopup>() != nullptr; }, 120));
  EXPECT_TRUE(screen->Lock().IsLockedBy(InputLockReason::Popup));
  PausePopup* pause = Front<PausePopup>();
  EXPECT_EQ(pause->GetGameType(), GameType::Main);

  pf::PlayerPrefs::SetInt(SoundSystem::MUSIC_ENABLED, 1);
  pause->OnMusicButtonPressed();
  EXPECT_EQ(ScreenScene::Saved(SoundSystem::MUSIC_ENABLED), 0);
  EXPECT_NE(pause->musicButtonImage->color.r, 1.f);
  pause->OnMusicButtonPressed();
  EXPECT_EQ(ScreenScene::Saved(SoundSystem::MUSIC_ENABLED), 1);
  EXPECT_EQ(pause->musicButtonImage->color.r, 1.f);
  pause->OnSoundButtonPressed();
  EXPECT_EQ(ScreenScene::Saved(SoundSystem::SOUND_ENABLED), 0);

  pause->OnContinueButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<PausePopup>() == nullptr; }, 120));
  EXPECT_FALSE(screen->Lock().IsLockedBy(InputLockReason::Popup));
  EXPECT_TRUE(screen->Lock().IsLockedBy(InputLockReason::Shot));
  EXPECT_FALSE(screen->CanPlayerShoot());
  screen->UnlockInput(InputLockReason::Shot);
  EXPECT_TRUE(screen->CanPlayerShoot());
}

// Restart and quit are confirmed first; each costs one life. On a first pass the bonus warning
// comes after the confirmation; cancelling it leaves the confirmation and the pause popup open.
TEST_F(LevelFlow, PauseRestartAndQuitTakeALifeAfterTheConfirmation) {
  scene.Open(1);
  GameScreen* screen = scene.screen;
  ASSERT_TRUE(scene.runner.StepUntil([&] { return screen->CanPlayerShoot(); }, 300));
  ItemManager* items = ItemManager::Instance();
  ASSERT_NE(items, nullptr);
  const int lives = items->GetLiveNum();
  auto openPause = [&] {
    screen->OpenPausePopup();
    EXPECT_TRUE(scene.runner.StepUntil([&] { return Front<PausePopup>() != nullptr; }, 120));
    return Front<PausePopup>();
  };
  auto confirm = [&] {
    EXPECT_TRUE(scene.runner.StepUntil([&] { return Front<ConfirmationPopup>() != nullptr; }, 120));
    if (auto* c = Front<ConfirmationPopup>()) c->OnAcceptButtonPressed();
  };
  auto warning = [&] {
    EXPECT_TRUE(scene.runner.StepUntil([&] { return Front<LoseRewardPopup>() != nullptr; }, 120));
    return Front<LoseRewardPopup>();
  };

  PausePopup* pause = openPause();
  ASSERT_NE(pause, nullptr);
  pause->OnRestartButtonPressed();
  EXPECT_EQ(items->GetLiveNum(), lives);  // nothing happens before the confirmation
  confirm();
  ASSERT_NE(warning(), nullptr);
  Front<LoseRewardPopup>()->OnCancelButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<ConfirmationPopup>() != nullptr; }, 120));
  EXPECT_NE(Find<PausePopup>(), nullptr);
  EXPECT_EQ(items->GetLiveNum(), lives);
  confirm();
  ASSERT_NE(warning(), nullptr);
  Front<LoseRewardPopup>()->OnAcceptButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return !screen->HasOpenPopup(); }, 240));
  EXPECT_EQ(items->GetLiveNum(), lives - 1);
  EXPECT_FALSE(screen->Lock().IsLockedBy(InputLockReason::Popup));

  // A level passed before: no warning.
  Values::SetTriggered(Values::GetLevelFirstPassRewardClaimedEntryName(1));
  pause = openPause();
  ASSERT_NE(pause, nullptr);
  pause->OnQuitButtonPressed();
  confirm();
  scene.runner.StepUntil([&] { return FindScreen() == nullptr; }, 600);
  EXPECT_EQ(Find<LoseRewardPopup>(), nullptr);
  EXPECT_EQ(items->GetLiveNum(), lives - 2);
}


// The taps that open and close the pause popup are the popup's: none of them fires a shot, and the
// next tap on the board does.
TEST_F(LevelFlow, PausingAndContinuingByTapsFiresNoShot) {
  scene.Open(1);
  ASSERT_TRUE(scene.WaitForShot());
  const int left = scene.Bubbles().NumBubblesLeft();
  pf::GameObject* pauseButton = pf::GameObject::Find("PauseButton");
  ASSERT_NE(pauseButton, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    Tap(scene, Centre(pauseButton));
    ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<PausePopup>() != nullptr; }, 120));
    scene.runner.StepSeconds(1);  // the popup has opened
    pf::GameObject* resume = Front<PausePopup>()->gameObject()->FindChild("ContinueButton");
    ASSERT_NE(resume, nullptr);
    Tap(scene, Centre(resume));
    EXPECT_EQ(Front<PausePopup>(), nullptr);
    scene.runner.StepSeconds(1);
    EXPECT_EQ(scene.Bubbles().NumBubblesLeft(), left);
  }
  ASSERT_TRUE(scene.WaitForShot());
  ASSERT_TRUE(scene.ShootChosen(AutoPlayer::Aim::Match));
  EXPECT_EQ(scene.Bubbles().NumBubblesLeft(), left - 1);
}

// Once the level is decided (its goals met, or its last bubble shot) the pause button does nothing:
// the level goes on to its end popup, and no life is at stake.
TEST_F(LevelFlow, ThePauseButtonDoesNothingOnceTheLevelIsDecided) {
  for (const bool win : {true, false}) {
    SCOPED_TRACE(win ? "won" : "last bubble shot");
    scene.Open(1);
    ItemManager* items = ItemManager::Instance();
    ASSERT_NE(items, nullptr);
    const int lives = items->GetLiveNum();
    if (win) {
      scene.PlayToTheEnd(AutoPlayer::Aim::Match);
      ASSERT_TRUE(scene.Logic().GameWon());
    } else {
      // The pause is tapped right after the last shot, while it may still be on its way.
      while (scene.Bubbles().NumBubblesLeft() > 0 && scene.WaitForShot())
        ASSERT_TRUE(scene.ShootChosen(AutoPlayer::Aim::Miss));
      ASSERT_EQ(scene.Bubbles().NumBubblesLeft(), 0);
    }
    Tap(scene, Centre(pf::GameObject::Find("PauseButton")));
    scene.runner.Step(30);
    EXPECT_EQ(Find<PausePopup>(), nullptr);
    EXPECT_FALSE(scene.screen->Lock().IsLockedBy(InputLockReason::Popup));
    if (win) {
      EXPECT_TRUE(scene.runner.StepUntil([&] { return Front<WinPopup>() != nullptr; }, 1200));
    } else {
      EXPECT_TRUE(scene.runner.StepUntil([&] { return Front<OutOfBubblesPopup>() != nullptr; }, 1200));
    }
    EXPECT_EQ(Find<PausePopup>(), nullptr);
    EXPECT_EQ(items->GetLiveNum(), lives);
  }
}

// A shot on its way when the pause opened wins the level while the popup is open: quitting then
// only closes the pause; the win keeps its popup and nothing is taken.
TEST_F(LevelFlow, QuittingAPauseAfterTheLevelWasWonMeanwhileTakesNothing) {
  scene.Open(1);
  Values::SetTriggered(Values::GetLevelFirstPassRewardClaimedEntryName(1));
  ItemManager* items = ItemManager::Instance();
  ASSERT_NE(items, nullptr);
  const int lives = items->GetLiveNum();
  // Each shot is followed at once by the pause, until one of them wins while it is open.
  while (!scene.Logic().GameWon() && scene.WaitForShot()) {
    ASSERT_TRUE(scene.ShootChosen(AutoPlayer::Aim::Match));
    scene.screen->OpenPausePopup();
    ASSERT_TRUE(scene.runner.StepUntil([&] { return Find<PausePopup>() != nullptr || scene.Ended(); }, 120));
    scene.runner.StepUntil([&] { return scene.Ended() || scene.Bubbles().IsIdle(); }, 600);
    if (scene.Logic().GameWon()) break;
    if (PausePopup* pause = Find<PausePopup>()) pause->OnContinueButtonPressed();
    scene.runner.Step();
  }
  ASSERT_TRUE(scene.Logic().GameWon());
  PausePopup* pause = Find<PausePopup>();
  ASSERT_NE(pause, nullptr) << "the winning shot was the last bubble";
  pause->OnQuitButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Find<ConfirmationPopup>() != nullptr; }, 120));
  Find<ConfirmationPopup>()->OnAcceptButtonPressed();
  EXPECT_TRUE(scene.runner.StepUntil([&] { return Find<PausePopup>() == nullptr; }, 120));
  scene.runner.Step(3);
  ASSERT_EQ(FindScreen(), scene.screen) << "the level was left";
  EXPECT_EQ(items->GetLiveNum(), lives);
  EXPECT_TRUE(scene.runner.StepUntil([&] { return Front<WinPopup>() != nullptr; }, 1200));
}

namespace {

// A challenge catalogue of two levels.
struct TwoChallenges : PellmoraKit::GameScreenServices {
  std::string GetChallengeLevelName(int index) const override {
    return index >= 1 && index <= 2 ? "Challenge" + std::to_string(index) : "";
  }
  int ChallengeLevelCount() const override { return 2; }
};

// A running event whose chain has two levels, both level 1 of the catalogue; passing the last
// one pays the chain, as the event calendar does.
struct TwoLevelEvent : PellmoraKit::GameScreenServices {
  int levelIdx = 0, chainIdx = 0, bubblesLeft = 0, completed = 0, resets = 0;
  std::shared_ptr<PellmoraKit::LevelInfo> GetCurrentEventLevelInfo() const override {
    return PellmoraKit::FileUtils::LoadLevel("Level1");
  }
  int GetRemainedLevelBubbleNum(int levelBubbles) const override { return levelIdx > 0 ? bubblesLeft : levelBubbles; }
  void PassEventLevel(int remain) override {
    ++levelIdx;
    bubblesLeft = remain;
    if (levelIdx == CurrentLevelChainLength()) ItemManager::Instance()->GetIapRewards(GetCurrentEventLevelChainRewards());
  }
  int CurrentLevelChainIdx() const override { return chainIdx; }
  int CurrentLevelIdx() const override { return levelIdx; }
  int CurrentLevelChainLength() const override { return 2; }
  std::vector<IapPack::IapReward> GetCurrentEventLevelChainRewards() const override {
    return {IapPack::IapReward(EntityType::Coin, -1, 50)};
  }
  void OnLevelChainComplete() override {
    ++completed;
    ++chainIdx;
    levelIdx = 0;
  }
  void ResetLevelChainProgress() override {
    ++resets;
    levelIdx = 0;
  }
};

}  // namespace

// A challenge loss offers a paid continue while chances last; giving up, or a loss with no chance
// left, ends the run: 20 coins per level won, a life taken.
TEST_F(LevelFlow, AChallengeLossOffersAContinueThenTheRunEnds) {
  InstallServices<TwoChallenges>();
  scene.Open(1, "Challenge");
  ItemManager* items = ItemManager::Instance();
  ASSERT_NE(items, nullptr);
  items->AddDiamonds(20);
  const auto& config = *scene.screen->GameConfig;
  const int diamonds = items->GetDiamondNum(), coins = items->GetCoinNum(), lives = items->GetLiveNum();
  EXPECT_EQ(ScreenScene::Saved(Values::CHALLENGE_CONTINUE_CHANCE), config.ChallengeLevelContinueChance);

  scene.PlayToTheEnd(AutoPlayer::Aim::Miss);
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<ChallengeContinuePopup>() != nullptr; }, 600));
  EXPECT_NE(Front<ChallengeContinuePopup>()->passLevelText->text.find(" 0 "), std::string::npos);
  EXPECT_EQ(Front<ChallengeContinuePopup>()->priceText->text, std::to_string(config.ContinueChallengeCost.amount));
  Front<ChallengeContinuePopup>()->OnBuyButtonPressed();
  EXPECT_EQ(items->GetDiamondNum(), diamonds - config.ContinueChallengeCost.amount);
  EXPECT_EQ(ScreenScene::Saved(Values::CHALLENGE_CONTINUE_CHANCE), config.ChallengeLevelContinueChance - 1);
  ASSERT_TRUE(scene.runner.StepUntil([&] { return scene.screen->CanPlayerShoot(); }, 300));
  EXPECT_FALSE(scene.Logic().GameLost());

  // No chance left: the next loss goes straight to the end of the run.
  pf::PlayerPrefs::SetInt(Values::CHALLENGE_CONTINUE_CHANCE, 0);
  scene.PlayToTheEnd(AutoPlayer::Aim::Miss);
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<EndChallengePopup>() != nullptr; }, 600));
  EXPECT_EQ(Find<ChallengeContinuePopup>(), nullptr);
  EXPECT_NE(Front<EndChallengePopup>()->scoreText->text.find("0"), std::string::npos);
  EXPECT_EQ(Front<EndChallengePopup>()->RewardLabels(), (std::vector<std::string>{"x0"}));
  EXPECT_FALSE(Front<EndChallengePopup>()->IsNewHighScore());
  EXPECT_EQ(items->GetLiveNum(), lives - 1);
  EXPECT_EQ(items->GetCoinNum(), coins);
  EXPECT_EQ(Values::GetWinInPackage("FinishChallengeDaily"), 1);
}

// The end of a run pays 20 coins a level; only a run beyond the saved best shows the badge,
// which grows into place, and is saved.
TEST_F(LevelFlow, TheEndOfAChallengeRunPaysPerLevelAndCelebratesANewBest) {
  struct Case {
    int best, won;
    bool badge;
    int savedBest;
  } cases[] = {{0, 0, false, 0}, {3, 3, false, 3}, {3, 4, true, 4}, {5, 2, false, 5}};
  ASSERT_TRUE(scene.runner.engine().LoadSceneNow(kLevelScreen));
  scene.runner.Step();
  auto* levels = Find<BaseScreen>();
  ItemManager* items = ItemManager::Instance();
  ASSERT_NE(items, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.best) + " " + std::to_string(c.won));
    pf::PlayerPrefs::SetInt(Values::CHALLENGE_LEVEL_HIGH_SCORE, c.best);
    const int coins = items->GetCoinNum();
    levels->OpenPopup<EndChallengePopup>(EndChallengePopup::kKey, [&](EndChallengePopup* p) { p->Init(c.won); });
    ASSERT_TRUE(scene.runner.StepUntil(
        [&] { return dynamic_cast<EndChallengePopup*>(levels->GetCurrentPopup()) != nullptr; }, 120));
    auto* end = dynamic_cast<EndChallengePopup*>(levels->GetCurrentPopup());
    EXPECT_EQ(items->GetCoinNum(), coins + 20 * c.won);
    EXPECT_EQ(ScreenScene::Saved(Values::CHALLENGE_LEVEL_HIGH_SCORE), c.savedBest);
    EXPECT_EQ(end->IsNewHighScore(), c.badge);
    scene.runner.StepSeconds(1.0f);
    EXPECT_EQ(end->highScoreObj->activeSelf(), c.badge);
    EXPECT_EQ(end->highScoreShineObj->activeSelf(), c.badge);
    if (c.badge) {
      EXPECT_FLOAT_EQ(end->highScoreObj->transform().localScale().x, 1.f);
    }
    end->Close();
    ASSERT_TRUE(scene.runner.StepUntil([&] { return levels->GetCurrentPopup() == nullptr; }, 120));
  }
}

// An event chain of two levels: the first win offers the next level, the last pays the chain's
// rewards once; a loss offers a continue, then the chain starts over and a life is taken.
TEST_F(LevelFlow, AnEventChainGoesOnPaysAtItsEndAndStartsOverAfterALoss) {
  TwoLevelEvent& event = InstallServices<TwoLevelEvent>();
  scene.Open(1, "Event");
  ItemManager* items = ItemManager::Instance();
  ASSERT_NE(items, nullptr);
  const int coins = items->GetCoinNum(), lives = items->GetLiveNum();

  scene.PlayToTheEnd(AutoPlayer::Aim::Match);
  ASSERT_TRUE(scene.Logic().GameWon());
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<WinEventPopup>() != nullptr; }, 3000));
  EXPECT_TRUE(Front<WinEventPopup>()->continueEventLevelButtonObj->activeSelf());
  EXPECT_EQ(items->GetCoinNum(), coins);
  EXPECT_EQ(event.completed, 0);
  EXPECT_EQ(Values::GetWinInPackage("FinishChallengeDaily"), 1);
  Front<WinEventPopup>()->ContinueEventLevelButtonOnClick();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<StartEventGamePopup>() != nullptr; }, 120));
  EXPECT_EQ(Front<StartEventGamePopup>()->currentLevelName, "1-2");
  EXPECT_EQ(Front<StartEventGamePopup>()->numBubblesText->text, std::to_string(event.bubblesLeft));

  // The last level of the chain, won from its popup's Play.
  Front<StartEventGamePopup>()->OnPlayButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return FindScreen() != nullptr && FindScreen() != scene.screen; }, 600));
  scene.screen = FindScreen();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return scene.screen->CanPlayerShoot(); }, 300));
  EXPECT_EQ(scene.screen->gameType(), GameType::Event);
  scene.PlayToTheEnd(AutoPlayer::Aim::Match);
  ASSERT_TRUE(scene.Logic().GameWon());
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<WinEventPopup>() != nullptr; }, 3000));
  EXPECT_FALSE(Front<WinEventPopup>()->continueEventLevelButtonObj->activeSelf());
  EXPECT_EQ(Front<WinEventPopup>()->RewardLabels(), (std::vector<std::string>{"x50"}));
  EXPECT_EQ(items->GetCoinNum(), coins + 50);
  EXPECT_EQ(event.completed, 1);
  Front<WinEventPopup>()->Close();

  // A loss of the next chain's first level.
  scene.Open(1, "Event");
  scene.PlayToTheEnd(AutoPlayer::Aim::Miss);
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<EventLevelContinuePopup>() != nullptr; }, 600));
  Front<EventLevelContinuePopup>()->OnQuitButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<LoseEventPopup>() != nullptr; }, 600));
  EXPECT_EQ(event.resets, 1);
  EXPECT_EQ(items->GetLiveNum(), lives - 1);
}

// Quitting a challenge run from the pause popup takes a life there and ends the run, which takes
// another; no first-pass warning outside main levels.
TEST_F(LevelFlow, QuittingAChallengeFromThePauseEndsTheRun) {
  InstallServices<TwoChallenges>();
  scene.Open(1, "Challenge");
  ItemManager* items = ItemManager::Instance();
  ASSERT_NE(items, nullptr);
  const int lives = items->GetLiveNum();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return scene.screen->CanPlayerShoot(); }, 300));
  scene.screen->OpenPausePopup();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<PausePopup>() != nullptr; }, 120));
  EXPECT_EQ(Front<PausePopup>()->GetGameType(), GameType::Challenge);
  Front<PausePopup>()->OnQuitButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<ConfirmationPopup>() != nullptr; }, 120));
  Front<ConfirmationPopup>()->OnAcceptButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<EndChallengePopup>() != nullptr; }, 600));
  EXPECT_EQ(Find<LoseRewardPopup>(), nullptr);
  EXPECT_EQ(items->GetLiveNum(), lives - 2);
  EXPECT_EQ(scene.runner.engine().activeScene().name(), GameScreen::kSceneName);
}
