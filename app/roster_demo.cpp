/*
 * Shows the character tab for a made-up player, with one of several views opened on top. Build
 * swaps in the throw-away storage, registers the templates, seeds the player and the items, and
 * then lays out the tab. The scenes share that one Build and differ only in the number they pass,
 * which ends up in the screen's popup field. Script reads it once the popup registry is ready and
 * opens the matching view.
 */
#include "app/roster_demo.h"

#include <filesystem>

#include "characters/character_saves.h"
#include "characters/roster/character_registry.h"
#include "characters/roster/character_selection.h"
#include "characters/roster/character_views.h"
#include "characters/roster/experience_feeding.h"
#include "characters/roster/skin_system.h"
#include "economy/balances.h"
#include "economy/economy_saves.h"
#include "economy/item_manager.h"
#include "economy/ui/economy_ui.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "online/resource_manager.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui.h"
#include "ui/popups/standard_popups.h"

namespace {

// Empties and recreates the folder on each call, so items from an earlier run don't carry over.
// Removing and creating report into an error code instead of throwing, and the path is returned
// either way.
std::string DemoFolder() {
  auto folder = std::filesystem::temp_directory_path() / "pellmora-roster-demo";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  return folder.string();
}

// A player some way in: three animals, Fox fed a little and dressed, food in stock.
void SeedPlayer() {
  // Runs before the other writes, so the levels, skins and coins set below are the values that
  // stand.
  CharacterSelection::StartGameDefault();
  for (const char* name : {"Wolf", "Panda", "Rabbit"}) CharacterSaves::Owned(name).Set(1);
  CharacterSaves::Level("Fox").Set(16);
  CharacterSaves::LevelProgress("Fox").Set(420);
  CharacterSaves::Level("Wolf").Set(7);
  ProgressSaves::NextLevel().Set(12);
  Values::SetTriggered("character_selection_panel_unlock");  // its unlock was seen before
  for (const char* skin : {"Crown", "Glasses", "Bow", "AngelWings"}) CharacterSaves::SkinOwned(skin).Set(1);
  SkinSystem::SetWearingSkinName("Fox", SkinSystem::SkinType::HeadWear, "Crown");
  SkinSystem::SetWearingSkinName("Fox", SkinSystem::SkinType::FaceWear, "Glasses");
  EconomySaves::Coins().Set(2400);
}

}  // namespace

void RosterDemoScreen::Start() {
  BaseScreen::Start();
  StartCoroutine(Script());
}

pf::Routine RosterDemoScreen::Script() {
  co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
  // The view is looked up by type because Build keeps no pointer to it for the script. Without
  // one, nothing is opened.
  auto* view = pf::GameObject::FindObjectOfType<CharacterView>();
  if (!view) co_return;
  // Needed for each popup number, 0 included, where the tab itself is all there is to show.
  view->Init();
  if (popup == 1) view->UpgradeButtonOnClick();
  if (popup == 2) view->OpenCharacterSkinView();
  // Skills count from 0, so 1 is the second.
  if (popup == 3) view->ShowSkillDescriptionPopup(1);
  auto& registry = CharacterRegistry::Instance();
  if (popup == 4)
    OpenPopup<CharacterInfoView>(CharacterInfoView::kNewlyIntroKey,
                                 [&registry](CharacterInfoView* v) { v->Init(registry.GetCharacterData("Lion")); });
  if (popup == 5)
    OpenPopup<AddExperiencePopup>(AddExperiencePopup::kKey,
                                  [&registry](AddExperiencePopup* p) { p->Init(registry.GetCharacterData("Fox")); });
}

void RosterDemoScreen::Build(int popup) {
  // Must come before anything is seeded: SeedPlayer writes through the preferences, and those
  // writes have to land in the in-memory store, not in the real save.
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  StandardPopups::RegisterTemplates();
  EconomyUi::RegisterTemplates();
  RosterUi::RegisterTemplates();
  if (!ResourceManager::Instance()) pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  auto* items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  // Set before the first AddItem, so that the stock belongs to the temporary folder.
  items->dataFolder = DemoFolder();
  items->DressIcons();
  SeedPlayer();
  // Pairs of item id and amount, such as 14 of item 0. Only the first spells out its type; the
  // others are converted to it.
  for (auto [id, amount] : {std::pair{0, 14}, {1, 6}, {2, 3}, {3, 2}, {6, 4}}) items->AddItem(id, amount);

  pf::GameObject* canvas = pf::CreateUIObject("Canvas");
  auto* c = canvas->AddComponent<pf::Canvas>();
  c->referenceResolution = {1080, 1920};
  pf::GameObject* sky = pf::CreateUIObject("Background", canvas);
  sky->GetComponent<pf::RectTransform>()->Stretch();
  sky->AddComponent<pf::UIImage>()->color = {0.42f, 0.7f, 0.9f, 1};
  CharacterView::Build(canvas, {1080, 1920});
  auto* screen = canvas->AddComponent<RosterDemoScreen>();
  screen->Canvas = c;
  screen->popup = popup;
}

void RosterDemoScreen::Register(pf::Engine& engine) {
  engine.RegisterScene(kCharacterScene, [](pf::Scene&) { Build(0); });
  engine.RegisterScene(kDetailScene, [](pf::Scene&) { Build(1); });
  engine.RegisterScene(kSkinScene, [](pf::Scene&) { Build(2); });
  engine.RegisterScene(kSkillScene, [](pf::Scene&) { Build(3); });
  engine.RegisterScene(kIntroScene, [](pf::Scene&) { Build(4); });
  engine.RegisterScene(kAddExperienceScene, [](pf::Scene&) { Build(5); });
}
