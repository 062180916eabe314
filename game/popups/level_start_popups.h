#pragma once
// The popups around the start of a level: the start popup the level map opens (the level's
// number, bubbles, stars, goals and the difficult-mode switch, then Play), the goals popup the
// game screen opens (it closes itself and starts play) and the game screen's help popup.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "characters/roster/character_selection.h"
#include "characters/roster/character_views.h"
#include "game/board/enums.h"
#include "game/screen/screen_popups.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/sprite.h"

namespace pf {
class Button;
class Text;
class UIImage;
}  // namespace pf

namespace PellmoraKit {

class LevelInfo;
class LevelSystem;
class PreviewPanel;
class TileDisplayPanel;
class TileSystem;

// One row per goal of the level under group: the goal's picture and its amount. A random-colour
// goal shows the colour at its index in the shuffled order.
void AddGoalRows(pf::GameObject* group, const LevelInfo& level, const std::vector<ColorBubbleType>& colorOrder);

class StartGamePopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/StartGamePopup";
  // A story offered once the popup shows a level at or above levelNum.
  struct StartGameStoryInfo {
    int levelNum = 0;
    std::string storyName;
  };
  // Tried in order when a main level loads; the first that starts ends the check.
  std::vector<StartGameStoryInfo> startGameStoryInfos;
  // The grey of a star not yet earned.
  static constexpr pf::Color kGreyStar{0.73f, 0.73f, 0.73f, 1};

  std::shared_ptr<LevelSystem> levelSystem;
  pf::Ref<pf::Text> levelText, numBubblesText;
  std::array<pf::Ref<pf::UIImage>, 3> starImages;
  pf::SpritePtr enabledStarSprite, difficultModeStarSprite;
  // The picture of a star not earned (the earned one in grey when unset).
  pf::SpritePtr disabledStarSprite;
  pf::Ref<pf::GameObject> goalGroup;
  pf::Ref<pf::Button> playButton;
  // The difficult-mode switch, its text and the cover shown while the mode is off.
  pf::Ref<pf::GameObject> gameOptionObj, maskObj;
  pf::Ref<pf::Text> gameOptionText;
  // The animal that plays; a tap opens the selection once more than ten levels are passed.
  pf::Ref<StartGameCharacterCell> startGameCharacterCell;
  int numLevel = 0;

  // Main level n, or level n of a package. False when the asset is missing: the popup then shows
  // an alert, offers no Play and closes with it.
  bool LoadLevelData(int levelNum);
  bool LoadLevelData(const std::string& packageName, int levelNum);

  void Start() override;
  // Offers the first story of startGameStoryInfos that starts; nothing while a package is chosen.
  void CheckStory();
  void OnPlayButtonPressed();
  void GameOptionButtonOnClicked();
  // Shows the character in the start cell ("Fox" while the character system is off).
  void InitCharacterCell(std::shared_ptr<CharacterData> characterData);
  void CharacterImageOnClick();

  const std::shared_ptr<LevelInfo>& CurrentLevel() const { return levelInfo; }
  int StoredStars() const;

 protected:
  virtual void RenderLevelInfo(LevelInfo& level, const std::string& name, int bubbles);
  std::shared_ptr<LevelInfo> levelInfo;

 private:
  bool LoadAsset(const std::string& assetName);
  void RenderEliteMode(bool isEliteMode);
  void InitGameOption();
};

// The start popup of an event level: the running event's current level, named
// (chain + 1) + "-" + (level + 1), with the bubbles its chain has left. Opened from the game
// screen, closing it goes back to the level map.
class StartEventGamePopup : public StartGamePopup {
 public:
  static constexpr const char* kKey = "Popups/StartEventGamePopup";
  bool isOpenInGameScreen = false;
  std::string currentLevelName;
  // The row of the level's special tiles.
  pf::Ref<TileDisplayPanel> tileDisplayPanel;
  std::shared_ptr<TileSystem> tileSystem;

  // False (the popup offers no Play and closes) when no event level is current.
  bool LoadEventLevel(bool openInGameScreen);
  void Close() override;
  // "Popups/PreviewPopup" with the level's title and miniature.
  void PreviewButtonOnClicked();

 protected:
  void RenderLevelInfo(LevelInfo& level, const std::string& name, int bubbles) override;
};

class LevelGoalsPopup : public ILevelGoalsPopup {
 public:
  static constexpr const char* kKey = "Popups/LevelGoalsPopup";
  static constexpr float kCloseDelaySeconds = 1.5f;

  pf::Ref<pf::GameObject> goalGroup;

  // Reads the colour order the start popup saved (and deletes it), then one row per goal.
  void SetGoals(const LevelInfo* levelInfo) override;
  void Start() override;
  int GoalRowCount() const;

 private:
  pf::Routine CloseAndStartPlay();
};

class HelpInfoPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/HelpInfoPopup";

  pf::Ref<pf::GameObject> statHolder;
  // The playing character's first skill.
  pf::Ref<SkillDescriptionPanel> skillDescriptionPanel;
  // The level's special tiles and the live board in miniature.
  std::shared_ptr<TileSystem> tileSystem;
  pf::Ref<TileDisplayPanel> tileDisplayPanel;
  pf::Ref<PreviewPanel> previewPanel;

  // Rows of the bubbles left and on the board, the tiles and the miniature; the board's bubbles
  // leave the view meanwhile.
  void Init();
  void Start() override;
  void Close() override;
  const std::vector<std::string>& Rows() const { return rows; }

 private:
  std::vector<std::string> rows;
  bool initialized = false;
};

}  // namespace PellmoraKit
