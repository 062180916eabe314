/*
 * Shows character views on their own, on a save that is thrown away. Each scene builder prepares
 * the same managers and canvas, adds the views it needs and picks a mode; the screen's start then
 * reads the mode and either fills the profile at once or runs a scripted coroutine. The scripts
 * press the same button handlers a player would, with pauses between the steps. Saved values must
 * be written before a view is initialised.
 */
#include "app/character_demo.h"

#include "app/economy_demo.h"
#include "characters/character_saves.h"
#include "characters/gacha/gacha_animation_view.h"
#include "characters/gacha/gacha_view.h"
#include "characters/profile/profile_registry.h"
#include "characters/profile/profile_views.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "economy/item_manager.h"
#include "economy/ui/balance_widgets.h"
#include "online/firebase_manager.h"
#include "online/resource_manager.h"
#include "platform/core/random.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "ui/popups/standard_popups.h"

namespace {

// An in-memory save, the managers the views read and the demo canvas; the screen on it.
CharacterDemoScreen* BuildScreen() {
  // The store is swapped before any manager exists, so what the managers and the demo write does
  // not reach the player's own save.
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  StandardPopups::RegisterTemplates();
  pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  pf::GameObject::Create("Analytics")->AddComponent<FirebaseManager>();
  auto* manager = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  manager->dataFolder = app::FreshDemoFolder("pellmora-character-demo");
  manager->DressIcons();
  pf::GameObject* canvas = app::BuildDemoCanvas();
  auto* screen = canvas->AddComponent<CharacterDemoScreen>();
  screen->Canvas = canvas->GetComponent<pf::Canvas>();
  return screen;
}

}  // namespace

void CharacterDemoScreen::Start() {
  BaseScreen::Start();
  // Read here and not during construction, because the builders set the mode after the component
  // has been added.
  if (shows == Shows::Profile)
    ShowProfile();
  else
    StartCoroutine(shows == Shows::Rates ? RatesScript() : GachaScript());
}

pf::Routine CharacterDemoScreen::RatesScript() {
  // The popup is opened by its path, so the registry has to be ready first.
  co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
  GachaPopup* popup = OpenPopup<GachaPopup>("Popups/GachaPopup", [](GachaPopup* p) { p->Init(""); });
  co_await pf::WaitForSeconds{0.6f};
  if (popup && !popup->gachaPanels.empty() && popup->gachaPanels[0]) popup->gachaPanels[0]->InfoButtonOnClick();
}

// Writes the sample player first and initialises the three views last, since they present what has
// been saved. A view that is not on the canvas is skipped.
void CharacterDemoScreen::ShowProfile() {
  for (const char* animal : {"Fox", "Lion", "Panda", "Tiger"}) CharacterSaves::Owned(animal).Set(1);
  PlayerSaves::AvatarName().Set("Panda");
  PlayerSaves::NickName().Set("Mina");
  PlayerSaves::PersonalTitleName().Set(2);
  Values::SetTriggered(Values::IS_MID_SUBSCRIPTION);
  // Three titles of the catalogue owned, two of them placed: the first slot and the last.
  const auto& titles = ProfileRegistry::GetAchievementEntries();
  std::vector<std::string> owned;
  // With ten titles this picks indexes 2, 5 and 9. On an empty catalogue size() - 1 wraps to a
  // huge number, which the range check drops along with other indexes past the end. The slots are
  // filled only if all three picks survive.
  for (size_t i : {size_t{2}, size_t{5}, titles.size() - 1})
    if (i < titles.size()) owned.push_back(titles[i].achievementName);
  for (const auto& title : owned) Values::SetTriggered(title);
  if (owned.size() == 3) {
    ProfileSaves::TitleSlot(0).Set(owned[0]);
    ProfileSaves::TitleSlot(2).Set(owned[2]);
  }
  int value = 3;
  // Gives each statistic a different-looking but repeatable number: from 3 come 21, 147, then 1029
  // % 997 = 32. As 997 is prime, the value never falls to 0.
  for (const auto& key : Values::gameStatisticsKeys) ProfileSaves::Statistic(key).Set(value = value * 7 % 997);
  if (auto* card = gameObject()->GetComponentInChildren<AvatarRenderer>()) card->Init();
  if (auto* titles = gameObject()->GetComponentInChildren<TitlesPanel>()) titles->Init();
  if (auto* statistics = gameObject()->GetComponentInChildren<StatisticsPanel>()) statistics->Init();
}

pf::Routine CharacterDemoScreen::GachaScript() {
  auto* view = gameObject()->GetComponentInChildren<GachaView>();
  if (!view) co_return;
  // The coins are added before the view is initialised and well before the ten-draw has to be paid
  // for.
  ItemManager::Instance()->AddCoins(10000);
  view->Init();
  co_await pf::WaitForSeconds{1.0f};
  // A fixed seed right before the draw makes the sequence from pf::Random the same on each run.
  pf::Random::Seed(5);
  GachaPanel* drawn = nullptr;
  for (auto& panel : view->gachaPanels)
    if (panel && panel->GachaPanelName() == "NormalCoinGacha") drawn = panel.Get();
  if (!drawn) co_return;
  drawn->PurchaseTenGachaButtonOnClick();
  // Each result for 1.5 s, then the grid of all of them.
  pf::Ref<GachaPanel> panel(drawn);
  // Looks the reveal up afresh on each call, because the panel or its view can disappear during a
  // wait. Null means the reveal is over, and it ends both loops below.
  auto reveal = [panel]() -> GachaAnimationView* {
    pf::GameObject* object = panel ? panel->gachaAnimationViewObj.Get() : nullptr;
    return object ? object->GetComponent<GachaAnimationView>() : nullptr;
  };
  while (reveal() && !reveal()->IsShowingResults()) co_await pf::NextFrame{};
  while (GachaAnimationView* shown = reveal()) {
    if (shown->isTenGachaResultRendered) co_return;
    co_await pf::WaitForSeconds{1.5f};
    // Fetched again instead of using `shown`, which may have been destroyed during the pause.
    if (GachaAnimationView* next = reveal()) next->NextResultButtonOnClick();
  }
}

void CharacterDemoScreen::BuildProfile(pf::Scene&) {
  CharacterDemoScreen* screen = BuildScreen();
  screen->shows = Shows::Profile;
  ProfileLook::BuildProfile(screen->gameObject());
}

void CharacterDemoScreen::BuildRates(pf::Scene&) { BuildScreen()->shows = Shows::Rates; }

void CharacterDemoScreen::BuildGacha(pf::Scene&) {
  CharacterDemoScreen* screen = BuildScreen();
  // The mode is not set because Gacha is the field's default.
  GachaLook::BuildGachaView(screen->gameObject());
}
