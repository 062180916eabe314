/*
 * Keeps a stack of views in which the top one is the view in use. A view enters through
 * View::Init, which hides the view below; CloseView pops the top, calls its Back and resumes the
 * next. The stack holds references that can die at any time, so the manager's operations purge
 * dead entries before they use the top. One manager per game context is registered in First, and
 * views reach it through Instance.
 */
#include "ui/screens/view_manager.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/screens/screen_links.h"

namespace Orvik::View {

void View::Init() {
  gameObject()->SetActive(true);
  // Without a manager the view is still shown, but it is not on any stack.
  if (ViewManager* manager = ViewManager::Instance()) manager->AddView(this);
}
void View::Pause(bool) {}
void View::Back() { gameObject()->SetActive(false); }
void View::Resume() { gameObject()->SetActive(true); }
void View::Hide() { gameObject()->SetActive(false); }
void View::Show() { gameObject()->SetActive(true); }
bool View::IsTransitionReady() { return true; }
// Closes whatever is on top of the stack, which need not be this view.
void View::CloseView() {
  if (ViewManager* manager = ViewManager::Instance()) manager->CloseView();
}
void View::OnDestroy() {
  if (ViewManager* manager = ViewManager::Instance()) manager->Forget(this);
}

void SelfDestroyView::Back() {
  // Deactivated first so that it disappears at once, even while its destruction is still pending.
  gameObject()->SetActive(false);
  pf::Destroy(gameObject());
}

// The overloads form a chain: each sets its own label and passes the rest on, down to the one that
// stores the two actions. None of them adds the view to the stack.
void PopoutView::Init(const std::string& titleStr, const std::string& confirmStr, std::function<void()> confirm,
                      std::function<void()> cancel) {
  if (auto* label = confirmText.Get()) label->text = confirmStr;
  Init(titleStr, std::move(confirm), std::move(cancel));
}
void PopoutView::Init(const std::string& titleStr, std::function<void()> confirm, std::function<void()> cancel) {
  if (auto* label = titleText.Get()) label->text = titleStr;
  Init(std::move(confirm), std::move(cancel));
}
void PopoutView::Init(std::function<void()> confirm, std::function<void()> cancel) {
  confirmAction = std::move(confirm);
  cancelAction = std::move(cancel);
}
void PopoutView::ConfirmButtonOnclick() {
  // The action runs before Back, while the popup is still there.
  if (confirmAction) confirmAction();
  Back();
}
void PopoutView::CancelButtonOnclick() {
  if (cancelAction) cancelAction();
  Back();
}

void PurchasePopoutView::ShowItem(pf::SpritePtr productSprite, int price) {
  if (auto* image = itemImg.Get()) image->SetSprite(std::move(productSprite));
  if (auto* label = priceText.Get()) label->text = "X" + std::to_string(price);
}
void PurchasePopoutView::Init(pf::SpritePtr productSprite, int price, const std::string& titleStr,
                              std::function<void()> confirm, std::function<void()> cancel) {
  ShowItem(std::move(productSprite), price);
  PopoutView::Init(titleStr, std::move(confirm), std::move(cancel));
}
void PurchasePopoutView::Init(pf::SpritePtr productSprite, int price, const std::string& titleStr,
                              const std::string& confirmStr, std::function<void()> confirm,
                              std::function<void()> cancel) {
  ShowItem(std::move(productSprite), price);
  PopoutView::Init(titleStr, confirmStr, std::move(confirm), std::move(cancel));
}

void OptionsPopoutView::Init(std::function<void()> cancel) {
  // Stored before View::Init puts the view on the stack, so the action is in place by the time the
  // view can be closed.
  cancelAction = std::move(cancel);
  View::Init();
}
void OptionsPopoutView::Back() {
  // Called from Back itself, so closing through ViewManager runs the cancel action too.
  if (cancelAction) cancelAction();
  SelfDestroyView::Back();
}

void ViewManager::Awake() {
  pf::Ref<ViewManager>& first = GameContext::Current().Own<First>().manager;
  // The first manager to wake keeps the role; a later one destroys its own object and leaves the
  // registration alone.
  if (first && first.Get() != this) {
    pf::Destroy(gameObject());
    return;
  }
  first = this;
  viewStack.clear();
  glowObjs.clear();
}

void ViewManager::Start() {
  if (Instance() != this) return;
  // Hiding comes before the default views are initialised, so a view in both lists ends up shown.
  // With several default views each Init hides the one before, leaving the last on top.
  for (auto& view : views)
    if (view) view->Hide();
  for (auto& view : defaultViews)
    if (view) view->Init();
}

void ViewManager::OnDestroy() {
  // A duplicate being destroyed must not clear the registration of the manager in charge.
  if (Instance() == this) GameContext::Current().Own<First>().manager.Reset();
}

void ViewManager::DropDeadViews() {
  // A view waiting for destruction still has a valid reference, but it counts as gone.
  std::erase_if(viewStack, [](const pf::Ref<View>& v) { return !v || v->IsDestroyPending(); });
}

void ViewManager::Forget(View* view) {
  std::erase_if(viewStack, [view](const pf::Ref<View>& v) { return !v || v.Get() == view; });
}

void ViewManager::AddView(View* view) {
  if (!view) return;
  DropDeadViews();
  pf::Log::Info("add view in stack : " + view->gameObject()->Name());
  // Initialising the top view again must not hide it or add a second entry.
  if (!viewStack.empty() && viewStack.back().Get() == view) return;
  if (!viewStack.empty()) viewStack.back()->Hide();
  viewStack.emplace_back(view);
}

// Closes the top view if it is ready and brings back the one below: with A, B, C stacked, C gets
// Back and B gets Resume. When the top is not ready, nothing changes.
void ViewManager::CloseView() {
  DropDeadViews();
  if (viewStack.empty()) return;
  if (!viewStack.back()->IsTransitionReady()) return;
  if (ScreenLinks& links = ScreenLinks::Get(); links.isInStory()) links.endStory();
  // Ending the story can run code that closes or destroys views, so the stack is purged and tested
  // again before the top is taken.
  DropDeadViews();
  if (viewStack.empty()) return;
  View* top = viewStack.back().Get();
  // Popped before Back runs, so any change Back makes to the stack starts from a stack without
  // this entry.
  viewStack.pop_back();
  pf::Log::Info("close view in stack : " + top->gameObject()->Name());
  top->Back();
  DropDeadViews();
  if (!viewStack.empty()) {
    View* next = viewStack.back().Get();
    pf::Log::Warning("after closing view, the top view is now : " + next->gameObject()->Name());
    next->Resume();
  }
}

void ViewManager::GoToRootView() {
  DropDeadViews();
  while (viewStack.size() > 1) {
    size_t before = viewStack.size();
    CloseView();
    // A top view that is not ready stays; stop rather than ask it again for ever.
    if (viewStack.size() >= before) break;
  }
}

// Closes views from the top down until the given one is reached, without asking whether they are
// ready and without resuming those in between. If the view is not on the stack, all of them are
// closed.
void ViewManager::BackToView(View* view) {
  DropDeadViews();
  while (!viewStack.empty()) {
    pf::Ref<View> top = viewStack.back();
    viewStack.pop_back();
    if (top.Get() == view) {
      viewStack.push_back(top);
      view->Resume();
      return;
    }
    top->Back();
  }
}

// Only drops the entry: the removed view gets no Back and the one below no Resume, so neither
// changes its visibility here.
void ViewManager::RemoveView() {
  pf::Log::Warning("remove view!");
  DropDeadViews();
  if (!viewStack.empty()) viewStack.pop_back();
}

void ViewManager::HideViews() {
  pf::Log::Warning("hide views!");
  DropDeadViews();
  // Iterates over a copy because Hide is virtual and an override may change the stack.
  auto copy = viewStack;
  for (auto it = copy.rbegin(); it != copy.rend(); ++it)
    if (*it) (*it)->Hide();
}

// Shows each stacked view, including those AddView hid when another was put over them.
void ViewManager::ShowViews() {
  DropDeadViews();
  auto copy = viewStack;
  for (auto it = copy.rbegin(); it != copy.rend(); ++it)
    if (*it) (*it)->Show();
}

void ViewManager::PauseCurrentView(bool paused) {
  if (View* top = GetCurrentView()) top->Pause(paused);
}

View* ViewManager::GetCurrentView() {
  DropDeadViews();
  return viewStack.empty() ? nullptr : viewStack.back().Get();
}

bool ViewManager::IsTransitionReady() {
  View* top = GetCurrentView();
  // An empty stack counts as ready, since there is nothing to wait for.
  return !top || top->IsTransitionReady();
}

pf::GameObject* ViewManager::InstantiateViewPrefab(const pf::TemplateBuilder& prefab) {
  if (!prefab) return nullptr;
  pf::GameObject* parent = viewCanvasT ? viewCanvasT.Get() : gameObject();
  pf::GameObject* object = prefab(parent);
  if (object) {
    object->transform().SetLocalPosition({});
    object->transform().SetLocalRotation(0);
  }
  return object;
}

void ViewManager::ShowTemplate(const pf::TemplateBuilder& prefab) {
  if (pf::GameObject* object = InstantiateViewPrefab(prefab))
    if (View* view = object->GetComponent<View>()) view->Init();
}

IPackageSelectionView* ViewManager::MakePackageSelectionView() {
  if (!IsTransitionReady()) return nullptr;
  pf::GameObject* object = InstantiateViewPrefab(packageSelectionViewPrefab);
  if (!object) return nullptr;
  // The interface is searched for with dynamic_cast over the components, so any component class
  // that implements it will do.
  for (auto& component : object->Components())
    if (auto* view = dynamic_cast<IPackageSelectionView*>(component.get())) return view;
  return nullptr;
}

void ViewManager::ShowPackageSelectionView() {
  if (IPackageSelectionView* view = MakePackageSelectionView()) view->Init();
}

void ViewManager::ShowPackageSelectionView(pf::Transform* packageNodeT) {
  if (IPackageSelectionView* view = MakePackageSelectionView()) view->Init(packageNodeT);
}

void ViewManager::ShowGlowEffect(pf::RectTransform* targetRT) {
  // At most one target glows at a time; a null target just removes the current glow.
  ClearGlowEffects();
  if (!targetRT || !glowPrefab) return;
  pf::GameObject* glow = glowPrefab(targetRT->gameObject());
  if (!glow) return;
  auto corners = targetRT->GetWorldCorners();
  // Corners 0 and 2 are diagonal opposites, so their average is the centre: (0, 0) and (200, 100)
  // give (100, 50).
  glow->transform().SetPosition((corners[0] + corners[2]) * 0.5f);
  glowObjs.emplace_back(glow);
  // As the first sibling the glow is drawn before the target's other children, and so behind them.
  glow->transform().SetAsFirstSibling();
}

void ViewManager::ClearGlowEffects() {
  for (auto& glow : glowObjs)
    if (glow) pf::Destroy(glow.Get());
  glowObjs.clear();
}

}  // namespace Orvik::View
