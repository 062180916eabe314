/*
 * Builds a canvas with a painted background and a screen component that, once started, opens two
 * popups and later closes the first of them. Build registers the popup templates and makes the
 * ResourceManager before it adds the screen. Start then hands over to the Script coroutine, which
 * learns that the popups are open from the two references their callbacks fill in.
 */
#include "app/popup_demo.h"

#include "foundation/localization.h"
#include "online/resource_manager.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/popups/standard_popups.h"

namespace {

void Place(pf::GameObject* popup, pf::Vec2 position) {
  if (auto* rt = popup->GetComponent<pf::RectTransform>()) rt->SetAnchoredPosition(position);
}

// The screen behind the popups: a sky, a title and a few bubbles hanging from the top.
void BuildBackground(pf::GameObject* canvas) {
  pf::GameObject* sky = pf::CreateUIObject("Background", canvas);
  sky->GetComponent<pf::RectTransform>()->Stretch();
  sky->AddComponent<pf::UIImage>()->color = PopupDemoScreen::kBackground;

  PopupLook::AddText(canvas, "Title", "Pellmora", {0, 870}, {900, 140}, 96, pf::Color::White(),
                     pf::TextAnchor::MiddleCenter, true);
  // A few rows of bubbles hanging from the top, as on the board.
  constexpr float kBubble = 116;
  // Read as a ring of nine. The second row starts four places on, so its first bubble takes entry
  // 4 (colour 6) and its sixth wraps round to entry 0 (colour 7).
  const int colours[] = {7, 9, 3, 1, 6, 4, 5, 3, 7};
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 9 - row; ++i) {
      pf::GameObject* bubble = pf::CreateUIObject("Bubble", canvas);
      auto* rt = bubble->GetComponent<pf::RectTransform>();
      rt->SetSizeDelta({kBubble, kBubble});
      // The first row runs from -464 to 464. The second has one bubble fewer and is shifted by
      // half a bubble, from -406 to 406, so both stay centred.
      float x = -4 * kBubble + kBubble * static_cast<float>(i) + (row ? kBubble / 2 : 0);
      // Rows are 0.87 of a bubble apart, close to half the square root of 3, so round bubbles nest
      // in the gaps of the row above.
      rt->SetAnchoredPosition({x, 730 - row * kBubble * 0.87f});
      bubble->AddComponent<pf::UIImage>()->SetSprite(Art::BubbleSprite(colours[(i + row * 4) % 9]));
    }
}

}  // namespace

void PopupDemoScreen::Start() {
  BaseScreen::Start();
  StartCoroutine(Script());
}

pf::Routine PopupDemoScreen::Script() {
  // Asked for before the templates are registered: both open as soon as they are.
  OpenPopup<InfoPopup>("Popups/InfoPopup", [this](InfoPopup* popup) {
    popup->SetInfoTokens("Bonus", "TransitionTip7");
    Place(popup->gameObject(), kInfoPosition);
    lower = popup;
  });
  OpenPopup<ConfirmationPopup>("Popups/ConfirmationPopup", [this](ConfirmationPopup* popup) {
    popup->SetInfo(Translations::Translate("QuitGameDescription", "QuitGameDescription"),
                   Translations::Translate("LoseHeartWarning", "LoseHeartWarning"), {});
    Place(popup->gameObject(), kConfirmationPosition);
    upper = popup;
  });
  // The delay below counts from the moment both callbacks have run, not from the requests.
  co_await pf::WaitUntil{[this] { return lower && upper; }};
  co_await pf::WaitForSeconds{kCloseLowerAfter};
  // Asked for again after the wait; with no popup left to close, lowerClosed is still set.
  if (InfoPopup* popup = lower.Get()) popup->Close();
  lowerClosed = true;
}

void PopupDemoScreen::Build(pf::Scene& /*scene*/) {
  StandardPopups::RegisterTemplates();
  pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();

  pf::GameObject* canvas = pf::CreateUIObject("Canvas");
  auto* c = canvas->AddComponent<pf::Canvas>();
  c->referenceResolution = {1080, 1920};
  BuildBackground(canvas);
  auto* screen = canvas->AddComponent<PopupDemoScreen>();
  screen->Canvas = c;
}
