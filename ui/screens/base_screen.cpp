/*
 * Runs a screen's popup stack as two parallel lists, popup objects and their backdrops, where the
 * same index means the same popup. Opening builds the backdrop and then the popup, and enters both
 * only once the popup is known to be usable. Closing looks up the popup's index, removes both
 * entries, drops dead entries that come to the front and then resumes the new front popup, or the
 * screen when the stack is empty. Requests made before the popup templates are registered wait in
 * a coroutine.
 */
#include "ui/screens/base_screen.h"

#include "foundation/localization.h"
#include "foundation/sound.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

// A derived screen that overrides Start has to call this one, or the sound player is not
// initialized from here.
void BaseScreen::Start() { PellmoraKit::SoundPlayer::Initialize(); }

void BaseScreen::DeferUntilPopupsRegistered(const std::string& popupName, std::function<void()> open) {
  pf::Log::Info("popup " + popupName + " waits for the popup templates");
  StartCoroutine(OpenWhenPopupsRegistered(std::move(open)));
}

// Takes open by value so that the coroutine owns it across the wait; a reference would dangle once
// DeferUntilPopupsRegistered returns.
pf::Routine BaseScreen::OpenWhenPopupsRegistered(std::function<void()> open) {
  co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
  open();
}

pf::Routine BaseScreen::ClearNewPopupSignal() {
  newPopupOpenSignal = true;
  co_await pf::WaitForSeconds{kNewPopupSignalSeconds};
  newPopupOpenSignal = false;
}

// Returns null with both stacks untouched when the template yields no Popup.
Popup* BaseScreen::OpenPopupNow(const std::string& popupName, const PopupPrefab& prefab,
                                std::function<void()> callback) {
  pf::GameObject* parent = Canvas ? Canvas->gameObject() : gameObject();

  pf::GameObject* backdrop = pf::CreateUIObject("Panel", parent);
  auto* rect = backdrop->GetComponent<pf::RectTransform>();
  // Anchors at opposite corners with a zero size delta make the backdrop fill its parent at any
  // size.
  rect->SetAnchors({0, 0}, {1, 1});
  rect->SetPivot({0.5f, 0.5f});
  rect->SetSizeDelta({0, 0});
  rect->SetAnchoredPosition({0, 0});
  // Read after the layout is set, so that x and y stay as placed and only the depth changes.
  pf::Vec3 position = backdrop->transform().localPosition();
  backdrop->transform().SetLocalPosition({position.x, position.y, kBackdropZ});
  auto* image = backdrop->AddComponent<pf::UIImage>();
  image->color = pf::Color::Black().WithAlpha(0);

  pf::GameObject* object = prefab.Instantiate(parent);
  Popup* popup = object ? object->GetComponent<Popup>() : nullptr;
  // Covers both no object and an object without a Popup component. The close callback is dropped
  // unrun; OpenPopupAsync calls onMissing on the null result instead.
  if (!popup) {
    pf::Log::Error("popup " + popupName + " could not be made from its template");
    if (object) pf::Destroy(object);
    pf::Destroy(backdrop);
    return nullptr;
  }
  // Drawn above its backdrop, whatever the template did with its place.
  object->SetSiblingIndex(backdrop->SiblingIndex() + 1);
  // The fade starts only after the failure check, so no tween is left running on a destroyed
  // backdrop.
  pf::Tweens::Fade(image, kBackdropAlpha, kBackdropFadeSeconds);
  currentPanels.emplace_back(backdrop);

  popup->ParentScreen = this;
  if (callback) popup->OnClose.Add(std::move(callback));
  CurrentPopups.emplace_back(object);

  // Restarts the countdown. If a second popup opens 0.2 s after the first, the old coroutine would
  // otherwise clear the signal 0.1 s later instead of after the full 0.3 s.
  if (newPopupOpenCoroutine) StopCoroutine(newPopupOpenCoroutine);
  newPopupOpenCoroutine = StartCoroutine(ClearNewPopupSignal());
  return popup;
}

// Shows the string as given, without translation. The lambda holds a copy because the popup may
// open long after this call has returned.
void BaseScreen::ShowAlertString(const std::string& alertString, std::function<void()> callback) {
  OpenPopup<IAlertPopup>(
      std::string(kPopupPrefix) + "AlertPopup", [alertString](IAlertPopup* alert) { alert->SetText(alertString); },
      std::move(callback));
}

void BaseScreen::ShowAlertWithToken(const std::string& alertToken, std::function<void()> callback,
                                    bool hideCloseButton) {
  OpenPopup<IAlertPopup>(
      std::string(kPopupPrefix) + "AlertPopup",
      [alertToken, hideCloseButton](IAlertPopup* alert) {
        // Translated when the popup opens, so a deferred alert uses the language of that moment.
        alert->SetText(Translations::Translate(alertToken, alertToken));
        alert->HideCloseButton(hideCloseButton);
      },
      std::move(callback));
}

// Leaves checkWifi off on purpose: OpenPopup calls this method when the check fails, so checking
// here would recurse without end.
void BaseScreen::OpenNetworkErrorAlert(std::function<void()> callback) {
  pf::Log::Info("network error alert!");
  OpenPopup<IAlertPopup>(
      std::string(kPopupPrefix) + "AlertPopup",
      [](IAlertPopup* alert) { alert->SetText(Translations::Translate("NetworkError", "NetworkError")); },
      std::move(callback));
}

// An object already marked for destruction counts as gone, even though its reference still
// resolves.
Popup* BaseScreen::PopupOf(const pf::Ref<pf::GameObject>& entry) {
  pf::GameObject* object = entry.Get();
  return object && !object->IsDestroyPending() ? object->GetComponent<Popup>() : nullptr;
}

// The index must be valid for CurrentPopups; only the backdrop list is checked for being shorter.
// The popup object itself is not destroyed here.
bool BaseScreen::RemoveEntry(size_t index) {
  // Copied before the erase, after which the same index would name the next backdrop.
  pf::Ref<pf::GameObject> backdrop = index < currentPanels.size() ? currentPanels[index] : pf::Ref<pf::GameObject>();
  CurrentPopups.erase(CurrentPopups.begin() + static_cast<std::ptrdiff_t>(index));
  if (index < currentPanels.size()) currentPanels.erase(currentPanels.begin() + static_cast<std::ptrdiff_t>(index));
  if (!backdrop) return false;
  pf::Destroy(backdrop.Get());
  return true;
}

// Repeats because several dead entries can lie on top of each other. It stops at the first living
// popup, so dead entries below that one stay until they reach the front.
void BaseScreen::DropDeadFrontEntries() {
  while (!CurrentPopups.empty() && !PopupOf(CurrentPopups.back())) {
    pf::Log::Warning("a popup left the stack without closing");
    if (pf::GameObject* object = CurrentPopups.back().Get()) pf::Destroy(object);
    RemoveEntry(CurrentPopups.size() - 1);
  }
}

// Does nothing when the front entry is dead, which is why ClosePopup and CloseCurrentPopup drop
// dead entries first.
void BaseScreen::ResumeFront() {
  if (CurrentPopups.empty()) {
    CheckTriggerScreenOnResume();
  } else if (Popup* front = PopupOf(CurrentPopups.back())) {
    front->OnResume();
  }
}

// A null object matches nothing; without that test it would match an entry whose object is gone.
size_t BaseScreen::IndexOf(const pf::GameObject* object) const {
  for (size_t i = 0; i < CurrentPopups.size(); ++i)
    if (object && CurrentPopups[i].Get() == object) return i;
  return CurrentPopups.size();
}

void BaseScreen::ClosePopup(Popup* popup) {
  if (!popup) return;
  size_t index = IndexOf(popup->gameObject());
  if (index == CurrentPopups.size()) return;

  // Worked out before RemoveEntry shrinks the stack: with three popups, index 2 is the front
  // because 2 + 1 equals 3.
  bool was_front = index + 1 == CurrentPopups.size();
  // A backdrop destroyed elsewhere: the entry goes, nothing resumes.
  if (!RemoveEntry(index)) return;
  if (!was_front) return;  // the popup in front stays in front
  DropDeadFrontEntries();
  ResumeFront();
}

void BaseScreen::CloseCurrentPopup() {
  if (CurrentPopups.empty()) return;
  if (Popup* front = PopupOf(CurrentPopups.back())) {
    // Does not touch the stack itself. Removing the entry and resuming belong to ClosePopup; doing
    // them here as well could resume twice.
    front->Close();
    return;
  }
  DropDeadFrontEntries();
  ResumeFront();
}

// The flag holds back only the screen's resume; a popup that comes to the front along the way can
// still get OnResume before it is closed in turn.
void BaseScreen::CloseAllPopups(bool avoid) {
  if (CurrentPopups.empty()) return;  // no resume to skip
  avoidOnResume = avoid;
  while (!CurrentPopups.empty()) {
    pf::GameObject* front = CurrentPopups.back().Get();
    CloseCurrentPopup();
    // A popup whose Close left its entry (an override that does not close, another screen's
    // popup): the entry goes all the same, so the loop always ends.
    size_t index = IndexOf(front);
    // The name is read only when an entry still yields this pointer, so an object that is already
    // gone is not touched.
    if (index < CurrentPopups.size()) {
      pf::Log::Warning("popup " + front->Name() + " stayed on the stack after closing");
      // Checked again because closing may have put another popup in front of this entry.
      bool was_front = index + 1 == CurrentPopups.size();
      if (RemoveEntry(index) && was_front) ResumeFront();
    }
  }
  // Clears a flag that no resume used up, for example when the last backdrop was already gone;
  // otherwise it would swallow the resume after a later, ordinary close.
  avoidOnResume = false;
}

// The flag works once: the skipped resume resets it, and the next one goes through.
void BaseScreen::CheckTriggerScreenOnResume() {
  if (!CurrentPopups.empty()) return;
  if (avoidOnResume) {
    avoidOnResume = false;
    return;
  }
  ScreenOnResume();
}

// Looks at the front entry alone; when that one is dead the result is null, even if a living popup
// lies below.
Popup* BaseScreen::GetCurrentPopup() const {
  return CurrentPopups.empty() ? nullptr : PopupOf(CurrentPopups.back());
}

pf::GameObject* BaseScreen::GetCloseButtonOfTopPopup() const {
  Popup* front = GetCurrentPopup();
  return front ? front->GetCloseButton() : nullptr;
}

pf::Transform* BaseScreen::GetCanvasT() const { return Canvas ? &Canvas->transform() : nullptr; }

// Lists the stack from front to back.
void BaseScreen::LogPopupStack() const {
  for (auto it = CurrentPopups.rbegin(); it != CurrentPopups.rend(); ++it) {
    if (pf::GameObject* object = it->Get()) {
      pf::Log::Info("popup is " + object->Name());
    } else {
      pf::Log::Error("popup is null");
    }
  }
}
