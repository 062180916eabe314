#include "app/character_demo.h"

#include "app/demo_scenes.h"
#include "characters/gacha/gacha_animation_view.h"
#include "characters/gacha/gacha_view.h"
#include "characters/profile/profile_views.h"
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

// An in-memory save, the managers the views read and a canvas with the top bar; the screen on it.
CharacterDemoScreen* BuildScreen() {
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  StandardPopups::RegisterTemplates();
  pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  pf::GameObject::Create("Analytics")->AddComponent<FirebaseManager>();
  auto* manager = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  manager->dataFolder = app::FreshDemoFolder("pellmora-character-demo");
  manager->DressIcons();
  pf::GameObject* canvas = pf::CreateUIObject("Canvas");
  auto* c = canvas->AddComponent<pf::Canvas>();
  c->referenceResolution = {1080, 1920};
  pf::GameObject* sky = pf::CreateUIObject("Background", canvas);
  sky->GetComponent<pf::RectTransform>()->Stretch();
  sky->AddComponent<pf::UIImage>()->color = pf::Color{0.36f, 0.62f, 0.42f, 1};
  auto* screen = canvas->AddComponent<CharacterDemoScreen>();
  screen->Canvas = c;
  return screen;
}

}  // namespace

void CharacterDemoScreen::Start() {
  BaseScreen::Start();
  if (profile)
    ShowProfile();
  else
    StartCoroutine(GachaScript());
}

void CharacterDemoScreen::ShowProfile() {
  using pf::PlayerPrefs;
  for (const char* animal : {"Fox", "Lion", "Panda", "Tiger"}) Values::SetHasCharacter(animal);
  PlayerPrefs::SetString(Values::AVATAR_NAME, "Panda");
  PlayerPrefs::SetString(Values::NICK_NAME, "Mina");
  PlayerPrefs::SetInt(Values::PERSONAL_TITLE_NAME, 2);
  Values::SetTriggered(Values::IS_MID_SUBSCRIPTION);
  for (const char* title : {"BubblePopper#3", "SkillMaster#1", "FirstVictory"}) Values::SetTriggered(title);
  PlayerPrefs::SetString(Values::GetTitleEntryName(0), "BubblePopper#3");
  PlayerPrefs::SetString(Values::GetTitleEntryName(2), "FirstVictory");
  int value = 3;
  for (const auto& key : Values::gameStatisticsKeys) PlayerPrefs::SetInt(key, value = value * 7 % 997);
  if (auto* card = gameObject()->GetComponentInChildren<AvatarRenderer>()) card->Init();
  if (auto* titles = gameObject()->GetComponentInChildren<TitlesPanel>()) titles->Init();
  if (auto* statistics = gameObject()->GetComponentInChildren<StatisticsPanel>()) statistics->Init();
}

pf::Routine CharacterDemoScreen::GachaScript() {
  auto* view = gameObject()->GetComponentInChildren<GachaView>();
  if (!view) co_return;
  ItemManager::Instance()->AddCoins(10000);
  view->Init();
  co_await pf::WaitForSeconds{1.0f};
  pf::Random::Seed(5);
  for (auto& panel : view->gachaPanels)
    if (panel && panel->GachaPanelName() == "NormalCoinGacha") panel->PurchaseTenGachaButtonOnClick();
}

void CharacterDemoScreen::BuildProfile(pf::Scene&) {
  CharacterDemoScreen* screen = BuildScreen();
  screen->profile = true;
  ProfileLook::BuildProfile(screen->gameObject());
}

void CharacterDemoScreen::BuildGacha(pf::Scene&) {
  CharacterDemoScreen* screen = BuildScreen();
  GachaLook::BuildGachaView(screen->gameObject());
  BalanceWidgets::BuildTopBar(screen->gameObject());
}
