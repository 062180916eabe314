#pragma once
// The UI toolkit in one include.
//
//   auto* canvas = pf::GameObject::Create("Canvas");
//   canvas->AddComponent<pf::Canvas>();                 // 1080 x 1920 reference, fits the width
//   auto* panel = pf::CreateUIObject("Panel", canvas);  // centred, 100 x 100
//   panel->GetComponent<pf::RectTransform>()->Stretch();
//   panel->AddComponent<pf::UIImage>()->color = {0, 0, 0, 0.86f};
//   auto* ok = pf::CreateUIObject("OkButton", panel);
//   ok->AddComponent<pf::UIImage>()->sprite = pf::Sprite::FromFile("Sprites/button.png");
//   ok->AddComponent<pf::Button>()->onClick.Add([] { /* ... */ });
//   auto* label = pf::CreateUIObject("Label", ok)->AddComponent<pf::Text>();
//   label->GetComponent<pf::RectTransform>()->Stretch();
//   label->text = "<b>OK</b>";
//
// Frames drive it by themselves (see ui_system.h); tests step a pf::HeadlessRunner and inject
// taps, and read what was drawn through a renderer.
#include "platform/ui/animator.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"
#include "platform/ui/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
