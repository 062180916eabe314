#pragma once
// Opens the title's start gate in a test: the bundle version is compared, the player id becomes
// known, and the gate opens. False (with a test failure) when it does not open in `frames`.
#include <gtest/gtest.h>

#include <string>

#include "app/boot_scenes.h"
#include "online/orvik_stat.h"
#include "platform/core/runner.h"
#include "start/account/version_checker.h"

inline bool OpenStartGate(pf::HeadlessRunner& runner, const std::string& uid, int frames) {
  VersionChecker* gate = VersionChecker::Instance();
  EXPECT_NE(gate, nullptr);
  if (!gate) return false;
  gate->CompareVersion(app::kBundleVersion);
  OrvikStat::SetTrimmedUid(uid);
  const bool open = runner.StepUntil([&] { return gate->stage() == VersionChecker::Stage::Open; }, frames);
  EXPECT_TRUE(open) << "the start gate did not open";
  return open;
}
