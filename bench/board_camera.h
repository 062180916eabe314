#pragma once
// The camera the board benchmarks look through: a 1080x1920 screen that fits the board's width.
#include "game/board/level.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"

inline pf::Camera* MakeBoardCamera(const ScreenLayoutInfo& layout) {
  auto* camera = pf::GameObject::Create("Main Camera")->AddComponent<pf::Camera>();
  camera->transform().SetPosition({0, 0, -10});
  camera->SetPixelSize(1080, 1920);
  camera->SetOrthographicSize(layout.TotalWidth * 1.02f * (1920.f / 1080.f) * 0.5f);
  return camera;
}
