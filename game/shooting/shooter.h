#pragma once
// The aim: a touch above the launcher, dragged, turns into a direction; a dotted line shows
// where the bubble will go, folded at the side edges; lifting the finger shoots. The predicted
// path (GetShootPath) bounces off the side limits at most five times and ends on the first
// bubble or "Wall" object it meets.
#include <array>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"

namespace pf {
class Camera;
class RectTransform;
}  // namespace pf

namespace PellmoraKit {

class GameLogic;
class GameScreenLink;
class PlayerBubbles;

class Shooter : public pf::Component {
 public:
  using Path = std::vector<pf::Vec2>;

  // ---- Scene set-up ----
  // One dot of the aim line (an object with a sprite); a plain white disc when not set.
  pf::TemplateBuilder DotPrefab;
  GameScreenLink* GameScreen = nullptr;  // not owned
  pf::Ref<PellmoraKit::GameLogic> GameLogic;
  pf::Ref<PellmoraKit::PlayerBubbles> PlayerBubbles;
  // Where the bubble in front sits; the shooter's own position when not set.
  pf::Ref<pf::RectTransform> PrimaryBubblePivot;
  // Degrees; aims flatter than this against the horizontal are refused.
  float MaxAngle = 30;
  pf::Ref<pf::Camera> mainCamera;

  static constexpr int DefaultMaxDots = 9;
  static constexpr int SuperAimMaxDots = 23;
  static constexpr float DotGap = 0.32f;
  static constexpr int kBounceLimit = 5;

  void Awake() override;
  void Start() override;
  void Update() override;

  void CreateDots(int numDots);
  // The cell height in world units (the side limits keep half of it from the screen edges).
  void Initialize(float height);
  void SetInputEnabled(bool inputEnabled);
  bool IsInputEnabled() const { return isInputEnabled; }
  // The super-aim booster: a longer aim line for the rest of the scene.
  void ApplySuperAim(const pf::TemplateBuilder& indication);
  bool IsSuperAimEnabled() const { return isSuperAimEnabled; }
  void ShowDots();
  void HideDots();

  void HandleTouchDown();
  // touch: a screen point in pixels.
  void HandleTouchMove(pf::Vec2 touch);
  void HandleTouchUp();
  // Aims the line at a world point as a drag there does, without a press (the tutorial's shot
  // indication); too flat an aim hides the dots.
  void AimAt(pf::Vec3 world);
  // Aims at a world point with its x mirrored (the tutorial's shot indication).
  void SetShootDirection(pf::Vec2 point);
  void OrientDots();

  // Paths A and B along the two edges of the shot bubble's beam and C from the pivot to the end
  // of the shorter of them.
  std::array<Path, 3> GetShootPath(float beamWidth);
  Path GetHitPath(pf::Vec2 from, pf::Vec2 dir, float leftLimit, float rightLimit, int bounceCountLimit);
  static float GetPathLength(const Path& path);
  static pf::Vec2 GetPerpendicularDirection(pf::Vec2 dir) { return {-dir.y, dir.x}; }
  static void SetDotTransparency(pf::GameObject* dot, float a);

  // ---- State ----
  const std::vector<pf::Ref<pf::GameObject>>& Dots() const { return dots; }
  bool DotsHidden() const { return dotsHidden; }
  bool HitDetected() const { return hitDetected; }
  pf::Vec2 HitPoint() const { return hitPoint; }
  pf::Vec2 ShootDir() const { return shootDir; }
  bool IsUserPressing() const { return isUserPressing; }
  float LeftEdge() const { return leftEdge; }
  float RightEdge() const { return rightEdge; }
  // The world point of the pivot of the bubble in front.
  pf::Vec2 PivotWorldPoint() const;

 private:
  void GetHitPathHelper(pf::Vec2 from, pf::Vec2 dir, float leftLimit, float rightLimit, Path& path,
                        int bounceCountLimit);
  pf::Vec3 ScreenToWorld(pf::Vec2 screen) const;
  // The side limits of the aim line from the screen's edges.
  void MeasureSideLimits();
  // Forgets the press in progress and hides the aim line.
  void DropPress();
  void DestroyDots();

  bool isMouseDown = false;
  bool dotsHidden = false;
  bool hitDetected = false;
  pf::Vec2 hitPoint{};
  pf::Vec2 shootDir{};
  std::vector<pf::Ref<pf::GameObject>> dots;
  // The first press above the launcher aims.
  bool isInputEnabled = true;
  bool isUserPressing = false;
  float tileHeight = 1;
  bool isSuperAimEnabled = false;
  float leftEdge = 0, rightEdge = 0;
};

}  // namespace PellmoraKit
