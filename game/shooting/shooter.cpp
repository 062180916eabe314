/*
 * Turns a touch or mouse drag into a shot and draws the dotted aim line for it. Update follows one
 * press from start to release and passes each held frame to AimAt, which casts a ray and stores
 * shootDir, hitPoint and hitDetected; the release hands direction and point to
 * PlayerBubbles::ShootBubble. OrientDots lays the dots along shootDir and clears those past the
 * end that GetShootPath finds. The side limits used for reflections are measured when a press
 * begins and depend on the tileHeight set by Initialize. dotsHidden does more than describe the
 * line: while it is set, a release does not shoot.
 */
#include "game/shooting/shooter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/canvas_utils.h"
#include "game/board/board_effects.h"
#include "game/board/bubble.h"
#include "game/rules/game_logic.h"
#include "game/rules/rules_links.h"
#include "game/shooting/player_bubbles.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"

namespace PellmoraKit {

namespace {

bool IsOnLayer(const pf::GameObject* object, const char* name) {
  return object && object->layer() == pf::Layers::NameToLayer(name);
}

pf::SpriteRenderer* DotSprite(pf::GameObject* dot) {
  return dot ? dot->GetComponentInChildren<pf::SpriteRenderer>(true) : nullptr;
}

// The angle in degrees between (1, 0) and v.
float AngleFromHorizontal(pf::Vec2 v) {
  const float lengths = v.Length();
  // A zero vector counts as flat, so AimAt has no special case for a pointer exactly on the
  // launcher.
  if (lengths < 1e-15f) return 0;
  // The clamp keeps a rounding overshoot such as 1.0000001 from turning acos into NaN. The sign of
  // y is lost: (0, 1) and (0, -1) both give 90, so the angle alone cannot tell up from down.
  return std::acos(std::clamp(v.x / lengths, -1.0f, 1.0f)) * 57.29578f;
}

}  // namespace

void Shooter::Awake() {
  if (!mainCamera) mainCamera = pf::Camera::main();
}

void Shooter::Start() {
  // Dots that already exist are kept, so a longer line built earlier by ApplySuperAim survives.
  if (dots.empty()) CreateDots(DefaultMaxDots);
  // No aim line until the first accepted drag.
  dotsHidden = true;
  for (auto& dot : dots) SetDotTransparency(dot.Get(), 0);
}

pf::Vec3 Shooter::ScreenToWorld(pf::Vec2 screen) const {
  pf::Camera* camera = mainCamera ? mainCamera.Get() : pf::Camera::main();
  // With no camera at all, the screen coordinates are passed through as world coordinates.
  if (!camera) return {screen.x, screen.y, 0};
  pf::Vec3 w = camera->ScreenToWorld({screen.x, screen.y, 0});
  return {w.x, w.y, 0};
}

pf::Vec2 Shooter::PivotWorldPoint() const {
  if (pf::RectTransform* pivot = PrimaryBubblePivot.Get()) return CanvasUtils::CanvasToWorldPoint(*pivot);
  return transform().position().xy();
}

void Shooter::CreateDots(int numDots) {
  for (int i = 0; i < numDots; ++i) {
    pf::GameObject* dot = DotPrefab ? DotPrefab(gameObject()) : nullptr;
    if (!dot) {
      dot = pf::GameObject::Create("Dot", gameObject());
      auto* sprite = dot->AddComponent<pf::SpriteRenderer>();
      sprite->SetSprite(pf::Sprite::FromShape(pf::SpriteShape::Circle, "AimDot"));
      sprite->SetSize({0.18f, 0.18f});
    }
    dot->SetParent(gameObject(), false);
    dot->transform().SetLocalPosition({0, 0, 0});
    // The alpha comes from the number of dots already in the list, so it is read before the dot is
    // added: 0, 0.2, 0.4 and so on, reaching 1 at the sixth dot. OrientDots overwrites it once an
    // aim is drawn.
    SetDotTransparency(dot, std::clamp(static_cast<float>(dots.size()) * 0.2f, 0.0f, 1.0f));
    dots.emplace_back(dot);
  }
}

void Shooter::DestroyDots() {
  for (auto& dot : dots)
    if (pf::GameObject* d = dot.Get()) pf::Destroy(d);
  dots.clear();
}

void Shooter::Initialize(float height) { tileHeight = height; }

// A press under way is not ended here: Update lets it wait while input is off and drops it only if
// it is released, or a new one begins, during that time.
void Shooter::SetInputEnabled(bool inputEnabled) {
  pf::Log::Info(std::string("shooter input enabled is set to be ") + (inputEnabled ? "True" : "False"));
  isInputEnabled = inputEnabled;
}

void Shooter::ApplySuperAim(const pf::TemplateBuilder& indication) {
  BoardSound::Play("BoostUp");
  if (PellmoraKit::PlayerBubbles* bubbles = PlayerBubbles.Get()) bubbles->EmergeIndicationAtTop(indication);
  // CreateDots appends and derives its fade from the list size, so the old dots have to go first.
  DestroyDots();
  CreateDots(SuperAimMaxDots);
  isSuperAimEnabled = true;
  // Fresh dots are partly visible; with no aim on screen they must stay clear until ShowDots.
  if (dotsHidden)
    for (auto& dot : dots) SetDotTransparency(dot.Get(), 0);
}

void Shooter::ShowDots() {
  dotsHidden = false;
  for (auto& dot : dots)
    if (pf::SpriteRenderer* sprite = DotSprite(dot.Get())) {
      // A fade-out still running from HideDots would otherwise pull the alpha against the new
      // fade-in.
      pf::Tweens::Kill(sprite);
      pf::Tweens::Fade(sprite, 1.0f, 1.0f);
    }
}

void Shooter::HideDots() {
  // Set at once, while the fade still runs, so a release during the fade already counts as
  // cancelled.
  dotsHidden = true;
  for (auto& dot : dots)
    if (pf::SpriteRenderer* sprite = DotSprite(dot.Get())) {
      pf::Tweens::Kill(sprite);
      pf::Tweens::Fade(sprite, 0.0f, 1.0f);
    }
}

void Shooter::SetDotTransparency(pf::GameObject* dot, float a) {
  if (pf::SpriteRenderer* sprite = DotSprite(dot)) {
    pf::Color c = sprite->color();
    c.a = a;
    sprite->SetColor(c);
  }
}

void Shooter::Update() {
  bool began = false, ended = false;
  pf::Vec2 screen;
  // Only the first finger aims, and the mouse is read only when there is no touch.
  if (pf::Input::touchCount() > 0) {
    pf::Touch touch = pf::Input::GetTouch(0);
    screen = touch.position;
    began = touch.phase == pf::TouchPhase::Began;
    ended = touch.phase == pf::TouchPhase::Ended || touch.phase == pf::TouchPhase::Canceled;
  } else {
    screen = pf::Input::mousePosition();
    began = pf::Input::GetMouseButtonDown(0);
    ended = pf::Input::GetMouseButtonUp(0);
  }
  if (!isInputEnabled || !GameScreen || !GameScreen->CanPlayerShoot()) {
    // The aim waits out a short lock (the board scrolling), but a press released while the
    // launcher cannot shoot (the tap that opened a popup) ends here and never shoots.
    if ((began || ended) && (isMouseDown || isUserPressing)) DropPress();
    return;
  }
  const float pivotY = PivotWorldPoint().y;
  const pf::Vec3 world = ScreenToWorld(screen);
  if (began) {
    // A press that begins below the launcher leaves isUserPressing false, so its drag and release
    // are ignored.
    if (world.y >= pivotY) {
      isMouseDown = true;
      HandleTouchDown();
    }
  } else if (ended) {
    // Only the release of a press this launcher saw begin: the press that closed a popup is
    // the popup's.
    if (!isUserPressing) return;
    isMouseDown = false;
    HandleTouchUp();
  } else if (isMouseDown) {
    if (world.y >= pivotY) {
      HandleTouchMove(screen);
    } else {
      // A drag below the launcher cancels the aim; the later release does not shoot.
      isMouseDown = false;
      // isUserPressing stays set until the release, which then finds dotsHidden and only clears
      // the press.
      HideDots();
    }
  }
}

void Shooter::DropPress() {
  isMouseDown = false;
  isUserPressing = false;
  // The check avoids restarting the fade of a line that is already going away.
  if (!dotsHidden) HideDots();
}

// Aiming starts with the next frame of the held press, so a press released before that fires
// nothing.
void Shooter::HandleTouchDown() {
  isUserPressing = true;
  MeasureSideLimits();
}

// The limits sit half a tile inside the screen edges, because the bubble's centre turns there, not
// its rim. A view from -3 to 3 with a tileHeight of 0.6 gives -2.7 and 2.7.
void Shooter::MeasureSideLimits() {
  pf::Camera* camera = mainCamera ? mainCamera.Get() : pf::Camera::main();
  const float width = camera ? static_cast<float>(camera->pixelWidth()) : 0;
  leftEdge = ScreenToWorld({0, 0}).x + tileHeight / 2;
  rightEdge = ScreenToWorld({width, 0}).x - tileHeight / 2;
}

void Shooter::HandleTouchMove(pf::Vec2 touch) {
  if (!isUserPressing) return;
  AimAt(ScreenToWorld(touch));
}

void Shooter::AimAt(pf::Vec3 w) {
  // Outside a press no limits have been measured for this aim, so they are taken here.
  if (!isUserPressing) MeasureSideLimits();
  const pf::Vec3 s = transform().position();
  const pf::Vec3 delta = w - s;
  const float length = delta.Length();
  const pf::Vec2 aim = length > 1e-6f ? pf::Vec2{delta.x / length, delta.y / length} : pf::Vec2{};
  const float a = AngleFromHorizontal(aim);
  // MaxAngle is the smallest slope accepted on either side: at 10, angles up to 10 and from 170
  // are refused. Hiding the line also blocks the shot until the drag returns to an accepted angle.
  if (a <= MaxAngle || a >= 180 - MaxAngle) {
    HideDots();
    return;
  }
  if (dotsHidden) ShowDots();
  // The ray starts inside the bubble in front and reports it: the shot then leaves from the
  // launcher's height (PlayerBubbles::ShootBubble takes the hit point's y).
  const bool startInColliders = pf::Physics2D::queriesStartInColliders();
  pf::Physics2D::SetQueriesStartInColliders(true);
  pf::RaycastHit2D hit = pf::Physics2D::Raycast(s.xy(), aim);
  // The setting is shared by all physics queries, so the previous value is put back right after
  // the cast.
  pf::Physics2D::SetQueriesStartInColliders(startInColliders);
  // When the ray meets neither, shootDir and hitPoint keep their last values and the line stays on
  // the earlier aim.
  if (hit && (IsOnLayer(hit.gameObject(), "Wall") || IsOnLayer(hit.gameObject(), "Bubble"))) {
    hitDetected = true;
    hitPoint = hit.point;
    shootDir = aim;
  }
  OrientDots();
}

void Shooter::HandleTouchUp() {
  isUserPressing = false;
  if (dotsHidden) return;
  if (hitDetected) {
    // Cleared before firing, so one detected hit gives one shot.
    hitDetected = false;
    if (PellmoraKit::PlayerBubbles* bubbles = PlayerBubbles.Get()) bubbles->ShootBubble(shootDir, hitPoint);
  }
  HideDots();
}

void Shooter::SetShootDirection(pf::Vec2 point) {
  const pf::Vec3 s = transform().position();
  shootDir = pf::Vec2{-(point.x - s.x), point.y - s.y}.Normalized();
}

void Shooter::OrientDots() {
  const pf::Vec2 n = shootDir.Normalized();
  const int count = static_cast<int>(dots.size());
  for (int i = 0; i < count; ++i) {
    pf::GameObject* dot = dots[static_cast<size_t>(i)].Get();
    if (!dot) continue;
    const pf::Vec2 p = n * (static_cast<float>(i) * DotGap);
    dot->transform().SetLocalPosition({p.x, p.y, 0});
    const float side = p.x <= leftEdge ? -2.0f : p.x >= rightEdge ? 2.0f : 0.0f;
    if (side != 0) {
      // The line folds once at the side limit.
      for (int j = i; j < count; ++j) {
        pf::GameObject* later = dots[static_cast<size_t>(j)].Get();
        if (!later) continue;
        const float step = DotGap * static_cast<float>(j);
        // Mirrors x about the limit while y keeps rising: with rightEdge 2.7, a dot due at x 3.0
        // lands at 5.4 - 3.0 = 2.4. The left side mirrors about -rightEdge, which relies on limits
        // symmetric about x 0.
        later->transform().SetLocalPosition({side * rightEdge - step * n.x, step * n.y, 0});
        SetDotTransparency(later, 1);
      }
      // The inner loop has already placed the remaining dots.
      break;
    }
  }
  const float gameBeam = GameLogic ? GameLogic->bubbleBeamWidth : 0.2f;
  const auto paths = GetShootPath(gameBeam);
  const pf::Vec2 end = paths[2].empty() ? PivotWorldPoint() : paths[2].back();
  bool beyond = false;
  for (auto& dotRef : dots) {
    pf::GameObject* dot = dotRef.Get();
    if (!dot) continue;
    // Folding changes only x, so the dots keep rising in list order, and once one reaches the
    // end's height the later ones are cleared too.
    if (!beyond && dot->transform().position().y >= end.y) beyond = true;
    SetDotTransparency(dot, beyond ? 0.0f : 1.0f);
  }
}

// Two parallel rays, half of beamWidth to each side of the aim, stand in for a bubble with width;
// the shorter path met an obstacle first and decides the end. Both start one tileHeight ahead of
// the launcher. The third path joins the pivot straight to that end, and OrientDots uses only its
// last point.
std::array<Shooter::Path, 3> Shooter::GetShootPath(float beamWidth) {
  const pf::Vec2 n = shootDir.Normalized();
  const pf::Vec2 origin = PivotWorldPoint();
  const pf::Vec2 p = GetPerpendicularDirection(n) * (beamWidth / 2);
  Path a = GetHitPath(origin + p + n * tileHeight, shootDir, leftEdge, rightEdge, kBounceLimit);
  Path b = GetHitPath(origin - p + n * tileHeight, shootDir, leftEdge, rightEdge, kBounceLimit);
  const Path& chosen = GetPathLength(a) < GetPathLength(b) ? a : b;
  // chosen refers to a or b, so its end has to be copied before both are moved into the result.
  // back() always has a point, since GetHitPath puts the start in first.
  Path c{origin, chosen.back()};
  return {std::move(a), std::move(b), std::move(c)};
}

Shooter::Path Shooter::GetHitPath(pf::Vec2 from, pf::Vec2 dir, float leftLimit, float rightLimit,
                                  int bounceCountLimit) {
  Path path{from};
  GetHitPathHelper(from, dir, leftLimit, rightLimit, path, bounceCountLimit);
  return path;
}

void Shooter::GetHitPathHelper(pf::Vec2 from, pf::Vec2 dir, float leftLimit, float rightLimit, Path& path,
                               int bounceCountLimit) {
  if (bounceCountLimit < 1) {
    // A caller's mistake, not an aim: without a limit the path would never end.
    pf::Log::Error("aim path asked with a bounce limit of " + std::to_string(bounceCountLimit));
    return;
  }
  // Iterative: each pass is one straight stretch of the path. Aiming low often wants more
  // reflections than the line shows: it then ends at the last one, as it should.
  for (int left = bounceCountLimit;; --left) {
    // A limit of 3 allows three stretches, so the path holds at most the start and three more
    // points.
    if (left == 0) return;
    // Only what lies before the side limit counts: beyond it the path has been reflected.
    const float x = dir.x > 0 ? rightLimit : leftLimit;
    // Distance along the ray to the side limit: from x 0 to 2.7 with dir (0.6, 0.8) it is 2.7 /
    // 0.6 = 4.5. For a leftward dir both differences are negative, so the result stays positive.
    const float reach = dir.x != 0 ? (x - from.x) / dir.x * dir.Length() : pf::Physics2D::kInfinity;
    for (const pf::RaycastHit2D& hit : pf::Physics2D::RaycastAll(from, dir, reach)) {
      pf::GameObject* object = hit.gameObject();
      if (!object) continue;
      if (object->GetComponent<Bubble>() || IsOnLayer(object, "Wall")) {
        path.push_back(hit.point);
        return;
      }
    }
    if (dir.x == 0) {
      // Straight up into open space: nothing to reflect on.
      pf::Log::Warning("aim path meets nothing");
      return;
    }
    // Height at which the ray crosses the limit. Starting at (0, -4) in the same example gives -4
    // + 0.8 * 4.5 = -0.4, so the next stretch leaves (2.7, -0.4) with dir (-0.6, 0.8) towards the
    // left limit.
    const float y = from.y + dir.y * (x - from.x) / dir.x;
    from = {x, y};
    path.push_back(from);
    dir = {-dir.x, dir.y};
  }
}

// A path holding only its start has length 0.
float Shooter::GetPathLength(const Path& path) {
  float length = 0;
  for (size_t i = 1; i < path.size(); ++i) length += pf::Vec2::Distance(path[i - 1], path[i]);
  return length;
}

}  // namespace PellmoraKit
