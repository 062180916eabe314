#pragma once
// A stand-in of a live control on another layer. It covers the source's place on the screen and
// draws the source's graphics there, so it looks like the control; a click on it runs the
// source's own click handlers (the source object's, else the first child's that has one), then
// the copy's onClick. Placed above a full-screen graphic that catches rays, it leaves just that
// control usable: the copy takes the press, the blocker every press around it.
//
//   auto* copy = pf::CreateUIObject("Copy", layer)->AddComponent<pf::ControlCopy>();
//   copy->SetSource(okButton);
//   copy->onClick.Add([] { /* the press went through */ });
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

namespace pf {

class ControlCopy : public Graphic, public IPointerClickHandler {
 public:
  // Raised after the source's click handlers ran.
  Event<> onClick;

  // The control to stand in for; the copy moves onto it at once.
  void SetSource(GameObject* source);
  GameObject* source() const { return source_.Get(); }
  // The object whose click handlers a press runs: the source, else the first object below it
  // that handles clicks; null when there is none.
  GameObject* ClickTarget() const;
  // Covers the source's screen rectangle now (the copy follows it every frame anyway).
  void FollowSource();

  void LateUpdate() override;
  // The source's active graphics in hierarchy order, at the source's place and with the alpha of
  // its own canvas groups (times the copy's). Nothing once the source is gone or hidden.
  void Draw(Renderer& renderer, float group_alpha) override;
  // A press while the source is gone or hidden only raises onClick.
  void OnPointerClick(PointerEventData& e) override;

 private:
  Ref<GameObject> source_;
};

}  // namespace pf
