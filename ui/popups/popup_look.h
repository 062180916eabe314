#pragma once
// The look of the game's popups on our UI art: a nine-sliced panel, titles and texts, glossy
// buttons, a round close button, and the "Open" / "Close" animator states.
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/layout.h"
#include "platform/ui/selectable.h"

namespace pf {
class Animator;
class Button;
class Text;
class UIImage;
}  // namespace pf

namespace PopupLook {

struct Palette {
  static constexpr pf::Color Title{0.353f, 0.227f, 0.118f, 1};
  static constexpr pf::Color Body{0.290f, 0.243f, 0.200f, 1};
  static constexpr pf::Color Decline{1.0f, 0.55f, 0.47f, 1};  // tints the neutral button art coral
  static constexpr pf::Color Label{1, 1, 1, 1};
};

// Art keys of the pictures used.
constexpr const char* kPanelArt = "UI/Panel";
constexpr const char* kAcceptArt = "UI/Button";
constexpr const char* kNeutralArt = "UI/ButtonBlue";
constexpr const char* kDeclineArt = "UI/ButtonDisabled";
constexpr const char* kCircleArt = "UI/Circle";
// Canvas units per texel of the sliced art: its corners at about 50 units.
constexpr float kSliceUnitsPerTexel = 1.8f;

// Seconds of the open and close looks; the popup is destroyed 0.5 s after it starts closing.
constexpr float kOpenSeconds = 0.25f;
constexpr float kCloseSeconds = 0.2f;
constexpr float kHiddenScale = 0.85f;

// An object centred at center (canvas units from the parent's centre) of the given size.
pf::GameObject* Place(pf::GameObject* parent, const std::string& name, pf::Vec2 center, pf::Vec2 size);
// A popup's root: centred in its parent at the given size (canvas units), with a canvas group and
// an animator that has the "Open", "Idle" and "Close" states. Add the Popup component after it.
pf::GameObject* MakeRoot(pf::GameObject* parent, const std::string& name, pf::Vec2 size);
// The animator states: "Open" scales up from 0.85 and fades in, "Close" scales down and fades out.
void AddOpenCloseStates(pf::Animator& animator, pf::GameObject& root);
// A nine-sliced picture of the art filling its object.
pf::UIImage* AddSlicedArt(pf::GameObject* object, const std::string& artKey, pf::Color tint = pf::Color::White());
// The panel that fills the root.
pf::UIImage* AddPanel(pf::GameObject* root);
// A text at a place relative to the parent's centre.
pf::Text* AddText(pf::GameObject* parent, const std::string& name, const std::string& text, pf::Vec2 center,
                  pf::Vec2 size, float fontSize, pf::Color color, pf::TextAnchor alignment, bool bold = false);
// A button of the art with a centred label.
pf::Button* AddButton(pf::GameObject* parent, const std::string& name, const std::string& label, pf::Vec2 center,
                      pf::Vec2 size, const std::string& artKey, pf::Color tint = pf::Color::White(),
                      pf::Text** labelOut = nullptr);
// The round close button "CloseButton" at the root's upper-right corner.
pf::Button* AddCloseButton(pf::GameObject* root);

// The translation of a token, the token itself when it has none.
std::string Tr(const std::string& token);

// Runs action on the popup when the button is clicked, while the popup still exists.
template <class P, class F>
void OnClick(pf::Button* button, P* popup, F action) {
  button->onClick.Add([ref = pf::Ref<P>(popup), action] {
    if (P* p = ref.Get()) action(*p);
  });
}

}  // namespace PopupLook
