/*
 * Builds the object trees of five standard popups in code and registers one builder per resource
 * key. A builder makes a root under the given parent, adds the panel and the popup component, then
 * stores the created labels in that component and routes button clicks to its methods. Texts
 * created empty are for whoever opens the popup to fill; captions passed through Tr are fixed when
 * the builder runs. The builders share no state, so each run yields an independent popup.
 */
#include "ui/popups/standard_popups.h"

#include <cmath>

#include "foundation/localization.h"
#include "platform/core/time.h"
#include "platform/core/resources.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/popups/alert_popup.h"
#include "ui/popups/confirmation_popup.h"
#include "ui/popups/flash_alert_popup.h"
#include "ui/popups/info_popup.h"
#include "ui/popups/loading_popup.h"
#include "ui/popups/popup_look.h"

namespace StandardPopups {

namespace {

using PopupLook::Palette;
using PopupLook::OnClick;
using PopupLook::Tr;

// Turns clockwise once in kTurnSeconds, in kStepsPerTurn steps: a bubble a few dozen pixels wide
// turned a twelfth ten times a second reads as the same turn as a new angle every frame, and the
// frames between are left unchanged (not drawn).
class Spin : public pf::Component {
 public:
  // With 1.2 s and 12 steps, one step lasts 0.1 s and turns 30 degrees.
  static constexpr double kTurnSeconds = 1.2;
  static constexpr int kStepsPerTurn = 12;
  // Measuring from Start makes the turn begin at angle 0, however long the game has been running.
  void Start() override { start_ = pf::Time::time(); }
  void Update() override {
    // Counts whole steps since Start. The added 1e-4 absorbs rounding: after 0.3 s the product
    // should be 3 but may come out just below, and floor would then give 2.
    const double steps = std::floor((pf::Time::time() - start_) * kStepsPerTurn / kTurnSeconds + 1e-4);
    // fmod keeps the angle within one turn and negative for clockwise. After 1.5 s, 15 steps leave
    // 3, which gives -90 degrees.
    const float angle = -360.f * static_cast<float>(std::fmod(steps, kStepsPerTurn)) / kStepsPerTurn;
    if (transform().localRotation() != angle) transform().SetLocalRotation(angle);
  }

 private:
  double start_ = 0;
};

// The message starts empty and is set through the popup once it is open. OK and the corner button
// go to different handlers, so the component can treat them differently.
pf::GameObject* BuildAlert(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "AlertPopup", {860, 560});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<AlertPopup>();
  popup->textLabel = PopupLook::AddText(root, "Message", "", {0, 50}, {740, 300}, 46, Palette::Body,
                                        pf::TextAnchor::MiddleCenter);
  // Passed by address so that AddButton can hand back the caption it creates.
  pf::Text* label = nullptr;
  pf::Button* ok = PopupLook::AddButton(root, "Button", Tr("OK"), {0, -180}, {360, 120}, PopupLook::kAcceptArt,
                                        pf::Color::White(), &label);
  // Must come after AddButton, which fills label; before that it is still null.
  popup->buttonText = label;
  OnClick(ok, popup, [](AlertPopup& p) { p.OnButtonPressed(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](AlertPopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

// The two texts start empty. Accepting goes through its own handler, while declining uses the
// plain Close.
pf::GameObject* BuildConfirmation(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "ConfirmationPopup", {860, 640});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<ConfirmationPopup>();
  popup->primaryText = PopupLook::AddText(root, "Primary", "", {0, 200}, {740, 110}, 60, Palette::Title,
                                          pf::TextAnchor::MiddleCenter, true);
  popup->secondaryText = PopupLook::AddText(root, "Secondary", "", {0, 30}, {740, 220}, 44, Palette::Body,
                                            pf::TextAnchor::MiddleCenter);
  // The two buttons are 390 apart and 330 wide, which leaves a gap of 60 between them.
  pf::Button* yes = PopupLook::AddButton(root, "AcceptButton", Tr("Yes"), {-195, -215}, {330, 120}, PopupLook::kAcceptArt);
  OnClick(yes, popup, [](ConfirmationPopup& p) { p.OnAcceptButtonPressed(); });
  // Declining is closing.
  pf::Button* no = PopupLook::AddButton(root, "CloseButton", Tr("No"), {195, -215}, {330, 120}, PopupLook::kDeclineArt,
                                        Palette::Decline);
  // This popup has no corner button, so the No button takes the role of the close button.
  popup->closeButtonObj = no->gameObject();
  OnClick(no, popup, [](ConfirmationPopup& p) { p.Close(); });
  return root;
}

// Has no button at all, so the player finds nothing to press here; closing has to come from the
// component or from other code.
pf::GameObject* BuildFlashAlert(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "FlashAlertPopup", {760, 240});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<FlashAlertPopup>();
  popup->alertText = PopupLook::AddText(root, "Message", "", {0, 0}, {680, 180}, 48, Palette::Title,
                                        pf::TextAnchor::MiddleCenter, true);
  return root;
}

// Offers no button either: BaseScreen::WaitForAction closes this popup when the request gives its
// first answer. Nothing is wired to the component because the message is complete from the start.
pf::GameObject* BuildLoading(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "LoadingPopup", {520, 300});
  PopupLook::AddPanel(root);
  root->AddComponent<LoadingPopup>();
  PopupLook::AddText(root, "Message", Tr("Loading") + "...", {0, -70}, {460, 80}, 48, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  // A bubble that turns while the request runs.
  pf::GameObject* spinner = pf::CreateUIObject("Spinner", root);
  auto* rt = spinner->GetComponent<pf::RectTransform>();
  rt->SetSizeDelta({96, 96});
  rt->SetAnchoredPosition({0, 50});
  spinner->AddComponent<pf::UIImage>()->SetSprite(Art::BubbleSprite(1));
  // Spin turns the transform of the object it sits on, so it belongs on the bubble; on the root it
  // would turn the panel and the message too.
  spinner->AddComponent<Spin>();
  return root;
}

// Title and body start empty. OK and the corner button both just call Close, so the popup does not
// learn which one was pressed.
pf::GameObject* BuildInfo(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "InfoPopup", {860, 820});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<InfoPopup>();
  popup->titleText = PopupLook::AddText(root, "Title", "", {0, 300}, {700, 110}, 64, Palette::Title,
                                        pf::TextAnchor::MiddleCenter, true);
  popup->bodyText = PopupLook::AddText(root, "Body", "", {0, 40}, {740, 380}, 42, Palette::Body,
                                       pf::TextAnchor::MiddleCenter);
  pf::Button* ok = PopupLook::AddButton(root, "OkButton", Tr("OK"), {0, -290}, {360, 120}, PopupLook::kNeutralArt);
  OnClick(ok, popup, [](InfoPopup& p) { p.Close(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](InfoPopup& p) { p.Close(); });
  return root;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. It is maintained by hand: a key added to RegisterTemplates has to be added here too.
const std::vector<std::string>& TemplateKeys() {
  static const std::vector<std::string> keys = {"Popups/AlertPopup", "Popups/ConfirmationPopup",
                                                "Popups/FlashAlertPopup", "Popups/LoadingPopup", "Popups/InfoPopup"};
  return keys;
}

// Only hands over the builder functions; no popup is built by this call itself. The keys must
// equal BaseScreen::kPopupPrefix plus the popup name, since BaseScreen asks for "Popups/" +
// "AlertPopup" and the like.
void RegisterTemplates() {
  pf::Resources::RegisterTemplate("Popups/AlertPopup", BuildAlert);
  pf::Resources::RegisterTemplate("Popups/ConfirmationPopup", BuildConfirmation);
  pf::Resources::RegisterTemplate("Popups/FlashAlertPopup", BuildFlashAlert);
  pf::Resources::RegisterTemplate("Popups/LoadingPopup", BuildLoading);
  pf::Resources::RegisterTemplate("Popups/InfoPopup", BuildInfo);
}

}  // namespace StandardPopups
