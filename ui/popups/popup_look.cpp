/*
 * Builds popups from objects placed relative to their parent's centre, with pictures, texts and
 * buttons added as components. A popup begins with MakeRoot, which leaves it transparent and
 * shrunk until the animator enters Open; the other builders then work on that root or add children
 * to it. Click actions are not set here: the button builders return the button for the caller to
 * hook up.
 */
#include "ui/popups/popup_look.h"

#include "platform/tween/tween.h"
#include "platform/ui/animator.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "foundation/localization.h"
#include "ui/art/art.h"

namespace PopupLook {

namespace {

pf::UIImage* AddArt(pf::GameObject* object, const std::string& artKey, pf::Color tint) {
  auto* image = object->AddComponent<pf::UIImage>();
  image->SetSprite(Art::Sprite(artKey));
  image->color = tint;
  return image;
}

}  // namespace

pf::GameObject* Place(pf::GameObject* parent, const std::string& name, pf::Vec2 center, pf::Vec2 size) {
  pf::GameObject* o = pf::CreateUIObject(name, parent);
  auto* rt = o->GetComponent<pf::RectTransform>();
  // With both anchors on one point the size delta is the full size, and the object does not
  // stretch with its parent.
  rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rt->SetPivot({0.5f, 0.5f});
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(center);
  return o;
}

pf::GameObject* MakeRoot(pf::GameObject* parent, const std::string& name, pf::Vec2 size) {
  pf::GameObject* root = Place(parent, name, {0, 0}, size);
  auto* group = root->AddComponent<pf::CanvasGroup>();
  // Hidden already before the animator first runs, so the popup cannot flash up at full size ahead
  // of its opening.
  group->alpha = 0;
  root->transform().SetLocalScale({kHiddenScale, kHiddenScale, 1});
  AddOpenCloseStates(*root->AddComponent<pf::Animator>(), *root);
  return root;
}

void AddOpenCloseStates(pf::Animator& animator, pf::GameObject& root) {
  // The state callbacks hold a reference that turns null with the root, so entering a state after
  // its destruction does nothing.
  pf::Ref<pf::GameObject> target(&root);
  auto group = [target]() -> pf::CanvasGroup* { return target ? target->GetComponent<pf::CanvasGroup>() : nullptr; };
  animator.AddState("Open", kOpenSeconds).onEnter = [target, group] {
    if (!target) return;
    pf::Tweens::Kill(target.Get());
    target->transform().SetLocalScale({kHiddenScale, kHiddenScale, 1});
    pf::Tweens::Scale(target->transform(), 1.f, kOpenSeconds).SetEase(pf::Ease::OutQuad);
    if (pf::CanvasGroup* g = group()) {
      g->alpha = 0;
      pf::Tweens::Fade(g, 1.f, kOpenSeconds);
    }
  };
  animator.AddState("Idle", 1, true);
  animator.AddState("Close", kCloseSeconds).onEnter = [target, group] {
    if (!target) return;
    // Stops tweens still running on the root, or an opening cut short would go on scaling against
    // the close. Unlike Open, this state sets no start values, so it shrinks from the scale
    // reached so far instead of jumping.
    pf::Tweens::Kill(target.Get());
    pf::Tweens::Scale(target->transform(), kHiddenScale, kCloseSeconds).SetEase(pf::Ease::InQuad);
    if (pf::CanvasGroup* g = group()) pf::Tweens::Fade(g, 0.f, kCloseSeconds);
  };
  // Open passes into Idle by itself once its 0.25 seconds are over. No transition leads to Close,
  // so it has to be entered from outside.
  animator.AddTransition("Open", "Idle").AtExitTime(1);
  animator.SetDefaultState("Open");
}

pf::UIImage* AddSlicedArt(pf::GameObject* object, const std::string& artKey, pf::Color tint) {
  pf::UIImage* image = AddArt(object, artKey, tint);
  Art::SliceImage(*image, artKey, kSliceUnitsPerTexel);
  return image;
}

pf::UIImage* AddPanel(pf::GameObject* root) { return AddSlicedArt(root, kPanelArt); }

pf::Text* AddText(pf::GameObject* parent, const std::string& name, const std::string& text, pf::Vec2 center,
                  pf::Vec2 size, float fontSize, pf::Color color, pf::TextAnchor alignment, bool bold) {
  pf::GameObject* o = Place(parent, name, center, size);
  auto* label = o->AddComponent<pf::Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = color;
  label->alignment = alignment;
  label->bold = bold;
  // Lets taps pass through the text to what lies under it, such as the button it labels.
  label->raycastTarget = false;
  return label;
}

pf::Button* AddButton(pf::GameObject* parent, const std::string& name, const std::string& label, pf::Vec2 center,
                      pf::Vec2 size, const std::string& artKey, pf::Color tint, pf::Text** labelOut) {
  // The label scales with the button: at a height of 100 it rises by 4 and gets font size 42.
  pf::GameObject* o = Place(parent, name, center, size);
  AddSlicedArt(o, artKey, tint);
  auto* button = o->AddComponent<pf::Button>();
  button->transition = pf::Selectable::Transition::Scale;
  // The art's lip sits below its face: the label rises a little to the face's centre.
  pf::Text* text = AddText(o, "Label", label, {0, size.y * 0.04f}, size, size.y * 0.42f, Palette::Label,
                           pf::TextAnchor::MiddleCenter, true);
  if (labelOut) *labelOut = text;
  return button;
}

pf::Button* AddCloseButton(pf::GameObject* root) {
  pf::Vec2 size = root->GetComponent<pf::RectTransform>()->size();
  constexpr float kSide = 100;
  // The centre lies 30 units in from each edge: on a root of 800 by 600 it is at (370, 270), so
  // the circle sticks out by 20 at the top and right.
  pf::GameObject* o = Place(root, "CloseButton", {size.x / 2 - kSide * 0.3f, size.y / 2 - kSide * 0.3f},
                                 {kSide, kSide});
  AddArt(o, kCircleArt, pf::Color::White());
  // The face is 86 wide on a circle of 100, which leaves a white ring of 7. It takes no raycasts,
  // so presses land on the outer object that holds the button.
  pf::GameObject* face = Place(o, "Face", {0, 0}, {kSide - 14, kSide - 14});
  AddArt(face, kCircleArt, Palette::Decline)->raycastTarget = false;
  auto* button = o->AddComponent<pf::Button>();
  button->transition = pf::Selectable::Transition::Scale;
  AddText(o, "Label", "X", {0, 0}, {kSide, kSide}, 50, Palette::Label, pf::TextAnchor::MiddleCenter, true);
  return button;
}

std::string Tr(const std::string& token) { return Translations::Translate(token, token); }

}  // namespace PopupLook
