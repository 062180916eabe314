#pragma once
// The map selection popup ("Popups/MapSelectionPopup"): the areas (maps) of one world with their
// level range, star totals and the tiles they introduce; an open area jumps the map to it.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"
#include "ui/screens/popup.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

namespace PellmoraKit {

class GameConfiguration;
class LevelSystem;
class TileSystem;

class AreaInfoRenderer : public pf::Component {
 public:
  // The row of tile icons.
  pf::Ref<pf::GameObject> tileDisplayPanel;
  pf::Ref<pf::UIImage> areaBackgroundImage;
  pf::Ref<pf::Text> levelRangeText, normalStarNumText, purpleStarNumText;
  int startLevelIdx = 0;
  int endLevelIdx = 0;
  bool isAreaAvailable = false;
  // What Init was given (for the row's own look).
  std::vector<std::string> tileNames;

  void Init(const std::vector<std::string>& newTileNames, const std::vector<pf::SpritePtr>& newTileSprites,
            pf::SpritePtr areaBackgroundSprite, int startLevelIdx, int endLevelIdx, bool isAreaAvailable);
  void AreaOnClick();
  // Stars of levels start..end: the stored stars, and 3 for each difficult-mode level.
  static int NormalStars(int start, int end);
  static int PurpleStars(int start, int end);
};

class MapSelectionPopup : public Popup {
 public:
  std::shared_ptr<GameConfiguration> gameConfig;
  std::shared_ptr<TileSystem> tileSystem;
  std::shared_ptr<LevelSystem> levelSystem;
  pf::Ref<pf::GameObject> areaInfosHolderT;
  pf::TemplateBuilder areaInfoTemplate;
  pf::Ref<pf::Text> titleText;
  pf::Ref<pf::UIImage> prevWorldButtonImage, nextWorldButtonImage;
  bool hasPreviousWorld = false, hasNextWorld = false;
  int worldIdx = 0;

  // The world of the last selected level; the configuration and catalogues are loaded where unset.
  void Init();
  void InitWorldMap(int worldIdx);
  void ToPreviousWorld();
  void ToNextWorld();
  std::vector<AreaInfoRenderer*> Rows() const;
};

}  // namespace PellmoraKit
