#pragma once
// The rules engine of a game played with an animal: the animal's bonus table adds to the score
// of every destroyed bubble and of every shot; each resolved shot charges its skills; its magic
// skills act on the board; and after every shot the colours still reachable on the board decide
// the colours that come into the launcher.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "game/rules/game_logic.h"
#include "game/skills/character_data.h"

class ColorBubble;

namespace PellmoraKit {

class CharacterGameLogic : public GameLogic {
 public:
  std::shared_ptr<CharacterData> character;
  int characterLevel = 1;

  // The animal in play and its saved level.
  void SetupCharacter(std::shared_ptr<CharacterData> data);
  int GetBonusPointForDestroyingBubble(bool isFall) override;
  int GetShotBonus(int destroyBubbleNum) override;

  // ---- Skills ----
  // Index of the skill in the animal's list; -1 when absent.
  int GetSkillIdx(const SkillData* skillData) const;
  // The skill's saved level.
  int GetSkillLevel(const SkillData* skillData) const;
  // The number of skill 0 at its saved level (rows, radius, bubbles...); 0 without one.
  int MainSkillNumber() const;
  // Every condition of every skill takes the shot's charge; the orb redraws.
  void UpdateSkillReleasedStatus() override;

  // ---- Rows near the bottom ----
  // Rows b, b-1, ... (at least the bottom row, never past row 0); empty for an empty board.
  std::vector<int> GetRowsNearBottom(int rowNum) const;
  // Each colour piece of `layerNum` rows (at least one) from bottomRowIdx upward.
  void IterateBottomRow(int bottomRowIdx, int layerNum, const std::function<void(const Piece&)>& visit) const;

  // ---- Magic skills (each ends with the closing step) ----
  // One colour of the lowest rows turns into another colour met there.
  void ColorChange();
  // Sets off every booster of the lowest rows.
  void TriggerBoosters();
  // Pops every visible bubble of the colour in hand in the lowest rows.
  void ColorEliminationMagic(Bubble* primaryColorBubble);
  // The destruction steps of the animals.
  void RemoveBubbles(const std::vector<Bubble*>& bubblesToExplode);
  void RandomExplosions(const std::vector<Bubble*>& explosionCenterBubbles, bool forceDestroyCenter);
  void OnSkillFinished() { CloseSkill(); }

  // ---- Random targets ----
  std::vector<Bubble*> GetRandomBubbles(int bubbleNum) const;
  // Picks kept 2 x range rings apart; with too few candidates the excluded ones fill in.
  std::vector<Bubble*> GetRandomNonoverlappingBubbles(int bubbleNum, int range,
                                                      const std::function<bool(Bubble*)>& filterCondition) const;

  // ---- Colour analysis ----
  void UpdateColorInfo() override;
  // Distinct colours on the board, in the order first met from row 0.
  static std::vector<ColorBubbleType> GetAvailableColorsInLevel(const BoardModel& board);
  static std::vector<ColorBubbleType> GetAvailableColorsInLevel(const Level& level);
  // Colours reached by a search through the empty cells from the bottom row, with counts; none
  // for an empty board.
  static std::optional<std::map<ColorBubbleType, int>> GetBFSAchievableColorsInLevel(const BoardModel& board);
  static std::optional<std::map<ColorBubbleType, int>> GetBFSAchievableColorsInLevel(const Level& level);
  static bool IsOutOfBound(std::pair<int, int> pos, const BoardModel& board);
  static std::vector<std::pair<int, int>> GetNeighborPosition(std::pair<int, int> pos);
};

}  // namespace PellmoraKit
