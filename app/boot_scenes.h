#pragma once
// The start of the game: the boot scene (country, hub launch intent, the statistics account), the
// title "HomeScreen" with its start gate, and the level list after it.
#include <functional>
#include <string>

#include "platform/core/engine.h"

class BaseScreen;
struct LaunchIntent;

namespace app {

inline constexpr const char* kHomeScene = "HomeScreen";
// The installed version, handed to the statistics service and compared by the start gate.
inline constexpr int kBundleVersion = 1002010;

// Registers the boot scene (app::kBootScene) and the title.
void RegisterBootScenes(pf::Engine& engine);
// The title's start gate and start button, added to the title scene being built.
void AddStartGate();
// The hub play-time widget on the game screen being built (it hides itself for players who are
// not hub users): each shot keeps it counting, each completed period credits its gems.
void AddHubPlayTime(pf::Scene& scene);
// The level list's announcement step: the start gate's compensation after an update is granted,
// committed and shown in the obtain-mail popup; then (at once when there is none) `then` runs.
void CheckOldToNewCompensation(BaseScreen& screen, std::function<void()> then);
// The level rewards the start gate's compensation reads.
void ConnectStartGate();
// One program option of the launch intent: "intent" (key=value), "caller" or "hub-reply"; false
// with a message when the value is bad.
bool ApplyLaunchOption(LaunchIntent& intent, const std::string& name, const std::string& value);

}  // namespace app
