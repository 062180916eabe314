/*
 * Converts points between screen pixels, the 0 to 1 viewport and world units for an orthographic
 * view, and tracks the enabled cameras of the running engine. The pixel size comes from the
 * current renderer or the defaults, unless a camera has its own. Screen and world convert through
 * the viewport, so both directions rest on the same ViewRect and pixel size.
 */
#include "platform/render/camera.h"

#include <algorithm>

#include "platform/render/renderer.h"
#include "platform/core/engine.h"

namespace pf {
namespace {
Screen::Backend g_screen_backend;

struct CameraList {
  std::vector<Ref<Camera>> cameras;
};
// The running engine's cameras.
std::vector<Ref<Camera>>& Cameras() { return EngineState<CameraList>().cameras; }
}  // namespace

// ---- Screen ----

int Screen::width() {
  Renderer* r = CurrentRenderer();
  return r ? r->width() : kDefaultWidth;
}
int Screen::height() {
  Renderer* r = CurrentRenderer();
  return r ? r->height() : kDefaultHeight;
}
bool Screen::fullScreen() { return g_screen_backend.get ? g_screen_backend.get() : false; }
void Screen::SetFullScreen(bool fullscreen) {
  if (g_screen_backend.set) g_screen_backend.set(fullscreen);
}
void Screen::SetBackend(Backend backend) { g_screen_backend = backend; }

// ---- Camera ----

void Camera::OnEnable() {
  auto& list = Cameras();
  // Dropping an earlier entry for this camera along with the dead ones keeps the list free of
  // duplicates; a camera enabled again moves to the end, which matters to the fallback in main().
  std::erase_if(list, [this](const Ref<Camera>& c) { return !c || c.Get() == this; });
  list.emplace_back(this);
}

void Camera::OnDisable() {
  std::erase_if(Cameras(), [this](const Ref<Camera>& c) { return !c || c.Get() == this; });
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (auto& ref : Cameras())
    if (Camera* c = ref.Get(); c && c->isActiveAndEnabled() && !c->IsDestroyPending()) out.push_back(c);
  return out;
}

Camera* Camera::main() {
  Camera* first = nullptr;
  for (auto& ref : Cameras()) {
    Camera* c = ref.Get();
    if (!c || !c->isActiveAndEnabled() || c->IsDestroyPending()) continue;
    GameObject* o = c->gameObject();
    if (o->tag() == "MainCamera" || o->Name() == "Main Camera") return c;
    // Only the fallback: the loop goes on, since a tagged or named camera later in the list still
    // wins.
    if (!first) first = c;
  }
  return first;
}

int Camera::pixelWidth() const { return pixel_width_ > 0 ? pixel_width_ : Screen::width(); }
int Camera::pixelHeight() const { return pixel_height_ > 0 ? pixel_height_ : Screen::height(); }

void Camera::SetPixelSize(int width, int height) {
  pixel_width_ = std::max(width, 0);
  pixel_height_ = std::max(height, 0);
}

Rect Camera::ViewRect() const {
  Vec3 p = transform().position();
  // With size 5 at 1080 x 1920 the aspect is 0.5625, so a camera at (0, 0) sees x from -2.8125 to
  // 2.8125 and y from -5 to 5.
  float half_h = orthographic_size_, half_w = orthographic_size_ * aspect();
  return {p.x - half_w, p.y - half_h, 2 * half_w, 2 * half_h};
}

Vec3 Camera::ScreenToViewport(Vec3 s) const {
  return {s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z};
}

Vec3 Camera::ViewportToScreen(Vec3 v) const {
  return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vec3 Camera::ViewportToWorld(Vec3 v) const {
  Rect view = ViewRect();
  // The camera's z is added back: z 10 from a camera at z -10 lands on world z 0.
  return {view.x + v.x * view.width, view.y + v.y * view.height, transform().position().z + v.z};
}

Vec3 Camera::WorldToViewport(Vec3 w) const {
  Rect view = ViewRect();
  return {(w.x - view.x) / view.width, (w.y - view.y) / view.height, w.z - transform().position().z};
}

Vec3 Camera::ScreenToWorld(Vec3 screen) const { return ViewportToWorld(ScreenToViewport(screen)); }
Vec3 Camera::WorldToScreen(Vec3 world) const { return ViewportToScreen(WorldToViewport(world)); }

}  // namespace pf
