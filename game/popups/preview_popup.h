#pragma once
// A level's board in miniature inside a scroll view: drawn from the level data before the level
// is played, or from the live board during play (PreviewPanel); and the popup that shows a
// level's miniature under its name with the row of its special tiles (PreviewPopup).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/board/enums.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"
#include "ui/screens/popup.h"

class Level;
namespace pf {
class RectTransform;
class Text;
}  // namespace pf

namespace PellmoraKit {

class GameScreen;
class LevelInfo;
class TileDisplayPanel;
class TileSystem;

class PreviewPanel : public pf::Component {
 public:
  // Cos 30°, the row pitch of the hex rows in tile heights, and the vertical squeeze of the rows.
  static constexpr float kRowRatio = 0.8660254f, kSqueeze = 0.85f, kColumnPitch = 0.91f;
  // Rows the game screen shows at once, and the top space's margin above them.
  static constexpr int kViewableRows = 8;
  static constexpr float kTopMargin = 35;

  pf::SpritePtr topBarSprite;
  // Laid over the miniature: frames the rows a screen shows.
  pf::Ref<pf::RectTransform> viewableAreaRT;
  // The scroll view's content; every picture is made under it and its height sets the scroll.
  pf::Ref<pf::RectTransform> levelPreviewPanelRT;
  // The scroll view; its height is the visible height.
  pf::Ref<pf::RectTransform> scrollViewRT;

  // The sizes for a panel W wide in a view H high.
  struct Geometry {
    float tile = 0;      // T = W / 10
    float rowStep = 0;   // r, between two rows
    float topSpace = 0;  // S, above the first row
    float extra = 0;     // E, what the view has beyond the top space and eight rows
    float width = 0;
  };
  static Geometry Measure(float width, float viewHeight);
  // The panel's height for R rows.
  static float PanelHeight(const Geometry& g, int rows);

  // The data form: the level's cells with random colours taken from its colours.
  void Init(const TileSystem& tileSystem, const LevelInfo& level);
  // The live form: the screen's board, scrolled to its lowest rows.
  void Init(const TileSystem& tileSystem, const GameScreen& gameScreen);
  // The live form on a board and the leaves over its top row (an entry per column).
  void Init(const TileSystem& tileSystem, const Level& level, const std::vector<bool>& leaves);

  // The lowest row holding a bubble, from the last row up (odd rows one cell narrower); -1 when
  // the board is empty.
  static int GetBottomRowIdx(const Level& level);
  // The cover's picture name: none for None, else the cover's own name.
  static std::string GetCoverTypeTokenName(CoverType coverType);

  // The pictures drawn, in drawing order.
  std::vector<pf::GameObject*> Pictures() const;
  const Geometry& LastGeometry() const { return geometry; }

 private:
  Geometry Begin(const TileSystem& tileSystem, int rows);
  void AddTile(float topSpace, int row, int column, const pf::SpritePtr& sprite, const std::string& name);
  // The picture of name on a cell; false (and an error) when the table has none.
  bool AddNamed(float topSpace, int row, int column, const std::string& name, const std::string& missingError);
  void AddTopBar();
  void AddTopLeaves(const std::vector<bool>& leaves);
  void SetViewableArea();

  std::map<std::string, pf::SpritePtr> lookup;
  Geometry geometry;
  std::vector<pf::Ref<pf::GameObject>> drawn;
};

class PreviewPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/PreviewPopup";

  std::shared_ptr<TileSystem> tileSystem;
  pf::Ref<TileDisplayPanel> tileDisplayPanel;
  pf::Ref<PreviewPanel> previewPanel;
  pf::Ref<pf::Text> previewTitleText;

  // The level's name as given (not translated), its miniature and its tile row.
  void Init(const std::string& levelName, const LevelInfo& levelInfo);
};

}  // namespace PellmoraKit
