/*
 * Sets up a complete popup environment for tests: an engine runner, a ResourceManager, a canvas
 * with a screen on it, and two popup templates. RecordingPopup and RecordingScreen write what
 * happens to them into the one list behind Events(), and the callbacks given by
 * ScreenFixture::Open add the closes, so a test can compare the whole order at once. Building a
 * ScreenFixture clears that list, which otherwise lives on from test to test.
 */
#pragma once
// A screen on a canvas with a ResourceManager, popups that record what happens to them, and an
// event log the tests read.
#include <memory>
#include <string>
#include <vector>

#include "foundation/localization.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/animator.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/popups/alert_popup.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/top_canvas_handler.h"

namespace screens_test {

// A local static of an inline function is one object for the whole program, so the popups, the
// screen and the tests all see the same list.
inline std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// Logs its resumes as "<name> resume".
class RecordingPopup : public Popup {
 public:
  // Reads the name at the time of the resume, so a name given after creation, as Open does, is the
  // one logged.
  void OnResume() override { Events().push_back(gameObject()->Name() + " resume"); }
};

class RecordingScreen : public BaseScreen, public ITopCanvasHandler {
 public:
  // Counted instead of logged, so flash alerts add nothing to the event lists.
  int flashClosed = 0;
  void ScreenOnResume() override { Events().push_back("screen resume"); }
  void OnFlashAlertClosed() override { ++flashClosed; }
  void HideTopCanvas(bool hide) override { Events().push_back(hide ? "top hidden" : "top shown"); }
};

inline pf::GameObject* BuildPlain(pf::GameObject* parent) {
  pf::GameObject* o = pf::CreateUIObject("Plain", parent);
  o->AddComponent<RecordingPopup>();
  return o;
}

inline pf::GameObject* BuildAnimated(pf::GameObject* parent) {
  pf::GameObject* o = pf::CreateUIObject("Animated", parent);
  auto* animator = o->AddComponent<pf::Animator>();
  // Each state lasts 0.2 s, less than the 0.5 s an animated popup stays after Close, so the close
  // state can play to its end.
  animator->AddState("Open", 0.2f);
  animator->AddState("Close", 0.2f);
  o->AddComponent<RecordingPopup>();
  return o;
}

class ScreenFixture {
 public:
  // registry: build the popup map now (else it comes 0.5 s after the manager starts).
  explicit ScreenFixture(bool registry = true) {
    // Runs before anything is created, so no log entry or event of an earlier test is left to
    // match.
    Quiet();
    Events().clear();
    StandardPopups::RegisterTemplates();
    pf::Resources::RegisterTemplate("Popups/Plain", BuildPlain);
    pf::Resources::RegisterTemplate("Popups/Animated", BuildAnimated);

    manager = pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
    // Comes after the templates are registered, so the map is built with them in place. Without
    // it, open requests wait for the manager's own delayed build.
    if (registry) manager->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    canvas = canvasObject->AddComponent<pf::Canvas>();
    screen = canvasObject->AddComponent<RecordingScreen>();
    screen->Canvas = canvas;
  }
  // Quiet logs, a fresh preference store, English.
  static void Quiet() {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
  }
  ~ScreenFixture() {
    pf::Resources::UnregisterTemplate("Popups/Plain");
    pf::Resources::UnregisterTemplate("Popups/Animated");
  }

  // Opens a template and names the popup; its close callback logs "<name> closed".
  RecordingPopup* Open(const std::string& name, const std::string& templ = "Popups/Plain") {
    // Both lambdas copy the name, because the close callback runs long after Open has returned.
    // The result is null when the popup can't open yet, as with registry false.
    return screen->OpenPopup<RecordingPopup>(
        templ, [name](RecordingPopup* p) { p->gameObject()->SetName(name); },
        [name] { Events().push_back(name + " closed"); });
  }
  std::vector<std::string> StackNames() const {
    std::vector<std::string> names;
    // Bottom first. A popup destroyed without being closed keeps its entry, which shows as
    // "<dead>".
    for (auto& entry : screen->CurrentPopups) names.push_back(entry ? entry->Name() : "<dead>");
    return names;
  }
  // Live backdrops on the canvas.
  int Backdrops() const {
    int n = 0;
    // Backdrops are recognised by the name "Panel" alone. Those already marked for destruction are
    // left out, so the count is right even before the next step.
    for (pf::GameObject* child : canvas->gameObject()->Children())
      if (child->Name() == "Panel" && !child->IsDestroyPending()) ++n;
    return n;
  }

  // Declared first, so it exists before the constructor body creates objects. The pointers below
  // don't own what they point to, and dangle once a test destroys the object.
  pf::HeadlessRunner runner;
  ResourceManager* manager = nullptr;
  pf::Canvas* canvas = nullptr;
  RecordingScreen* screen = nullptr;
};

}  // namespace screens_test
