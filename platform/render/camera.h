#pragma once
// The orthographic camera of the 2D world, and the screen it shows on.
//
// Spaces: screen = pixels of the game screen, origin lower-left, y up (pf::Input's); viewport =
// (0,0) lower-left to (1,1) upper-right of the screen; world = units of the scene. The camera
// looks along +z from its transform's position (rotation is not used): the visible world is
// orthographicSize() above and below its position and orthographicSize() * aspect() either side.
// The z of a screen or viewport point is its distance in front of the camera, as in world z minus
// the camera's z.
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pf {

// The game screen: the current renderer's size; 1080 x 1920 while none exists, as the UI's.
class Screen {
 public:
  static int width();
  static int height();
  static bool fullScreen();
  static void SetFullScreen(bool fullscreen);
  // The window back-end answers fullScreen() and SetFullScreen.
  struct Backend {
    bool (*get)() = nullptr;
    void (*set)(bool) = nullptr;
  };
  static void SetBackend(Backend backend);
  static constexpr int kDefaultWidth = 1080;
  static constexpr int kDefaultHeight = 1920;
};

class Camera : public Component {
 public:
  // The camera that draws the world: the first enabled camera on an active object tagged
  // "MainCamera" or named "Main Camera", else the first enabled camera; null when there is none.
  static Camera* main();
  static std::vector<Camera*> allCameras();

  float orthographicSize() const { return orthographic_size_; }
  void SetOrthographicSize(float half_height) { orthographic_size_ = half_height > 1e-6f ? half_height : 1e-6f; }
  Color backgroundColor() const { return background_; }
  void SetBackgroundColor(Color color) { background_ = color; }

  // Screen size in pixels: the game screen unless set here (0 follows the screen again).
  int pixelWidth() const;
  int pixelHeight() const;
  void SetPixelSize(int width, int height);
  float aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }
  // Screen pixels per world unit.
  float PixelsPerUnit() const { return static_cast<float>(pixelHeight()) / (2 * orthographic_size_); }
  // The visible world rectangle.
  Rect ViewRect() const;

  Vec3 ScreenToWorld(Vec3 screen) const;
  Vec3 WorldToScreen(Vec3 world) const;
  Vec3 ScreenToViewport(Vec3 screen) const;
  Vec3 ViewportToScreen(Vec3 viewport) const;
  Vec3 ViewportToWorld(Vec3 viewport) const;
  Vec3 WorldToViewport(Vec3 world) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  float orthographic_size_ = 5;
  Color background_{0.10f, 0.12f, 0.20f, 1};
  int pixel_width_ = 0, pixel_height_ = 0;
};

}  // namespace pf
