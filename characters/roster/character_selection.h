#pragma once
// Choosing the character that plays ("current_character"): the first-start default, the grid of
// character cells (owned first, each group by name), the selection popup and the start cell of
// the level start popups. Only owned characters are ever stored.
#include <functional>
#include <string>
#include <vector>

#include "characters/roster/character_registry.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "ui/screens/popup.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf
class BaseScreen;
class SkillCell;
class CharacterCell;

namespace CharacterSelection {

inline constexpr const char* kDefaultCharacter = "Fox";

// Once per player: "Fox" owned and stored as the character that plays.
void StartGameDefault();
// The stored character's name; "Fox" when none is stored.
std::string CurrentCharacterName();
// Stores an owned character as the one that plays; false (nothing stored) for one not owned.
bool SelectCharacter(const PellmoraKit::CharacterData& characterData);
// Owned characters first, then the others, each group sorted by characterName.
std::vector<CharacterDataPtr> GridOrder(const std::vector<CharacterDataPtr>& characterDatas);

}  // namespace CharacterSelection

using CharacterAction = std::function<void(CharacterDataPtr)>;

class CharacterSelectionCell : public pf::Component {
 public:
  pf::Ref<pf::Text> characterNameText;
  pf::Ref<pf::UIImage> characterImg;
  pf::Ref<pf::GameObject> selectedIndicatorObj;
  CharacterDataPtr characterData;
  CharacterAction onClickAction;

  void Init(CharacterDataPtr data, CharacterAction action);
  void characterCellOnclick();
  // The mark is shown on every cell and hidden on the chosen one.
  void SetSelection(bool selected);
  void SetupClonedCell(CharacterCell& clonedCell);
};

class CharacterSelectionPanel : public pf::Component {
 public:
  pf::Ref<pf::GameObject> characterCellsHolderT;
  pf::TemplateBuilder characterCellPrefab;  // a CharacterSelectionCell; a built-in cell when unset
  std::vector<pf::Ref<CharacterSelectionCell>> characterCells;
  pf::Ref<CharacterSelectionCell> currentCell;
  int columns = 4;
  pf::Vec2 cellSize{210, 226};

  void Init(const std::vector<CharacterDataPtr>& characterDatas, CharacterAction characterCellOnClick);
  void SelectInitialCell();
  void SetSelection(const CharacterDataPtr& characterData);
  // Builds the grid's object under parent (the panel, its holder and nothing else).
  static CharacterSelectionPanel* Build(pf::GameObject* parent, pf::Vec2 center, pf::Vec2 size);
};

class CharacterSelectionPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/CharacterSelectionPopup";
  pf::Ref<CharacterSelectionPanel> characterSelectionPanel;

  void Init(CharacterAction characterSelectionCallback);
  void OnButtonPressed() { Close(); }
  void OnCloseButtonPressed() { Close(); }
  static void RegisterTemplate();
};

class StartGameCharacterCell : public pf::Component {
 public:
  pf::Ref<pf::UIImage> characterImg;
  pf::Ref<pf::Text> rarityText, levelText;
  pf::Ref<SkillCell> skillCell;
  pf::Ref<pf::GameObject> selectedIndicatorObj;
  CharacterDataPtr characterData;
  CharacterAction onClickAction;

  void Init(CharacterDataPtr data, CharacterAction action);
  void characterCellOnclick();
  void SetSelection(bool selected);
  void SetupClonedCell(CharacterCell& clonedCell);
  // A start cell centred at center in parent: the animal, its rarity and level, its first skill.
  static StartGameCharacterCell* Build(pf::GameObject* parent, pf::Vec2 center, float side);
  // The start popups' action: with more than ten levels passed it opens the selection popup,
  // whose every pick is shown in this cell at once.
  void OpenSelection(BaseScreen* screen);
};
