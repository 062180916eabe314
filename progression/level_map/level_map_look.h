#pragma once
// The look of the map's locks, roulette buttons, area rows and popups, drawn by our own art code.
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/sprite.h"

namespace Orvik {
class Roulette;
}

namespace LevelMapLook {

// A tile picture by its catalogue key ("Tiles/Blue"): the board art of that tile; null when none.
pf::SpritePtr TileSprite(const std::string& key);
// An area background by its catalogue key ("MapAreas/Meadow"); every key gets a landscape.
pf::SpritePtr AreaSprite(const std::string& key);
// A wheel of n coloured segments, segment 0 at the top and the others counter-clockwise.
pf::SpritePtr WheelSprite(int segments);

// Shows the sprites as a row of icons in the panel (replacing what it showed).
void ShowTiles(pf::GameObject* panel, const std::vector<pf::SpritePtr>& sprites);
// An area row (with an AreaInfoRenderer) in the holder.
pf::GameObject* BuildAreaRow(pf::GameObject* holder);
// Stacks the rows of the holder from its top.
void LayOutRows(pf::GameObject* holder);

// The wheel's picture for its segment count.
void DressWheel(Orvik::Roulette& wheel);

constexpr float kAreaRowHeight = 230;

}  // namespace LevelMapLook
