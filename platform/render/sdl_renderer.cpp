/*
 * Draws frames through an SDL_Renderer, either onto a surface in memory or into a game-sized frame
 * texture that EndFrame copies, letterboxed, to the window. Callers give coordinates with y up;
 * the drawing methods flip them and issue texture copies, rectangle fills or triangles. The render
 * target, the clip stack and the region of a partial frame are shared state, so code that borrows
 * SDL's target puts it back and calls ApplyClip. BeginFrame and BeginFrameIn advance the frame
 * count by which the text, disc and scaled-picture caches age their entries.
 */
#include "platform/render/sdl_renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/render/text_layout.h"

namespace pf {

// One corner of a triangle. SDL blends the corner colours across the triangle, so corners with
// zero alpha next to solid ones give a shape its soft edge.
struct SdlVertexData {
  float x, y;  // SDL coordinates
  Color color;
};

namespace {
std::atomic<uint64_t> g_serial{0};
Renderer* g_current = nullptr;

// NaN and negative values become 0 and anything above 1 stops at 255, so the cast to Uint8 cannot
// wrap round.
Uint8 Byte(float v) {
  if (!(v >= 0)) v = 0;
  if (v > 1) v = 1;
  return static_cast<Uint8>(std::lround(v * 255.f));
}

// A path that exists as given wins over one under the assets. When neither exists the path comes
// back unchanged, and the loader then reports the failure. The error_code overloads keep a file
// system error from throwing.
std::string ResolvePath(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return path;
  std::string under_assets = Resources::PathOf(path);
  if (std::filesystem::exists(under_assets, ec)) return under_assets;
  return path;
}
}  // namespace

// The counter is raised before it is read, so the first renderer gets serial 1.
Renderer::Renderer() : serial_(++g_serial) {}

// The counter is shared by all textures, so two marks do not give the same version even on
// different textures. A texture that was never marked stays at 0.
void Texture::MarkChanged() {
  static uint64_t changes = 0;
  version_ = ++changes;
}
// Only the current renderer clears the pointer: destroying an older one must not unset the one
// that took its place.
Renderer::~Renderer() {
  if (g_current == this) g_current = nullptr;
}

Renderer* CurrentRenderer() { return g_current; }
void SetCurrentRenderer(Renderer* renderer) { g_current = renderer; }

std::unique_ptr<Renderer> CreateOffscreenRenderer(int width, int height) {
  return SdlRenderer::CreateOffscreen(width, height);
}

// The life record is shared with the renderer and can outlive it. Once its renderer pointer is
// null, SDL has freed the texture together with the renderer, and destroying it again would touch
// freed memory.
detail::SdlTexture::~SdlTexture() {
  if (life_->renderer && texture_) SDL_DestroyTexture(texture_);
}

// ---- Creation ----

std::unique_ptr<SdlRenderer> SdlRenderer::CreateOffscreen(int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    Log::Error("render: bad off-screen size " + std::to_string(width) + "x" + std::to_string(height));
    return nullptr;
  }
  // From here on, an early return runs the destructor, which frees whatever was made so far; that
  // is why it tests each member before releasing it.
  std::unique_ptr<SdlRenderer> r(new SdlRenderer());
  r->width_ = width;
  r->height_ = height;
  // This pixel format matches Image's 0xRRGGBBAA words, which lets ReadCurrentTargetInto copy rows
  // without converting them.
  r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA8888);
  if (!r->surface_) {
    Log::Error(std::string("render: cannot make the off-screen surface: ") + SDL_GetError());
    return nullptr;
  }
  r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
  if (!r->renderer_) {
    Log::Error(std::string("render: cannot make the software renderer: ") + SDL_GetError());
    return nullptr;
  }
  if (!r->Init()) return nullptr;
  return r;
}

std::unique_ptr<SdlRenderer> SdlRenderer::CreateForWindow(SDL_Window* window, SDL_Renderer* renderer, int width,
                                                          int height) {
  // The SDL renderer is owned from here on: the destructor destroys it, also when a later step
  // fails and null is returned. The window is only referred to and stays the caller's.
  std::unique_ptr<SdlRenderer> r(new SdlRenderer());
  r->window_ = window;
  r->renderer_ = renderer;
  r->width_ = width;
  r->height_ = height;
  r->frame_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!r->frame_) {
    Log::Error(std::string("render: cannot make the frame texture: ") + SDL_GetError());
    return nullptr;
  }
  // With blending off, presenting replaces the window's pixels, whatever alpha the drawing left in
  // the frame texture.
  SDL_SetTextureBlendMode(r->frame_, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(r->frame_, SDL_ScaleModeLinear);
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0) r->accelerated_ = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
  if (!r->Init()) return nullptr;
  return r;
}

// Runs as the last step of both factories, because it needs the SDL renderer, the size and, for a
// window, the frame texture to be in place. The life record made here is handed to each texture,
// so a handle can tell whether its renderer still exists.
bool SdlRenderer::Init() {
  life_ = std::make_shared<detail::RendererLife>();
  life_->renderer = renderer_;
  life_->serial = serial();
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  target_w_ = width_;
  target_h_ = height_;
  if (SDL_SetRenderTarget(renderer_, DefaultTarget()) != 0) {
    Log::Error(std::string("render: cannot draw into the frame: ") + SDL_GetError());
    return false;
  }
  // A new target may hold anything, so it starts as opaque black.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  return true;
}

// The order matters. The caches and the target let go of their textures while the life record
// still names the renderer, so those are destroyed normally. The record is then cleared before
// SDL_DestroyRenderer, which frees the remaining textures itself; handles still held elsewhere
// then leave them alone.
SdlRenderer::~SdlRenderer() {
  text_cache_.clear();
  circle_cache_.clear();
  scaled_cache_.clear();
  target_.reset();
  if (frame_ && renderer_) SDL_DestroyTexture(frame_);
  if (life_) life_->renderer = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

// ---- Frames ----

void SdlRenderer::BeginFrame(Color clear) {
  // A target or clips left over from earlier drawing must not leak into the new frame. The partial
  // flag is dropped before ApplyClip and Clear because both read it, and would otherwise confine a
  // full frame to the old region.
  if (target_) SetTarget(nullptr);
  clips_.clear();
  partial_ = false;
  ApplyClip();
  in_frame_ = true;
  ++frame_count_;
  CountFrame();
  Clear(clear);
}

bool SdlRenderer::BeginFrameIn(Color clear, const Rect& region) {
  // A partial frame builds on the pixels of the last finished one, so it is refused until a frame
  // has ended, and while another is open. Nothing has been changed at this point.
  if (!frame_kept_ || in_frame_) return false;
  if (target_) SetTarget(nullptr);
  clips_.clear();
  // Needs the frame as target, since ToClip flips against the target's height. In a frame 600
  // high, a region at x 10, y 20, sized 100 by 50, becomes x 10, y 530 with the same size.
  region_ = ToClip(region);
  // SDL takes an empty clip for none: a pixel stands for nothing to draw.
  if (region_.w <= 0 || region_.h <= 0) region_ = {0, 0, 1, 1};
  partial_ = true;
  // With the clip stack empty and the partial flag set, this makes the region the clip for the
  // whole frame.
  ApplyClip();
  in_frame_ = true;
  ++frame_count_;
  CountFrame();
  Clear(clear);
  return true;
}

void SdlRenderer::EndFrame() {
  // A render texture still set as target would be read in place of the frame below, so the frame
  // is made the target first.
  if (target_) SetTarget(nullptr);
  clips_.clear();
  ApplyClip();
  if (headless()) {
    // SDL queues drawing commands; the flush carries them out so that the surface's memory really
    // holds the frame.
    SDL_RenderFlush(renderer_);
    // The surface holds the frame until the next one begins; a copy is kept only for callers
    // that read frames (ReadPixels inside a frame answers with the last finished one).
    if (keep_frames_) {
      ReadCurrentTargetInto(last_frame_);
      has_frame_ = true;
    }
  } else {
    Present();
  }
  // In game pixels, y up.
  last_region_ = partial_ ? Rect{static_cast<float>(region_.x), static_cast<float>(height_ - region_.y - region_.h),
                                 static_cast<float>(region_.w), static_cast<float>(region_.h)}
                          : Rect{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  // Cleared only after Present and the region above have used it. In the same way frame_kept_ is
  // set after Present, which asks whether an earlier frame was finished.
  partial_ = false;
  frame_kept_ = true;
  in_frame_ = false;
  TrimTextCache();
}

Rect SdlRenderer::Letterbox() const {
  if (headless()) return {0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  // The window's pixels (the renderer reports the target's size while one is set).
  int ow = 0, oh = 0;
  SDL_GetWindowSizeInPixels(window_, &ow, &oh);
  // A window that reports no size would give a scale of zero, so the game's own size is used.
  if (ow <= 0 || oh <= 0) return {0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  // The smaller ratio lets the whole frame fit. An 800x600 game in a 1920x1080 window has ratios
  // 2.4 and 1.8: it is drawn 1440x1080 at x 240, with bars left and right.
  float scale = std::min(static_cast<float>(ow) / static_cast<float>(width_),
                         static_cast<float>(oh) / static_cast<float>(height_));
  float w = std::round(static_cast<float>(width_) * scale), h = std::round(static_cast<float>(height_) * scale);
  return {std::floor((static_cast<float>(ow) - w) / 2), std::floor((static_cast<float>(oh) - h) / 2), w, h};
}

void SdlRenderer::Present() {
  if (headless()) return;
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderSetClipRect(renderer_, nullptr);
  Rect box = Letterbox();
  SDL_FRect dst{box.x, box.y, box.width, box.height};
  // The software renderer keeps the window's pixels from the last present: a frame drawn in a
  // region is copied there alone, when the window's box has not changed since.
  if (partial_ && !accelerated_ && frame_kept_ && box == presented_box_) {
    const float sx = box.width / static_cast<float>(width_), sy = box.height / static_cast<float>(height_);
    // The region is rounded outwards so that pixels it covers in part are copied too. At scale 1.8
    // with the box at x 240, a region at x 11 and 7 wide spans 259.8 to 272.4; the clip runs from
    // 259 to 273. Without the added pixel it would stop at 272.
    SDL_Rect window{static_cast<int>(std::floor(box.x + static_cast<float>(region_.x) * sx)),
                    static_cast<int>(std::floor(box.y + static_cast<float>(region_.y) * sy)),
                    static_cast<int>(std::ceil(static_cast<float>(region_.w) * sx)) + 1,
                    static_cast<int>(std::ceil(static_cast<float>(region_.h) * sy)) + 1};
    SDL_RenderSetClipRect(renderer_, &window);
  } else {
    // The whole window is cleared, not just the box, so the bars around the picture are black and
    // keep nothing from earlier.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  presented_box_ = box;
  SDL_RenderCopyF(renderer_, frame_, nullptr, &dst);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderPresent(renderer_);
  // Presenting moved SDL's target to the window, so later drawing needs the earlier target and its
  // clip back.
  auto* t = static_cast<detail::SdlTexture*>(target_.get());
  SDL_SetRenderTarget(renderer_, t ? t->handle() : frame_);
  ApplyClip();
}

// ---- Textures ----

TexturePtr SdlRenderer::CreateTexture(const Image& image) {
  // SDL_UpdateTexture takes a bare pointer and reads height rows from it, so a pixel count that
  // doesn't match the size would make it read past the end.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    Log::Error("render: cannot make a texture from an image of " + std::to_string(image.width) + "x" +
               std::to_string(image.height) + " with " + std::to_string(image.pixels.size()) + " pixels");
    return nullptr;
  }
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
  if (!t) {
    Log::Error(std::string("render: cannot make a texture: ") + SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(t, nullptr, image.pixels.data(), image.width * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  auto texture = std::make_shared<detail::SdlTexture>(life_, t, image.width, image.height, false);
  // Worked out once here, since it scans every pixel. DrawTexture relies on it to copy without
  // blending and to allow larger scaled copies.
  texture->SetOpaque(std::all_of(image.pixels.begin(), image.pixels.end(), [](uint32_t p) { return (p & 0xFF) == 0xFF; }));
  return texture;
}

TexturePtr SdlRenderer::LoadTexture(const std::string& path) {
  std::string full = ResolvePath(path);
  SDL_Surface* s = IMG_Load(full.c_str());
  if (!s) {
    Log::Error("render: cannot load image '" + path + "': " + IMG_GetError());
    return nullptr;
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
  // The size has to be read before the surface is freed; the texture object keeps it from then on.
  int w = s->w, h = s->h;
  SDL_FreeSurface(s);
  if (!t) {
    Log::Error("render: cannot make a texture from '" + path + "': " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return std::make_shared<detail::SdlTexture>(life_, t, w, h, false);
}

TexturePtr SdlRenderer::CreateRenderTexture(int width, int height) {
  if (width <= 0 || height <= 0) {
    Log::Error("render: bad render texture size " + std::to_string(width) + "x" + std::to_string(height));
    return nullptr;
  }
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!t) {
    Log::Error(std::string("render: cannot make a render texture: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  auto texture = std::make_shared<detail::SdlTexture>(life_, t, width, height, true);
  // The contents of a new target texture are undefined, so it is cleared to transparent. This
  // borrows SDL's target and clip, which are put back below, so a render texture can be made in
  // the middle of a frame.
  SDL_SetRenderTarget(renderer_, t);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  auto* current = static_cast<detail::SdlTexture*>(target_.get());
  SDL_SetRenderTarget(renderer_, current ? current->handle() : DefaultTarget());
  ApplyClip();
  return texture;
}

void SdlRenderer::SetTarget(const TexturePtr& target) {
  if (target) {
    auto* t = dynamic_cast<detail::SdlTexture*>(target.get());
    // A target that is refused leaves the current one in place, so drawing goes on where it went
    // before.
    if (!t || !t->isTarget() || t->owner() != serial() || !t->handle()) {
      Log::Error("render: SetTarget needs a render texture of this renderer");
      return;
    }
  }
  // Each target starts without clips. Going from the frame to a texture sets the frame's clips
  // aside, and going back restores them. Moving from one texture to another drops only the first
  // one's clips, as the frame's are still saved. Setting the same texture again keeps its clips.
  if (!target_ && target) {
    saved_frame_clips_ = clips_;
    clips_.clear();
  } else if (target_ && !target) {
    clips_ = saved_frame_clips_;
    saved_frame_clips_.clear();
  } else if (target_ && target && target_ != target) {
    clips_.clear();
  }
  target_ = target;
  // Marked as soon as it becomes the target, whatever is drawn afterwards, because the drawing
  // methods don't report changes themselves.
  if (target) target->MarkChanged();
  auto* t = static_cast<detail::SdlTexture*>(target.get());
  SDL_SetRenderTarget(renderer_, t ? t->handle() : DefaultTarget());
  // ToClip flips y and cuts rectangles against these sizes, so they must change together with the
  // target.
  target_w_ = t ? t->width() : width_;
  target_h_ = t ? t->height() : height_;
  ApplyClip();
}

Image SdlRenderer::ReadCurrentTarget() {
  Image image;
  ReadCurrentTargetInto(image);
  return image;
}

// Fills the caller's image so that its memory can be used again from frame to frame; EndFrame
// passes last_frame_ for this reason.
void SdlRenderer::ReadCurrentTargetInto(Image& image) {
  image.width = target_w_;
  image.height = target_h_;
  image.pixels.resize(static_cast<size_t>(target_w_) * static_cast<size_t>(target_h_));
  // Only the off-screen frame lives in the surface and can be copied directly. A render texture,
  // or a window's frame, has to be read back through SDL.
  if (surface_ && !target_) {
    SDL_LockSurface(surface_);
    for (int y = 0; y < target_h_; ++y)
      std::memcpy(&image.pixels[static_cast<size_t>(y) * target_w_],
                  static_cast<const uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch,
                  static_cast<size_t>(target_w_) * 4);
    SDL_UnlockSurface(surface_);
    return;
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA8888, image.pixels.data(), target_w_ * 4) != 0)
    Log::Error(std::string("render: cannot read pixels: ") + SDL_GetError());
  ApplyClip();
}

Image SdlRenderer::ReadPixels() {
  TexturePtr keep = target_;
  if (headless()) {
    // The first request switches on the copy that EndFrame makes of each later frame, so runs that
    // don't read pixels don't pay for it.
    keep_frames_ = true;
    if (in_frame_ && has_frame_) return last_frame_;
    if (!in_frame_) {
      // Outside a frame the surface holds the last finished one.
      SDL_RenderFlush(renderer_);
      if (keep) SetTarget(nullptr);
      ReadCurrentTargetInto(last_frame_);
      has_frame_ = true;
      if (keep) SetTarget(keep);
      return last_frame_;
    }
  }
  if (keep) SetTarget(nullptr);
  Image image = ReadCurrentTarget();
  if (keep) SetTarget(keep);
  return image;
}

Image SdlRenderer::ReadTexture(const TexturePtr& render_texture) {
  auto* t = dynamic_cast<detail::SdlTexture*>(render_texture.get());
  if (!t || !t->isTarget() || t->owner() != serial()) return {};
  TexturePtr keep = target_;
  // SetTarget moves and clears both clip stacks, so copies are taken here and put back once the
  // earlier target is set again.
  std::vector<ClipRect> keep_clips = clips_, keep_saved = saved_frame_clips_;
  SetTarget(render_texture);
  Image image = ReadCurrentTarget();
  target_ = nullptr;
  SetTarget(keep);
  clips_ = keep_clips;
  saved_frame_clips_ = keep_saved;
  ApplyClip();
  return image;
}

void SdlRenderer::Clear(Color color) {
  SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a));
  if (partial_ && !target_) {
    // The frame outside the region is the last one's: only the region is cleared.
    SDL_Rect r{region_.x, region_.y, region_.w, region_.h};
    // With blending off, a clear colour with alpha below 1 replaces the old pixels, as
    // SDL_RenderClear does. Blending then goes back on, because the other drawing counts on the
    // mode set in Init.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(renderer_, &r);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return;
  }
  SDL_RenderClear(renderer_);
}

// ---- Drawing ----

void SdlRenderer::DrawTexture(const Texture& texture, Vec2 center, Vec2 size, float rotation_degrees, Color tint,
                              const Rect* source) {
  // An SDL texture can be drawn only by the renderer that made it. The error is logged once, as
  // the same draw is likely to come back every frame.
  auto* t = dynamic_cast<const detail::SdlTexture*>(&texture);
  if (!t || t->owner() != serial()) {
    if (!warned_foreign_texture_) Log::Error("render: a texture of another renderer was drawn; it is skipped");
    warned_foreign_texture_ = true;
    return;
  }
  SDL_Texture* h = t->handle();
  // A handle without an SDL texture has nothing to show, and a texture cannot be drawn into itself
  // while it is the target.
  if (!h || &texture == target_.get()) return;
  float w = std::fabs(size.x), hh = std::fabs(size.y);
  if (w <= 0 || hh <= 0 || tint.a <= 0) return;
  // SDL places a picture by its top-left corner, so the centre is flipped first and half the size
  // is taken off.
  SDL_FRect dst{center.x - w / 2, FlipY(center.y) - hh / 2, w, hh};
  SDL_SetTextureColorMod(h, Byte(tint.r), Byte(tint.g), Byte(tint.b));
  SDL_SetTextureAlphaMod(h, Byte(tint.a));
  SDL_Rect src{};
  if (source) {
    src = {static_cast<int>(std::lround(source->x)), static_cast<int>(std::lround(source->y)),
           static_cast<int>(std::lround(source->width)), static_cast<int>(std::lround(source->height))};
  }
  int flip = (size.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (size.y < 0 ? SDL_FLIP_VERTICAL : 0);
  // Full turns such as 360 or -720 count as upright, which opens the cheaper paths below.
  bool upright = std::fmod(rotation_degrees, 360.f) == 0;
  // Render textures are left out because their pixels can change, and a scaled copy kept from an
  // earlier frame would go stale.
  if (flip == 0 && upright && !accelerated_ && !t->isTarget()) {
    // Software scaling of a blended picture goes through a temporary copy each time; a picture
    // drawn at the same size frame after frame is scaled once and then copied one to one.
    int sw = source ? src.w : t->width(), sh = source ? src.h : t->height();
    int iw = static_cast<int>(dst.w), ih = static_cast<int>(dst.h);  // as SDL takes the size
    // An opaque picture is copied up to the size of the screen (a backdrop stretched over it).
    const int largest = t->opaque() ? std::max(kLargestScaledCopy, width_ * height_) : kLargestScaledCopy;
    if ((iw != sw || ih != sh) && iw > 0 && ih > 0 && iw * ih <= largest) {
      if (SDL_Texture* scaled = ScaledCopy(*t, source ? &src : nullptr, sw, sh, iw, ih)) {
        h = scaled;
        // The copy is a separate SDL texture with its own tint, so the tint is set again. It
        // already holds just the source part, so it is drawn whole, at whole-pixel size.
        SDL_SetTextureColorMod(h, Byte(tint.r), Byte(tint.g), Byte(tint.b));
        SDL_SetTextureAlphaMod(h, Byte(tint.a));
        source = nullptr;
        dst.w = static_cast<float>(iw);
        dst.h = static_cast<float>(ih);
      }
    }
  }
  // The blend mode stays with the SDL texture between draws, so an opaque picture sets it each
  // time: after a plain copy, a translucent or rotated draw has to blend again.
  if (t->opaque()) SDL_SetTextureBlendMode(h, upright && tint.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (flip == 0 && upright) {
    SDL_RenderCopyF(renderer_, h, source ? &src : nullptr, &dst);
  } else {
    // SDL turns clockwise for positive angles, hence the minus sign. The null centre makes it turn
    // about the middle of dst.
    SDL_RenderCopyExF(renderer_, h, source ? &src : nullptr, &dst, -rotation_degrees, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
  }
}

// Multiplying after each field makes the order of the fields count, so swapped widths and heights
// don't simply cancel out. The last shift folds high bits into the low ones.
size_t SdlRenderer::ScaledKeyHash::operator()(const ScaledKey& k) const {
  uint64_t v = reinterpret_cast<uintptr_t>(k.texture) * 0x9E3779B97F4A7C15ull;
  for (int x : {k.sx, k.sy, k.sw, k.sh, k.w, k.h}) v = (v ^ static_cast<uint64_t>(x)) * 0x100000001B3ull;
  return static_cast<size_t>(v ^ (v >> 29));
}

SDL_Texture* SdlRenderer::ScaledCopy(const detail::SdlTexture& texture, const SDL_Rect* source, int sw, int sh, int w,
                                     int h) {
  // Null tells DrawTexture to scale the picture itself. A size first seen in frame 10 only gets an
  // entry, and more draws in frame 10 return null too. The first draw in a later frame, say 11,
  // makes the copy, and draws after that return it at once. The source position and size are in
  // the key, so different parts of one picture have their own copies.
  ScaledKey key{&texture, source ? source->x : 0, source ? source->y : 0, sw, sh, w, h};
  auto it = scaled_cache_.find(key);
  if (it != scaled_cache_.end() && it->second.source.lock().get() != &texture) {
    scaled_cache_.erase(it);  // another texture at the address of a freed one
    it = scaled_cache_.end();
  }
  if (it == scaled_cache_.end()) {
    // First seen: drawn the slow way. A size seen in one frame only (a zoom) is never copied.
    if (scaled_cache_.size() >= 512)
      std::erase_if(scaled_cache_, [&](const auto& e) { return e.second.last_used < frame_count_ - 30; });
    // When dropping the entries unused for over 30 frames was not enough, the cache starts again
    // from empty, so it holds at most 2048 entries.
    if (scaled_cache_.size() >= 2048) scaled_cache_.clear();
    // Screen-sized copies are let go as soon as they are out of use for a while.
    if (w * h > kLargestScaledCopy)
      std::erase_if(scaled_cache_, [&](const auto& e) {
        return e.first.w * e.first.h > kLargestScaledCopy && e.second.last_used < frame_count_ - 30;
      });
    // The weak handle lets the picture be freed while it is cached, and later shows whether the
    // address still belongs to the same texture.
    scaled_cache_[key] = {texture.weak_from_this(), nullptr, frame_count_, frame_count_};
    return nullptr;
  }
  ScaledEntry& e = it->second;
  e.last_used = frame_count_;
  if (!e.texture) {
    if (e.first_seen == frame_count_) return nullptr;
    SDL_Texture* copy = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!copy) return nullptr;
    SDL_Texture* from = texture.handle();
    SDL_SetRenderTarget(renderer_, copy);
    SDL_RenderSetClipRect(renderer_, nullptr);
    // Blending is off so that colour and alpha arrive unchanged, not mixed with whatever the new
    // target held. The tint DrawTexture has just set is taken off the source, as it would
    // otherwise be baked into the copy and applied a second time.
    SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(from, 255, 255, 255);
    SDL_SetTextureAlphaMod(from, 255);
    SDL_RenderCopy(renderer_, from, source, nullptr);
    SDL_SetTextureBlendMode(from, SDL_BLENDMODE_BLEND);
    // Making the copy moved SDL's target and removed the clip in the middle of a draw; both must
    // be back before the copy is drawn.
    auto* current = static_cast<detail::SdlTexture*>(target_.get());
    SDL_SetRenderTarget(renderer_, current ? current->handle() : DefaultTarget());
    ApplyClip();
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
    auto made = std::make_shared<detail::SdlTexture>(life_, copy, w, h, false);
    made->SetOpaque(texture.opaque());
    e.texture = std::move(made);
  }
  return static_cast<detail::SdlTexture*>(e.texture.get())->handle();
}

void SdlRenderer::FillRect(const Rect& rect, Color color) {
  if (rect.width <= 0 || rect.height <= 0 || color.a <= 0) return;
  // Opacity is judged on the byte that SDL gets: an alpha of 0.999 is 254.7, which rounds to 255
  // and counts as opaque.
  const Uint8 alpha = Byte(color.a);
  SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b), alpha);
  // The top edge, y plus height, flips into the upper-left corner that SDL expects.
  SDL_FRect r{rect.x, FlipY(rect.y + rect.height), rect.width, rect.height};
  // Blending full alpha gives the paint itself: an opaque fill is a plain store, many times faster.
  if (alpha == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_RenderFillRectF(renderer_, &r);
  if (alpha == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// Each three indices name the corners of one triangle. The SDL vertices are kept in a member so
// that their memory is used again by the next shape.
void SdlRenderer::Geometry(const std::vector<SdlVertexData>& vertices, const std::vector<int>& indices) {
  std::vector<SDL_Vertex>& v = sdl_vertices_;
  v.resize(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Color& c = vertices[i].color;
    v[i].position = {vertices[i].x, vertices[i].y};
    v[i].color = {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
    v[i].tex_coord = {0, 0};
  }
  SDL_RenderGeometry(renderer_, nullptr, v.data(), static_cast<int>(v.size()), indices.data(),
                     static_cast<int>(indices.size()));
}

TexturePtr SdlRenderer::CircleTexture(int radius_eighths, int qx, int qy, int extent) {
  // The two quarter-pixel offsets get two bits each, so they must be 0 to 3. A radius of 2.5 is 20
  // eighths; with qx 1 and qy 2 the key is 320 + 4 + 2 = 326. The extent isn't part of the key
  // because it follows from the radius.
  uint32_t key = static_cast<uint32_t>(radius_eighths) << 4 | static_cast<uint32_t>(qx) << 2 | static_cast<uint32_t>(qy);
  auto it = circle_cache_.find(key);
  if (it != circle_cache_.end()) {
    it->second.last_used = frame_count_;
    return it->second.texture;
  }
  // White, with the part of each texel the disc covers as alpha (a one-pixel soft rim).
  float radius = static_cast<float>(radius_eighths) / 8.f;
  int n = 2 * extent + 1;
  Image image(n, n);
  float cx = static_cast<float>(extent) + static_cast<float>(qx) / 4.f;
  float cy = static_cast<float>(extent) + static_cast<float>(qy) / 4.f;
  float small = std::min(1.f, 2 * radius);  // a disc under a pixel across covers less
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
      // The alpha falls from 1 to 0 over one pixel across the rim. For a radius of 2.5, a texel
      // centre 2 away is solid, one 2.5 away gets half and one 3 away nothing.
      float a = std::clamp(radius + 0.5f - d, 0.f, 1.f) * small;
      image.Set(x, y, 0xFFFFFF00u | Byte(a));
    }
  TexturePtr t = CreateTexture(image);
  if (!t) return nullptr;
  if (circle_cache_.size() >= 256)
    std::erase_if(circle_cache_, [&](const auto& entry) { return entry.second.last_used < frame_count_ - 30; });
  if (circle_cache_.size() >= 1024) circle_cache_.clear();
  circle_cache_[key] = {t, frame_count_};
  return t;
}

void SdlRenderer::FillCircle(Vec2 center, float radius, Color color) {
  // The negated test refuses a NaN radius as well as zero and negative ones.
  if (!(radius > 0) || color.a <= 0 || !std::isfinite(center.x) || !std::isfinite(center.y)) return;
  if (radius > kLargestCachedCircle) {
    FillCircleGeometry(center, radius, color);
    return;
  }
  // A cached disc drawn one texel to one pixel, its centre placed to a quarter of a pixel.
  float sx = center.x, sy = FlipY(center.y);
  float fx = std::floor(sx), fy = std::floor(sy);
  int qx = static_cast<int>(std::lround((sx - fx) * 4)), qy = static_cast<int>(std::lround((sy - fy) * 4));
  // Rounding to quarters can reach 4, which doesn't fit the key, so it carries into the next whole
  // pixel: 10.9 has the fraction 0.9, which rounds to 4 quarters and becomes pixel 11 with offset
  // 0.
  if (qx == 4) fx += 1, qx = 0;
  if (qy == 4) fy += 1, qy = 0;
  int radius_eighths = std::max(1, static_cast<int>(std::lround(radius * 8)));
  // The extra texel leaves room for the soft rim and for the shift of up to three quarters of a
  // pixel. A radius of 2.5 gives extent 4 and a 9x9 texture.
  int extent = static_cast<int>(std::ceil(static_cast<float>(radius_eighths) / 8.f)) + 1;
  TexturePtr t = CircleTexture(radius_eighths, qx, qy, extent);
  auto* st = static_cast<detail::SdlTexture*>(t.get());
  if (!st || !st->handle()) return;
  SDL_Texture* h = st->handle();
  SDL_SetTextureColorMod(h, Byte(color.r), Byte(color.g), Byte(color.b));
  SDL_SetTextureAlphaMod(h, Byte(color.a));
  float size = static_cast<float>(2 * extent + 1);
  // CircleTexture puts the disc's centre at extent plus the quarter offset, so taking the extent
  // off here lands it on the wanted quarter pixel.
  SDL_FRect dst{fx - static_cast<float>(extent), fy - static_cast<float>(extent), size, size};
  SDL_RenderCopyF(renderer_, h, nullptr, &dst);
}

void SdlRenderer::FillCircleGeometry(Vec2 center, float radius, Color color) {
  // One segment for about every 3 pixels of the rim, between 16 and 360. A radius of 100 has a rim
  // of about 628 pixels and gets 210 segments.
  int n = std::clamp(static_cast<int>(std::ceil(2 * kPi * radius / 3.f)), 16, 360);
  float inner = std::max(radius - 0.5f, 0.f), outer = radius + 0.5f;
  Color edge = color.WithAlpha(0);
  std::vector<SdlVertexData>& v = vertex_scratch_;
  v.clear();
  float cx = center.x, cy = FlipY(center.y);
  // Vertex 0 is the centre, 1 to n the inner ring in full colour, and n+1 to 2n the outer ring
  // with zero alpha. The index arithmetic below depends on this order.
  v.push_back({cx, cy, color});
  for (int i = 0; i < n; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
    v.push_back({cx + inner * std::cos(a), cy - inner * std::sin(a), color});
  }
  for (int i = 0; i < n; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
    v.push_back({cx + outer * std::cos(a), cy - outer * std::sin(a), edge});
  }
  std::vector<int>& idx = index_scratch_;
  idx.clear();
  for (int i = 0; i < n; ++i) {
    // The remainder closes the ring: with n 210, the last step joins 210 to 1 on the inner ring
    // and 420 to 211 on the outer.
    int a = 1 + i, b = 1 + (i + 1) % n, oa = 1 + n + i, ob = 1 + n + (i + 1) % n;
    // For a radius of half a pixel or less the inner ring falls onto the centre, so only the rim
    // has any area.
    if (inner > 0) idx.insert(idx.end(), {0, a, b});
    idx.insert(idx.end(), {a, oa, b, b, oa, ob});
  }
  Geometry(v, idx);
}

// Draws the shape half a pixel smaller in full colour and surrounds it with a band, one pixel
// wide, that fades to nothing, which smooths the edges. The points may run either way round but
// must form a convex shape.
void SdlRenderer::FillConvex(const std::vector<Vec2>& input, Color color) {
  if (color.a <= 0) return;
  std::vector<Vec2>& p = point_scratch_;
  p.clear();
  for (Vec2 q : input) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
    // A point that nearly repeats the one before it is dropped, because an edge without length has
    // no direction to take a normal from.
    if (p.empty() || (q - p.back()).SqrLength() > 1e-8f) p.push_back(q);
  }
  while (p.size() > 1 && (p.front() - p.back()).SqrLength() <= 1e-8f) p.pop_back();
  size_t n = p.size();
  if (n < 3) return;
  float area = 0;
  for (size_t i = 0; i < n; ++i) {
    Vec2 a = p[i], b = p[(i + 1) % n];
    // The sum comes to twice the signed area: positive for counter-clockwise points, close to zero
    // when they lie on one line, in which case nothing is drawn.
    area += a.x * b.y - b.x * a.y;
  }
  if (std::fabs(area) < 1e-6f) return;
  float orient = area > 0 ? 1.f : -1.f;  // counter-clockwise in y-up coordinates
  // Gives the unit normal pointing out of the shape. In a counter-clockwise square the bottom edge
  // runs along +x, and its normal is (0, -1), downwards; orient turns it round for clockwise
  // input.
  auto normal = [&](Vec2 a, Vec2 b) {
    Vec2 e = (b - a).Normalized();
    return Vec2{e.y, -e.x} * orient;
  };
  std::vector<SdlVertexData>& v = vertex_scratch_;
  v.resize(2 * n);
  Color edge = color.WithAlpha(0);
  for (size_t i = 0; i < n; ++i) {
    Vec2 n0 = normal(p[(i + n - 1) % n], p[i]), n1 = normal(p[i], p[(i + 1) % n]);
    // The corner moves along m so that both its edges shift by the same distance. At a square's
    // lower-left corner the normals (-1, 0) and (0, -1) give d 1 and m (-1, -1). When an edge
    // turns almost straight back, d nears zero and the second normal is used instead.
    float d = 1 + Vec2::Dot(n0, n1);
    Vec2 m = d > 1e-3f ? (n0 + n1) / d : n1;
    float len = m.Length();
    // At a sharp tip m grows very long. The limit keeps the corner from moving more than 2 pixels
    // in or out.
    if (len > 4) m = m * (4 / len);
    Vec2 in = p[i] - m * 0.5f, out = p[i] + m * 0.5f;
    v[i] = {in.x, FlipY(in.y), color};
    v[n + i] = {out.x, FlipY(out.y), edge};
  }
  std::vector<int>& idx = index_scratch_;
  idx.clear();
  // A fan from the first corner, which covers the shape exactly only because it is convex.
  for (size_t i = 1; i + 1 < n; ++i) idx.insert(idx.end(), {0, static_cast<int>(i), static_cast<int>(i + 1)});
  for (size_t i = 0; i < n; ++i) {
    int a = static_cast<int>(i), b = static_cast<int>((i + 1) % n);
    int oa = static_cast<int>(n) + a, ob = static_cast<int>(n) + b;
    idx.insert(idx.end(), {a, oa, b, b, oa, ob});
  }
  Geometry(v, idx);
}

void SdlRenderer::FillPolygon(const std::vector<Vec2>& convex_points, Color color) { FillConvex(convex_points, color); }

void SdlRenderer::DrawLine(Vec2 a, Vec2 b, float thickness, Color color) {
  Vec2 d = b - a;
  float len = d.Length();
  if (len <= 1e-6f) return;
  // Zero, negative and NaN thicknesses are all drawn as one pixel.
  if (!(thickness > 0)) thickness = 1;
  // A vector of half the thickness across the line. From (0, 0) to (10, 0) with thickness 2 it is
  // (0, 1), so the line covers y -1 to 1.
  Vec2 n = Vec2{-d.y, d.x} * (thickness / 2 / len);
  // Needs a list of its own: FillConvex clears point_scratch_ before it reads its input.
  line_scratch_.assign({a - n, b - n, b + n, a + n});
  FillConvex(line_scratch_, color);
}

// ---- Clip ----

SdlRenderer::ClipRect SdlRenderer::ToClip(const Rect& rect) const {
  // The edges are rounded, not the width, so rectangles that touch still touch in whole pixels.
  // One at x 10.4, 10.4 wide, runs from 10 to 21, and a neighbour starting at 20.8 begins at 21.
  int x0 = static_cast<int>(std::lround(rect.x)), x1 = static_cast<int>(std::lround(rect.x + rect.width));
  int y0 = target_h_ - static_cast<int>(std::lround(rect.y + rect.height));
  int y1 = target_h_ - static_cast<int>(std::lround(rect.y));
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, target_w_);
  y1 = std::min(y1, target_h_);
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// Hands the clip state to SDL, and has to follow each change of the target, the clip stack or the
// partial region. The region counts only while the frame itself is the target. The top of the
// stack is enough on its own, since PushClip has already cut it to everything around it.
void SdlRenderer::ApplyClip() {
  if (clips_.empty() && partial_ && !target_) {
    SDL_Rect r{region_.x, region_.y, region_.w, region_.h};
    SDL_RenderSetClipRect(renderer_, &r);
    return;
  }
  if (clips_.empty()) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const ClipRect& c = clips_.back();
  SDL_Rect r{c.x, c.y, c.w, c.h};
  SDL_RenderSetClipRect(renderer_, &r);
}

void SdlRenderer::PushClip(const Rect& rect) {
  const ClipRect c = ToClip(rect);
  int x0 = c.x, y0 = c.y, x1 = c.x + c.w, y1 = c.y + c.h;
  // A new clip is cut to the one around it, or to the partial frame's region when it is the first,
  // so nesting can't widen the area. Inside x 0 to 100, pushing 50 to 150 leaves 50 to 100.
  const ClipRect* outer = !clips_.empty() ? &clips_.back() : partial_ && !target_ ? &region_ : nullptr;
  if (outer) {
    const ClipRect& top = *outer;
    x0 = std::max(x0, top.x);
    y0 = std::max(y0, top.y);
    x1 = std::min(x1, top.x + top.w);
    y1 = std::min(y1, top.y + top.h);
  }
  clips_.push_back({x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
  ApplyClip();
}

void SdlRenderer::PopClip() {
  // An extra PopClip is logged and changes nothing.
  if (clips_.empty()) {
    Log::Warning("render: PopClip without PushClip");
    return;
  }
  clips_.pop_back();
  ApplyClip();
}

// ---- Text ----

TexturePtr SdlRenderer::TextTexture(const std::string& key, int face, int size, const std::string& run, Color color) {
  // The key must hold everything that shapes the picture, as a match is returned without looking
  // at the other arguments; DrawText builds it. Failures return null and are not cached, so they
  // are tried again at the next draw.
  auto it = text_cache_.find(key);
  if (it != text_cache_.end()) {
    it->second.last_used = frame_count_;
    return it->second.texture;
  }
  TTF_Font* font = text::Font(face, size);
  if (!font || run.empty()) return nullptr;
  // The colour is in the texels, so drawing it is a plain blend (no per-pixel tint).
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, run.c_str(), SDL_Color{Byte(color.r), Byte(color.g), Byte(color.b), 255});
  if (!s) return nullptr;
  // The run is rendered with full alpha, and the colour's own alpha is multiplied into each texel
  // here. With alpha 128 a texel of 200 becomes 100. The colour bits stay as they are, since alpha
  // is not premultiplied.
  if (Uint8 alpha = Byte(color.a); alpha < 255 && s->format->BytesPerPixel == 4 && SDL_LockSurface(s) == 0) {
    Uint32 amask = s->format->Amask;
    int shift = s->format->Ashift;
    for (int y = 0; y < s->h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
      for (int x = 0; x < s->w; ++x) {
        Uint32 a = (row[x] & amask) >> shift;
        row[x] = (row[x] & ~amask) | (((a * alpha) / 255) << shift);
      }
    }
    SDL_UnlockSurface(s);
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
  int w = s->w, h = s->h;
  SDL_FreeSurface(s);
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  auto texture = std::make_shared<detail::SdlTexture>(life_, t, w, h, false);
  text_cache_[key] = {texture, frame_count_};
  return texture;
}

// Called as a frame ends, so no text is dropped between being looked up and drawn. Small caches
// are left alone; if more than 4096 entries are still in recent use, all are dropped and rendered
// again when needed.
void SdlRenderer::TrimTextCache() {
  if (text_cache_.size() < 512) return;
  // Labels scrolled out of sight for a few seconds come back, and would be rendered anew.
  std::erase_if(text_cache_, [&](const auto& entry) { return entry.second.last_used < frame_count_ - 600; });
  if (text_cache_.size() > 4096) text_cache_.clear();
}

void SdlRenderer::DrawText(const std::string& utf8, const Rect& box, const TextStyle& style) {
  if (utf8.empty() || style.color.a <= 0) return;
  int size = text::ClampSize(style.size);
  auto layout = text::LayOut(utf8, size, style.bold, style.wrap ? box.width : 0);
  if (!layout->fonts) return;
  float top = box.y + box.height;
  // The top of the first line, with y up. In a box at y 100, 60 high, text 20 high starts at 160
  // for Top, 120 for Bottom and 140 for Middle.
  float y0 = style.valign == TextVAlign::Top      ? top
             : style.valign == TextVAlign::Bottom ? box.y + layout->height
                                                  : top - (box.height - layout->height) / 2;
  for (size_t i = 0; i < layout->lines.size(); ++i) {
    const text::Line& line = layout->lines[i];
    float line_top = y0 - layout->line_height * static_cast<float>(i);
    // Each line is aligned by its own width, so centred lines of different lengths each sit in the
    // middle.
    float x0 = style.align == TextAlign::Left    ? box.x
               : style.align == TextAlign::Right ? box.x + box.width - line.width
                                                 : box.x + (box.width - line.width) / 2;
    for (const text::Run& run : line.runs) {
      // The key is built in a string that keeps its memory between runs. Face 0, size 24, white
      // and the text Hi give 0:24:ffffffff:Hi. The colons keep the numbers apart, and the text
      // comes last so colons in it cause no confusion.
      std::string& key = text_key_;
      key.clear();
      char number[24];
      key.append(number, std::to_chars(number, number + sizeof number, run.face).ptr);
      key += ':';
      key.append(number, std::to_chars(number, number + sizeof number, size).ptr);
      key += ':';
      key.append(number, std::to_chars(number, number + sizeof number, Image::Pack(style.color), 16).ptr);
      key += ':';
      key += run.utf8;
      TexturePtr t = TextTexture(key, run.face, size, run.utf8, style.color);
      if (!t) continue;
      // Whole-pixel positions let the texels land one to one on pixels, which keeps the letters
      // sharp.
      float x = std::round(x0 + run.x), y = std::round(line_top - run.y_offset);
      float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
      // The tint is white because the colour is already in the texels. The size is the texture's
      // own, so DrawTexture takes no scaled copy.
      DrawTexture(*t, {x + w / 2, y - h / 2}, {w, h}, 0, Color::White());
    }
  }
}

Vec2 SdlRenderer::MeasureText(const std::string& utf8, const TextStyle& style, float wrap_width) {
  if (utf8.empty()) return {0, 0};
  // Uses the same size clamp and layout as DrawText, so the result fits what is drawn for the same
  // style and width. A width of 0 is what DrawText also passes when wrapping is off.
  auto layout = text::LayOut(utf8, text::ClampSize(style.size), style.bold, style.wrap ? wrap_width : 0);
  return {layout->width, layout->height};
}

}  // namespace pf
