#pragma once
// A headless engine stepping 1/8 s frames (exact in binary, so timings land on whole frames) and a
// host component that runs the routines.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/runner.h"

namespace animtest {

constexpr double kFrame = 0.125;

struct Host : pf::Component {};

class AnimationTest : public ::testing::Test {
 protected:
  explicit AnimationTest(double frame = kFrame) : runner(1, frame) {}
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    host = pf::GameObject::Create("host")->AddComponent<Host>();
  }
  pf::RoutineHandle Run(pf::Routine r) { return host->StartCoroutine(std::move(r)); }
  pf::Transform* NewObject(const char* name = "target", pf::GameObject* parent = nullptr) {
    return &pf::GameObject::Create(name, parent)->transform();
  }

  pf::HeadlessRunner runner;
  Host* host = nullptr;
};

inline void ExpectNear(pf::Vec3 actual, pf::Vec3 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4) << what;
}

}  // namespace animtest
