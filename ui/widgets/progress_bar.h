#pragma once
// Progress bars.
//
// Orvik::UI::ProgressBar shows a value between a minimum and a maximum as the fill amount of its
// mask image; changes can be tweened (linear, the start value shown at once). Its subclass
// Orvik::UI::SegmentedProgressBar can give each segment between given bounds an equal share of
// the bar. Orvik::View::ProgressBar shows a ratio as the horizontal scale of a content object and
// animates increases that may wrap past full.
#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/graphic.h"

namespace Orvik::UI {

class ProgressBar : public pf::Component {
 public:
  using Callback = std::function<void()>;

  float minimum = 0;
  float maximum = 1;
  float current = 0;
  pf::Ref<pf::UIImage> mask;  // its fill amount is the shown ratio
  pf::Ref<pf::UIImage> fill;  // the coloured fill graphic
  pf::Color fillColor = pf::Color::White();

  // (progress - minimum) / (maximum - minimum), not clamped; 0 when the range is empty.
  virtual float GetProgressRatio(float progress);
  // Shows progress at once and stores it as current.
  virtual void UpdateProgress(float progress);

  void Init(float progress, float maximum, float minimum);
  void Init(pf::Color color, float progress, float maximum, float minimum);
  // Stores the range and fills from 0 to the progress over 0.5 s; current is left as it is.
  void InitWithFillFromZero(float progress, float maximum, float minimum);
  // Fills from one value to another over 0.5 s; current is left as it is.
  void MoveFill(float from, float to);
  // Fills from current to progress; current is left as it is.
  void UpdateProgressWithAnimation(float progress, float animationTime, Callback callback = nullptr);
  // Shows a ratio at once; current becomes the value it stands for.
  void UpdateRatio(float ratio);
  // Fills from the ratio of current to ratio; current is left as it is.
  void UpdateRatioWithAnimation(float ratio, float animationTime, Callback callback = nullptr);
  // Fills from fromRatio to toRatio; current becomes the value of toRatio at once.
  void UpdateRatioWithAnimation(float fromRatio, float toRatio, float animationTime, Callback callback);
  // Colours the fill graphic (fillColor keeps the colour given to Init).
  void SetFillColor(pf::Color color);

  // A range with maximum == minimum shows nothing: the fill is left as it is.
  bool HasRange() const { return maximum != minimum; }

 protected:
  // Sets the fill at once; a missing mask is skipped.
  void SetFill(float ratio);

 private:
  // Tweens the mask's fill amount; `from` is shown at once.
  void TweenFill(float from, float to, float duration, Callback callback);
  // False (with a warning) when the range is empty; the callback then runs at once.
  bool CheckRange(const char* operation, const Callback& callback = nullptr);
};

class SegmentedProgressBar : public ProgressBar {
 public:
  bool isEvenlyDistributed = false;
  std::vector<float> segments;  // upper bounds, ascending; the last one normally equals maximum

  // With evenly distributed segments, each segment takes an equal share of the bar; otherwise
  // (or without segments) the plain linear ratio.
  float GetProgressRatio(float progress) override;
};

}  // namespace Orvik::UI

namespace Orvik::View {

class ProgressBar : public pf::Component {
 public:
  using Callback = std::function<void()>;

  pf::Transform* progressContentT = nullptr;  // its horizontal scale is the shown ratio
  pf::RoutineHandle increaseCoroutine;

  // Scale (ratio, 1, 0) at once.
  void SetRatio(float ratio);
  // Animates the scale to ratio over duration. Below the current scale, it first fills to full,
  // calls progressFullAction, starts again from 0 and goes on to ratio, both legs at one speed.
  // A running increase is cut where it stands.
  void IncreaseToRatio(float ratio, float duration, Callback progressFullAction = nullptr);

 private:
  pf::Routine Increase(float ratio, float duration, Callback progressFullAction);
  pf::Ref<pf::GameObject> ContentObject() const;
};

}  // namespace Orvik::View
