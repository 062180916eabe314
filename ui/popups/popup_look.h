#pragma once
// The look of the game's popups, drawn from shapes: rounded panels with a border and a soft
// shadow, titles, texts, rounded buttons and the "Open" / "Close" animator states.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"

namespace pf {
class Animator;
class Button;
class Text;
}  // namespace pf

// A rectangle with rounded corners, an optional border and an optional drop shadow.
class RoundedPanel : public pf::Graphic {
 public:
  float cornerRadius = 40;
  float borderWidth = 0;
  pf::Color borderColor = pf::Color::Clear();
  pf::Vec2 shadowOffset{0, -14};
  pf::Color shadowColor = pf::Color::Clear();

  void Draw(pf::Renderer& renderer, float group_alpha) override;
  // The outline of a rounded rectangle (convex, counter-clockwise), segments points per corner.
  static std::vector<pf::Vec2> Outline(const pf::Rect& rect, float radius, int segments = 8);

 private:
  pf::Color Shade(pf::Color c, float group_alpha) const;
};

namespace PopupLook {

struct Palette {
  static constexpr pf::Color Panel{1.0f, 0.957f, 0.863f, 1};        // warm cream
  static constexpr pf::Color PanelBorder{0.784f, 0.463f, 0.227f, 1};  // toffee
  static constexpr pf::Color Shadow{0, 0, 0, 0.35f};
  static constexpr pf::Color Title{0.353f, 0.227f, 0.118f, 1};
  static constexpr pf::Color Body{0.290f, 0.243f, 0.200f, 1};
  static constexpr pf::Color Accept{0.361f, 0.722f, 0.361f, 1};      // green
  static constexpr pf::Color Decline{0.878f, 0.396f, 0.310f, 1};     // coral
  static constexpr pf::Color Neutral{0.290f, 0.565f, 0.851f, 1};     // blue
  static constexpr pf::Color Label{1, 1, 1, 1};
};

// Seconds of the open and close looks; the popup is destroyed 0.5 s after it starts closing.
constexpr float kOpenSeconds = 0.25f;
constexpr float kCloseSeconds = 0.2f;
constexpr float kHiddenScale = 0.85f;

// A popup's root: centred in its parent at the given size (canvas units), with a canvas group and
// an animator that has the "Open", "Idle" and "Close" states. Add the Popup component after it.
pf::GameObject* MakeRoot(pf::GameObject* parent, const std::string& name, pf::Vec2 size);
// The animator states: "Open" scales up from 0.85 and fades in, "Close" scales down and fades out.
void AddOpenCloseStates(pf::Animator& animator, pf::GameObject& root);
// The panel that fills the root.
RoundedPanel* AddPanel(pf::GameObject* root, pf::Color fill = Palette::Panel);
// A text at a place relative to the parent's centre.
pf::Text* AddText(pf::GameObject* parent, const std::string& name, const std::string& text, pf::Vec2 center,
                  pf::Vec2 size, float fontSize, pf::Color color, pf::TextAnchor alignment, bool bold = false);
// A rounded button with a centred label.
pf::Button* AddButton(pf::GameObject* parent, const std::string& name, const std::string& label, pf::Vec2 center,
                      pf::Vec2 size, pf::Color fill, pf::Text** labelOut = nullptr);
// The round close button "CloseButton" at the root's upper-right corner.
pf::Button* AddCloseButton(pf::GameObject* root);

}  // namespace PopupLook
