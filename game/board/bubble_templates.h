#pragma once
// The game's own bubble art: code-made templates for every pool of the board (shaded discs, a
// tint per colour, covers and effects as simple shapes), and the pools that copy them.
#include "game/board/board_model.h"
#include "game/board/bubble_pools.h"

// Fills every list of both components with a pool (a child object of the component's object)
// whose template is drawn tileWidth across. The blocker effect of iron bubbles stays empty.
void FillBubblePools(BubblePool& bubblePool, FxPool& fxPool, float tileWidth);

// Collider radius of a resting bubble, as a share of the tile width.
constexpr float kBubbleRadiusShare = 0.45f;
// Round limit of the timed blockers made here.
using PellmoraKit::kTimedBlockerRoundLimit;
