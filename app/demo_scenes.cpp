/*
 * Gives the engine a name and a builder for each demo scene, so a scene's objects are made by its
 * builder and not during registration. A screen class that shows several scenes has a builder for
 * each, and the loading demo is put together here from a small component.
 */
#include "app/demo_scenes.h"

#include "app/character_demo.h"
#include "app/daily_demo.h"
#include "app/economy_demo.h"
#include "app/level_map_demo.h"
#include "app/mailbox_demo.h"
#include "app/offer_demo.h"
#include "app/popup_demo.h"
#include "app/preview_demo.h"
#include "app/roster_demo.h"
#include "app/scenes.h"
#include "app/scroll_list_demo.h"
#include "app/share_demo.h"
#include "app/social_demo.h"
#include "ui/screens/transition_manager.h"

namespace app {
namespace {

// Starts a transition to the game screen as soon as the scene runs.
class TransitionOnStart : public pf::Component {
 public:
  // Runs from Start and not from the scene's builder, so the managers added there exist by the
  // time the transition is asked for. Without a TransitionManager the scene just stays as it is.
  void Start() override {
    if (auto* manager = TransitionManager::Instance()) manager->LoadLevel(kGameScene);
  }
};

}  // namespace

void RegisterDemoScenes(pf::Engine& engine) {
  engine.RegisterScene(PopupDemoScreen::kSceneName, PopupDemoScreen::Build);
  engine.RegisterScene("LoadingDemo", [](pf::Scene&) {
    AddManagers();
    pf::GameObject::Create("Go")->AddComponent<TransitionOnStart>();
  });
  // Both builders end in the same private Build and differ only in the flag that the screen's
  // coroutine reads later: false grants the rewards, true fills the inventory.
  engine.RegisterScene(EconomyDemoScreen::kRewardScene, EconomyDemoScreen::BuildRewards);
  engine.RegisterScene(EconomyDemoScreen::kInventoryScene, EconomyDemoScreen::BuildInventory);
  engine.RegisterScene(ScrollListDemoScreen::kSceneName, ScrollListDemoScreen::Build);
  engine.RegisterScene(SocialDemoScreen::kFriendsScene, SocialDemoScreen::BuildFriends);
  engine.RegisterScene(SocialDemoScreen::kPendingScene, SocialDemoScreen::BuildPending);
  engine.RegisterScene(CharacterDemoScreen::kGachaScene, CharacterDemoScreen::BuildGacha);
  engine.RegisterScene(CharacterDemoScreen::kProfileScene, CharacterDemoScreen::BuildProfile);
  engine.RegisterScene(CharacterDemoScreen::kRatesScene, CharacterDemoScreen::BuildRates);
  engine.RegisterScene(OfferDemoScreen::kPiggyBankScene, OfferDemoScreen::BuildPiggyBank);
  engine.RegisterScene(OfferDemoScreen::kPackScene, OfferDemoScreen::BuildPack);
  // This class takes the engine and registers by itself, so its scene names are not found here;
  // the level map and share demos do the same.
  RosterDemoScreen::Register(engine);
  LevelMapDemoScreen::Register(engine);
  engine.RegisterScene(DailyDemoScreen::kDailyScene, DailyDemoScreen::BuildDaily);
  engine.RegisterScene(DailyDemoScreen::kAchievementScene, DailyDemoScreen::BuildAchievements);
  engine.RegisterScene(PreviewDemoScreen::kSceneName, PreviewDemoScreen::Build);
  ShareDemoScreen::Register(engine);
  engine.RegisterScene(MailboxDemoScreen::kMailboxScene, MailboxDemoScreen::BuildMailbox);
  engine.RegisterScene(MailboxDemoScreen::kDetailScene, MailboxDemoScreen::BuildDetail);
}

}  // namespace app
