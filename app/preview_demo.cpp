/*
 * Opens the preview popup of one level over a plain sky. Build prepares the templates, the
 * ResourceManager and the canvas. Start launches Script, which waits for the popup registry, picks
 * and loads the level, and only then asks for the popup.
 */
#include "app/preview_demo.h"

#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "game/board/level_info.h"
#include "game/board/level_system.h"
#include "game/popups/preview_popup.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/popups/standard_popups.h"

void PreviewDemoScreen::Start() {
  BaseScreen::Start();
  StartCoroutine(Script());
}

pf::Routine PreviewDemoScreen::Script() {
  co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
  const int chosen = ProgressSaves::LastSelectedLevel().Get();
  // Zero or a negative saved number counts as no choice: 0 gives level 7, while 12 stays 12.
  const int number = chosen > 0 ? chosen : kDefaultLevel;
  auto levels = PellmoraKit::LevelSystem::Load();
  // A missing level list and a level that fails to load both end as a null pointer, so the one
  // check below covers both.
  std::shared_ptr<PellmoraKit::LevelInfo> level =
      levels ? PellmoraKit::FileUtils::LoadLevel(levels->GetLevelName(number)) : nullptr;
  if (!level) {
    pf::Log::Error("the preview demo has no level " + std::to_string(number));
    co_return;
  }
  const std::string title = Translations::Translate("Level", "Level") + " " + std::to_string(number);
  // Title and level are captured by value because this coroutine may have ended when the callback
  // runs; the copied shared pointer keeps the level alive until then.
  OpenPopup<PellmoraKit::PreviewPopup>(PellmoraKit::PreviewPopup::kKey,
                                       [title, level](PellmoraKit::PreviewPopup* popup) { popup->Init(title, *level); });
}

void PreviewDemoScreen::Build(pf::Scene& /*scene*/) {
  StandardPopups::RegisterTemplates();
  pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  pf::GameObject* canvas = pf::CreateUIObject("Canvas");
  auto* c = canvas->AddComponent<pf::Canvas>();
  c->referenceResolution = {1080, 1920};
  pf::GameObject* sky = pf::CreateUIObject("Background", canvas);
  sky->GetComponent<pf::RectTransform>()->Stretch();
  auto* image = sky->AddComponent<pf::UIImage>();
  image->SetSprite(Art::Sprite("UI/White"));
  image->color = {0.55f, 0.78f, 0.95f, 1};
  auto* screen = canvas->AddComponent<PreviewDemoScreen>();
  screen->Canvas = c;
}
