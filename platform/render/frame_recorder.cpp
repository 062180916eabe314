/*
 * Stands in for a renderer while the passes draw: calls are stored as commands, compared with the
 * last played frame and replayed onto the real target on request. Begin starts a recording, the
 * drawing calls fill it, SameAsPlayed compares it, and Play sends it on and swaps it into played_.
 * Text and polygon points lie in shared buffers that commands address by offset and length.
 * Drawing into a render texture is forwarded at once instead, as are queries and texture creation.
 */
#include "platform/render/frame_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/render/text_layout.h"

namespace pf {

namespace {
bool SameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool SameRect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
void PutRect(float* f, const Rect& r) {
  f[0] = r.x;
  f[1] = r.y;
  f[2] = r.width;
  f[3] = r.height;
}
bool SameStyle(const TextStyle& a, const TextStyle& b) {
  return a.size == b.size && SameColor(a.color, b.color) && a.align == b.align && a.valign == b.valign &&
         a.bold == b.bold && a.wrap == b.wrap;
}
}  // namespace

void FrameRecorder::Frame::Reset() {
  commands.clear();
  text.clear();
  points.clear();
  held.clear();
  unheld = false;
}

void FrameRecorder::Begin(Renderer& target, Color clear) {
  target_ = &target;
  UseSerialOf(target);
  recording_.Reset();
  recording_.clear = clear;
  recording_active_ = true;
  target_texture_.reset();
}

// An unheld texture in either frame rules out a match, as its address may by now belong to another
// one. The serial tells apart renderers that reuse an address, and framesBegun shows whether
// another frame was begun on the target since Play, replacing the pixels a skip relies on.
bool FrameRecorder::SameAsPlayed() const {
  if (!target_ || !has_played_ || recording_.unheld || played_.unheld) return false;
  if (played_serial_ != target_->serial() || played_frames_begun_ != target_->framesBegun()) return false;
  return Same(recording_, played_);
}

bool FrameRecorder::Same(const Frame& a, const Frame& b) {
  if (!SameColor(a.clear, b.clear) || a.commands.size() != b.commands.size()) return false;
  for (size_t i = 0; i < a.commands.size(); ++i)
    if (!SameCommand(a, a.commands[i], b, b.commands[i])) return false;
  return true;
}

// Textures are compared by address and version, not by their pixels. A NaN in a compared float
// makes the commands differ, so the frame is drawn rather than skipped.
bool FrameRecorder::SameCommand(const Frame& a, const Command& x, const Frame& b, const Command& y) {
  if (x.op != y.op || x.texture != y.texture || x.texture_version != y.texture_version ||
      x.has_source != y.has_source || !SameColor(x.color, y.color) || x.length != y.length)
    return false;
  for (int k = 0; k < 5; ++k)
    if (x.f[k] != y.f[k]) return false;
  if (x.has_source && !SameRect(x.source, y.source)) return false;
  if (x.op == Op::Text) {
    if (!SameStyle(x.style, y.style)) return false;
    // Offsets may differ between the frames, as an earlier label of another length shifts the text
    // behind it; only the bytes count. The lengths were found equal above, so one length serves
    // both.
    if (std::memcmp(a.text.data() + x.begin, b.text.data() + y.begin, x.length) != 0) return false;
  } else if (x.op == Op::Polygon) {
    for (uint32_t k = 0; k < x.length; ++k) {
      Vec2 p = a.points[x.begin + k], q = b.points[y.begin + k];
      if (p.x != q.x || p.y != q.y) return false;
    }
  }
  return true;
}

// Gives a pixel box around what the command paints, erring on the large side. False means there is
// no usable box, and ChangedRegion then gives up on a partial frame.
bool FrameRecorder::Bounds(const Frame& frame, const Command& c, Rect& box) {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  switch (c.op) {
    case Op::Texture: {
      // Any rotation stays inside the circle through the corners.
      const float reach = 0.5f * std::sqrt(c.f[2] * c.f[2] + c.f[3] * c.f[3]);
      // A 30 x 40 texture has a diagonal of 50, so it reaches 25 pixels from its centre.
      x0 = c.f[0] - reach, x1 = c.f[0] + reach, y0 = c.f[1] - reach, y1 = c.f[1] + reach;
      break;
    }
    case Op::Rect: x0 = c.f[0], y0 = c.f[1], x1 = c.f[0] + c.f[2], y1 = c.f[1] + c.f[3]; break;
    case Op::Circle: x0 = c.f[0] - c.f[2], x1 = c.f[0] + c.f[2], y0 = c.f[1] - c.f[2], y1 = c.f[1] + c.f[2]; break;
    case Op::Line: {
      const float t = c.f[4];
      x0 = std::min(c.f[0], c.f[2]) - t, x1 = std::max(c.f[0], c.f[2]) + t;
      y0 = std::min(c.f[1], c.f[3]) - t, y1 = std::max(c.f[1], c.f[3]) + t;
      break;
    }
    case Op::Polygon: {
      if (!c.length) return false;
      const Vec2 first = frame.points[c.begin];
      x0 = x1 = first.x, y0 = y1 = first.y;
      for (uint32_t k = 1; k < c.length; ++k) {
        const Vec2 p = frame.points[c.begin + k];
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
      break;
    }
    case Op::Text: {
      // Where the lines are laid out, as the renderer places them (they may run past the box).
      const TextStyle& style = c.style;
      // Copied into a buffer kept from call to call: a frame of changed labels allocates nothing.
      static std::string utf8;
      utf8.assign(frame.text, c.begin, c.length);
      const auto layout = text::LayOut(utf8, text::ClampSize(style.size), style.bold, style.wrap ? c.f[2] : 0);
      const float top = c.f[1] + c.f[3];
      // Top of the first line, with y up. A centred text 20 high in a box from 0 to 40 starts at
      // 40 - (40 - 20) / 2 = 30 and ends at 10.
      const float first = style.valign == TextVAlign::Top      ? top
                          : style.valign == TextVAlign::Bottom ? c.f[1] + layout->height
                                                               : top - (c.f[3] - layout->height) / 2;
      float widest = 0;
      for (const text::Line& line : layout->lines) widest = std::max(widest, line.width);
      // Glyphs reach a little past their advance and line box.
      const float m = style.size * 0.25f + 2;
      // Allows for lines wider than the box under any alignment: a box at x 100, 50 wide, with a
      // widest line of 80 gives 70 to 180, and size 20 adds a margin of 7 on both sides.
      x0 = std::min(c.f[0], c.f[0] + c.f[2] - widest) - m, x1 = std::max(c.f[0] + c.f[2], c.f[0] + widest) + m;
      y0 = std::min(c.f[1], first - layout->height) - m, y1 = std::max(top, first) + m;
      break;
    }
    // A changed clip or clear affects the pixels of other commands, so a box of its own would not
    // tell what to repaint.
    case Op::Clear:
    case Op::PushClip:
    case Op::PopClip: return false;
  }
  // Smoothed edges reach a pixel further.
  box = {std::floor(x0) - 2, std::floor(y0) - 2, std::ceil(x1 - x0) + 5, std::ceil(y1 - y0) + 5};
  return true;
}

// Joins the boxes of all commands that differ, at their old and new places, since the old pixels
// must be repainted too. Commands are paired by index, so a different count gives no region. A
// circle of radius 10 moving from (50, 50) to (80, 50) has boxes over x 38 to 63 and 68 to 93,
// both y 38 to 63, which join to {38, 38, 55, 25}.
bool FrameRecorder::ChangedRegion(Rect& region) const {
  if (!target_ || !has_played_ || recording_.unheld || played_.unheld) return false;
  if (played_serial_ != target_->serial() || played_frames_begun_ != target_->framesBegun()) return false;
  if (!SameColor(recording_.clear, played_.clear) || recording_.commands.size() != played_.commands.size())
    return false;
  bool any = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  auto add = [&](const Rect& b) {
    if (!any) {
      x0 = b.x, y0 = b.y, x1 = b.x + b.width, y1 = b.y + b.height;
      any = true;
      return;
    }
    x0 = std::min(x0, b.x), y0 = std::min(y0, b.y);
    x1 = std::max(x1, b.x + b.width), y1 = std::max(y1, b.y + b.height);
  };
  for (size_t i = 0; i < recording_.commands.size(); ++i) {
    const Command& now = recording_.commands[i];
    const Command& then = played_.commands[i];
    if (SameCommand(recording_, now, played_, then)) continue;
    Rect a, b;
    if (!Bounds(recording_, now, a) || !Bounds(played_, then, b)) return false;
    add(a);
    add(b);
  }
  region = any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{0, 0, 0, 0};
  return true;
}

void FrameRecorder::Play() {
  recording_active_ = false;
  if (!target_) return;
  // A pass may have left a render texture as the target; the frame itself belongs on the screen.
  if (target_texture_) {
    target_->SetTarget(nullptr);
    target_texture_.reset();
  }
  Renderer& r = *target_;
  Rect region;
  // Tried only below three quarters of the screen, 1,555,200 of 2,073,600 pixels at 1080 x 1920.
  // BeginFrameIn may still refuse, and then a full frame is begun.
  const bool partial = ChangedRegion(region) && region.width * region.height < 0.75f * r.width() * r.height() &&
                       r.BeginFrameIn(recording_.clear, region);
  if (!partial) r.BeginFrame(recording_.clear);
  // Every command is replayed even for a partial frame, as unchanged shapes may overlap the
  // region.
  for (const Command& c : recording_.commands) {
    switch (c.op) {
      case Op::Clear: r.Clear(c.color); break;
      case Op::Texture:
        r.DrawTexture(*c.texture, {c.f[0], c.f[1]}, {c.f[2], c.f[3]}, c.f[4], c.color,
                      c.has_source ? &c.source : nullptr);
        break;
      case Op::Rect: r.FillRect({c.f[0], c.f[1], c.f[2], c.f[3]}, c.color); break;
      case Op::Circle: r.FillCircle({c.f[0], c.f[1]}, c.f[2], c.color); break;
      case Op::Polygon:
        scratch_points_.assign(recording_.points.begin() + c.begin, recording_.points.begin() + c.begin + c.length);
        r.FillPolygon(scratch_points_, c.color);
        break;
      case Op::Line: r.DrawLine({c.f[0], c.f[1]}, {c.f[2], c.f[3]}, c.f[4], c.color); break;
      case Op::Text:
        scratch_text_.assign(recording_.text, c.begin, c.length);
        r.DrawText(scratch_text_, {c.f[0], c.f[1], c.f[2], c.f[3]}, c.style);
        break;
      case Op::PushClip: r.PushClip({c.f[0], c.f[1], c.f[2], c.f[3]}); break;
      case Op::PopClip: r.PopClip(); break;
    }
  }
  r.EndFrame();
  // The frame just drawn becomes the one to compare with, held textures included; the Reset lets
  // go of those of the frame before it.
  std::swap(recording_, played_);
  recording_.Reset();
  has_played_ = true;
  played_serial_ = r.serial();
  played_frames_begun_ = r.framesBegun();
}

// Leaves the stored frame in place but unused: SameAsPlayed and ChangedRegion both give false, so
// the next Play draws the whole screen.
void FrameRecorder::Forget() { has_played_ = false; }

// The reference holds only until the next Push, which may move the commands; callers fill it in
// straight away.
FrameRecorder::Command& FrameRecorder::Push(Op op) {
  Command& c = recording_.commands.emplace_back();
  c.op = op;
  return c;
}

void FrameRecorder::Hold(const Texture& texture, Command& c) {
  c.texture = &texture;
  c.texture_version = texture.version();
  // Shared ownership keeps the address from being reused while either frame refers to it. A
  // texture without a shared owner cannot be kept, so its frame is marked as never comparable.
  if (auto owned = texture.weak_from_this().lock()) {
    recording_.held.push_back(std::move(owned));
  } else {
    recording_.unheld = true;
  }
}

// ---- Queries go to the real renderer ----

int FrameRecorder::width() const { return target_ ? target_->width() : 0; }
int FrameRecorder::height() const { return target_ ? target_->height() : 0; }
bool FrameRecorder::headless() const { return target_ && target_->headless(); }
int FrameRecorder::targetWidth() const { return Forwarding() ? target_->targetWidth() : width(); }
int FrameRecorder::targetHeight() const { return Forwarding() ? target_->targetHeight() : height(); }

// Play begins and ends the real frame, so a pass calling these changes nothing.
void FrameRecorder::BeginFrame(Color) {}
void FrameRecorder::EndFrame() {}

TexturePtr FrameRecorder::CreateTexture(const Image& image) { return target_ ? target_->CreateTexture(image) : nullptr; }
TexturePtr FrameRecorder::LoadTexture(const std::string& path) { return target_ ? target_->LoadTexture(path) : nullptr; }
TexturePtr FrameRecorder::CreateRenderTexture(int width, int height) {
  return target_ ? target_->CreateRenderTexture(width, height) : nullptr;
}

void FrameRecorder::SetTarget(const TexturePtr& texture) {
  if (!target_) return;
  target_->SetTarget(texture);
  // The new version makes a later recorded draw of this texture differ from the last frame's,
  // though the pointer is the same.
  if (texture) texture->MarkChanged();
  target_texture_ = texture;
}

Vec2 FrameRecorder::MeasureText(const std::string& utf8, const TextStyle& style, float wrap_width) {
  return target_ ? target_->MeasureText(utf8, style, wrap_width) : Vec2{};
}

Image FrameRecorder::ReadPixels() { return target_ ? target_->ReadPixels() : Image{}; }
Image FrameRecorder::ReadTexture(const TexturePtr& render_texture) {
  return target_ ? target_->ReadTexture(render_texture) : Image{};
}

// ---- Drawing is kept, or goes straight to a render texture ----

void FrameRecorder::Clear(Color color) {
  if (Forwarding()) return target_->Clear(color);
  Push(Op::Clear).color = color;
}

void FrameRecorder::DrawTexture(const Texture& texture, Vec2 center, Vec2 size, float rotation_degrees, Color tint,
                                const Rect* source) {
  if (Forwarding()) return target_->DrawTexture(texture, center, size, rotation_degrees, tint, source);
  Command& c = Push(Op::Texture);
  Hold(texture, c);
  c.f[0] = center.x;
  c.f[1] = center.y;
  c.f[2] = size.x;
  c.f[3] = size.y;
  c.f[4] = rotation_degrees;
  c.color = tint;
  if (source) {
    c.has_source = true;
    // Copied, as the caller's rectangle may be gone by the time Play runs.
    c.source = *source;
  }
}

void FrameRecorder::FillRect(const Rect& rect, Color color) {
  if (Forwarding()) return target_->FillRect(rect, color);
  Command& c = Push(Op::Rect);
  PutRect(c.f, rect);
  c.color = color;
}

void FrameRecorder::FillCircle(Vec2 center, float radius, Color color) {
  if (Forwarding()) return target_->FillCircle(center, radius, color);
  Command& c = Push(Op::Circle);
  c.f[0] = center.x;
  c.f[1] = center.y;
  c.f[2] = radius;
  c.color = color;
}

void FrameRecorder::FillPolygon(const std::vector<Vec2>& convex_points, Color color) {
  if (Forwarding()) return target_->FillPolygon(convex_points, color);
  Command& c = Push(Op::Polygon);
  c.begin = static_cast<uint32_t>(recording_.points.size());
  c.length = static_cast<uint32_t>(convex_points.size());
  recording_.points.insert(recording_.points.end(), convex_points.begin(), convex_points.end());
  c.color = color;
}

void FrameRecorder::DrawLine(Vec2 a, Vec2 b, float thickness, Color color) {
  if (Forwarding()) return target_->DrawLine(a, b, thickness, color);
  Command& c = Push(Op::Line);
  c.f[0] = a.x;
  c.f[1] = a.y;
  c.f[2] = b.x;
  c.f[3] = b.y;
  c.f[4] = thickness;
  c.color = color;
}

void FrameRecorder::DrawText(const std::string& utf8, const Rect& box, const TextStyle& style) {
  if (Forwarding()) return target_->DrawText(utf8, box, style);
  Command& c = Push(Op::Text);
  // Taken before the append, so it marks where this text starts. An offset stays right when the
  // buffer grows, which a pointer would not.
  c.begin = static_cast<uint32_t>(recording_.text.size());
  c.length = static_cast<uint32_t>(utf8.size());
  recording_.text += utf8;
  PutRect(c.f, box);
  c.style = style;
  c.color = style.color;
}

void FrameRecorder::PushClip(const Rect& rect) {
  if (Forwarding()) return target_->PushClip(rect);
  PutRect(Push(Op::PushClip).f, rect);
}

void FrameRecorder::PopClip() {
  if (Forwarding()) return target_->PopClip();
  Push(Op::PopClip);
}

}  // namespace pf
