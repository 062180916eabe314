#pragma once
// The SDL2 implementation of pf::Renderer shared by the window and the off-screen back-ends.
// Platform-internal: game code uses renderer.h.
//
// Off-screen, everything is drawn straight into an RGBA surface by SDL's software renderer. In a
// window, the frame is drawn into a game-sized target texture and, at EndFrame, copied scaled into
// the letterboxed area of the window; both back-ends therefore produce the same pixels.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/renderer.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Window;

namespace pf {

namespace detail {
struct RendererLife {
  SDL_Renderer* renderer = nullptr;  // null once the renderer is gone
  uint64_t serial = 0;
};

class SdlTexture final : public Texture {
 public:
  SdlTexture(std::shared_ptr<RendererLife> life, SDL_Texture* texture, int w, int h, bool target)
      : life_(std::move(life)), texture_(texture), width_(w), height_(h), target_(target) {}
  ~SdlTexture() override;
  int width() const override { return width_; }
  int height() const override { return height_; }
  bool valid() const override { return life_->renderer != nullptr; }
  SDL_Texture* handle() const { return life_->renderer ? texture_ : nullptr; }
  bool isTarget() const { return target_; }
  uint64_t owner() const { return life_->serial; }
  // Every texel is opaque: drawn upright and untinted in alpha, it is a plain copy.
  bool opaque() const { return opaque_; }
  void SetOpaque(bool opaque) { opaque_ = opaque; }

 private:
  std::shared_ptr<RendererLife> life_;
  SDL_Texture* texture_;
  int width_, height_;
  bool target_;
  bool opaque_ = false;
};
}  // namespace detail

class SdlRenderer final : public Renderer {
 public:
  // Off-screen: a software renderer over a new surface.
  static std::unique_ptr<SdlRenderer> CreateOffscreen(int width, int height);
  // In a window: takes ownership of the SDL renderer; width and height are the game screen.
  static std::unique_ptr<SdlRenderer> CreateForWindow(SDL_Window* window, SDL_Renderer* renderer, int width,
                                                      int height);
  ~SdlRenderer() override;

  int width() const override { return width_; }
  int height() const override { return height_; }
  bool headless() const override { return surface_ != nullptr; }

  void BeginFrame(Color clear) override;
  bool BeginFrameIn(Color clear, const Rect& region) override;
  Rect lastDrawnRegion() const override { return last_region_; }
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
  int targetWidth() const override { return target_w_; }
  int targetHeight() const override { return target_h_; }
  Image ReadTexture(const TexturePtr& render_texture) override;
  bool inFrame() const override { return in_frame_; }

  // Window back-end: copies the finished frame into the letterboxed area and presents it (again).
  void Present();
  // The letterboxed game area in output pixels (origin top-left), for the current output size.
  Rect Letterbox() const;
  bool accelerated() const { return accelerated_; }

 private:
  SdlRenderer() = default;
  bool Init();
  void ApplyClip();
  void Geometry(const std::vector<struct SdlVertexData>& vertices, const std::vector<int>& indices);
  void FillConvex(const std::vector<Vec2>& points, Color color);
  void FillCircleGeometry(Vec2 center, float radius, Color color);
  TexturePtr CircleTexture(int radius_eighths, int qx, int qy, int extent);
  static constexpr float kLargestCachedCircle = 160;
  static constexpr int kLargestScaledCopy = 512 * 512;
  // A picture scaled once to a size it is drawn at again and again (software back-ends).
  SDL_Texture* ScaledCopy(const detail::SdlTexture& texture, const struct SDL_Rect* source, int sw, int sh, int w, int h);
  float FlipY(float y) const { return static_cast<float>(target_h_) - y; }
  SDL_Texture* DefaultTarget() const { return frame_; }
  TexturePtr TextTexture(const std::string& key, int font, int size, const std::string& run, Color color);
  void TrimTextCache();
  Image ReadCurrentTarget();
  void ReadCurrentTargetInto(Image& image);

  SDL_Window* window_ = nullptr;      // not owned
  SDL_Renderer* renderer_ = nullptr;  // owned
  SDL_Surface* surface_ = nullptr;    // off-screen frame
  SDL_Texture* frame_ = nullptr;      // window frame
  std::shared_ptr<detail::RendererLife> life_;
  int width_ = 0, height_ = 0;
  int target_w_ = 0, target_h_ = 0;
  TexturePtr target_;
  bool in_frame_ = false;
  bool accelerated_ = false;
  Image last_frame_;
  bool has_frame_ = false;   // last_frame_ holds the last finished frame
  bool keep_frames_ = false; // someone reads frames: copy each finished one

  struct ClipRect {
    int x, y, w, h;  // SDL coordinates of the current target
  };
  std::vector<ClipRect> clips_;
  // A frame drawn only in a region: every clip lies inside it, clears fill it alone.
  bool partial_ = false;
  ClipRect region_{0, 0, 0, 0};
  // The frame target holds the last finished frame, as presented in that window box.
  bool frame_kept_ = false;
  Rect presented_box_{};
  Rect last_region_{};
  ClipRect ToClip(const Rect& rect) const;
  std::vector<ClipRect> saved_frame_clips_;  // the frame's clips while a render texture is the target

  struct CachedText {
    TexturePtr texture;
    long long last_used = 0;
  };
  std::unordered_map<std::string, CachedText> text_cache_;
  std::unordered_map<uint32_t, CachedText> circle_cache_;  // discs by radius and centre offset
  struct ScaledKey {
    const void* texture;
    int sx, sy, sw, sh, w, h;
    bool operator==(const ScaledKey&) const = default;
  };
  struct ScaledKeyHash {
    size_t operator()(const ScaledKey& k) const;
  };
  struct ScaledEntry {
    std::weak_ptr<const Texture> source;
    TexturePtr texture;  // null until drawn at this size in a second frame
    long long last_used = 0, first_seen = 0;
  };
  std::unordered_map<ScaledKey, ScaledEntry, ScaledKeyHash> scaled_cache_;
  std::string text_key_;
  // Reused from shape to shape, so drawing allocates nothing once they have grown.
  std::vector<struct SdlVertexData> vertex_scratch_;
  std::vector<SDL_Vertex> sdl_vertices_;
  std::vector<int> index_scratch_;
  std::vector<Vec2> point_scratch_, line_scratch_;
  long long frame_count_ = 0;
  bool warned_foreign_texture_ = false;
};

}  // namespace pf
