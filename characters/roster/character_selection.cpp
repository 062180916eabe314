/*
 * Keeps the player's choice of character and builds the screens that change it. The popup passes
 * the released characters to the grid, which orders them and gives its cells one shared click
 * action. A click first saves the choice if the character is owned, then tells the opener, and
 * last moves the grid's mark. The start cell opens the popup and redraws itself from the character
 * it gets back. Ownership and the current character live in the saves, so the views read them
 * there when they are filled.
 */
#include "characters/roster/character_selection.h"

#include <algorithm>

#include "characters/character_saves.h"
#include "characters/roster/character_art.h"
#include "characters/roster/character_views.h"
#include "characters/roster/roster_look.h"
#include "foundation/player_saves.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

using PellmoraKit::CharacterData;
using PopupLook::OnClick;
using PopupLook::Palette;
using PopupLook::Tr;
using RosterLook::SetText;

namespace CharacterSelection {

void StartGameDefault() {
  const SavedValue<int>& given = CharacterSaves::StartGameDefaultGiven();
  // Once the flag is set nothing here runs again, so a later choice is not put back to the default
  // character.
  if (given.Get() > 0) return;
  CharacterSaves::Owned(kDefaultCharacter).Set(1);
  PlayerSaves::CurrentCharacter().Set(kDefaultCharacter);
  // Set last, so a run that stops earlier repeats the whole grant next time instead of leaving it
  // half done.
  given.Set(1);
}

// The default stands in only when nothing has been saved; a saved name is returned as it is,
// without checking ownership.
std::string CurrentCharacterName() {
  const SavedValue<std::string>& current = PlayerSaves::CurrentCharacter();
  return current.Exists() ? current.Get() : kDefaultCharacter;
}

// A character that is not owned leaves the save untouched, and the false result lets the popup
// stop before it calls its opener.
bool SelectCharacter(const CharacterData& characterData) {
  if (!CharacterSaves::Owns(characterData.characterName)) return false;
  PlayerSaves::CurrentCharacter().Set(characterData.characterName);
  return true;
}

// Owned characters come first, each group sorted by name, and null entries are dropped. With Fox
// and Bear owned and Dog and Cat not, the order is Bear, Fox, Cat, Dog. The comparison is on the
// raw characterName, not the translated text on the cell.
std::vector<CharacterDataPtr> GridOrder(const std::vector<CharacterDataPtr>& characterDatas) {
  std::vector<CharacterDataPtr> owned, others;
  for (const auto& data : characterDatas)
    if (data) (CharacterSaves::Owns(data->characterName) ? owned : others).push_back(data);
  auto byName = [](const CharacterDataPtr& a, const CharacterDataPtr& b) { return a->characterName < b->characterName; };
  std::sort(owned.begin(), owned.end(), byName);
  std::sort(others.begin(), others.end(), byName);
  owned.insert(owned.end(), others.begin(), others.end());
  return owned;
}

}  // namespace CharacterSelection

namespace {

// Characters not owned are tinted black at full alpha, so they keep their place in the grid
// without showing their colours.
void TintOwned(pf::UIImage* image, const CharacterData& data) {
  if (image) image->color = CharacterSaves::Owns(data.characterName) ? pf::Color::White() : pf::Color{0, 0, 0, 1};
}

// Builds the cell's look only. Its texts are empty and its button does nothing until
// CharacterSelectionPanel::Init fills the cell and connects the click.
pf::GameObject* BuildSelectionCell(pf::GameObject* parent, pf::Vec2 size) {
  pf::GameObject* o = PopupLook::Place(parent, "CharacterCell", {0, 0}, size);
  PopupLook::AddSlicedArt(o, PopupLook::kPanelArt, pf::Color{0.98f, 0.94f, 0.85f, 1});
  o->AddComponent<pf::Button>();
  auto* cell = o->AddComponent<CharacterSelectionCell>();
  // The mark is shown on the cells that are not chosen: a soft veil; the chosen cell stands out.
  pf::GameObject* veil = PopupLook::Place(o, "Unselected", {0, 0}, size);
  PopupLook::AddSlicedArt(veil, PopupLook::kPanelArt, pf::Color{0.85f, 0.82f, 0.75f, 1});
  cell->selectedIndicatorObj = veil;
  pf::GameObject* picture = PopupLook::Place(o, "Character", {0, 25}, {size.x * 0.8f, size.x * 0.8f});
  auto* image = picture->AddComponent<pf::UIImage>();
  image->preserveAspect = true;
  // The picture covers much of the cell, so it must not take the press meant for the cell's
  // button.
  image->raycastTarget = false;
  cell->characterImg = image;
  cell->characterNameText = PopupLook::AddText(o, "Name", "", {0, -size.y / 2 + 34}, {size.x - 10, 50}, 34,
                                               Palette::Title, pf::TextAnchor::MiddleCenter, true);
  return o;
}

}  // namespace

// ---- Grid cell ----

void CharacterSelectionCell::Init(CharacterDataPtr data, CharacterAction action) {
  // Each filled cell starts as not chosen; the panel lifts the veil from the current one after all
  // cells exist.
  if (auto* mark = selectedIndicatorObj.Get()) mark->SetActive(true);
  characterData = std::move(data);
  onClickAction = std::move(action);
  // Null data leaves the old picture and name standing, but the stored data is already null, so a
  // click then passes null on.
  if (!characterData) return;
  TintOwned(characterImg.Get(), *characterData);
  if (auto* image = characterImg.Get()) image->SetSprite(CharacterArt::Animal(characterData->characterIconSprite));
  SetText(characterNameText, Tr(characterData->characterName));
}

void CharacterSelectionCell::characterCellOnclick() {
  if (onClickAction) onClickAction(characterData);
}

void CharacterSelectionCell::SetSelection(bool selected) {
  if (auto* mark = selectedIndicatorObj.Get()) mark->SetActive(!selected);
}

// The clone gets the same character and action, so a click on it does the same as a click here.
void CharacterSelectionCell::SetupClonedCell(CharacterCell& clonedCell) { clonedCell.Init(characterData, onClickAction); }

// ---- Grid ----

void CharacterSelectionPanel::Init(const std::vector<CharacterDataPtr>& characterDatas, CharacterAction characterCellOnClick) {
  pf::GameObject* holder = characterCellsHolderT ? characterCellsHolderT.Get() : gameObject();
  // Old cells go at once, before new ones are added, so a second Init does not mix the two sets.
  // Without a separate holder this removes every child of the panel.
  for (pf::GameObject* child : holder->Children()) pf::DestroyImmediate(child);
  characterCells.clear();
  currentCell = nullptr;
  // The click action is held by the cells and may run the caller's code, which could remove the
  // panel. The reference is therefore tested after that call instead of capturing a bare pointer.
  pf::Ref<CharacterSelectionPanel> self(this);
  CharacterAction shared = [self, characterCellOnClick](CharacterDataPtr data) {
    if (characterCellOnClick) characterCellOnClick(data);
    if (auto* panel = self.Get()) panel->SetSelection(data);
  };
  const auto ordered = CharacterSelection::GridOrder(characterDatas);
  const auto* holderRect = holder->GetComponent<pf::RectTransform>();
  const pf::Vec2 area = holderRect ? holderRect->sizeDelta() : pf::Vec2{columns * cellSize.x, 3 * cellSize.y};
  // Columns spread over the holder's width but stay at least 10 units apart. With a 920 wide area,
  // four columns and cells 200 wide, the step is max(210, 230) = 230.
  const float step = std::max(cellSize.x + 10, area.x / static_cast<float>(std::max(1, columns)));
  for (size_t i = 0; i < ordered.size(); ++i) {
    pf::GameObject* o = characterCellPrefab ? characterCellPrefab(holder) : BuildSelectionCell(holder, cellSize);
    const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    // Columns are centred on the holder and rows run down from its top edge with a gap of 14. Four
    // columns at a step of 230 sit at -345, -115, 115 and 345.
    if (auto* rt = o->GetComponent<pf::RectTransform>())
      rt->SetAnchoredPosition({(static_cast<float>(column) - (static_cast<float>(columns) - 1) / 2) * step,
                               area.y / 2 - cellSize.y / 2 - static_cast<float>(row) * (cellSize.y + 14)});
    auto* cell = o->GetComponent<CharacterSelectionCell>();
    // An object from the prefab without this component stays in the holder but gets no data, no
    // click and no selection.
    if (!cell) continue;
    cell->Init(ordered[i], shared);
    if (auto* button = o->GetComponent<pf::Button>())
      OnClick(button, cell, [](CharacterSelectionCell& c) { c.characterCellOnclick(); });
    characterCells.emplace_back(cell);
  }
  // Must come last, as it searches the cells just collected.
  SelectInitialCell();
}

// When no cell matches the saved name, all of them stay veiled and currentCell stays null.
void CharacterSelectionPanel::SelectInitialCell() {
  const std::string current = PlayerSaves::CurrentCharacter().Get();
  for (const auto& ref : characterCells)
    if (ref && ref->characterData && ref->characterData->characterName == current) {
      currentCell = ref;
      ref->SetSelection(true);
      return;
    }
}

void CharacterSelectionPanel::SetSelection(const CharacterDataPtr& characterData) {
  // A click on a character that is not owned leaves the mark where it was, in step with
  // SelectCharacter, which refuses to save it.
  if (!characterData || !CharacterSaves::Owns(characterData->characterName)) return;
  // The old cell is veiled before the new one is unveiled. In the other order, clicking the chosen
  // cell again would leave it veiled.
  if (auto* previous = currentCell.Get()) previous->SetSelection(false);
  for (const auto& ref : characterCells)
    if (ref && ref->characterData && ref->characterData->characterName == characterData->characterName) {
      currentCell = ref;
      ref->SetSelection(true);
      return;
    }
}

// The panel starts without cells; Init makes them, using this rectangle's size as the area to
// fill.
CharacterSelectionPanel* CharacterSelectionPanel::Build(pf::GameObject* parent, pf::Vec2 center, pf::Vec2 size) {
  pf::GameObject* o = PopupLook::Place(parent, "CharacterSelectionPanel", center, size);
  return o->AddComponent<CharacterSelectionPanel>();
}

// ---- Selection popup ----

void CharacterSelectionPopup::Init(CharacterAction characterSelectionCallback) {
  auto* grid = characterSelectionPanel.Get();
  if (!grid) return;
  // The choice is saved on the cell click, before the opener's callback runs, so the callback can
  // already read it from the saves. A refused or null character never reaches the callback.
  grid->Init(CharacterRegistry::Instance().GetReleasedCharacterDatas(), [characterSelectionCallback](CharacterDataPtr data) {
    if (!data || !CharacterSelection::SelectCharacter(*data)) return;
    if (characterSelectionCallback) characterSelectionCallback(data);
  });
}

// Must run before anything opens the popup by kKey. The template makes the frame and an empty
// grid; the opener calls Init to fill it.
void CharacterSelectionPopup::RegisterTemplate() {
  pf::Resources::RegisterTemplate(kKey, [](pf::GameObject* parent) {
    pf::GameObject* root = PopupLook::MakeRoot(parent, "CharacterSelectionPopup", {980, 1300});
    PopupLook::AddPanel(root);
    auto* popup = root->AddComponent<CharacterSelectionPopup>();
    PopupLook::AddText(root, "Title", Tr("CharacterSelectionTitle"), {0, 560}, {800, 100}, 60, Palette::Title,
                       pf::TextAnchor::MiddleCenter, true);
    // The grid spans y from -440 to 480, which keeps it clear of the title, whose box starts at
    // 510, and of the OK button, whose top is at -485.
    popup->characterSelectionPanel = CharacterSelectionPanel::Build(root, {0, 20}, {920, 920});
    pf::Button* ok = PopupLook::AddButton(root, "OkButton", Tr("OK"), {0, -540}, {360, 110}, PopupLook::kAcceptArt);
    OnClick(ok, popup, [](CharacterSelectionPopup& p) { p.OnButtonPressed(); });
    pf::Button* close = PopupLook::AddCloseButton(root);
    popup->closeButtonObj = close->gameObject();
    OnClick(close, popup, [](CharacterSelectionPopup& p) { p.OnCloseButtonPressed(); });
    return root;
  });
}

// ---- Start cell ----

void StartGameCharacterCell::Init(CharacterDataPtr data, CharacterAction action) {
  characterData = std::move(data);
  onClickAction = std::move(action);
  // Null data stops here, so the last character's picture and texts stay on the cell.
  if (!characterData) return;
  TintOwned(characterImg.Get(), *characterData);
  if (auto* image = characterImg.Get()) image->SetSprite(CharacterArt::Animal(characterData->characterSprite));
  SetText(rarityText, characterData->GetRarityString());
  SetText(levelText, "Lv " + std::to_string(CharacterSaves::Level(characterData->characterName).Get()));
  // Only the first skill is shown. A character without skills passes null and true, so the skill
  // cell is told about the empty case instead of reading skillDatas[0].
  if (auto* skill = skillCell.Get())
    skill->Init(0, characterData->skillDatas.empty() ? nullptr : characterData->skillDatas[0],
                characterData->skillDatas.empty(), {});
}

void StartGameCharacterCell::characterCellOnclick() {
  if (onClickAction) onClickAction(characterData);
}

void StartGameCharacterCell::SetSelection(bool selected) {
  // The mark here shows on the chosen cell, the reverse of the grid cell, whose mark is a veil
  // over the others.
  if (auto* mark = selectedIndicatorObj.Get()) mark->SetActive(selected);
}

void StartGameCharacterCell::SetupClonedCell(CharacterCell& clonedCell) { clonedCell.Init(characterData, onClickAction); }

// All measures scale with side. At 200 the card is 200 by 250, the picture is 170 square and
// raised by 24, and the skill cell of size 60 sits at (72, 90) near the upper right corner.
StartGameCharacterCell* StartGameCharacterCell::Build(pf::GameObject* parent, pf::Vec2 center, float side) {
  pf::GameObject* o = PopupLook::Place(parent, "StartGameCharacterCell", center, {side, side * 1.25f});
  PopupLook::AddSlicedArt(o, PopupLook::kPanelArt, pf::Color{0.98f, 0.94f, 0.85f, 1});
  o->AddComponent<pf::Button>();
  auto* cell = o->AddComponent<StartGameCharacterCell>();
  pf::GameObject* picture = PopupLook::Place(o, "Character", {0, side * 0.12f}, {side * 0.85f, side * 0.85f});
  auto* image = picture->AddComponent<pf::UIImage>();
  image->preserveAspect = true;
  image->raycastTarget = false;
  cell->characterImg = image;
  cell->rarityText = PopupLook::AddText(o, "Rarity", "", {-side * 0.3f, side * 0.5f}, {side * 0.4f, side * 0.22f},
                                        side * 0.19f, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  cell->levelText = PopupLook::AddText(o, "Level", "", {0, -side * 0.48f}, {side, side * 0.24f}, side * 0.19f,
                                       Palette::Title, pf::TextAnchor::MiddleCenter, true);
  cell->skillCell = SkillCell::Build(o, {side * 0.36f, side * 0.45f}, side * 0.3f);
  if (auto* button = o->GetComponent<pf::Button>())
    OnClick(button, cell, [](StartGameCharacterCell& c) { c.characterCellOnclick(); });
  return cell;
}

void StartGameCharacterCell::OpenSelection(BaseScreen* screen) {
  // The choice opens only when the next level is above 10: at 10 the click does nothing, at 11 the
  // popup appears.
  if (!screen || ProgressSaves::NextLevel().Get() <= 10) return;
  // The popup may still be open when this cell is gone, so the callback tests the reference before
  // redrawing.
  pf::Ref<StartGameCharacterCell> self(this);
  screen->OpenPopup<CharacterSelectionPopup>(CharacterSelectionPopup::kKey, [self](CharacterSelectionPopup* popup) {
    popup->Init([self](CharacterDataPtr data) {
      // Init replaces the stored action, so the present one is passed back in to keep the cell
      // clickable. It is copied into the parameter first, which makes assigning it to itself
      // harmless.
      if (auto* cell = self.Get()) cell->Init(std::move(data), cell->onClickAction);
    });
  });
}
