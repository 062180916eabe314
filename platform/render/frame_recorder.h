#pragma once
// Records what the passes of a frame draw, so that DrawPasses can tell a frame that shows exactly
// what the last one showed and skip it: nothing is drawn and nothing presented.
//
// The recorder stands in for the real renderer during the passes: queries (sizes, text measures,
// texture creation, reading pixels) go straight to it, drawing into the frame is kept as a list of
// commands. Drawing into a render texture goes straight to the real renderer too, and marks the
// texture as changed, so a frame that shows it is drawn again. The command lists keep their
// memory from frame to frame: recording a frame allocates nothing once it has been seen.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/renderer.h"

namespace pf {

class FrameRecorder final : public Renderer {
 public:
  FrameRecorder() = default;

  // Starts recording a frame for the target, cleared to the colour.
  void Begin(Renderer& target, Color clear);
  // True when the frame recorded since Begin draws exactly what the last played frame drew on
  // the same renderer, and nothing else was drawn there since.
  bool SameAsPlayed() const;
  // Draws the recorded frame on the target (BeginFrame, the commands, EndFrame); when it differs
  // from the last played frame in a part of the screen only, that part alone (BeginFrameIn).
  void Play();
  // What the recorded frame changes from the last played one: false when the whole frame must be
  // drawn, else the region holding every command that differs, as drawn now and as drawn then.
  bool ChangedRegion(Rect& region) const;
  // The next frame is played whatever it holds.
  void Forget();
  // Commands in the frame being recorded (tests).
  size_t commandCount() const { return recording_.commands.size(); }

  int width() const override;
  int height() const override;
  bool headless() const override;
  void BeginFrame(Color clear) override;
  void EndFrame() override;
  TexturePtr CreateTexture(const Image& image) override;
  TexturePtr LoadTexture(const std::string& path) override;
  TexturePtr CreateRenderTexture(int width, int height) override;
  void SetTarget(const TexturePtr& target) override;
  void DrawTexture(const Texture& texture, Vec2 center, Vec2 size, float rotation_degrees, Color tint,
                   const Rect* source = nullptr) override;
  void FillRect(const Rect& rect, Color color) override;
  void FillCircle(Vec2 center, float radius, Color color) override;
  void FillPolygon(const std::vector<Vec2>& convex_points, Color color) override;
  void DrawLine(Vec2 a, Vec2 b, float thickness, Color color) override;
  void DrawText(const std::string& utf8, const Rect& box, const TextStyle& style) override;
  Vec2 MeasureText(const std::string& utf8, const TextStyle& style, float wrap_width = 0) override;
  void PushClip(const Rect& rect) override;
  void PopClip() override;
  Image ReadPixels() override;
  void Clear(Color color) override;
  int targetWidth() const override;
  int targetHeight() const override;
  Image ReadTexture(const TexturePtr& render_texture) override;
  bool inFrame() const override { return recording_active_; }

 private:
  enum class Op : uint8_t { Clear, Texture, Rect, Circle, Polygon, Line, Text, PushClip, PopClip };
  struct Command {
    Op op = Op::Clear;
    bool has_source = false;
    const Texture* texture = nullptr;
    uint64_t texture_version = 0;
    float f[5] = {0, 0, 0, 0, 0};  // centre and size and rotation; a rectangle; a line and its thickness
    Rect source;
    Color color;
    TextStyle style;
    uint32_t begin = 0, length = 0;  // text bytes or polygon points in the frame's pools
  };
  struct Frame {
    std::vector<Command> commands;
    std::string text;
    std::vector<Vec2> points;
    std::vector<std::shared_ptr<const Texture>> held;  // keeps drawn textures (and their addresses)
    bool unheld = false;  // a texture without an owner was drawn: the frame can't be compared
    Color clear;
    void Reset();
  };
  static bool Same(const Frame& a, const Frame& b);
  static bool SameCommand(const Frame& a, const Command& x, const Frame& b, const Command& y);
  // The pixels a command may touch; false for one that reaches past any bound (a clear, a clip).
  static bool Bounds(const Frame& frame, const Command& c, Rect& box);
  bool Forwarding() const { return target_texture_ != nullptr; }
  Command& Push(Op op);
  void Hold(const Texture& texture, Command& c);

  Renderer* target_ = nullptr;
  bool recording_active_ = false;
  TexturePtr target_texture_;  // a render texture being drawn into (straight to the target)
  Frame recording_, played_;
  bool has_played_ = false;
  uint64_t played_serial_ = 0;
  uint64_t played_frames_begun_ = 0;
  std::vector<Vec2> scratch_points_;
  std::string scratch_text_;
};

}  // namespace pf
