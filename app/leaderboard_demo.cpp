/*
 * Shows the leaderboard popup over made-up boards. The scene callback swaps in its own preference
 * store, adds the managers and templates and then puts the screen on the canvas. The screen's
 * coroutine waits for the popup registry, opens the popup and hands a board to each tab's list it
 * finds.
 */
#include "app/leaderboard_demo.h"

#include <memory>
#include <string>
#include <vector>

#include "app/economy_demo.h"
#include "app/scenes.h"
#include "economy/item_manager.h"
#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/core/routine.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "social/leaderboard/leaderboard.h"
#include "social/leaderboard/leaderboard_look.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/tabs.h"

namespace app {
namespace {

constexpr int kOwnId = 1014;

// Scale multiplies the scores and leaves ranks and ids alone: the first leader has 40 points at
// scale 1 and 80 at scale 2. The leaders take ids 1001 to 1010, clear of the neighbour's 1013 and
// the player's kOwnId.
OrvikStat::LeaderBoardData DemoBoard(int scale) {
  const char* names[] = {"Mika_Fox", "Juniper_Cat", "Ren_Bear", "Ola_Rabbit", "Sora_Fox",
                         "Tam_Panda", "Ivo_Cat",   "Lumi_Owl", "Kai_Bear",  "Noor_Rabbit"};
  std::vector<OrvikStat::LeaderBoardData::UserInfo> leaders;
  for (int i = 0; i < 10; ++i) leaders.emplace_back(names[i], i + 1, (40 - 3 * i) * scale, 1001 + i);
  return OrvikStat::LeaderBoardData({"Pip_Fox", 14, 14 * scale, kOwnId}, {"Wren_Owl", 13, 15 * scale, 1013},
                                    "2026-12-28T10:00:00Z", leaders, "success");
}

// Opens the popup and gives both lists the made-up board.
class LeaderboardDemoScreen : public BaseScreen {
 public:
  void Start() override {
    BaseScreen::Start();
    StartCoroutine(Show());
  }

 private:
  pf::Routine Show() {
    co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
    auto* popup = OpenPopup<LeaderboardPopup>(LeaderboardPopup::kKey);
    co_await pf::WaitForSeconds{0.1f};
    if (!popup || !popup->leaderboardPanel) co_return;
    int scale = 1;
    for (auto& tab : popup->leaderboardPanel->tabsystemController->tabs)
      if (auto* list = tab.tabViewObj ? tab.tabViewObj->GetComponent<LeaderBoardRenderer>() : nullptr) {
        // Scale goes up just for a tab that has a list, so the lists get 1, 2 and so on, and a
        // skipped tab uses up no number. The board lives for this pass of the loop only.
        const OrvikStat::LeaderBoardData board = DemoBoard(scale++);
        list->OnLeaderBoardDataReceived(&board);
      }
    // The levels list brought to the player's own row.
    if (auto* first = popup->leaderboardPanel->tabsystemController->tabs[0].tabViewObj->GetComponent<LeaderBoardRenderer>())
      first->ScrollToCurrentUserPosition();
  }
};

}  // namespace

void RegisterLeaderboardDemo(pf::Engine& engine) {
  engine.RegisterScene(kLeaderboardDemoScene, [](pf::Scene&) {
    // Comes before the managers, so that what they read or write through the preferences meets
    // this store.
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    AddManagers();
    StandardPopups::RegisterTemplates();
    LeaderboardLook::RegisterTemplates();
    // The same id as the player's entry in DemoBoard; the two must stay equal.
    OrvikStat::SetTrimmedUid(std::to_string(kOwnId));
    if (!ResourceManager::Instance()) pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
    auto* items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = FreshDemoFolder("pellmora-leaderboard-demo");
    items->DressIcons();
    pf::GameObject* canvas = BuildDemoCanvas();
    auto* screen = canvas->AddComponent<LeaderboardDemoScreen>();
    screen->Canvas = canvas->GetComponent<pf::Canvas>();
  });
}

}  // namespace app
