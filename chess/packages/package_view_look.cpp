/*
 * Builds the package list view and its buttons in code, as trees of UI objects with their
 * components. The view builder stores the button builder as the view's prefab, so the view makes
 * its buttons later, one per package, inside the holder set up here. Each builder ends by handing
 * the parts it made to the component that drives them, and returns the root object.
 */
#include "chess/packages/package_view_look.h"

#include "chess/packages/package_button_controller.h"
#include "chess/packages/package_selection_view.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"

namespace Orvik::View {

namespace {
constexpr pf::Vec2 kListSize{900, 1400};
// The sizes depend on each other and on the layout below. Across, 820 plus 40 of padding on each
// side fills the list's 900. Down, five buttons take 5*190 + 4*36 + 100 = 1194 and fit in 1400,
// while six take 1420 and do not, which agrees with kMaxUnscrolledPackages; change them together.
constexpr pf::Vec2 kButtonSize{820, 190};
}  // namespace

pf::GameObject* BuildPackageSelectionView(pf::GameObject* parent) {
  pf::GameObject* root = pf::CreateUIObject("PackageSelectionView", parent);
  root->GetComponent<pf::RectTransform>()->Stretch();
  root->AddComponent<pf::UIImage>()->color = {0.18f, 0.32f, 0.55f, 1};
  auto* view = root->AddComponent<PackageSelectionView>();
  view->titleText = PopupLook::AddText(root, "Title", "", {0, 800}, {1000, 140}, 84, pf::Color::White(),
                                       pf::TextAnchor::MiddleCenter, true);

  pf::GameObject* frame = PopupLook::Place(root, "Scroll", {0, -60}, kListSize);
  PopupLook::AddSlicedArt(frame, PopupLook::kPanelArt);
  // Clips the buttons to the frame, so rows scrolled past its edge do not show over the title or
  // background.
  frame->AddComponent<pf::Mask>();
  pf::GameObject* viewport = pf::CreateUIObject("Viewport", frame);
  auto* viewportRect = viewport->GetComponent<pf::RectTransform>();
  viewportRect->Stretch();
  pf::GameObject* holder = pf::CreateUIObject("PackageButtonsHolder", viewport);
  auto* holderRect = holder->GetComponent<pf::RectTransform>();
  // Anchored along the viewport's top edge with the pivot at the top, the holder grows downward as
  // buttons are added and the first one stays at the top. With these anchors a size delta of 0 in
  // x means the full width of the viewport.
  holderRect->SetAnchors({0, 1}, {1, 1});
  holderRect->SetPivot({0.5f, 1});
  holderRect->SetSizeDelta({0, 0});
  auto* layout = holder->AddComponent<pf::VerticalLayoutGroup>();
  layout->padding = {40, 40, 50, 50};
  layout->spacing = 36;
  layout->childAlignment = pf::TextAnchor::UpperCenter;
  // The height follows the layout group's preferred height, which gives the scroll area the true
  // length of its content.
  holder->AddComponent<pf::ContentSizeFitter>()->verticalFit = pf::ContentSizeFitter::FitMode::PreferredSize;
  auto* scroll = frame->AddComponent<pf::ScrollRect>();
  scroll->viewport = viewportRect;
  scroll->content = holderRect;
  scroll->horizontal = false;
  scroll->movementType = pf::ScrollRect::MovementType::Clamped;

  view->scrollRect = scroll;
  view->packageButtonsHolder = holder;
  // Must be set before the view's Init, which creates no buttons without it.
  view->packageButtonPrefab = BuildPackageButton;
  return root;
}

pf::GameObject* BuildPackageButton(pf::GameObject* parent) {
  pf::GameObject* root = pf::CreateUIObject("PackageButton", parent);
  root->GetComponent<pf::RectTransform>()->SetSizeDelta(kButtonSize);
  // The layout group reads the preferred size from this element when it works out the holder's
  // height.
  auto* element = root->AddComponent<pf::LayoutElement>();
  element->preferredWidth = kButtonSize.x;
  element->preferredHeight = kButtonSize.y;
  PopupLook::AddSlicedArt(root, PopupLook::kNeutralArt);
  auto* button = root->AddComponent<pf::Button>();
  button->transition = pf::Selectable::Transition::Scale;
  auto* controller = root->AddComponent<PackageButtonController>();
  controller->packageNameText = PopupLook::AddText(root, "Name", "", {-50, 0}, {420, 150}, 56, PopupLook::Palette::Label,
                                                   pf::TextAnchor::MiddleCenter, true);

  // The lock: a dark veil over the whole button with the padlock, while the package is locked.
  pf::GameObject* mask = PopupLook::Place(root, "Mask", {0, 0}, kButtonSize);
  PopupLook::AddSlicedArt(mask, PopupLook::kNeutralArt, {0.05f, 0.07f, 0.15f, 0.6f});
  // Across the button, centred on 0 and reaching 410 each way, the parts do not overlap: the
  // padlock spans -385 to -275, the name -260 to 160 and the price panel 170 to 400.
  pf::GameObject* lock = PopupLook::Place(mask, "Lock", {-330, 0}, {110, 110});
  auto* lockImage = lock->AddComponent<pf::UIImage>();
  lockImage->SetSprite(Art::Sprite("Offer/Lock"));
  lockImage->preserveAspect = true;
  // Veil and price panel start hidden; the controller shows them when its check finds a price
  // other than 0.
  mask->SetActive(false);

  // The price: a coin and "X" + the price, shown once a price is.
  pf::GameObject* panel = PopupLook::Place(root, "CostPanel", {285, 0}, {230, 110});
  PopupLook::AddSlicedArt(panel, PopupLook::kPanelArt);
  pf::GameObject* coin = PopupLook::Place(panel, "Coin", {-70, 0}, {72, 72});
  auto* coinImage = coin->AddComponent<pf::UIImage>();
  coinImage->SetSprite(Art::Sprite("Economy/Coin"));
  coinImage->preserveAspect = true;
  controller->packageCostText = PopupLook::AddText(panel, "Cost", "", {32, 0}, {150, 90}, 44, PopupLook::Palette::Title,
                                                   pf::TextAnchor::MiddleCenter, true);
  panel->SetActive(false);

  controller->maskObj = mask;
  controller->packageCostPanelObj = panel;
  controller->button = button;
  return root;
}

}  // namespace Orvik::View
