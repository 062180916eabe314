/*
 * Shows the map's frame with the profile tab in front, with or without the player-info popup.
 * Build makes the canvas, a plain coloured map panel and the frame around it, then adds a helper
 * component. The helper's coroutine waits until the navigation is there before it switches tabs
 * and opens the popup.
 */
#include "app/player_info_demo.h"

#include "app/level_map_frame.h"
#include "app/player_info_tabs.h"
#include "app/level_screens.h"
#include "platform/core/routine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"
#include "progression/level_map/level_screen.h"
#include "social/hub/player_info_view.h"
#include "ui/screens/tabs.h"

namespace app {
namespace {

// Brings the profile tab in front once the tab bar has joined its panels, then opens the popup
// when asked.
class PlayerInfoDemo : public pf::Component {
 public:
  // A Ref, since the screen may be destroyed while Show is waiting; Show tests it again after each
  // wait.
  pf::Ref<LevelMapFrameScreen> screen;
  bool openPopup = false;
  void Start() override { StartCoroutine(Show()); }

 private:
  pf::Routine Show() {
    // A vanished screen also ends the wait, which would otherwise go on without a chance of
    // success.
    co_await pf::WaitUntil{[this] { return !screen || screen->GetComponent<Orvik::UI::NavigationGroup>(); }};
    // The navigation joins the bar to the panels as it starts.
    co_await pf::NextFrame{};
    co_await pf::NextFrame{};
    if (!screen) co_return;
    if (Orvik::UI::TabGroup* tabs = screen->frame.tabGroup.Get())
      tabs->SetCurrentTabIndex(PellmoraKit::LevelScreen::kProfileTab);
    if (openPopup) screen->OpenPopup<PlayerInfoPopup>(PlayerInfoPopup::kTemplateKey, [](PlayerInfoPopup* p) { p->Init(); });
  }
};

void Build(bool openPopup) {
  // The popup template is registered for both scenes, before the helper can ask for it by key.
  HubLook::RegisterPopupTemplate(PlayerInfoTabs());
  pf::GameObject* canvas = BuildScreenCanvas({0.42f, 0.7f, 0.9f, 1});
  auto* screen = canvas->AddComponent<LevelMapFrameScreen>();
  screen->Canvas = canvas->GetComponent<pf::Canvas>();
  pf::GameObject* map = pf::CreateUIObject("MapPanel", canvas);
  map->AddComponent<pf::UIImage>()->color = pf::Color{0.55f, 0.8f, 0.45f, 1};
  // The frame is built after the canvas and the map panel because it takes both, and Show later
  // reaches the tab bar through it.
  screen->frame = BuildLevelMapFrame(canvas, screen, map->AddComponent<Panel>());
  auto* demo = canvas->AddComponent<PlayerInfoDemo>();
  demo->screen = screen;
  demo->openPopup = openPopup;
}

}  // namespace

void RegisterPlayerInfoDemoScenes(pf::Engine& engine) {
  engine.RegisterScene("PlayerInfoDemo", [](pf::Scene&) { Build(false); });
  engine.RegisterScene("PlayerInfoPopupDemo", [](pf::Scene&) { Build(true); });
}

}  // namespace app
