#pragma once
// The advertisement rules, the SDK managers and the house-ad scene.
#include "platform/core/engine.h"

class BaseScreen;

namespace app {

// The preload at each game start, the attribution report of purchases (EconomyLinks), whether a
// level is being played (AdsLinks). Headless runs close house ads by themselves when their
// countdown ends.
void ConnectAds(bool headless);
// The advertisement and SDK managers, once, kept across scene loads.
void AddAdManagers();
// The level map's button that trades a rewarded ad for the configuration's coins.
void AddRewardedAdButton(pf::GameObject* canvas, BaseScreen* levelScreen, pf::Vec2 at = {0, -540},
                         pf::Vec2 size = {600, 150});
// "HouseAdDemo": a rewarded house ad over an empty screen, through the advertisement rules.
void RegisterAdScenes(pf::Engine& engine);

}  // namespace app
