#pragma once
// The stack of full-screen views of a scene, beside the popup stack of its screen. A view pushes
// itself when it is initialised, the view below is hidden, and closing the top view gives it its
// Back and resumes the one below. Views made on demand derive from SelfDestroyView, whose Back
// destroys them.
#include <functional>
#include <string>
#include <vector>

#include "foundation/game_context.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"

namespace pf {
class RectTransform;
class Text;
class UIImage;
}  // namespace pf

namespace Orvik::View {

class View : public pf::Component {
 public:
  bool hideTopPanel = false;
  void HideTopPanel() { hideTopPanel = true; }

  // Shows the view and pushes it on the manager's stack.
  virtual void Init();
  virtual void Pause(bool paused);
  virtual void Back();
  virtual void Resume();
  virtual void Hide();
  virtual void Show();
  virtual bool IsTransitionReady();
  // Asks the manager to close the top view.
  virtual void CloseView();

  // A destroyed view leaves the manager's stack.
  void OnDestroy() override;
};

class SelfDestroyView : public View {
 public:
  void Back() override;
};

// What the package selection view of the chess puzzles offers the manager.
class IPackageSelectionView {
 public:
  virtual ~IPackageSelectionView() = default;
  virtual void Init() = 0;
  // Keeps the node; stops when it is missing.
  virtual void Init(pf::Transform* packageNodeT) = 0;
};

class PopoutView : public SelfDestroyView {
 public:
  pf::Ref<pf::Text> titleText, confirmText;
  std::function<void()> confirmAction, cancelAction;

  // None of these pushes the view.
  void Init(const std::string& titleStr, const std::string& confirmStr, std::function<void()> confirm,
            std::function<void()> cancel);
  void Init(const std::string& titleStr, std::function<void()> confirm, std::function<void()> cancel);
  void Init(std::function<void()> confirm, std::function<void()> cancel);
  using SelfDestroyView::Init;
  void ConfirmButtonOnclick();
  void CancelButtonOnclick();
};

// A confirmation of a purchase: the item's picture and "X" + price above the popout's title and
// buttons.
class PurchasePopoutView : public PopoutView {
 public:
  pf::Ref<pf::UIImage> itemImg;
  pf::Ref<pf::Text> priceText;

  void Init(pf::SpritePtr productSprite, int price, const std::string& titleStr, std::function<void()> confirm,
            std::function<void()> cancel);
  void Init(pf::SpritePtr productSprite, int price, const std::string& titleStr, const std::string& confirmStr,
            std::function<void()> confirm, std::function<void()> cancel);
  using PopoutView::Init;

 private:
  void ShowItem(pf::SpritePtr productSprite, int price);
};

class OptionsPopoutView : public SelfDestroyView {
 public:
  std::function<void()> cancelAction;
  // Stores the action, then shows and pushes the view.
  void Init(std::function<void()> cancel);
  using SelfDestroyView::Init;
  void Back() override;
  void WatchAdOptionOnClick() { Back(); }
  void SolvePuzzlesOptionOnClick() { Back(); }
  void CancelButtonOnclick() { Back(); }
};

class ViewManager : public pf::Component {
 public:
  // The first of the game; a later one destroys its own object.
  static ViewManager* Instance() { return GameContext::Current().Own<First>().manager.Get(); }

  pf::Ref<pf::GameObject> viewCanvasT;
  std::vector<pf::Ref<View>> views;
  pf::TemplateBuilder packageSelectionViewPrefab;
  std::vector<pf::Ref<View>> defaultViews;
  // Top = back().
  std::vector<pf::Ref<View>> viewStack;
  pf::TemplateBuilder dailyViewPrefab, CharacterViewPrefab, InventoryViewPrefab;
  pf::TemplateBuilder glowPrefab;
  std::vector<pf::Ref<pf::GameObject>> glowObjs;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void AddView(View* view);
  // Pops the top view and gives it Back, then resumes the one below; nothing while the top view
  // is not ready.
  void CloseView();
  // Closes views until one is left, or until the top view is not ready.
  void GoToRootView();
  void BackToView(View* view);
  // Pops the top view without telling it anything.
  void RemoveView();
  void HideViews();
  void ShowViews();
  void PauseCurrentView(bool paused);
  View* GetCurrentView();
  bool IsTransitionReady();

  void ShowPackageSelectionView();
  void ShowPackageSelectionView(pf::Transform* packageNodeT);
  void ShowDailyView() { ShowTemplate(dailyViewPrefab); }
  void ShowCharacterView() { ShowTemplate(CharacterViewPrefab); }
  void ShowInventoryView() { ShowTemplate(InventoryViewPrefab); }
  pf::GameObject* InstantiateViewPrefab(const pf::TemplateBuilder& prefab);

  void ShowGlowEffect(pf::RectTransform* targetRT);
  void ClearGlowEffects();

  void ShowLevelView() {}
  void ShowPopoutView(const std::string&, std::function<void()>, std::function<void()>) {}
  void ShowPopoutView(const std::string&, const std::string&, std::function<void()>, std::function<void()>) {}
  void ShowPurchasePopoutView(pf::SpritePtr, int, const std::string&, const std::string&, std::function<void()>,
                              std::function<void()>) {}

  // A view that is gone leaves the stack.
  void Forget(View* view);

 private:
  struct First {
    pf::Ref<ViewManager> manager;
  };
  void ShowTemplate(const pf::TemplateBuilder& prefab);
  void DropDeadViews();
  IPackageSelectionView* MakePackageSelectionView();
};

}  // namespace Orvik::View
