/*
 * Lets tests build UI trees from boxes placed by their lower-left corner, run frames without a
 * window and inspect the outcome. A test on UiTest makes a canvas, adds elements, steps the runner
 * and reads the objects back. To check drawing, it also makes a RecordingRenderer current and
 * attaches the draw passes before stepping, as the fixture does neither; the calls are then
 * fetched by kind with Of(). The list is emptied at the start of each frame, so after several
 * steps it holds the last frame only.
 */
#pragma once
// Shared set-up for the UI tests: a headless engine, a 1080 x 1920 screen, and a renderer that
// records what is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/draw_passes.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui.h"

namespace uitest {

// Carries a size and no pixels, which is enough for code that only lays out or records a picture.
class FakeTexture : public pf::Texture {
 public:
  FakeTexture(int w, int h) : w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }

 private:
  int w_, h_;
};

// One record serves every kind of call, and fields a kind does not use keep their defaults. The
// recorder fills it by position, so the order of the first four fields must stay as it is.
struct DrawCall {
  std::string kind;  // "texture", "rect", "circle", "polygon", "line", "text", "push", "pop"
  pf::Rect rect;     // rect, clip, text box; texture: centre +- size / 2
  pf::Color color;
  std::string text;
  std::vector<pf::Vec2> points;
  pf::Rect source;
  float size = 0;  // text size
  bool bold = false;
};

// Records draw calls; text measures like the toolkit's own fallback (half the size per
// character, one size per line).
class RecordingRenderer : public pf::Renderer {
 public:
  std::vector<DrawCall> calls;
  int w = 1080, h = 1920;

  int width() const override { return w; }
  int height() const override { return h; }
  bool headless() const override { return true; }
  void BeginFrame(pf::Color) override { calls.clear(); }
  void EndFrame() override {}
  pf::TexturePtr CreateTexture(const pf::Image& image) override {
    return std::make_shared<FakeTexture>(image.width, image.height);
  }
  pf::TexturePtr LoadTexture(const std::string&) override { return nullptr; }
  pf::TexturePtr CreateRenderTexture(int width, int height) override {
    return std::make_shared<FakeTexture>(width, height);
  }
  void SetTarget(const pf::TexturePtr&) override {}
  void DrawTexture(const pf::Texture&, pf::Vec2 center, pf::Vec2 size, float, pf::Color tint,
                   const pf::Rect* source) override {
    // The centre is turned into a lower corner so that textures compare like rectangles: centre
    // (50, 50) and size (20, 10) give (40, 45, 20, 10).
    DrawCall c{"texture", {center.x - size.x / 2, center.y - size.y / 2, size.x, size.y}, tint};
    // The source is copied because the pointer may not outlive the call; without one the field
    // stays a default rectangle.
    if (source) c.source = *source;
    calls.push_back(c);
  }
  void FillRect(const pf::Rect& rect, pf::Color color) override { calls.push_back({"rect", rect, color}); }
  void FillCircle(pf::Vec2 center, float radius, pf::Color color) override {
    calls.push_back({"circle", {center.x - radius, center.y - radius, 2 * radius, 2 * radius}, color});
  }
  void FillPolygon(const std::vector<pf::Vec2>& points, pf::Color color) override {
    DrawCall c{"polygon", {}, color};
    c.points = points;
    calls.push_back(c);
  }
  void DrawLine(pf::Vec2, pf::Vec2, float, pf::Color color) override { calls.push_back({"line", {}, color}); }
  void DrawText(const std::string& utf8, const pf::Rect& box, const pf::TextStyle& style) override {
    DrawCall c{"text", box, style.color, utf8};
    c.size = style.size;
    c.bold = style.bold;
    calls.push_back(c);
  }
  pf::Vec2 MeasureText(const std::string& utf8, const pf::TextStyle& style, float) override {
    int n = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are skipped, so a two-byte letter
    // counts once. Three characters at size 20 measure 30 by 20.
    for (unsigned char ch : utf8)
      if ((ch & 0xC0) != 0x80) ++n;
    return {0.5f * style.size * static_cast<float>(n), style.size};
  }
  // Clips go into the same list as the drawing, so a test can see which calls fall between a push
  // and its pop.
  void PushClip(const pf::Rect& rect) override { calls.push_back({"push", rect, {}}); }
  void PopClip() override { calls.push_back({"pop", {}, {}}); }
  pf::Image ReadPixels() override { return {}; }

  // Returns copies in drawing order, which stay valid when the next frame clears the list.
  std::vector<DrawCall> Of(const std::string& kind) const {
    std::vector<DrawCall> out;
    for (auto& c : calls)
      if (c.kind == kind) out.push_back(c);
    return out;
  }
};

class UiTest : public ::testing::Test {
 protected:
  // A derived fixture with its own SetUp must call this one. The screen size is shared by the
  // whole process, so a value left by an earlier test would otherwise carry over.
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::UiSystem::SetScreenSize({1080, 1920});
  }

  // A root canvas at the reference resolution: one canvas unit is one pixel.
  pf::GameObject* MakeCanvas(int order = 0, const std::string& name = "Canvas") {
    pf::GameObject* o = pf::GameObject::Create(name);
    o->AddComponent<pf::Canvas>()->sortingOrder = order;
    return o;
  }

  // An element whose lower-left corner sits at pos from its parent's lower-left corner.
  pf::GameObject* Box(pf::GameObject* parent, const std::string& name, pf::Vec2 pos, pf::Vec2 size) {
    pf::GameObject* o = pf::CreateUIObject(name, parent);
    auto* rt = o->GetComponent<pf::RectTransform>();
    // With anchors and pivot all at the lower-left corner, the anchored position is the distance
    // between the two corners and the size delta is the full size.
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return o;
  }

  pf::GameObject* ImageBox(pf::GameObject* parent, const std::string& name, pf::Vec2 pos, pf::Vec2 size) {
    pf::GameObject* o = Box(parent, name, pos, size);
    o->AddComponent<pf::UIImage>();
    return o;
  }

  static pf::RectTransform* RT(pf::GameObject* o) { return o->GetComponent<pf::RectTransform>(); }

  pf::HeadlessRunner runner;
};

}  // namespace uitest
