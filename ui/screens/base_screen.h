#pragma once
// The scene's screen: owns the canvas and the stack of popups, each above its own dimmed
// backdrop. Closing the popup in front resumes the one below it, or the screen itself, whose
// resume checks decide what comes next.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/game_context.h"
#include "foundation/network_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "ui/screens/panel.h"
#include "ui/screens/popup.h"
#include "ui/screens/screen_services.h"

namespace pf {
class Canvas;
class Transform;
}  // namespace pf

class BaseScreen : public Panel, public NetworkAlertHost {
 public:
  static constexpr const char* kPopupPrefix = "Popups/";
  static constexpr float kBackdropAlpha = 0.859375f;
  static constexpr float kBackdropFadeSeconds = 0.2f;
  static constexpr float kBackdropZ = 50;
  static constexpr float kNewPopupSignalSeconds = 0.3f;

  // Parent of every backdrop and popup (the screen's own object when unset).
  pf::Ref<pf::Canvas> Canvas;
  // Popup objects; back() is the popup in front.
  std::vector<pf::Ref<pf::GameObject>> CurrentPopups;
  // One backdrop per popup, at the same index.
  std::vector<pf::Ref<pf::GameObject>> currentPanels;
  pf::RoutineHandle newPopupOpenCoroutine;
  // True for 0.3 s after each popup opens.
  bool newPopupOpenSignal = false;
  // Skips the next screen resume once.
  bool avoidOnResume = false;

  // A screen never hides itself.
  void OnHide() override {}
  void Start() override;
  // The screen's resume checks, run whenever its popup stack becomes empty.
  virtual void ScreenOnResume() {}
  // A flash alert of this screen closed itself; the game screen starts play here.
  virtual void OnFlashAlertClosed() {}

  // Opens "Popups/" + name (or a preloaded template): with checkWifi while the internet is not
  // reachable, the network alert opens instead and gets the close callback. onOpened runs with
  // the new popup during the call; callback runs when it closes. A popup asked for before the
  // popup templates are registered opens as soon as they are. Returns the popup when it opened
  // now. onMissing runs instead when nothing opens because no such template is registered (or
  // it makes no popup of the type asked for), so a caller waiting for the close can go on.
  template <class T = Popup>
  T* OpenPopup(const std::string& popupName, std::function<void(T*)> onOpened = {},
               std::function<void()> callback = {}, const PopupPrefab& preloadPrefabObj = {}, bool checkWifi = false,
               std::function<void()> onMissing = {});
  template <class T = Popup>
  T* OpenPopupAsync(const std::string& popupName, std::function<void(T*)> onOpened = {},
                    std::function<void()> callback = {}, const PopupPrefab& preloadPrefabObj = {},
                    std::function<void()> onMissing = {});

  // A loading popup over a remote request. The request gets onSuccess(T) and onError(text);
  // only its first answer counts, and none once this screen is gone.
  template <class T>
  void WaitForAction(
      std::function<void(std::function<void(T)> onSuccess, std::function<void(std::string)> onError)> remoteRequest,
      std::function<void(T)> onRequestSuccessCallback = {});

  void ShowAlertString(const std::string& alertString, std::function<void()> callback = {});
  void ShowAlertWithToken(const std::string& alertToken, std::function<void()> callback = {},
                          bool hideCloseButton = false);
  void OpenNetworkErrorAlert(std::function<void()> callback = {}) override;

  // Takes the popup's own entry and backdrop off the stacks, wherever they are. When it was in
  // front, what comes to the front resumes (the popup below, or the screen when none is left).
  // Nothing for a popup that is not on this screen's stack.
  void ClosePopup(Popup* popup);
  // Closes the popup in front; a front entry whose popup is gone is dropped instead.
  void CloseCurrentPopup();
  // Closes every popup, front first; with avoidOnResume the screen does not resume afterwards.
  void CloseAllPopups(bool avoidOnResume = false);
  void CheckTriggerScreenOnResume();

  Popup* GetCurrentPopup() const;
  pf::GameObject* GetCloseButtonOfTopPopup() const;
  pf::Transform* GetCanvasT() const;
  void LogPopupStack() const;

  // The running scene's screen (the first made that is active), or null.
  static BaseScreen* Current() { return Service<BaseScreen>(); }

 private:
  ContextEntry<BaseScreen> contextEntry_{this};
  // Backdrop, popup, stack entries and the signal; null when nothing opened.
  Popup* OpenPopupNow(const std::string& popupName, const PopupPrefab& prefab, std::function<void()> callback);
  void DeferUntilPopupsRegistered(const std::string& popupName, std::function<void()> open);
  pf::Routine OpenWhenPopupsRegistered(std::function<void()> open);
  pf::Routine ClearNewPopupSignal();
  static Popup* PopupOf(const pf::Ref<pf::GameObject>& entry);
  // Index of the entry holding object; the stack's size when none does.
  size_t IndexOf(const pf::GameObject* object) const;
  // Removes entry i and destroys its backdrop; false when the backdrop was already gone.
  bool RemoveEntry(size_t index);
  // Drops front entries whose popup no longer exists.
  void DropDeadFrontEntries();
  // Resumes the popup in front, or the screen when the stack is empty.
  void ResumeFront();
};

template <class T>
T* BaseScreen::OpenPopup(const std::string& popupName, std::function<void(T*)> onOpened,
                         std::function<void()> callback, const PopupPrefab& preloadPrefabObj, bool checkWifi,
                         std::function<void()> onMissing) {
  pf::Log::Debug("open popup!");
  if (checkWifi && !ScreenServices::InternetReachable()) {
    OpenNetworkErrorAlert(std::move(callback));
    return nullptr;
  }
  return OpenPopupAsync<T>(popupName, std::move(onOpened), std::move(callback), preloadPrefabObj,
                           std::move(onMissing));
}

template <class T>
T* BaseScreen::OpenPopupAsync(const std::string& popupName, std::function<void(T*)> onOpened,
                              std::function<void()> callback, const PopupPrefab& preloadPrefabObj,
                              std::function<void()> onMissing) {
  PopupPrefab prefab = preloadPrefabObj;
  if (!prefab) {
    if (!ResourceManager::IsPopupRegistryReady()) {
      DeferUntilPopupsRegistered(popupName, [this, popupName, onOpened, callback, onMissing] {
        OpenPopupAsync<T>(popupName, onOpened, callback, {}, onMissing);
      });
      return nullptr;
    }
    prefab = ResourceManager::Instance()->GetPopupPrefabByName(popupName);
    if (!prefab) {
      if (onMissing) onMissing();
      return nullptr;
    }
  }
  Popup* popup = OpenPopupNow(popupName, prefab, std::move(callback));
  if (!popup) {
    if (onMissing) onMissing();
    return nullptr;
  }
  T* typed = popup->gameObject()->template GetComponent<T>();
  if (!typed) {
    pf::Log::Error("popup " + popupName + " is not of the type asked for");
    return nullptr;
  }
  if (onOpened) onOpened(typed);
  return typed;
}

template <class T>
void BaseScreen::WaitForAction(
    std::function<void(std::function<void(T)> onSuccess, std::function<void(std::string)> onError)> remoteRequest,
    std::function<void(T)> onRequestSuccessCallback) {
  if (!remoteRequest) return;
  if (!ScreenServices::InternetReachable()) {
    OpenNetworkErrorAlert();
    return;
  }
  pf::Ref<BaseScreen> self(this);
  OpenPopup<ILoadingPopup>(
      std::string(kPopupPrefix) + "LoadingPopup",
      [self, remoteRequest, onRequestSuccessCallback](ILoadingPopup* popup) {
        popup->Init();
        pf::Ref<ILoadingPopup> loading(popup);
        auto answered = std::make_shared<bool>(false);
        // Only the first answer counts; an answer for a screen that is gone changes nothing.
        auto accept = [self, loading, answered]() {
          if (*answered) {
            pf::Log::Warning("a repeated answer of a remote request is ignored");
            return false;
          }
          *answered = true;
          if (ILoadingPopup* l = loading.Get()) l->Close();
          if (!self) {
            pf::Log::Warning("a remote request answered after its screen was gone");
            return false;
          }
          return true;
        };
        auto onSuccess = [accept, onRequestSuccessCallback](T data) {
          if (accept() && onRequestSuccessCallback) onRequestSuccessCallback(std::move(data));
        };
        auto onError = [accept, self](std::string /*error*/) {
          if (accept()) self->OpenNetworkErrorAlert();
        };
        remoteRequest(onSuccess, onError);
      });
}
