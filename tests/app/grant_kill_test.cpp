// Every grant path of the game, killed with SIGKILL at random moments while it pays: after a
// restart its reward, its price and the flag that says it was paid are found all applied or none.
// Each path first runs once to learn how long its grant takes, then each round kills a child at a
// random moment inside that time. PELLMORA_KILL_ROUNDS sets the kills per path (3 by default, to keep
// the suite quick; a soak runs 300).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>

#include "app/boot_scenes.h"
#include "app/links.h"
#include "app/scenes.h"
#include "app/shop_scenes.h"
#include "economy/balances.h"
#include "economy/check_for_free_lives.h"
#include "economy/daily/achievement_panel.h"
#include "economy/daily/daily_content.h"
#include "economy/daily/daily_links.h"
#include "economy/daily/daily_templates.h"
#include "economy/daily/daily_view.h"
#include "economy/daily/goal_rows.h"
#include "economy/item_manager.h"
#include "economy/shop/shop_cells.h"
#include "economy/shop/shop_look.h"
#include "economy/shop/shop_ui.h"
#include "economy/shop/shop_view.h"
#include "economy/ui/balance_widgets.h"
#include "economy/ui/buy_lives_popup.h"
#include "economy/ui/economy_look.h"
#include "economy/ui/economy_ui.h"
#include "economy/ui/rewarded_progress_bar.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "game/popups/end_popups.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "start/account/account_saves.h"
#include "start/account/version_checker.h"
#include "start/backend/backend_saves.h"
#include "start/backend/firebase_backend.h"
#include "support/kill_child.h"
#include "support/temp_dir.h"
#include "ui/popups/selection_popup.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

using pf::PlayerPrefs;
using Reward_ = IapPack::IapReward;

namespace {

// Opening balances of every round. The checks are written as offsets from them, and they cover the
// highest prices charged here in fixed numbers, 300 coins and 90 gems.
constexpr int kCoins = 1000;
constexpr int kGems = 500;
constexpr int kLevel = 4;

// Each part of a grant (the reward, the price, the flag), and whether it is found applied.
using Books = std::vector<std::pair<std::string, bool>>;

// Run drives a path through two processes. The child calls OpenGame, builds the scene and pays the
// grant, and its memory is lost with it. The parent then calls Restart over the files the child
// left and reads the path's books. What build stores in members or links therefore doesn't reach
// books; the two meet in the saved files alone.
class GrantKillTest : public ::testing::Test {
 protected:
  // Building is kept apart from the grant, so neither the measured time nor the kill falls on
  // scene set-up. A part in books must read false in an untouched round and true after a whole
  // grant, or the all-or-none check proves nothing.
  struct Path {
    const char* name;
    // In the child: builds the scene up to the moment of the grant and answers the grant itself.
    std::function<std::function<void()>()> build;
    // After the restart: the parts of the grant.
    std::function<Books()> books;
  };

  void SetUp() override {
    pf::Log::SetQuiet(true);
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    StandardPopups::RegisterTemplates();
    app::ConnectEconomy();
    app::ConnectShop();
  }

  // The saved game of one round: preferences and the items file.
  std::string Folder() const {
    // A folder for each path and round keeps one kill's leftovers out of the next. Round 0 is the
    // uninterrupted run.
    return (dir.path / ("path" + std::to_string(pathNo) + "-round" + std::to_string(roundNo))).string();
  }

  // The child's start: its own store over the round's files, the economy and a screen.
  void OpenGame() {
    std::filesystem::create_directories(Folder());
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(Folder() + "/prefs.db"));
    if (items) pf::DestroyImmediate(items->gameObject());  // the parent's, from the last restart
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    // The items file goes next to prefs.db, so Restart can finish a change that spans both from
    // one folder.
    items->dataFolder = Folder();
    items->itemSystem.items = {Item{0, "ItemCookie", 10, "", true, 0, ""}, Item{2, "ItemCake", 80, "", true, 1, ""}};
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    canvasObject->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
    screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvasObject->GetComponent<pf::Canvas>();
    // The balances go to the round's store before the path's own build runs, so a kill at the very
    // start of the grant still finds them.
    PlayerPrefs::SetInt(CoinsSystem::KEY, kCoins);
    PlayerPrefs::SetInt(DiamondsSystem::KEY, kGems);
  }
  // A Wednesday on the game clock.
  void StartClock() {
    runner.clock().SetOffsetSeconds(0);
    // The weekday matters: the login claim uses day index 2, which is Wednesday when Monday is 0.
    // The clock is set before the TimeManager exists, so its first step already sees this date.
    runner.clock().SetNowUnixMillis(pf::DateTime{2026, 3, 4, 10, 0, 0}.ToUnixMillis(0));
    pf::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
    runner.Step();
  }
  DailyView* OpenDailyView() {
    StartClock();
    auto* view = screen->OpenPopup<DailyView>(DailyView::kTemplateKey);
    runner.Step(2);
    return view;
  }
  AchievementPanel* AchievementTab() {
    // One known title replaces the game's list, so the first row found is certain to be T_Pop: 10
    // popped bubbles for 100 coins. The link is changed in the child and ends with it.
    DailyLinks::Get().titleEntries = [] {
      AchievementView::AchievementEntry pop;
      pop.achievementName = "T_Pop";
      pop.packageName = Values::DESTROYED_BUBBLE_NUM;
      pop.threshold = 10;
      pop.rewardAmount = 100;
      pop.level = 1;
      return std::vector<AchievementView::AchievementEntry>{pop};
    };
    AchievementPanel* panel = DailyTemplates::BuildAchievementPanel(screen->gameObject(), {1000, 1480});
    panel->Init();
    runner.Step(2);
    return panel;
  }

  // After the kill: the program's start-up over the same files.
  void Restart() {
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(Folder() + "/prefs.db"));
    // The journal key has to be counted before the next call, because finishing the change removes
    // it. HasKey adds 1 when a kill fell between recording a change and completing it, otherwise
    // 0.
    leftOver += PlayerPrefs::HasKey(EconomySaves::Journal().key());
    // This runs before the new ItemManager is created, so the manager and the books meet finished
    // balances and never a half-applied change.
    ItemManager::FinishInterruptedChange(Folder());
    if (items) pf::DestroyImmediate(items->gameObject());
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = Folder();
  }

  static int Saved(const std::string& key, int fallback = 0) { return PlayerPrefs::GetInt(key, fallback); }

  void Run(const Path& path) {
    SCOPED_TRACE(path.name);
    ++pathNo;
    roundNo = 0;
    const char* setting = std::getenv("PELLMORA_KILL_ROUNDS");
    // Text that isn't a number reads as 0, and 0 or less is raised to 1, so a wrong setting still
    // kills once.
    const int rounds = setting ? std::max(1, std::atoi(setting)) : 3;
    // Seeding from the path's name gives every path its own sequence of draws. The kill moments
    // still vary between runs, since the range they are drawn from depends on the measured time.
    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(path.name)));
    // Filled by setup and called by work, both in the child. In the parent it stays empty.
    std::function<void()> grant;
    auto setup = [&] {
      OpenGame();
      grant = path.build();
    };
    auto work = [&] { grant(); };
    // One grant to the end: how long it takes, and what a whole grant looks like.
    const KilledChild whole = KillChildDuring(setup, work, -1);
    ASSERT_TRUE(whole.finished);
    Restart();
    // This guards the rounds below: a part that never reads as applied would make every kill look
    // untouched, and a wrong expected amount would go unnoticed.
    for (const auto& [part, applied] : path.books()) EXPECT_TRUE(applied) << part << " after a whole grant";
    int all = 0, none = 0;
    // Drops what the whole run and an earlier path counted, so the printed number covers this
    // path's kills.
    leftOver = 0;
    for (int round = 1; round <= rounds; ++round) {
      // Set before the child starts, because Folder() names the round's directory from it, in the
      // child and again in Restart.
      roundNo = round;
      SCOPED_TRACE(round);
      // Spread evenly over the logarithm of the time: the saving writes come early in a grant
      // whose popups take long to build.
      const double latest = std::log(static_cast<double>(whole.workMicros) * 1.25 + 50);
      const long long at = std::llround(std::exp(std::uniform_real_distribution<double>(std::log(20.0), latest)(rng)));
      const KilledChild killed = KillChildDuring(setup, work, at);
      ASSERT_TRUE(killed.ready);
      Restart();
      const Books books = path.books();
      int applied = 0;
      std::string found;
      for (const auto& [part, done] : books) {
        applied += done;
        // The failure message lists each part, for example " reward=paid claim flag=not", which
        // shows which write was separated from the others.
        found += " " + part + (done ? "=paid" : "=not");
      }
      // For the five parts of the login claim, 0 or 5 applied passes and 1 to 4 fails. Both ends
      // are accepted because the kill may come before the change is recorded or after it.
      EXPECT_TRUE(applied == 0 || applied == static_cast<int>(books.size()))
          << "killed " << at << " us in (a grant takes " << whole.workMicros << " us):" << found;
      all += applied == static_cast<int>(books.size());
      none += applied == 0;
      // A record still present would be applied again at the next start, over whatever the player
      // had done since.
      EXPECT_FALSE(PlayerPrefs::HasKey(EconomySaves::Journal().key()));
      PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    }
    // When the checks pass, the whole and untouched counts add up to the number of rounds. A path
    // with nearly all its kills on one side has tested the moment of saving very little.
    std::cout << "[ kills    ] " << path.name << ": " << rounds << " kills; " << all << " found whole (" << leftOver
              << " of them finished at the start from a change the kill left), " << none
              << " found untouched; a grant takes " << whole.workMicros << " us\n";
  }

  // Declared first and so destroyed last: the round folders outlast the runner and its objects.
  TempDir dir;
  int pathNo = 0, roundNo = 0;
  int leftOver = 0;  // restarts that found a change a kill had left
  pf::HeadlessRunner runner;
  // Not owned: the object belongs to the engine. OpenGame and Restart destroy the previous manager
  // before they create the next.
  ItemManager* items = nullptr;
  // Set in OpenGame, which runs in the child, so it stays null in the parent. Books must not use
  // it.
  BaseScreen* screen = nullptr;
};

TEST_F(GrantKillTest, DailyQuestClaim) {
  const auto& quest = ShippedDailyQuests().requirements.front();
  Run({"daily quest claim",
       [&] {
         // The level and the wins are saved before the view opens, so the quest is already
         // unlocked and complete when its row is built.
         PlayerPrefs::SetInt(Values::NEXT_LEVEL, quest.level + 1);
         Values::IncreaseWinInPackage(quest.packageName, quest.threshold);
         DailyView* view = OpenDailyView();
         view->tabSystemController->TabButtonOnClick(1);
         auto* quests = view->tabSystemController->tabs[1].tabViewObj->GetComponent<DailyQuestsPanel>();
         AchievementEntryRenderer* row = quests->achievementEntryRenderers.front().Get();
         // The row pointer is captured by value, because the locals of build are gone by the time
         // the grant runs.
         return [row] { row->rewardButton->Press(); };
       },
       [&] {
         return Books{{"reward", items->GetCoinNum() == kCoins + quest.rewardAmount},
                      {"claim flag", Values::IsTriggered(quest.achievementName)},
                      {"finished-quests count", Values::GetWinInPackage("FinishDailyQuests") == 1}};
       }});
}

TEST_F(GrantKillTest, DailyLoginClaim) {
  const DailyContent::LoginReward wednesday = DailyContent::Shipped().dailyRewards[2];
  // The books compare the coin balance, so a shipped calendar that paid something else on this day
  // would make the reward part meaningless.
  ASSERT_EQ(wednesday.entityType, EntityType::Coin);
  Run({"daily login claim",
       [&] {
         DailyLoginPanel* login = OpenDailyView()->dailyLoginPanel.Get();
         // Index 2 must match the Wednesday that StartClock sets and the "2" at the end of the day
         // flag checked below.
         return [login] { login->ClaimButtonOnClick(true, 2); };
       },
       [&] {
         return Books{{"reward", items->GetCoinNum() == kCoins + wednesday.rewardNum},
                      {"day flag", Values::IsTriggered(Values::DAILY_LOGIN_REWARD + "2")},
                      {"today claimed", Values::IsTriggered(DailyKeys::IsDailyRewardClaimed)},
                      {"weekly count", Saved(Values::WEEKLY_CUMULATIVE_LOGIN_NUM) == 1},
                      {"claim date", Values::HasPrevDateString(Values::LAST_LOGIN_REWARD_CLAIMED_DATE_STR)}};
       }});
}

TEST_F(GrantKillTest, WeeklyLoginBar) {
  const RewardBarContent& bar = DailyContent::Shipped().weeklyBar;
  ASSERT_EQ(bar.rewards[0].entityType, EntityType::Coin);
  Run({"weekly login bar",
       [&] {
         // Exactly the first threshold is reached, so the first segment can be claimed. It is
         // saved before the view opens and builds its bar.
         PlayerPrefs::SetInt(Values::WEEKLY_CUMULATIVE_LOGIN_NUM, static_cast<int>(bar.thresholds[0]));
         Orvik::UI::RewardedProgressBar* progress = OpenDailyView()->dailyLoginPanel->rewardedProgressBar.Get();
         SegmentRewardRenderer* cell = progress->segmentRewardRenderers[0].Get();
         return [cell] { cell->rewardButton->Press(); };
       },
       [&] {
         return Books{{"reward", items->GetCoinNum() == kCoins + bar.rewards[0].amount},
                      {"bar flag", Values::IsTriggered(Values::DAILY_LOGIN_PROGRESS_REWARD + "0")}};
       }});
}

TEST_F(GrantKillTest, AchievementRowAndTitleBar) {
  Run({"achievement row",
       [&] {
         // 12 popped bubbles pass the title's threshold of 10, so the row can be claimed once the
         // panel is built.
         PlayerPrefs::SetInt(Values::DESTROYED_BUBBLE_NUM, 12);
         AchievementPanel* panel = AchievementTab();
         PellmoraAchievementRenderer* row = panel->achievementsHolderT->GetComponentInChildren<PellmoraAchievementRenderer>();
         return [row] { row->rewardButton->Press(); };
       },
       [&] { return Books{{"reward", items->GetCoinNum() == kCoins + 100}, {"title flag", Values::IsTriggered("T_Pop")}}; }});
  Run({"achievement title bar",
       [&] {
         // The title counts as already earned here, which gives the bar a progress of one.
         Values::SetTriggered("T_Pop");
         AchievementPanel* panel = AchievementTab();
         Orvik::UI::RewardedProgressBar* bar = panel->rewardedProgressBar.Get();
         // One earned title is enough for the only segment, which pays 5 gems. These values
         // replace the panel's own, so OnResume has to run afterwards to bring the bar up to date,
         // and the cell is fetched after that.
         bar->segments = {1};
         bar->SetRewards({Reward_(EntityType::Gem, -1, 5)});
         panel->OnResume();
         SegmentRewardRenderer* cell = bar->segmentRewardRenderers[0].Get();
         return [cell] { cell->rewardButton->Press(); };
       },
       [&] {
         return Books{{"reward", items->GetDiamondNum() == kGems + 5},
                      {"bar flag", Values::IsTriggered("title_progress_reward0")}};
       }});
}

TEST_F(GrantKillTest, CoinExchange) {
  Run({"diamonds for coins",
       [&] {
         auto* cell = pf::CreateUIObject("Cell", screen->gameObject())->AddComponent<PellmoraKit::BuyCoinPanel>();
         cell->entityType = EntityType::Gem;
         // A whole exchange leaves 500 - 90 = 410 gems and 1000 + 5000 = 6000 coins.
         cell->cost = 90;
         cell->rewardCoinNum = 5000;
         return [cell] { cell->OnPurchaseButtonPressed(); };
       },
       [&] {
         return Books{{"price", items->GetDiamondNum() == kGems - 90}, {"coins", items->GetCoinNum() == kCoins + 5000}};
       }});
}

TEST_F(GrantKillTest, ItemShop) {
  Run({"item shop",
       [&] {
         auto* panel = pf::CreateUIObject("Items", screen->gameObject())->AddComponent<PellmoraKit::BuyFruitPanel>();
         // Item 2 is sold in lots of 5 for 100 coins. The slider value of 3 below makes that 15
         // items for 300 coins.
         panel->productSystem.products = {{2, 5, EntityType::Coin, 100}};
         panel->cellTemplate = [](pf::GameObject* parent) { return ShopLook::BuildProductCell(parent)->gameObject(); };
         panel->ParentScreen = screen;
         panel->Init();
         // Choosing the product opens the number picker on the panel's ParentScreen. Nothing is
         // paid until its purchase button is pressed, and that press is the grant.
         panel->ProductOnClick(0);
         auto* picker = dynamic_cast<NumberSelectionPopup*>(screen->GetCurrentPopup());
         picker->slider->SetValue(3);
         return [picker] { picker->PurchaseButtonOnClicked(); };
       },
       [&] { return Books{{"price", items->GetCoinNum() == kCoins - 300}, {"items", items->GetItemAmount(2) == 15}}; }});
}

TEST_F(GrantKillTest, LivesRefill) {
  Run({"lives refill",
       [&] {
         // The lives start below the maximum, because with full lives the "lives" part would read
         // as applied in an untouched round too.
         PlayerPrefs::SetInt(LivesSystem::KEY, 1);
         pf::GameObject::Create("Lives")->AddComponent<CheckForFreeLives>();
         auto* popup = screen->OpenPopup<BuyLivesPopup>("Popups/BuyLivesPopup");
         runner.Step(2);
         return [popup] { popup->OnRefillButtonPressed(); };
       },
       [&] {
         return Books{{"lives", items->GetLiveNum() == BalanceConfig::Current().MaxLives},
                      {"price", items->GetCoinNum() == kCoins - BalanceConfig::Current().LivesRefillCost}};
       }});
}

TEST_F(GrantKillTest, InvitedPlayersGems) {
  Run({"invited reward",
       [&] {
         auto* backend = pf::GameObject::Create("backend")->AddComponent<FirebaseBackend>();
         // The reward is granted by a direct call, so the timed work doesn't include an invitation
         // arriving from the backend.
         return [backend] { backend->GrantInvitedReward("inviter"); };
       },
       [&] {
         return Books{{"gems", items->GetDiamondNum() == kGems + FirebaseBackend::kInvitedRewardGems},
                      {"claimed flag", BackendSaves::InvitedRewardClaimed().Get() > 0}};
       }});
}

TEST_F(GrantKillTest, LevelEndRewards) {
  Run({"level end",
       [&] {
         // The first-pass flag is kept per level, so the selected level must be the one the books
         // ask about.
         PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, kLevel);
         auto* popup = pf::CreateUIObject("WinPopup", screen->gameObject())->AddComponent<PellmoraKit::WinPopup>();
         popup->rewardItemsHolder = pf::CreateUIObject("Holder", popup->gameObject());
         const std::vector<RewardPtr> rewards{std::make_shared<CoinReward>(10), std::make_shared<ItemReward>(0, 2)};
         // The list is captured by value, and its shared pointers keep the rewards alive after
         // build returns.
         return [popup, rewards] { popup->GainRewards(rewards); };
       },
       [&] {
         // The books expect twice what was handed in: 10 coins become 20 and 2 items become 4. The
         // diamond and its flag belong to the level's first pass.
         return Books{{"coins", items->GetCoinNum() == kCoins + 20},
                      {"items", items->GetItemAmount(0) == 4},
                      {"first-pass diamond", items->GetDiamondNum() == kGems + 1},
                      {"first-pass flag", Values::IsTriggered(Values::GetLevelFirstPassRewardClaimedEntryName(kLevel))}};
       }});
}

TEST_F(GrantKillTest, UpdateCompensation) {
  constexpr int kNewest = 1002020;
  Run({"update compensation",
       [&] {
         // The saved version is older than kNewest, which is what makes the compensation due. The
         // grant must move this mark to kNewest together with the 100 coins, as an old mark beside
         // paid coins would let them be paid again.
         StartSaves::PreviousBundleVersion().Set(1001005);  // owed 100 coins
         auto* gate = pf::GameObject::Create("Gate")->AddComponent<VersionChecker>();
         gate->newestVersion = kNewest;
         gate->SetCheckUpdateFromOldVersion(true);
         // A lambda can't capture a data member by name, so the pointer is copied to a local
         // first.
         BaseScreen* s = screen;
         return [s] { app::CheckOldToNewCompensation(*s, [] {}); };
       },
       [&] {
         return Books{{"coins", items->GetCoinNum() == kCoins + 100},
                      {"version mark", StartSaves::PreviousBundleVersion().Get() == kNewest}};
       }});
}

// The program's start finishes a change a kill left behind before the first scene reads a balance.
TEST(EconomyStartTest, AChangeLeftByAKillIsFinishedBeforeTheFirstSceneReadsABalance) {
  pf::Log::SetQuiet(true);
  TempDir dir;
  // The data folder is a program-wide setting, so the old value is kept and put back at the end
  // for the tests that follow.
  const std::string folder = PlayerPrefs::DataFolder();
  PlayerPrefs::SetDataFolder(dir.path.string());
  PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  PlayerPrefs::SetInt(CoinsSystem::KEY, 100);
  // A change as a kill would leave it: recorded, with the balance still at 100. It holds final
  // values, not differences, so finishing it gives 130 coins and not 230.
  PlayerPrefs::SetString(EconomySaves::Journal().key(),
                         R"({"prefs":[{"key":"num_coins","value":130}],"items":[{"id":0,"amount":3}]})");
  {
    // The inner block destroys the runner and its scene before the data folder is switched back.
    pf::HeadlessRunner runner;
    // This comes before the shop scene loads, since a widget that read the balance earlier would
    // show the old 100.
    app::FinishInterruptedEconomyChange();
    EXPECT_FALSE(PlayerPrefs::HasKey(EconomySaves::Journal().key()));
    app::ConnectShop();
    app::RegisterScenes(runner.engine());
    ASSERT_TRUE(runner.engine().LoadSceneNow(app::kShopScene));
    runner.Step(3);
    auto* coins = pf::GameObject::FindObjectOfType<BuyCoinsWidget>();
    ASSERT_NE(coins, nullptr);
    // The widget's text is checked as well as the store, because it shows what the scene really
    // read while starting.
    EXPECT_EQ(coins->numCoinsText->text, EconomyLook::Grouped(130));
    EXPECT_EQ(ItemManager::Instance()->GetItemAmount(0), 3);
  }
  PlayerPrefs::SetDataFolder(folder);
}

}  // namespace
