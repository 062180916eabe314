/*
 * Builds four full-screen views of the player: characters, gacha, profile and achievements. Each
 * builder gets a canvas with an empty body from BuildScreen, fills the body, stores a setUp
 * function on the screen and adds a back button. The screen's Start waits for the popup registry
 * before it calls setUp, so a view is built with the scene but initialised later.
 */
#include "app/player_screens.h"

#include <functional>
#include <string>

#include "app/level_screens.h"
#include "characters/gacha/gacha_view.h"
#include "characters/profile/profile_views.h"
#include "characters/roster/character_views.h"
#include "economy/daily/achievement_panel.h"
#include "economy/daily/daily_templates.h"
#include "economy/item_manager.h"
#include "online/resource_manager.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "ui/popups/popup_look.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/transition_manager.h"

namespace app {
namespace {

// A screen whose view is set up once the popup templates are there.
class PlayerScreen : public BaseScreen {
 public:
  // Assigned by the builder after the component is added and called once, when the registry is
  // ready; an empty function is skipped.
  std::function<void(PlayerScreen&)> setUp;
  void Start() override {
    BaseScreen::Start();
    StartCoroutine(SetUpWhenReady());
  }

 private:
  pf::Routine SetUpWhenReady() {
    co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
    if (setUp) setUp(*this);
  }
};

// The canvas over the player's save and the screen; the caller builds under body, the back
// button sits on top.
PlayerScreen* BuildScreen(pf::Color background, pf::GameObject*& body) {
  // The body is made here and stretched over the canvas, before the caller adds the back button.
  // As the later child of the same canvas, the button is drawn above the view and gets the taps.
  pf::GameObject* canvasObject = BuildScreenCanvas(background);
  body = pf::CreateUIObject("Body", canvasObject);
  body->GetComponent<pf::RectTransform>()->Stretch();
  auto* screen = canvasObject->AddComponent<PlayerScreen>();
  screen->Canvas = canvasObject->GetComponent<pf::Canvas>();
  return screen;
}

// Takes the canvas, not the body, as parent. The default place is the upper left: at x = -445 and
// 170 wide, the button's left edge is at -530.
void AddBackButton(pf::GameObject* canvasObject, pf::Vec2 at = {-445, 880}) {
  pf::Button* back = PopupLook::AddButton(canvasObject, "BackButton", PopupLook::Tr("Back"), at, {170, 100},
                                          PopupLook::kNeutralArt);
  back->onClick.Add([] { GoToScene(kLevelScene); });
}

void BuildCharacters(pf::Scene&) {
  pf::GameObject* body = nullptr;
  PlayerScreen* screen = BuildScreen({0.42f, 0.7f, 0.9f, 1}, body);
  CharacterView::Build(body, {1080, 1920});
  screen->setUp = [](PlayerScreen& s) {
    // The view is looked up when setUp runs instead of being captured, so one that has gone by
    // then is skipped.
    if (auto* view = s.gameObject()->GetComponentInChildren<CharacterView>()) view->Init();
  };
  // The view's own badges take the upper left.
  AddBackButton(screen->gameObject(), {445, 880});
}

void BuildGacha(pf::Scene&) {
  pf::GameObject* body = nullptr;
  PlayerScreen* screen = BuildScreen({0.36f, 0.62f, 0.42f, 1}, body);
  GachaLook::BuildGachaView(body);
  screen->setUp = [](PlayerScreen& s) {
    if (auto* view = s.gameObject()->GetComponentInChildren<GachaView>()) view->Init();
  };
  AddBackButton(screen->gameObject());
}

void BuildProfile(pf::Scene&) {
  pf::GameObject* body = nullptr;
  PlayerScreen* screen = BuildScreen({0.55f, 0.5f, 0.8f, 1}, body);
  ProfileLook::BuildProfile(body);
  // The three parts are looked up one by one, so a profile that lacks one still sets up the
  // others.
  screen->setUp = [](PlayerScreen& s) {
    if (auto* card = s.gameObject()->GetComponentInChildren<AvatarRenderer>()) card->Init();
    if (auto* titles = s.gameObject()->GetComponentInChildren<TitlesPanel>()) titles->Init();
    if (auto* statistics = s.gameObject()->GetComponentInChildren<StatisticsPanel>()) statistics->Init();
  };
  AddBackButton(screen->gameObject());
}

void BuildAchievements(pf::Scene&) {
  pf::GameObject* body = nullptr;
  PlayerScreen* screen = BuildScreen({0.3f, 0.55f, 0.85f, 1}, body);
  // Centred at y = -90 and 1620 high, the sheet ends at 720, below the back button's lower edge at
  // 880 - 50 = 830.
  pf::GameObject* sheet = PopupLook::Place(body, "Sheet", {0, -90}, {1020, 1620});
  PopupLook::AddPanel(sheet);
  pf::GameObject* panelHolder = PopupLook::Place(sheet, "AchievementBody", {0, -20}, {1000, 1560});
  AchievementPanel* panel = DailyTemplates::BuildAchievementPanel(panelHolder, {1000, 1560});
  // Keeps a Ref instead of the raw pointer, because the panel could be destroyed between the build
  // and this call.
  screen->setUp = [ref = pf::Ref<AchievementPanel>(panel)](PlayerScreen&) {
    if (AchievementPanel* p = ref.Get()) p->Init([] {}, false);
  };
  AddBackButton(screen->gameObject());
}

}  // namespace

// Ties each scene name to its builder; nothing is built until the engine loads that scene.
void RegisterPlayerScenes(pf::Engine& engine) {
  engine.RegisterScene(kCharactersScene, BuildCharacters);
  engine.RegisterScene(kGachaScene, BuildGacha);
  engine.RegisterScene(kProfileScene, BuildProfile);
  engine.RegisterScene(kAchievementsScene, BuildAchievements);
}

}  // namespace app
