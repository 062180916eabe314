#pragma once
// The shop as a scene of its own ("Shop"), and the shop with the simulated store's confirmation
// overlay over it ("StoreOverlay", a purchase of the first diamond product waiting for its answer).
#include "platform/core/engine.h"

namespace app {

inline constexpr const char* kShopScene = "Shop";
inline constexpr const char* kStoreOverlayScene = "StoreOverlay";

void RegisterShopScenes(pf::Engine& engine);

}  // namespace app
