#pragma once
// Small display components: a UI animation replayed at intervals, a text with cycling dots, a
// ring of circles with one moving highlight, and a logger of rectangle size changes.
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/animator.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

// Plays an animator state every animationCoolDown seconds while enabled (first play one
// cool-down after enabling).
class AutoShakeUI : public pf::Component {
 public:
  pf::Ref<pf::Animator> animator;
  std::string animationName;
  float animationCoolDown = 1;
  pf::RoutineHandle autoAnimation;

  void OnEnable() override;
  void OnDisable() override;

 private:
  pf::Routine AutoAnimation();
};

// A text followed by 0 to maxDotCount dots, one more every waitPeriod seconds.
class WaitingTextController : public pf::Component {
 public:
  pf::Ref<pf::Text> waitingText;
  float waitPeriod = 1;
  int maxDotCount = 3;
  std::string originText;
  float timeCount = 0;
  int dotCount = 0;

  // Shows mainText without dots and shows the object.
  void Init(const std::string& mainText);
  void Update() override;
};

// Moves a gray highlight round a ring of white circles, one step every changeCirclePeriod.
class LoadingPanel : public pf::Component {
 public:
  std::vector<pf::Ref<pf::UIImage>> circleImages;
  float changeCirclePeriod = 0.1f;
  int currentCircleIdx = 0;
  float timeCount = 0;

  void Update() override;
};

// Logs the size of its rectangle whenever its dimensions change (layout debugging).
class RectChangeDetector : public pf::Component, public pf::IRectTransformDimensionsChangeHandler {
 public:
  void Awake() override;
  void OnRectTransformDimensionsChange() override;

 private:
  pf::Ref<pf::RectTransform> rect_;
};
