#include "ui/popups/popup_look.h"

#include <algorithm>
#include <cmath>

#include "platform/tween/tween.h"
#include "platform/ui/animator.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

std::vector<pf::Vec2> RoundedPanel::Outline(const pf::Rect& rect, float radius, int segments) {
  float r = std::clamp(radius, 0.f, std::min(rect.width, rect.height) / 2);
  std::vector<pf::Vec2> points;
  if (r <= 0 || segments < 1) {
    return {{rect.x, rect.y}, {rect.x + rect.width, rect.y}, {rect.x + rect.width, rect.y + rect.height},
            {rect.x, rect.y + rect.height}};
  }
  // Corner centres counter-clockwise from the lower right, each with its quarter arc.
  const pf::Vec2 centres[4] = {{rect.x + rect.width - r, rect.y + r},
                               {rect.x + rect.width - r, rect.y + rect.height - r},
                               {rect.x + r, rect.y + rect.height - r},
                               {rect.x + r, rect.y + r}};
  const float start[4] = {-90, 0, 90, 180};
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i <= segments; ++i) {
      float a = (start[c] + 90.f * static_cast<float>(i) / static_cast<float>(segments)) * pf::kDeg2Rad;
      points.push_back({centres[c].x + r * std::cos(a), centres[c].y + r * std::sin(a)});
    }
  return points;
}

pf::Color RoundedPanel::Shade(pf::Color c, float group_alpha) const {
  return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a * group_alpha};
}

void RoundedPanel::Draw(pf::Renderer& renderer, float group_alpha) {
  pf::RectTransform* rt = rectTransform();
  if (!rt) return;
  pf::Rect r = rt->rect();
  if (r.width <= 0 || r.height <= 0) return;
  if (shadowColor.a > 0) {
    pf::Rect s{r.x + shadowOffset.x, r.y + shadowOffset.y, r.width, r.height};
    FillPolygonLocal(renderer, Outline(s, cornerRadius), Shade(shadowColor, group_alpha));
  }
  pf::Rect inner = r;
  float radius = cornerRadius;
  if (borderWidth > 0 && borderColor.a > 0) {
    FillPolygonLocal(renderer, Outline(r, cornerRadius), Shade(borderColor, group_alpha));
    inner = {r.x + borderWidth, r.y + borderWidth, r.width - 2 * borderWidth, r.height - 2 * borderWidth};
    radius = std::max(0.f, cornerRadius - borderWidth);
  }
  if (inner.width > 0 && inner.height > 0) FillPolygonLocal(renderer, Outline(inner, radius), DrawColor(group_alpha));
}

namespace PopupLook {

namespace {

pf::GameObject* MakePlaced(pf::GameObject* parent, const std::string& name, pf::Vec2 center, pf::Vec2 size) {
  pf::GameObject* o = pf::CreateUIObject(name, parent);
  auto* rt = o->GetComponent<pf::RectTransform>();
  rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rt->SetPivot({0.5f, 0.5f});
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(center);
  return o;
}

}  // namespace

pf::GameObject* MakeRoot(pf::GameObject* parent, const std::string& name, pf::Vec2 size) {
  pf::GameObject* root = MakePlaced(parent, name, {0, 0}, size);
  auto* group = root->AddComponent<pf::CanvasGroup>();
  group->alpha = 0;
  root->transform().SetLocalScale({kHiddenScale, kHiddenScale, 1});
  AddOpenCloseStates(*root->AddComponent<pf::Animator>(), *root);
  return root;
}

void AddOpenCloseStates(pf::Animator& animator, pf::GameObject& root) {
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
    pf::Tweens::Kill(target.Get());
    pf::Tweens::Scale(target->transform(), kHiddenScale, kCloseSeconds).SetEase(pf::Ease::InQuad);
    if (pf::CanvasGroup* g = group()) pf::Tweens::Fade(g, 0.f, kCloseSeconds);
  };
  animator.AddTransition("Open", "Idle").AtExitTime(1);
  animator.SetDefaultState("Open");
}

RoundedPanel* AddPanel(pf::GameObject* root, pf::Color fill) {
  auto* panel = root->AddComponent<RoundedPanel>();
  panel->color = fill;
  panel->cornerRadius = 48;
  panel->borderWidth = 10;
  panel->borderColor = Palette::PanelBorder;
  panel->shadowColor = Palette::Shadow;
  return panel;
}

pf::Text* AddText(pf::GameObject* parent, const std::string& name, const std::string& text, pf::Vec2 center,
                  pf::Vec2 size, float fontSize, pf::Color color, pf::TextAnchor alignment, bool bold) {
  pf::GameObject* o = MakePlaced(parent, name, center, size);
  auto* label = o->AddComponent<pf::Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = color;
  label->alignment = alignment;
  label->bold = bold;
  label->raycastTarget = false;
  return label;
}

pf::Button* AddButton(pf::GameObject* parent, const std::string& name, const std::string& label, pf::Vec2 center,
                      pf::Vec2 size, pf::Color fill, pf::Text** labelOut) {
  pf::GameObject* o = MakePlaced(parent, name, center, size);
  auto* shape = o->AddComponent<RoundedPanel>();
  shape->color = fill;
  shape->cornerRadius = size.y / 2;
  shape->shadowColor = pf::Color{0, 0, 0, 0.25f};
  shape->shadowOffset = {0, -8};
  auto* button = o->AddComponent<pf::Button>();
  button->transition = pf::Selectable::Transition::Scale;
  pf::Text* text = AddText(o, "Label", label, {0, 0}, size, size.y * 0.42f, Palette::Label,
                           pf::TextAnchor::MiddleCenter, true);
  if (labelOut) *labelOut = text;
  return button;
}

pf::Button* AddCloseButton(pf::GameObject* root) {
  pf::Vec2 size = root->GetComponent<pf::RectTransform>()->size();
  constexpr float kSide = 96;
  pf::GameObject* o = MakePlaced(root, "CloseButton", {size.x / 2 - kSide * 0.3f, size.y / 2 - kSide * 0.3f},
                                 {kSide, kSide});
  auto* shape = o->AddComponent<RoundedPanel>();
  shape->color = Palette::Decline;
  shape->cornerRadius = kSide / 2;
  shape->borderWidth = 6;
  shape->borderColor = pf::Color::White();
  auto* button = o->AddComponent<pf::Button>();
  button->transition = pf::Selectable::Transition::Scale;
  AddText(o, "Label", "X", {0, 0}, {kSide, kSide}, 52, Palette::Label, pf::TextAnchor::MiddleCenter, true);
  return button;
}

}  // namespace PopupLook
