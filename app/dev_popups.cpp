/*
 * Registers the developer popups' templates and, for each popup, a scene that opens it over a
 * plain background. The scene's builder leaves the popup's key on the screen component, and the
 * screen opens it from Start.
 */
#include "app/dev_popups.h"

#include <string>

#include "devtools/popups/debug_event_popup.h"
#include "devtools/popups/debug_mailbox_popup.h"
#include "devtools/popups/debug_switch_user_popup.h"
#include "devtools/popups/firebase_test_popup.h"
#include "foundation/game_context.h"
#include "foundation/values.h"
#include "online/resource_manager.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "ui/screens/base_screen.h"

namespace app {
namespace {

// A plain screen that opens one popup once it starts.
class DeveloperPopupScreen : public BaseScreen {
 public:
  std::string popupKey;
  void Start() override {
    BaseScreen::Start();
    OpenPopup<Popup>(popupKey);
  }
};

void BuildPopupScene(const std::string& key) {
  pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  pf::GameObject* canvas = pf::CreateUIObject("Canvas");
  auto* c = canvas->AddComponent<pf::Canvas>();
  c->referenceResolution = {1080, 1920};
  pf::GameObject* back = pf::CreateUIObject("Background", canvas);
  back->GetComponent<pf::RectTransform>()->Stretch();
  back->AddComponent<pf::UIImage>()->color = pf::Color{0.30f, 0.33f, 0.40f, 1};
  auto* screen = canvas->AddComponent<DeveloperPopupScreen>();
  screen->Canvas = c;
  // Set after AddComponent but before the screen's Start, which is where the key is read.
  screen->popupKey = key;
}

}  // namespace

void RegisterDeveloperPopups(pf::Engine& engine) {
  // Returns before the templates too, so a release build has neither the popups nor their scenes.
  if (GameContext::Of(engine).Own<BuildFlags>().releaseVersion) return;
  PellmoraKit::DebugSwitchUserPopup::RegisterTemplate();
  PellmoraKit::DebugEventPopup::RegisterTemplate();
  PellmoraKit::FirebaseTestPopup::RegisterTemplate();
  PellmoraKit::DebugMailboxPopup::RegisterTemplate();
  for (const char* key : {PellmoraKit::DebugSwitchUserPopup::kKey, PellmoraKit::DebugEventPopup::kKey,
                          PellmoraKit::FirebaseTestPopup::kKey, PellmoraKit::DebugMailboxPopup::kKey}) {
    // The scene is named by what follows the key's first slash: "Popups/Example" gives "Example".
    // A key without a slash is kept whole, as npos + 1 wraps round to 0.
    const std::string name = std::string(key).substr(std::string(key).find('/') + 1);
    // Captures the pointer, not a copy of the text, so the key must outlive the registration, as a
    // class constant does.
    engine.RegisterScene(name, [key](pf::Scene&) { BuildPopupScene(key); });
  }
}

}  // namespace app
