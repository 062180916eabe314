#pragma once
// The board's special tiles explained: a row of tile icons listing what a level holds
// (TileDisplayPanel, one TileRenderer per icon) and the popup that shows one tile's picture,
// name and description, paging through the tiles of a row when opened from one.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/board/enums.h"
#include "game/screen/screen_popups.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

namespace PellmoraKit {

class LevelInfo;
class TileSystem;

// The pictures of the tile table by name; a name whose art is unknown maps to null.
std::map<std::string, pf::SpritePtr> TileSprites(const TileSystem& tileSystem);
// The picture of one art key of the table (null when unknown).
pf::SpritePtr TileSprite(const std::string& artKey);

class TileRenderer : public pf::Component {
 public:
  pf::Ref<pf::UIImage> tileImage;
  std::string tileName;
  // Runs instead of the single description when set.
  std::function<void()> tileOnClickAction;

  void Init(const std::string& name, pf::SpritePtr sprite, std::function<void()> clickAction);
  // The icon's button.
  void TileOnClicked();
};

class TileDisplayPanel : public pf::Component {
 public:
  static constexpr float kIconSize = 120, kIconSpacing = 16;

  // Makes one icon (carrying a TileRenderer) under the panel; a plain icon when unset.
  std::function<pf::GameObject*(pf::GameObject* parent)> tileRendererTemplate;

  // The level's distinct special tiles, in the order first met from the top row.
  void Init(const TileSystem& tileSystem, const LevelInfo& level);
  // One icon per name, with the picture at the same index (none past the pictures' end).
  void Init(const std::vector<std::string>& names, const std::vector<pf::SpritePtr>& sprites);
  // Opens the description of name, paging through names.
  static void TileOnClicked(const std::vector<std::string>& names, const std::string& name);
  // The name a cover is listed under: none for None, "MinusSign" for the minus covers.
  static std::string GetCoverTypeTokenName(CoverType coverType);
  // The distinct names of a level's special tiles, in the order first met.
  static std::vector<std::string> DistinctTileNames(const LevelInfo& level);

  std::vector<TileRenderer*> Icons() const;

 private:
  void LayOut();
};

class TileDescriptionPopup : public ITileDescriptionPopup {
 public:
  pf::Ref<pf::GameObject> nextButtonObj, prevButtonObj;
  std::shared_ptr<TileSystem> tileSystem;
  pf::Ref<pf::UIImage> tileImage;
  pf::Ref<pf::Text> tileNameText, tileDescriptionText;
  int tileIdx = 0;
  // Empty unless paging.
  std::vector<std::string> tileNames;

  void Init(const std::string& tileName) override;
  void Init(const std::vector<std::string>& names, const std::string& tileName);
  void NextButtonOnClicked();
  void PrevButtonOnClicked();
  void UpdateButtonStatuses();
  // The name shown last.
  const std::string& ShownName() const { return shownName; }

 private:
  std::string shownName;
};

}  // namespace PellmoraKit
