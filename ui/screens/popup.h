#pragma once
// Base of every popup. A screen opens it above a dimmed backdrop (BaseScreen::OpenPopup) and
// Close takes it off that screen's stack, tells OnClose, plays the "Close" state and destroys it.
#include <string>

#include "platform/core/event.h"
#include "platform/core/object.h"

namespace pf {
class Animator;
}
class BaseScreen;

class Popup : public pf::Component {
 public:
  static constexpr const char* kCloseState = "Close";
  static constexpr float kCloseAnimationSeconds = 0.5f;

  // The screen that opened it.
  pf::Ref<BaseScreen> ParentScreen;
  // Fired when the popup starts; templates may add entries.
  pf::Event<> OnOpen;
  // Fired once when it closes, after the screen has resumed what lies below.
  pf::Event<> OnClose;
  // The popup's animator; may be absent.
  pf::Ref<pf::Animator> animator;
  // The close button, set in the template.
  pf::Ref<pf::GameObject> closeButtonObj;

  void Awake() override;
  void Start() override;

  // Called when the popup comes to the front again after the one above it closed.
  virtual void OnResume() {}
  // Takes the popup off its screen's stack (wherever it is), fires OnClose, plays "Close" and
  // destroys the popup 0.5 s later (at the end of the frame without an animator). Later calls do
  // nothing.
  virtual void Close();
  bool IsClosing() const { return isClosing; }

  // closeButtonObj, else (with a warning) the first direct child named "CloseButton".
  pf::GameObject* GetCloseButton() const;

 private:
  bool isClosing = false;
};

// The alert and loading popups as a screen opens them (BaseScreen::ShowAlertString,
// WaitForAction); ui/popups implements them.
class IAlertPopup : public Popup {
 public:
  // Sets the message; the button reads the translation of "OK".
  virtual void SetText(const std::string& text) = 0;
  virtual void HideCloseButton(bool hide) = 0;
};

class ILoadingPopup : public Popup {
 public:
  // Hides the parent screen's top bar when it has one; Close shows it again.
  virtual void Init() = 0;
};
