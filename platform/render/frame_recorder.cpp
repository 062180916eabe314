#include "platform/render/frame_recorder.h"

#include <cstring>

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

bool FrameRecorder::SameAsPlayed() const {
  if (!target_ || !has_played_ || recording_.unheld || played_.unheld) return false;
  if (played_serial_ != target_->serial() || played_frames_begun_ != target_->framesBegun()) return false;
  return Same(recording_, played_);
}

bool FrameRecorder::Same(const Frame& a, const Frame& b) {
  if (!SameColor(a.clear, b.clear) || a.commands.size() != b.commands.size()) return false;
  for (size_t i = 0; i < a.commands.size(); ++i) {
    const Command& x = a.commands[i];
    const Command& y = b.commands[i];
    if (x.op != y.op || x.texture != y.texture || x.texture_version != y.texture_version ||
        x.has_source != y.has_source || !SameColor(x.color, y.color) || x.length != y.length)
      return false;
    for (int k = 0; k < 5; ++k)
      if (x.f[k] != y.f[k]) return false;
    if (x.has_source && !SameRect(x.source, y.source)) return false;
    if (x.op == Op::Text) {
      if (!SameStyle(x.style, y.style)) return false;
      if (std::memcmp(a.text.data() + x.begin, b.text.data() + y.begin, x.length) != 0) return false;
    } else if (x.op == Op::Polygon) {
      for (uint32_t k = 0; k < x.length; ++k) {
        Vec2 p = a.points[x.begin + k], q = b.points[y.begin + k];
        if (p.x != q.x || p.y != q.y) return false;
      }
    }
  }
  return true;
}

void FrameRecorder::Play() {
  recording_active_ = false;
  if (!target_) return;
  if (target_texture_) {
    target_->SetTarget(nullptr);
    target_texture_.reset();
  }
  Renderer& r = *target_;
  r.BeginFrame(recording_.clear);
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
  std::swap(recording_, played_);
  recording_.Reset();
  has_played_ = true;
  played_serial_ = r.serial();
  played_frames_begun_ = r.framesBegun();
}

void FrameRecorder::Forget() { has_played_ = false; }

FrameRecorder::Command& FrameRecorder::Push(Op op) {
  Command& c = recording_.commands.emplace_back();
  c.op = op;
  return c;
}

void FrameRecorder::Hold(const Texture& texture, Command& c) {
  c.texture = &texture;
  c.texture_version = texture.version();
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
