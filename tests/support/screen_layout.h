#pragma once
// Where things sit on a screen of the window's size, read from the UI objects: an off-screen
// renderer of the game's window size (so text is measured with the font the player sees), the
// screen rectangle of an object or of a label's laid-out text, the inside of a sliced frame, a
// drag, and how well a drawn text stands out from what is behind it.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "platform/core/input.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/runner.h"
#include "platform/render/renderer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace ScreenLayout {

// The window the player opens: 540 x 960 pixels.
constexpr int kWidth = 540, kHeight = 960;

// Makes an off-screen renderer of the window's size the current one while it lives.
class WindowSizedRenderer {
 public:
  WindowSizedRenderer() : renderer_(pf::CreateOffscreenRenderer(kWidth, kHeight)) {
    pf::SetCurrentRenderer(renderer_.get());
  }
  ~WindowSizedRenderer() { pf::SetCurrentRenderer(nullptr); }
  bool ok() const { return renderer_ != nullptr; }
  pf::Renderer& renderer() { return *renderer_; }

 private:
  std::unique_ptr<pf::Renderer> renderer_;
};

inline pf::Rect Bounds(pf::Vec2 lo, pf::Vec2 hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }

// An object's rectangle on the screen, in pixels (origin lower-left).
inline pf::Rect ScreenRect(const pf::GameObject* object) {
  const auto* rt = object->GetComponent<pf::RectTransform>();
  const auto corners = rt->GetWorldCorners();
  pf::Vec2 lo{corners[0].x, corners[0].y}, hi = lo;
  for (const auto& c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return Bounds(lo, hi);
}

inline pf::Vec2 ScreenCenter(const pf::GameObject* object) { return ScreenRect(object).Center(); }

// The rectangle the label's shown text takes on the screen (the lines it draws, trailing blanks
// left out); empty when it shows nothing.
inline pf::Rect TextScreenRect(pf::Text* label) {
  const pf::Text::Layout& layout = label->GetLayout();
  if (layout.pieces.empty()) return {};
  pf::Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  for (const auto& span : layout.pieces) {
    const pf::Rect& box = span.box;
    // A span's box holds its trailing blanks; the shown glyphs end before them.
    const size_t end = span.text.find_last_not_of(' ');
    const float shown = end == std::string::npos ? 0 : box.width * static_cast<float>(end + 1) / span.text.size();
    for (pf::Vec2 local : {pf::Vec2{box.x, box.y}, pf::Vec2{box.x + shown, box.y + box.height}}) {
      pf::Vec3 w = label->transform().TransformPoint({local.x, local.y, 0});
      lo = {std::min(lo.x, w.x), std::min(lo.y, w.y)};
      hi = {std::max(hi.x, w.x), std::max(hi.y, w.y)};
    }
  }
  return Bounds(lo, hi);
}

// The inside of a frame drawn with the game's sliced panel and button art, on the screen: the
// art's rim (its transparent margin and its border) is 18 canvas units at the sides, 20 at the top
// and 23 at the bottom (the shadow's side).
inline pf::Rect FrameInside(const pf::GameObject* frame) {
  const pf::Rect r = ScreenRect(frame);
  const auto* rt = frame->GetComponent<pf::RectTransform>();
  const pf::Vec2 size = rt->rect().width > 0 ? pf::Vec2{rt->rect().width, rt->rect().height} : pf::Vec2{1, 1};
  const float sx = r.width / size.x, sy = r.height / size.y;  // pixels per canvas unit
  return {r.x + 18 * sx, r.y + 23 * sy, r.width - 36 * sx, r.height - 43 * sy};
}

inline bool Inside(const pf::Rect& inner, const pf::Rect& outer, float slack = 0.5f) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
         inner.x + inner.width <= outer.x + outer.width + slack && inner.y + inner.height <= outer.y + outer.height + slack;
}

inline bool Overlap(const pf::Rect& a, const pf::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

inline std::string Describe(const pf::Rect& r) {
  return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + " " + std::to_string(r.width) + " x " +
         std::to_string(r.height) + "]";
}

// A press at a point, a move of delta over frames, and the release, one frame each.
inline void Drag(pf::HeadlessRunner& runner, pf::Vec2 from, pf::Vec2 delta, int frames) {
  pf::Input::InjectPointerDown(from);
  runner.Step();
  for (int i = 1; i <= frames; ++i) {
    pf::Input::InjectPointerMove(from + delta * (static_cast<float>(i) / static_cast<float>(frames)));
    runner.Step();
  }
  pf::Input::InjectPointerUp(from + delta);
  runner.Step();
}

// The contrast ratio (1 to 21, as for readable text on screens) between the colour behind a text and
// the text's own, in the last drawn frame within the text's screen rectangle: the commonest colour
// there is taken as the background, the one farthest from it in brightness as the text.
inline float TextContrast(const pf::Image& frame, const pf::Rect& text) {
  auto luminance = [](pf::Color c) {
    auto channel = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
  };
  std::map<uint32_t, int> counts;
  const int x0 = std::max(0, static_cast<int>(text.x)), x1 = std::min(frame.width, static_cast<int>(text.x + text.width));
  const int y0 = std::max(0, static_cast<int>(text.y)), y1 = std::min(frame.height, static_cast<int>(text.y + text.height));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ++counts[frame.At(x, frame.height - 1 - y) | 0xFFu];
  if (counts.empty()) return 1;
  const uint32_t background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  const float lb = luminance(pf::Image::Unpack(background));
  float far = lb;
  for (const auto& [pixel, n] : counts) {
    const float l = luminance(pf::Image::Unpack(pixel));
    if (std::fabs(l - lb) > std::fabs(far - lb)) far = l;
  }
  return (std::max(lb, far) + 0.05f) / (std::min(lb, far) + 0.05f);
}

}  // namespace ScreenLayout
