// A level played through its popups, headless: the start popup, the goals popup that starts play,
// the win popup with stars and rewards; and a loss, one paid continue, a second loss and the lose
// popup. The saved results and balances are checked at each end.
#include <gtest/gtest.h>

#include "economy/item_manager.h"
#include "foundation/values.h"
#include "game/board/game_configuration.h"
#include "game/board/level_info.h"
#include "game/popups/end_popups.h"
#include "game/popups/game_popups.h"
#include "game/popups/level_start_popups.h"
#include "game/popups/pause_popup.h"
#include "foundation/sound.h"
#include "online/resource_manager.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "tests/game/screen/screen_scene.h"
#include "ui/popups/confirmation_popup.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

namespace {

using namespace screen_test;
using PellmoraKit::AutoPlayer;
using PellmoraKit::LevelGoalsPopup;
using PellmoraKit::LosePopup;
using PellmoraKit::OutOfBubblesPopup;
using PellmoraKit::PausePopup;
using PellmoraKit::SoundSystem;
using PellmoraKit::StartGamePopup;
using PellmoraKit::WinPopup;

constexpr const char* kLevelScreen = "LevelScreen";

class LevelFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    PellmoraKit::GamePopups::RegisterTemplates();
    scene.runner.engine().RegisterScene(kLevelScreen, [](pf::Scene&) {
      StandardPopups::RegisterTemplates();
      if (!ResourceManager::Instance()) pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
      if (!ItemManager::Instance()) pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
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
  start->OnPlayButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return FindScreen() != nullptr; }, 10));
  scene.screen = FindScreen();
  EXPECT_EQ(ScreenScene::Saved(Values::LAST_SELECTED_LEVEL), 1);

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
  // First pass: level 1's 10 coins doubled, and one diamond; no life taken by a win.
  EXPECT_EQ(win->RewardLabels(), (std::vector<std::string>{"x20", "x1"}));
  EXPECT_EQ(items->GetCoinNum(), coins + 20);
  EXPECT_EQ(items->GetDiamondNum(), diamonds + 1);
  EXPECT_EQ(items->GetLiveNum(), lives);
  EXPECT_FALSE(Values::IsFirstPass());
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
  // Giving up the first pass asks first; declining brings the offer back.
  Front<OutOfBubblesPopup>()->OnQuitButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<ConfirmationPopup>() != nullptr; }, 60));
  Front<ConfirmationPopup>()->Close();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<OutOfBubblesPopup>() != nullptr; }, 60));
  EXPECT_TRUE(Values::IsFirstPass());
  Front<OutOfBubblesPopup>()->OnQuitButtonPressed();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<ConfirmationPopup>() != nullptr; }, 60));
  Front<ConfirmationPopup>()->OnAcceptButtonPressed();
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

// Restart and quit are confirmed first; each costs one life.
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

  PausePopup* pause = openPause();
  ASSERT_NE(pause, nullptr);
  pause->OnRestartButtonPressed();
  EXPECT_EQ(items->GetLiveNum(), lives);  // nothing happens before the confirmation
  confirm();
  ASSERT_TRUE(scene.runner.StepUntil([&] { return !screen->HasOpenPopup(); }, 240));
  EXPECT_EQ(items->GetLiveNum(), lives - 1);
  EXPECT_FALSE(screen->Lock().IsLockedBy(InputLockReason::Popup));

  pause = openPause();
  ASSERT_NE(pause, nullptr);
  pause->OnQuitButtonPressed();
  confirm();
  scene.runner.StepUntil([&] { return FindScreen() == nullptr; }, 600);
  EXPECT_EQ(items->GetLiveNum(), lives - 2);
}
