// The shipped calendar's event running in the whole game: a chain level handed over to the game
// screen, won by the automatic player, moves the chain on with the bubbles left, which a quit on
// the win popup keeps; the chain's last level pays its rewards once, as one saved change with the
// chain's completion.
#include <gtest/gtest.h>

#include "app/game.h"
#include "app/scenes.h"
#include "economy/daily/daily_links.h"
#include "economy/item_manager.h"
#include "foundation/player_saves.h"
#include "game/popups/run_end_popups.h"
#include "game/rules/game_logic.h"
#include "game/screen/auto_player.h"
#include "game/screen/game_screen.h"
#include "game/skills/character_game_logic.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "progression/events/event_data_manager.h"
#include "progression/events/event_saves.h"
#include "support/cloud_test.h"

namespace {

using PellmoraKit::EventDataManager;
using PellmoraKit::EventSaves;

class EventChainGame : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Network::SetForced(false);
    runner.engine().MakeCurrent();
    ASSERT_TRUE(app::BuildGame(runner.engine(), {}).empty());
    BackendClient::Use(GameContext::Of(runner.engine()),
                       std::make_shared<pf::cloud::Cloud>(std::make_shared<RecordingTransport>()));
    app::AddManagers();
    pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    runner.Step(3);
    events = EventDataManager::Instance();
    ASSERT_NE(events, nullptr);
  }
  void TearDown() override { pf::Network::SetForced(std::nullopt); }
  // Plays the handed-over chain level to its end on the game screen.
  void PlayEventLevel() {
    ProgressSaves::LastSelectedPackage().Set("Event");
    ASSERT_TRUE(runner.engine().LoadSceneNow(app::kGameScene));
    screen = nullptr;
    for (pf::GameObject* root : runner.engine().activeScene().GetRootGameObjects())
      if (auto* s = root->GetComponent<PellmoraKit::GameScreen>()) screen = s;
    ASSERT_NE(screen, nullptr);
    auto* player = pf::GameObject::Create("AutoPlayer")->AddComponent<PellmoraKit::AutoPlayer>();
    player->screen = screen;
    ASSERT_TRUE(runner.StepUntil([&] { return screen->GameLogic && screen->GameLogic->GameWon(); }, 60 * 300));
    ASSERT_TRUE(runner.StepUntil([&] { return WinPopup() != nullptr; }, 3000));
  }
  PellmoraKit::WinEventPopup* WinPopup() const {
    Popup* popup = screen ? screen->GetCurrentPopup() : nullptr;
    return popup ? dynamic_cast<PellmoraKit::WinEventPopup*>(popup) : nullptr;
  }

  pf::HeadlessRunner runner{7};
  EventDataManager* events = nullptr;
  PellmoraKit::GameScreen* screen = nullptr;
};

TEST_F(EventChainGame, AWonChainLevelCarriesItsBubblesAndTheLastOnePaysOnce) {
  // The game's clock starts on 1 January: the shipped January event runs.
  ASSERT_TRUE(events->IsDuringEvent());
  ASSERT_TRUE(events->currentEventData);
  const std::string name = events->currentEventData->eventName;
  const auto& chain = events->currentEventData->eventLevelSystem.levelChains.at(0);
  ASSERT_GE(chain.LevelCount(), 2);
  ItemManager* items = ItemManager::Instance();
  ASSERT_NE(items, nullptr);
  const int coins = items->GetCoinNum();

  events->StartLevelChain(0);
  PlayEventLevel();
  const int left = screen->GameLogic->playerBubbles ? screen->GameLogic->playerBubbles->NumBubblesLeft() : -1;
  const auto progress = events->currentEventData->eventLevelSystem.GetLevelChainProgress(0);
  EXPECT_EQ(progress.currentLevelIdx, 1);
  EXPECT_EQ(progress.remainBubbleNum, left);
  EXPECT_LT(left, chain.totalBubbleNum);
  EXPECT_TRUE(WinPopup()->continueEventLevelButtonObj->activeSelf());
  EXPECT_EQ(items->GetCoinNum(), coins);
  // A quit on the win popup keeps the level just won.
  runner.engine().Quit();
  EXPECT_EQ(events->currentEventData->eventLevelSystem.GetLevelChainProgress(0), progress);

  // The chain's last level, with a fresh supply.
  EventSaves::ChainLevelIdx(name, 0).Set(chain.LevelCount() - 1);
  EventSaves::ChainRemainBubbles(name, 0).Set(chain.totalBubbleNum);
  events->StartLevelChain(0);
  PlayEventLevel();
  const auto rewards = events->GetCurrentEventLevelChainRewards(0);
  int paidCoins = 0;
  for (const auto& reward : rewards)
    if (reward.entityType == EntityType::Coin) paidCoins += reward.amount;
  ASSERT_GT(paidCoins, 0);
  EXPECT_FALSE(WinPopup()->continueEventLevelButtonObj->activeSelf());
  EXPECT_EQ(WinPopup()->RewardLabels().size(), rewards.size());
  EXPECT_EQ(items->GetCoinNum(), coins + paidCoins);
  EXPECT_EQ(events->currentEventData->eventLevelSystem.GetLevelChainProgress(0).currentLevelIdx, chain.LevelCount());
}

// The economy's event-token rewards and the daily view's new quest day reach the running event.
TEST_F(EventChainGame, TokenRewardsAndTheQuestDayGoToTheRunningEvent) {
  ASSERT_TRUE(events->currentEventData);
  const std::string name = events->currentEventData->eventName;
  ItemManager* items = ItemManager::Instance();
  ASSERT_TRUE(items->GetEntityReward(EntityType::EventToken, 5, -1, ""));
  EXPECT_EQ(EventSaves::TokenNum(name).Get(), 5);
  EXPECT_EQ(events->GetEventTokenNumber(), 5);
  ASSERT_FALSE(events->currentEventData->eventQuestSystem.requirements.empty());
  const auto& quest = events->currentEventData->eventQuestSystem.requirements[0];
  pf::PlayerPrefs::SetInt(quest.packageName, 6);
  pf::PlayerPrefs::SetInt(quest.achievementName, 1);
  DailyLinks::Get().resetEventQuestProgress();
  EXPECT_EQ(EventSaves::QuestBaseline(quest.packageName, name).Get(), 6);
  EXPECT_EQ(pf::PlayerPrefs::GetInt(quest.achievementName), 0);
}

}  // namespace
