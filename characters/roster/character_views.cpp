/*
 * Fills and builds the character screens: the tab with the current animal, the information,
 * upgrade, skill and wardrobe popups, and the small cells and bars they are made of. Static
 * builders lay out the objects and wire the buttons without any character; an Init then receives
 * the character's data, reads levels and ownership from CharacterSaves and writes pictures and
 * texts. Values are copied into the widgets at that moment, so a change of level or skin shows
 * only after another Init or OnResume. Callbacks that may outlive their view hold a pf::Ref and
 * test it before use. The popup builders are registered by key in RegisterTemplates, and the code
 * opens those popups by the same keys.
 */
#include "characters/roster/character_views.h"

#include <algorithm>

#include "characters/character_links.h"
#include "characters/character_saves.h"
#include "characters/roster/character_art.h"
#include "characters/roster/character_selection.h"
#include "characters/roster/roster_look.h"
#include "economy/ui/inventory.h"
#include "foundation/localization.h"
#include "foundation/sound.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "platform/core/time.h"
#include "ui/art/art.h"
#include "ui/popups/confirmation_popup.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"
#include "ui/widgets/lock_panel_renderer.h"
#include "ui/widgets/progress_bar.h"

using PellmoraKit::CharacterData;
using PellmoraKit::SkillConditionType;
using PellmoraKit::SkillData;
using PellmoraKit::SoundPlayer;
using PopupLook::OnClick;
using PopupLook::Palette;
using PopupLook::Tr;
using RosterLook::LogCounted;
using RosterLook::SetText;

namespace {

// The two tints CharacterCell::Init chooses between: white leaves the animal's picture as drawn,
// opaque black reduces it to its outline for a character the player does not own.
constexpr pf::Color kOwnedTint = pf::Color::White();
constexpr pf::Color kSilhouette{0, 0, 0, 1};

// Shared by nearly all builders here. A null sprite is usual: the picture stays empty until an
// Init sets it. With preserveAspect a sprite that is not square fits inside the given size instead
// of being stretched to it.
pf::UIImage* AddImage(pf::GameObject* parent, const std::string& name, pf::SpritePtr sprite, pf::Vec2 center,
                      pf::Vec2 size) {
  pf::GameObject* o = PopupLook::Place(parent, name, center, size);
  auto* image = o->AddComponent<pf::UIImage>();
  image->SetSprite(std::move(sprite));
  image->preserveAspect = true;
  return image;
}

pf::UIImage* AddBox(pf::GameObject* parent, const std::string& name, pf::Vec2 center, pf::Vec2 size, pf::Color tint) {
  pf::GameObject* o = PopupLook::Place(parent, name, center, size);
  return PopupLook::AddSlicedArt(o, PopupLook::kPanelArt, tint);
}

// Removes the children from index keep onward, so keep = 1 spares the first child. A null holder
// is accepted, and a negative keep counts as 0.
void DestroyChildren(pf::GameObject* holder, int keep = 0) {
  if (!holder) return;
  // A copy of the child list, so that destroying the objects does not disturb the loop. They go at
  // once rather than later because callers place the new children straight afterwards.
  const auto children = holder->Children();
  for (size_t i = static_cast<size_t>(std::max(0, keep)); i < children.size(); ++i) pf::DestroyImmediate(children[i]);
}

BaseScreen* SceneScreen() { return BaseScreen::Current(); }

// Reads the saved level at the time of the call; the text does not follow later level-ups.
std::string LevelOf(const CharacterData& data) {
  return "Lv " + std::to_string(CharacterSaves::Level(data.characterName).Get());
}

// A property cell: the kind's picture and "+" bonus, its tooltip on a press. The picture pulses up
// to 1.3 times its size; at its largest it still clears the frame's border and the bonus, which
// stays inside the frame (a long bonus shrinks a little).
pf::GameObject* BuildPropertyCell(pf::GameObject* parent, const CharacterData& data, SkillConditionType type,
                                  pf::Vec2 center, PellmoraKit::SkillConditionTooltip* tooltip) {
  // The tooltip may be null: CharacterInfoView passes none, while CharacterView passes the one it
  // shares with the skill cell.
  pf::GameObject* cell = PopupLook::Place(parent, "Property", center, {180, 200});
  PopupLook::AddSlicedArt(cell, PopupLook::kPanelArt, pf::Color{0.95f, 0.9f, 0.8f, 1});
  auto* controller = cell->AddComponent<PellmoraKit::SkillConditionController>();
  controller->skillConditionImage = AddImage(cell, "Icon", nullptr, {0, 28}, {80, 80});
  pf::Text* bonus = PopupLook::AddText(cell, "Bonus", "", {0, -52}, {140, 46}, 38, Palette::Title,
                                       pf::TextAnchor::MiddleCenter, true);
  bonus->resizeTextForBestFit = true;
  bonus->resizeTextMaxSize = 38;
  bonus->resizeTextMinSize = 26;
  controller->conditionText = bonus;
  controller->skillConditionTooltip = tooltip;
  const std::string name(PellmoraKit::EnumName(type));
  // The bonus is worked out from the saved level here and stored as plain text, so a cell is
  // rebuilt, not updated, when the character's level changes.
  controller->Init(ConditionSprite(type), name,
                   "+" + std::to_string(data.GetBonusPoint(type, CharacterSaves::Level(data.characterName).Get())));
  return cell;
}

// Replaces the holder's whole content with one cell per bonus condition. The cells list is cleared
// even when there is no holder, so GetPropertyObj never hands out cells of an earlier character.
void BuildPropertyCells(pf::GameObject* holder, const CharacterData& data, PellmoraKit::SkillConditionTooltip* tooltip,
                        std::vector<pf::Ref<pf::GameObject>>& cells) {
  DestroyChildren(holder);
  cells.clear();
  if (!holder) return;
  const float n = static_cast<float>(data.bonusConditions.size());
  for (size_t i = 0; i < data.bonusConditions.size(); ++i) {
    // Centres the row on the holder with a step of 200: three conditions stand at -200, 0 and 200,
    // two at -100 and 100. Cells are 180 wide, which leaves a gap of 20.
    const float x = (static_cast<float>(i) - (n - 1) / 2) * 200;
    cells.emplace_back(BuildPropertyCell(holder, data, data.bonusConditions[i], {x, 0}, tooltip));
  }
}

// Returns the tooltip already hidden. SkillCellWithTooltip switches its object on at a press,
// fills it and switches it off at release.
PellmoraKit::SkillConditionTooltip* BuildTooltip(pf::GameObject* parent, pf::Vec2 center) {
  pf::GameObject* box = PopupLook::Place(parent, "Tooltip", center, {700, 220});
  PopupLook::AddSlicedArt(box, PopupLook::kPanelArt, pf::Color{1, 0.98f, 0.9f, 1});
  auto* tooltip = box->AddComponent<PellmoraKit::SkillConditionTooltip>();
  tooltip->skillConditionImage = AddImage(box, "Icon", nullptr, {-270, 0}, {120, 120});
  tooltip->skillConditionNameText =
      PopupLook::AddText(box, "Name", "", {70, 60}, {520, 60}, 40, Palette::Title, pf::TextAnchor::MiddleLeft, true);
  tooltip->skillConditionDescriptionText =
      PopupLook::AddText(box, "Description", "", {70, -30}, {520, 120}, 32, Palette::Body, pf::TextAnchor::UpperLeft);
  box->SetActive(false);
  return tooltip;
}

}  // namespace

// The remainder keeps the index inside the bubble colours, so a kind numbered at or past
// kBubbleColorCount reuses an earlier picture: kind kBubbleColorCount looks like kind 0.
pf::SpritePtr ConditionSprite(SkillConditionType type) { return Art::BubbleSprite(static_cast<int>(type) % Art::kBubbleColorCount); }

// Looks the text up under the skill's name plus "SkillDescription" and puts the number for the
// given level, in red rich text, where "$prop" stands. The level counts from 1, not from 0: tab
// indexes are raised by one before they get here.
std::string SkillDescriptionText(const SkillData& skill, int skillLevel) {
  const std::string text = Translations::Translate(skill.skillName + "SkillDescription", "");
  return Translations::Replace(text, {{"$prop", "<color=#FF0000>" + std::to_string(skill.GetPropNum(skillLevel)) + "</color>"}});
}

// ---- Character display ----

pf::GameObject* CharacterRenderer::BuildBody(pf::GameObject* parent, const CharacterData& data, float side) {
  // Builds an undressed animal. The skin renderer sits on the body object itself, which is where
  // CharacterRenderer::Init looks for it with GetComponent.
  pf::GameObject* body = PopupLook::Place(parent, data.characterName, {0, 0}, {side, side});
  // The picture takes no pointer hits, so it cannot swallow presses meant for something under it.
  AddImage(body, "Picture", CharacterArt::Animal(data.characterPrefab), {0, 0}, {side, side})->raycastTarget = false;
  CharacterSkinRenderer::AddToUiBody(body, side);
  return body;
}

// The variant for a body in the world instead of the UI: it adds the skin renderer with a sorting
// order and dresses it at once from the character's name. Returns null when there is no body.
CharacterSkinRenderer* CharacterRenderer::DressInGame(pf::GameObject* body, const std::string& characterName, float side,
                                                      int sortingOrder) {
  if (!body) return nullptr;
  CharacterSkinRenderer* placer = CharacterSkinRenderer::AddToWorldBody(body, side, sortingOrder);
  placer->Init(characterName);
  return placer;
}

// Can be called again for another character: the old body and arms go first, then the new body is
// built. Null data therefore leaves an empty stage, while the name and rarity texts keep their
// former content.
void CharacterRenderer::Init(CharacterDataPtr data, bool renderSkins) {
  if (auto* body = currentCharacterObj.Get()) pf::DestroyImmediate(body);
  if (auto* arms = currentCharacterArmsObj.Get()) pf::DestroyImmediate(arms);
  characterData = std::move(data);
  // The old skin renderer was a component of the body destroyed above, so the pointer is dropped
  // before the early return.
  characterSkinRenderer = nullptr;
  if (!characterData) return;
  // Without a separate holder the body is placed directly under this component's own object.
  pf::GameObject* holder = characterHolderT ? characterHolderT.Get() : gameObject();
  pf::GameObject* body = BuildBody(holder, *characterData, bodySide);
  currentCharacterObj = body;
  SetText(nameText, Tr(characterData->characterName));
  SetText(rarityText, characterData->GetRarityString());
  characterSkinRenderer = body->GetComponent<CharacterSkinRenderer>();
  // Only this call puts the worn skins on; with renderSkins false the animal keeps its bare
  // picture although the skin renderer is present.
  if (renderSkins && characterSkinRenderer) characterSkinRenderer->Init(characterData->characterName);
}

// Opens the popup for the character on display. The callback captures the data, not this renderer,
// so it does not depend on the renderer still being there.
void CharacterRenderer::ShowCharacterInfo() {
  BaseScreen* screen = SceneScreen();
  if (!screen || !characterData) return;
  CharacterDataPtr data = characterData;
  screen->OpenPopup<CharacterInfoView>(CharacterInfoView::kKey, [data](CharacterInfoView* p) { p->Init(data); });
}

// ---- Sound button ----

void CharacterSoundPanel::Init(const CharacterData& data) {
  // The name is kept in a field and read at each press, so a single click handler serves whichever
  // character was passed last.
  soundName = data.characterName + "Skill";
  // A character without a recorded sound loses the whole button, and a later one that has a sound
  // brings it back.
  gameObject()->SetActive(SoundPlayer::HasSound(soundName));
  // Init runs for every character shown on the same panel; the flag keeps the handler from being
  // attached again each time. It is set only once a button was found, so a panel that gets its
  // button later is still bound.
  if (!bound) {
    if (auto* button = playCharacterSoundButton.Get()) {
      bound = true;
      OnClick(button, this, [](CharacterSoundPanel& p) { p.PlayCharacterSound(); });
    }
  }
}

void CharacterSoundPanel::PlayCharacterSound() { SoundPlayer::PlaySoundFx(soundName); }

// ---- Skill cells ----

void SkillCell::Init(int idx, std::shared_ptr<SkillData> skillData, bool locked, std::function<void()> action) {
  // Skill data may be null for an empty place. The picture is then left as it was, which does not
  // show because callers here pass such a cell as locked.
  skillIdx = idx;
  isLocked = locked;
  onClickAction = std::move(action);
  if (skillData) {
    if (auto* image = skillImage.Get()) image->SetSprite(Art::Sprite(skillData->skillSprite));
  }
  // Exactly one of the two backgrounds is active, and the skill picture goes with the normal one:
  // a locked cell shows its locked background alone.
  if (auto* image = normalBackgroundImage.Get()) image->gameObject()->SetActive(!locked);
  if (auto* image = skillImage.Get()) image->gameObject()->SetActive(!locked);
  if (auto* image = lockedBackgroundImage.Get()) image->gameObject()->SetActive(locked);
}

void SkillCell::SkillButtonOnClick() {
  // The button itself stays pressable in both states; the lock and an empty action are filtered
  // here.
  if (!isLocked && onClickAction) onClickAction();
}

// Creates a cell with both backgrounds in place; Init must follow to hide one of them. The skill
// picture is added last, so it is drawn over the backgrounds, at three quarters of the cell's
// side: 120 in a cell of 160.
SkillCell* SkillCell::Build(pf::GameObject* parent, pf::Vec2 center, float side) {
  pf::GameObject* o = PopupLook::Place(parent, "SkillCell", center, {side, side});
  auto* button = o->AddComponent<pf::Button>();
  auto* cell = o->AddComponent<SkillCell>();
  cell->normalBackgroundImage = AddImage(o, "Normal", Art::Sprite("UI/Circle"), {0, 0}, {side, side});
  cell->normalBackgroundImage->color = pf::Color{1, 0.93f, 0.7f, 1};
  cell->lockedBackgroundImage = AddImage(o, "Locked", Art::Sprite("UI/Circle"), {0, 0}, {side, side});
  cell->lockedBackgroundImage->color = pf::Color{0.45f, 0.45f, 0.5f, 1};
  cell->skillImage = AddImage(o, "Skill", nullptr, {0, 0}, {side * 0.75f, side * 0.75f});
  OnClick(button, cell, [](SkillCell& c) { c.SkillButtonOnClick(); });
  return cell;
}

// Shows the first skill at its saved level for as long as the cell is held. The owner has to set
// skillConditionTooltip and characterData beforehand, as CharacterView::ShowCharacterInfoPanel
// does; without them, or for a character with no skills, a press shows nothing.
void SkillCellWithTooltip::OnPointerDown(pf::PointerEventData&) {
  auto* tooltip = skillConditionTooltip.Get();
  if (!tooltip || !characterData || characterData->skillDatas.empty()) return;
  const SkillData& skill = *characterData->skillDatas[0];
  tooltip->gameObject()->SetActive(true);
  tooltip->Init(Art::Sprite(skill.skillSprite), Tr(skill.skillName + "Skill"),
                SkillDescriptionText(skill, CharacterSaves::SkillLevel(characterData->characterName, 0).Get()));
}

void SkillCellWithTooltip::OnPointerUp(pf::PointerEventData&) {
  if (auto* tooltip = skillConditionTooltip.Get()) tooltip->gameObject()->SetActive(false);
}

// Rebuilds the row from scratch, with at least three cells. A character with one skill gets that
// skill in cell 0 and two locked cells; one with four skills gets four cells and no locked one.
void SkillPanelRenderer::Init(const CharacterData& data, std::function<void()> skillCellOnClick) {
  DestroyChildren(gameObject());
  const int count = std::max<int>(3, static_cast<int>(data.skillDatas.size()));
  for (int i = 0; i < count; ++i) {
    // Centres the row with gaps of 8: for three cells of side 60 the step is 68 and the centres
    // are -68, 0 and 68.
    const float x = (static_cast<float>(i) - static_cast<float>(count - 1) / 2) * (cellSide + 8);
    SkillCell* cell = SkillCell::Build(gameObject(), {x, 0}, cellSide);
    const bool has = i < static_cast<int>(data.skillDatas.size());
    // Every cell receives the same action, so the action cannot tell which skill was pressed. An
    // empty action is fine, since the cell tests it on a press.
    cell->Init(i, has ? data.skillDatas[static_cast<size_t>(i)] : nullptr, !has, skillCellOnClick);
  }
}

// ---- Character cell ----

void CharacterCell::Init(CharacterDataPtr data, std::function<void(CharacterDataPtr)> action) {
  // Data and action are stored before the null check, so null data replaces the character but
  // leaves the old pictures and texts standing.
  characterData = std::move(data);
  onClickAction = std::move(action);
  if (!characterData) return;
  if (auto* image = characterImg.Get()) {
    // Ownership is read only here; a character gained later keeps its black shape until the cell
    // is given its data again.
    image->color = CharacterSaves::Owns(characterData->characterName) ? kOwnedTint : kSilhouette;
    image->SetSprite(CharacterArt::Animal(characterData->characterSprite));
  }
  SetText(rarityText, characterData->GetRarityString());
  SetText(levelText, LevelOf(*characterData));
  // The empty action makes the small skill cells inert: they only show what the character has.
  if (auto* skills = skillPanelRenderer.Get()) skills->Init(*characterData, {});
}

// Passes characters that are not owned as well; telling the two cases apart is left to the
// receiver of the action.
void CharacterCell::characterCellOnclick() {
  if (onClickAction) onClickAction(characterData);
}

void CharacterCell::SetSelection(bool selected) {
  if (auto* mark = selectedIndicatorObj.Get()) mark->SetActive(selected);
}

// ---- Level bar ----

void LevelProgressBar::Init(const CharacterData& data, const ExperienceSystem& experienceSystem) {
  // The highest level depends on rarity. At or above it the bar is full and the text reads "Inf",
  // and no experience requirement is asked for.
  const int level = CharacterSaves::Level(data.characterName).Get();
  const int max = ExperienceSystem::GetLevelThreshold(data.rarity);
  SetText(levelText, "Lv " + std::to_string(level) + " / " + std::to_string(max));
  float ratio = 1;
  if (level >= max) {
    SetText(progressText, "Inf");
  } else {
    const int progress = CharacterSaves::LevelProgress(data.characterName).Get();
    const int need = experienceSystem.GetLevelUpExperience(data.rarity, level);
    SetText(progressText, std::to_string(progress) + " / " + std::to_string(need));
    // 30 of 120 experience gives a ratio of 0.25. A requirement of 0 would divide by zero, so it
    // counts as full, and the clamp keeps surplus experience from stretching the fill beyond its
    // frame.
    ratio = need > 0 ? std::clamp(static_cast<float>(progress) / static_cast<float>(need), 0.f, 1.f) : 1.f;
  }
  // The fill is scaled, not resized. Because Build puts its pivot on the left edge, it grows and
  // shrinks from the left.
  if (auto* fill = progressContentT.Get()) fill->transform().SetLocalScale({ratio, 1, 1});
}

// The level text stands outside the given size, centred 120 to the left of the bar's edge, so a
// caller has to leave room there.
LevelProgressBar* LevelProgressBar::Build(pf::GameObject* parent, pf::Vec2 center, pf::Vec2 size) {
  pf::GameObject* o = PopupLook::Place(parent, "LevelBar", center, size);
  auto* bar = o->AddComponent<LevelProgressBar>();
  AddBox(o, "Back", {0, 0}, size, pf::Color{0.35f, 0.25f, 0.18f, 1});
  pf::GameObject* fill = PopupLook::Place(o, "Fill", {-size.x / 2 + 8, 0}, {size.x - 16, size.y - 16});
  auto* rt = fill->GetComponent<pf::RectTransform>();
  // With the pivot on the left edge the position means that edge, which is why it is set again
  // afterwards. For a bar 560 wide the fill is 544 wide and starts at -272, a margin of 8 on each
  // side.
  rt->SetPivot({0, 0.5f});
  rt->SetAnchoredPosition({-size.x / 2 + 8, 0});
  PopupLook::AddSlicedArt(fill, PopupLook::kPanelArt, pf::Color{0.45f, 0.85f, 0.35f, 1});
  bar->progressContentT = fill;
  bar->levelText = PopupLook::AddText(o, "Level", "", {-size.x / 2 - 120, 0}, {220, size.y}, 40, pf::Color::White(),
                                      pf::TextAnchor::MiddleCenter, true);
  bar->progressText = PopupLook::AddText(o, "Progress", "", {0, 0}, {size.x, size.y}, 32, pf::Color::White(),
                                         pf::TextAnchor::MiddleCenter, true);
  return bar;
}

// ---- Property list ----

void PropertyEntryRenderer::Init(pf::SpritePtr sprite, const std::string& title, const std::string& description,
                                 const std::string& value) {
  if (auto* image = propertyImage.Get()) image->SetSprite(std::move(sprite));
  SetText(propertyTitleText, title);
  SetText(propertyDescriptionText, description);
  SetText(propertyValueText, value);
}

// Adds one row per bonus condition below those already there and removes nothing. To redraw a
// filled panel call OnResume, which clears the rows first; a second plain Init would stack new
// rows on the old ones.
void PropertyPanel::Init(CharacterDataPtr data) {
  characterData = std::move(data);
  pf::GameObject* holder = propertiesHolderT ? propertiesHolderT.Get() : gameObject();
  if (!characterData) return;
  const int level = CharacterSaves::Level(characterData->characterName).Get();
  // Row centres go down from 80 in steps of 140: 80, then -60. Rows are 130 high, so 10 remains
  // between them.
  float y = 80;
  for (SkillConditionType type : characterData->bonusConditions) {
    pf::GameObject* row = PopupLook::Place(holder, "Row", {0, y}, {880, 130});
    PopupLook::AddSlicedArt(row, PopupLook::kPanelArt, pf::Color{1, 0.97f, 0.9f, 1});
    auto* entry = row->AddComponent<PropertyEntryRenderer>();
    entry->propertyImage = AddImage(row, "Icon", nullptr, {-370, 0}, {100, 100});
    entry->propertyTitleText =
        PopupLook::AddText(row, "Title", "", {-40, 28}, {540, 50}, 36, Palette::Title, pf::TextAnchor::MiddleLeft, true);
    entry->propertyDescriptionText =
        PopupLook::AddText(row, "Description", "", {-40, -24}, {540, 60}, 26, Palette::Body, pf::TextAnchor::MiddleLeft);
    entry->propertyValueText =
        PopupLook::AddText(row, "Value", "", {350, 0}, {160, 80}, 44, Palette::Title, pf::TextAnchor::MiddleCenter, true);
    // The enum name of the bonus serves as the translation key of the title and, with
    // "Description" added, of the explanation.
    const std::string name(PellmoraKit::EnumName(type));
    entry->Init(ConditionSprite(type), Tr(name), Tr(name + "Description"),
                "+" + std::to_string(characterData->GetBonusPoint(type, level)));
    y -= 140;
  }
}

void PropertyPanel::OnResume() {
  // The first child is the panel's title.
  DestroyChildren(propertiesHolderT ? propertiesHolderT.Get() : gameObject(), 1);
  // Passes the stored character through again, so the bonus values are computed from the level
  // saved now.
  Init(characterData);
}

// ---- Skill level-up panel ----

const SkillLevelSystem& SkillUpgradePanel::System() const {
  // A panel may be given its own level table; otherwise the registry's common one applies. All
  // price and limit lookups in this class go through here, so display and payment use the same
  // table.
  return skillLevelSystem ? *skillLevelSystem : CharacterRegistry::Instance().skillLevelSystem;
}

// Shows one skill at its saved level, together with what the next level costs. The last parameter
// has no name and no effect. Data and index are stored before the range check, so after an invalid
// index the texts still belong to the previous skill.
void SkillUpgradePanel::Init(CharacterDataPtr data, int idx, bool) {
  characterData = std::move(data);
  skillIdx = idx;
  if (!characterData || skillIdx < 0 || skillIdx >= static_cast<int>(characterData->skillDatas.size())) return;
  const SkillData& skill = *characterData->skillDatas[static_cast<size_t>(skillIdx)];
  const std::string& name = characterData->characterName;
  const int level = CharacterSaves::SkillLevel(name, skillIdx).Get();
  if (auto* icon = skillIconImage.Get()) icon->SetSprite(Art::Sprite(skill.skillSprite));
  SetText(skillNameText, Tr(skill.skillName + "Skill"));
  SetText(skillDescriptionText, SkillDescriptionText(skill, level));
  // The popup variant takes its own path: it ignores the rarity limit below and calls a skill
  // finished when the table has no further requirement.
  if (describesNextStep) {
    DescribeNextStep(skill, level);
    return;
  }
  // The limit depends on both the skill's place and the character's rarity. Once it is reached the
  // price and button are hidden together, and the switch at the end of the method brings them back
  // for a skill that can still grow.
  const int limit = System().GetSkillLevelLimit(skillIdx, characterData->rarity);
  if (level >= limit) {
    SetText(skillLevelText, "Lv " + std::to_string(level) + "(Max)");
    if (auto* sub = skillLevelUpPanelObj.Get()) sub->SetActive(false);
    return;
  }
  SetText(skillLevelText, "Lv " + std::to_string(level));
  // Null is possible even below the limit, when the table has no entry for this level. The price
  // then reads "-" and the level condition is blank.
  if (const auto* step = System().GetRequirement(skillIdx, level)) {
    ShowStep(*step, "Lv ");
  } else {
    SetText(levelConstraintText, "");
    SetText(coinNumText, "-");
  }
  if (auto* sub = skillLevelUpPanelObj.Get()) sub->SetActive(true);
}

// Writes the price of one step. The label differs between the callers: a required level of 5 reads
// "Lv 5" in the upgrade popup and "Limit : Lv 5" in the skill popup.
void SkillUpgradePanel::ShowStep(const SkillLevelSystem::SkillLevelCondition& step, const std::string& levelLabel) {
  SetText(levelConstraintText, levelLabel + std::to_string(step.limitLevel));
  SetText(coinNumText, std::to_string(step.coinNum));
  // The strip's direct children are fixed slots that stay; just their content is destroyed before
  // the new constraints are filled in.
  if (auto* strip = constraintInventory.Get()) {
    // Slots beyond this step's constraints keep nothing of an earlier step.
    for (pf::GameObject* slot : strip->gameObject()->Children()) DestroyChildren(slot);
    strip->Init(step.constraints);
  }
}

// Completes the texts for the skill popup. Only the first condition is shown; a skill without
// conditions leaves the condition picture and threshold untouched.
void SkillUpgradePanel::DescribeNextStep(const SkillData& skill, int level) {
  if (!skill.skillConditions.empty()) {
    const auto& condition = skill.skillConditions[0];
    const std::string kind(PellmoraKit::EnumName(condition.skillConditionType));
    if (auto* controller = skillConditionController.Get()) controller->Init(ConditionSprite(condition.skillConditionType), kind);
    SetText(skillConditionText, std::to_string(condition.threshold));
  }
  SetText(skillTypeText, Tr(skill.GetSkillTypeStr()));
  if (const auto* step = System().GetRequirement(skillIdx, level)) {
    // At level 3 this reads "Lv 3 to Lv 4". Without a requirement the text becomes "Lv 3(Max)"
    // instead.
    SetText(skillLevelText, "Lv " + std::to_string(level) + " to Lv " + std::to_string(level + 1));
    ShowStep(*step, "Limit : Lv ");
  } else {
    SetText(skillLevelText, "Lv " + std::to_string(level) + "(Max)");
    SetText(levelConstraintText, "");
    SetText(coinNumText, "-");
  }
  // This path refreshes the lock itself. The plain path of Init does not, so
  // CharacterDetailPopup::Init calls OnResume separately.
  OnResume();
}

// Refreshes only the lock, from the character's level and not the skill's. The condition is met
// from level 15 on: 14 > 14 is false, 15 > 14 is true.
void SkillUpgradePanel::OnResume() {
  if (!characterData) return;
  if (auto* lock = lockPanelRenderer.Get())
    lock->Init(CharacterSaves::Level(characterData->characterName).Get() > 14, "");
}

// Checks first and pays second. An empty result means the step can be paid right away,
// "LevelNotEnough" ends in an alert, and any other result goes on to the offer to fill the gaps
// with diamonds. lastResult keeps the outcome of the latest press and is empty when nothing stood
// in the way or no check was made.
void SkillUpgradePanel::SkillLevelUpOnClick() {
  lastResult.clear();
  if (!characterData) return;
  auto check = CheckSkillLevelUp(System(), *characterData, skillIdx);
  if (!check) return;
  lastResult = check->result;
  BaseScreen* screen = SceneScreen();
  if (check->result.empty()) {
    // The display is refreshed only when the payment reports success; a failed payment leaves
    // everything as it was.
    if (PaySkillLevelUp(System(), *characterData, skillIdx)) SkillLevelUp();
    return;
  }
  if (check->result == "LevelNotEnough") {
    if (screen)
      screen->OpenPopup<IAlertPopup>("Popups/AlertPopup", [](IAlertPopup* p) { p->SetText(Tr("LevelNotEnough")); });
    return;
  }
  // The offer is answered later, when this panel may be gone, hence the reference. The callback
  // reads the panel's character and skill index at that time, so it pays for what the panel shows
  // then. It pays with the last argument true, unlike the direct payment above.
  pf::Ref<SkillUpgradePanel> self(this);
  auto fill = [self] {
    SkillUpgradePanel* panel = self.Get();
    if (panel && panel->characterData && PaySkillLevelUp(panel->System(), *panel->characterData, panel->skillIdx, true))
      panel->SkillLevelUp();
  };
  CharacterLinks::Get().openDiamondFill(screen, check->gaps, Tr("DiamondFillInsufficientItemDescription"), fill);
}

// Shows a level-up that has already been paid. Nothing here raises the level: the saved value is
// read again for the log and by Init, so this must run after PaySkillLevelUp has succeeded.
void SkillUpgradePanel::SkillLevelUp() {
  const int level = CharacterSaves::SkillLevel(characterData->characterName, skillIdx).Get();
  LogCounted("skill_level_" + std::to_string(level));
  Init(characterData, skillIdx, false);
  SoundPlayer::PlaySoundFx("LevelUp");
  if (levelUpEffectText) StartCoroutine(LevelUpEffect());
}

// The caller tests levelUpEffectText before starting this, because the first step uses it without
// a check.
pf::Routine SkillUpgradePanel::LevelUpEffect() {
  // Up by one unit (100 canvas units) while fading out over 1.5 s, then hidden where it started.
  pf::Ref<pf::Text> effect = levelUpEffectText;
  pf::GameObject* o = effect->gameObject();
  o->SetActive(true);
  const pf::Vec3 start = o->transform().localPosition();
  // The effect is tested again after each frame, before its object is touched, since the popup can
  // be destroyed while the routine waits. At 0.75 s k is 0.5: the text stands 50 units higher at
  // half opacity.
  for (float t = 0; t < 1.5f && effect; t += pf::Time::deltaTime()) {
    const float k = t / 1.5f;
    o->transform().SetLocalPosition({start.x, start.y + 100 * k, start.z});
    effect->color.a = 1 - k;
    co_await pf::NextFrame{};
  }
  // The loop also ends when the text is gone; its object must not be touched in that case.
  if (!effect) co_return;
  // Position and opacity are restored because the next run takes the current position as its
  // start.
  o->transform().SetLocalPosition(start);
  effect->color.a = 1;
  o->SetActive(false);
}

// ---- First skill in the help ----

void SkillDescriptionPanel::Init(const CharacterData& data) {
  // Shows the first skill at its saved level. A character without skills leaves the panel's former
  // content in place.
  if (data.skillDatas.empty()) return;
  const SkillData& skill = *data.skillDatas[0];
  if (auto* icon = skillIconImage.Get()) icon->SetSprite(Art::Sprite(skill.skillSprite));
  SetText(skillNameText, Tr(skill.skillName + "Skill"));
  SetText(skillDescriptionText, SkillDescriptionText(skill, CharacterSaves::SkillLevel(data.characterName, 0).Get()));
}

// Positions derive from the given size: the texts are 200 narrower than the panel, which leaves
// the left side to the icon.
SkillDescriptionPanel* SkillDescriptionPanel::Build(pf::GameObject* parent, pf::Vec2 center, pf::Vec2 size) {
  pf::GameObject* o = PopupLook::Place(parent, "SkillDescriptionPanel", center, size);
  PopupLook::AddSlicedArt(o, PopupLook::kPanelArt, pf::Color{1, 0.97f, 0.9f, 1});
  auto* panel = o->AddComponent<SkillDescriptionPanel>();
  panel->skillIconImage = AddImage(o, "Icon", nullptr, {-size.x / 2 + 80, 0}, {120, 120});
  panel->skillNameText = PopupLook::AddText(o, "Name", "", {60, size.y / 2 - 45}, {size.x - 200, 60}, 40, Palette::Title,
                                            pf::TextAnchor::MiddleLeft, true);
  panel->skillDescriptionText = PopupLook::AddText(o, "Description", "", {60, -25}, {size.x - 200, size.y - 90}, 32,
                                                   Palette::Body, pf::TextAnchor::UpperLeft);
  return panel;
}

// ---- Skill popup ----

void SkillDescriptionPopup::Init(CharacterDataPtr data, int skillIdx) {
  if (auto* p = panel.Get()) {
    // Has to be set before Init, which picks its display path by this flag; set afterwards, the
    // first display would lack the next-step texts.
    p->describesNextStep = true;
    p->Init(std::move(data), skillIdx, false);
  }
}

void SkillDescriptionPopup::SkillLevelUpOnClick() {
  if (auto* p = panel.Get()) p->SkillLevelUpOnClick();
}

// ---- Detail popup ----

void CharacterDetailPopup::Init(CharacterDataPtr data) {
  // Hides the top canvas while the popup is open; Close shows it again, so the two calls belong
  // together.
  RosterLook::ShowTopCanvas(*this, false);
  if (auto* panel = addExperiencePanel.Get()) panel->Init(data);
  if (auto* panel = propertyPanel.Get()) panel->Init(data);
  if (auto* panel = skillUpgradePanel.Get()) {
    panel->Init(data, 0, false);
    // Init on this path does not touch the lock, so the lock is set here from the character's
    // level.
    panel->OnResume();
  }
  pf::Ref<CharacterDetailPopup> self(this);
  if (auto* panel = addExperiencePanel.Get())
    panel->SetLevelUpAction([self] {
      CharacterDetailPopup* p = self.Get();
      if (!p) return;
      if (auto* properties = p->propertyPanel.Get()) properties->OnResume();
      if (auto* skills = p->skillUpgradePanel.Get()) skills->OnResume();
    });
}

void CharacterDetailPopup::Close() {
  Popup::Close();
  RosterLook::ShowTopCanvas(*this, true);
}

// Scrolls vertically to a position from 0 to 1; values outside are cut, so 1.4 becomes 1. The
// callback runs immediately, and also when there is no scroll rect.
void CharacterDetailPopup::SnapToNormalizePosition(float vertNormPos, std::function<void()> callback) {
  if (pf::ScrollRect* scroll = scrollRect.Get()) scroll->SetNormalizedPosition({0, std::clamp(vertNormPos, 0.f, 1.f)});
  if (callback) callback();
}

// ---- Information popup ----

void CharacterInfoView::Init(CharacterDataPtr data) {
  currentCharacterData = std::move(data);
  // Null data returns before the top canvas is hidden and before any text is changed.
  if (!currentCharacterData) return;
  RosterLook::ShowTopCanvas(*this, false);
  LogCounted("open_character_info_view");
  if (auto* image = characterImage.Get()) image->SetSprite(CharacterArt::Animal(currentCharacterData->characterSprite));
  SetText(characterNameText, Tr(currentCharacterData->characterName));
  // No tooltip is passed: the property cells in this popup have no tooltip of their own to fill.
  BuildPropertyCells(propertyPanelT.Get(), *currentCharacterData, nullptr, propertyCells);
  // Opens on the first skill at level 1, not at the player's saved level, because this popup also
  // presents characters that are not owned.
  InitSkillPanel(0, 0);
  if (auto* sound = characterSoundPanel.Get()) sound->Init(*currentCharacterData);
}

// Selects a skill and a level tab. The chosen tab is white and the others are greyed. An index
// outside the character's skills changes nothing, which also covers a character without skills.
void CharacterInfoView::InitSkillPanel(int idx, int defaultSkillLevelIdx) {
  if (!currentCharacterData || idx < 0 || idx >= static_cast<int>(currentCharacterData->skillDatas.size())) return;
  if (auto* icon = skillIconImage.Get())
    icon->SetSprite(Art::Sprite(currentCharacterData->skillDatas[static_cast<size_t>(idx)]->skillSprite));
  currentTab = defaultSkillLevelIdx;
  for (size_t i = 0; i < levelTabs.size(); ++i)
    if (auto* tab = levelTabs[i].Get())
      if (auto* image = tab->GetComponent<pf::UIImage>())
        image->color = static_cast<int>(i) == currentTab ? pf::Color::White() : pf::Color{0.7f, 0.7f, 0.75f, 1};
  ShowSkillDescription(idx, defaultSkillLevelIdx);
}

void CharacterInfoView::ShowSkillDescription(int idx, int skillLevelIdx) {
  if (!currentCharacterData || idx < 0 || idx >= static_cast<int>(currentCharacterData->skillDatas.size())) return;
  const SkillData& skill = *currentCharacterData->skillDatas[static_cast<size_t>(idx)];
  SetText(skillNameText, Tr(skill.skillName + "Skill"));
  // Tabs count from 0 and skill levels from 1: the first tab describes level 1, the fifth level 5.
  SetText(skillDescriptionText, SkillDescriptionText(skill, skillLevelIdx + 1));
}

void CharacterInfoView::ToGacha() {
  // The listeners are dropped before the popups are closed, so nothing attached to this popup's
  // closing runs on the way to the gacha tab.
  OnClose.Clear();
  // The screen is fetched before CloseAllPopups, since this popup is among those being closed and
  // its own fields should not be read afterwards.
  BaseScreen* screen = ParentScreen.Get();
  if (!screen) return;
  screen->CloseAllPopups(true);
  CharacterLinks::Get().toGachaTab(screen);
}

void CharacterInfoView::Close() {
  Popup::Close();
  RosterLook::ShowTopCanvas(*this, true);
}

// Returns null for an index outside the cells built last, so callers have to test the result.
pf::GameObject* CharacterInfoView::GetPropertyObj(int propertyIdx) const {
  if (propertyIdx < 0 || propertyIdx >= static_cast<int>(propertyCells.size())) return nullptr;
  return propertyCells[static_cast<size_t>(propertyIdx)].Get();
}

// ---- Wardrobe ----

void SkinRenderer::Init(const SkinSystem::SkinData& skin, std::function<void(SkinRenderer*)> onSelected, bool isWearing) {
  // Fills one wardrobe tile. Ownership is read once here and decides both the mask and whether a
  // tap counts.
  skinData = skin;
  onSkinRendererSelected = std::move(onSelected);
  if (auto* image = skinImage.Get()) image->SetSprite(CharacterArt::Skin(skin.Name()));
  SetWearing(isWearing);
  isOwned = CharacterSaves::OwnsSkin(skin.Name());
  if (auto* mask = maskObj.Get()) mask->SetActive(!isOwned);
}

void SkinRenderer::SetWearing(bool isWearing) {
  if (auto* mark = isWearingIndicatorObj.Get()) mark->SetActive(isWearing);
}

// A tap on a skin that is not owned is ignored; otherwise the tile hands itself to the wardrobe,
// which decides between putting on and taking off.
void SkinRenderer::SkinRendererOnClicked() {
  if (isOwned && onSkinRendererSelected) onSkinRendererSelected(this);
}

void CharacterSkinView::Init(CharacterDataPtr data) {
  if (!data) return;
  RosterLook::ShowTopCanvas(*this, false);
  if (auto* renderer = characterRenderer.Get()) renderer->Init(data, true);
  characterName = data->characterName;
  // Copies the saved choice of every skin type into wearingSkinNameDict. Taps change only this
  // copy and the animal on display, and SaveSkinChange writes it back. It must be filled before
  // the first tab is opened, because the tiles take their worn marks from it.
  for (int kind = 0; kind < SkinSystem::kSkinTypeCount; ++kind)
    wearingSkinNameDict[kind] = SkinSystem::GetWearingSkinName(characterName, static_cast<SkinSystem::SkinType>(kind));
  SkinTabOnclicked(0);
}

// Shows the skins of one type and rebuilds all tiles. The working copy of worn names is not reset,
// so unsaved choices survive switching between tabs.
void CharacterSkinView::SkinTabOnclicked(int tabIdx) {
  if (tabIdx < 0 || tabIdx >= SkinSystem::kSkinTypeCount) return;
  pf::GameObject* holder = skinsHolderT.Get();
  DestroyChildren(holder);
  skinRenderers.clear();
  selectingSkinType = tabIdx;
  for (size_t i = 0; i < kindTabs.size(); ++i)
    if (auto* tab = kindTabs[i].Get())
      if (auto* image = tab->GetComponent<pf::UIImage>())
        image->color = static_cast<int>(i) == tabIdx ? pf::Color::White() : pf::Color{0.7f, 0.7f, 0.75f, 1};
  if (!holder) return;
  const auto skins = System().GetSkinsOfType(static_cast<SkinSystem::SkinType>(tabIdx));
  pf::Ref<CharacterSkinView> self(this);
  for (size_t i = 0; i < skins.size(); ++i) {
    // Four columns with a step of 200, rows going downward: skin 5 is in column 1 of row 1, at
    // (-100, -200).
    const pf::Vec2 at{-300.f + 200.f * static_cast<float>(i % 4), -static_cast<float>(i / 4) * 200.f};
    pf::GameObject* o = PopupLook::Place(holder, skins[i].Name(), at, {180, 180});
    PopupLook::AddSlicedArt(o, PopupLook::kPanelArt, pf::Color{0.95f, 0.9f, 0.8f, 1});
    auto* button = o->AddComponent<pf::Button>();
    auto* tile = o->AddComponent<SkinRenderer>();
    tile->skinImage = AddImage(o, "Skin", nullptr, {0, 0}, {140, 140});
    pf::UIImage* mark = AddImage(o, "Wearing", Art::Sprite("UI/Circle"), {62, 62}, {48, 48});
    mark->color = pf::Color{0.3f, 0.8f, 0.3f, 1};
    tile->isWearingIndicatorObj = mark->gameObject();
    // Added after the picture, so it covers it. SkinRenderer::Init removes the mask for an owned
    // skin.
    pf::GameObject* mask = PopupLook::Place(o, "Mask", {0, 0}, {180, 180});
    PopupLook::AddSlicedArt(mask, PopupLook::kPanelArt, pf::Color{0.1f, 0.1f, 0.15f, 0.65f});
    PopupLook::AddText(mask, "Locked", "?", {0, 0}, {160, 160}, 90, pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
    tile->maskObj = mask;
    tile->Init(skins[i], [self](SkinRenderer* t) {
      if (auto* view = self.Get()) view->SkinRendererOnClicked(t);
    }, skins[i].Name() == wearingSkinNameDict[tabIdx]);
    OnClick(button, tile, [](SkinRenderer& t) { t.SkinRendererOnClicked(); });
    skinRenderers.emplace_back(tile);
  }
}

// Changes the working copy, the tile marks and the body together. With A worn, a tap on B clears
// A's mark and puts B on; a tap on A clears its mark, empties the entry and returns. With nothing
// worn no tile matches, and the tapped skin is simply put on.
void CharacterSkinView::SkinRendererOnClicked(SkinRenderer* tile) {
  if (!tile) return;
  // Set at every tap, even one that restores the saved choice, so Close asks about saving then
  // too.
  isChanged = true;
  const SkinSystem::SkinData skin = tile->GetSkinData();
  // The type comes from the skin itself, so the right entry changes whatever tab index is stored.
  const int kind = static_cast<int>(skin.skinType);
  const std::string previous = wearingSkinNameDict[kind];
  CharacterSkinRenderer* body = characterRenderer ? characterRenderer->GetCharacterSkinRenderer() : nullptr;
  for (const auto& ref : skinRenderers) {
    SkinRenderer* shown = ref.Get();
    if (!shown || shown->GetSkinData().Name() != previous) continue;
    shown->SetWearing(false);
    if (shown == tile) {
      // Tapping the worn skin takes it off.
      wearingSkinNameDict[kind].clear();
      if (body) body->ResetSkinAtPosition(skin.skinPosition);
      return;
    }
    // At most one skin per type is worn, so the search stops after clearing the old mark.
    break;
  }
  wearingSkinNameDict[kind] = skin.Name();
  tile->SetWearing(true);
  if (body) body->InstantiateSkinAtPosition(skin.skinPosition, skin);
}

void CharacterSkinView::SaveSkinChange() {
  // Writes all types, including empty names, because an empty name is how a skin that was taken
  // off is recorded here.
  for (int kind = 0; kind < SkinSystem::kSkinTypeCount; ++kind)
    SkinSystem::SetWearingSkinName(characterName, static_cast<SkinSystem::SkinType>(kind), wearingSkinNameDict[kind]);
  isChanged = false;
}

// Saving answers the question Close would ask, so the wardrobe is left through ExecuteClose
// directly.
void CharacterSkinView::SaveSkinButtonOnClicked() {
  SaveSkinChange();
  ExecuteClose();
}

// The actual closing, with no question asked. Close, the save button and the prompt all end here,
// so the top canvas is shown again on every one of these paths.
void CharacterSkinView::ExecuteClose() {
  Popup::Close();
  RosterLook::ShowTopCanvas(*this, true);
}

// Leaves at once when nothing was tapped since the last save, or when there is no screen to show a
// prompt on. Otherwise the wardrobe stays open until the prompt closes.
void CharacterSkinView::Close() {
  BaseScreen* screen = ParentScreen.Get();
  if (!isChanged || !screen) {
    ExecuteClose();
    return;
  }
  pf::Ref<CharacterSkinView> self(this);
  screen->OpenPopup<ConfirmationPopup>("Popups/ConfirmationPopup", [self](ConfirmationPopup* prompt) {
    pf::Ref<ConfirmationPopup> promptRef(prompt);
    // Accepting saves first and then closes the prompt; closing it triggers the OnClose handler
    // below, which closes the wardrobe. Both objects are held by reference, because either may be
    // gone when the button is pressed.
    prompt->SetInfo(Tr("SaveSkinChangeAlert"), "", [self, promptRef] {
      if (auto* view = self.Get()) view->SaveSkinChange();
      if (auto* p = promptRef.Get()) p->Close();
    });
    // Closed in any way: the wardrobe leaves, with the changes saved only when accepted.
    prompt->OnClose.Add([self] {
      if (auto* view = self.Get()) view->ExecuteClose();
    });
  });
}

// ---- Character tab ----

void CharacterView::Init() {
  // UpgradeButtonOnClick and ShowSkillDescriptionPopup do nothing without this screen, so Init
  // comes before their use.
  ParentScreen = SceneScreen();
  LogCounted("open_character_view");
  CharacterRegistry& registry = CharacterRegistry::Instance();
  // The list is built only while it is empty, so later calls keep the first selection, including
  // the decision about event characters below.
  if (characterDatas.empty()) {
    characterDatas = registry.GetReleasedCharacterDatas();
    // Event characters are dropped only in a release version and only outside the event; in all
    // other cases they stay in the grid.
    if (!Values::IsTriggered(Values::IS_DURING_EVENT) && Values::IsReleaseVersion)
      std::erase_if(characterDatas, [this](const CharacterDataPtr& d) {
        return std::find(eventCharacterNames.begin(), eventCharacterNames.end(), d->characterName) !=
               eventCharacterNames.end();
      });
  }
  CharacterDataPtr data = registry.GetCharacterData(CharacterSelection::CurrentCharacterName());
  // A stored name the registry does not know is replaced in the save too, so the fallback is
  // needed once and other readers of the current character see the same one.
  if (!data) {
    PlayerSaves::CurrentCharacter().Set(CharacterSelection::kDefaultCharacter);
    data = registry.GetCharacterData(CharacterSelection::kDefaultCharacter);
  }
  ShowCharacterInfoPanel(data);
  OnResume();
  if (auto* lock = lockPanelRenderer.Get())
    lock->Init(ProgressSaves::NextLevel().Get() > 10, "character_selection_panel_unlock");
}

// Gives the grid the filtered list again. The callback reaches the view through a reference, as
// the grid keeps it until a later press.
void CharacterView::OnResume() {
  pf::Ref<CharacterView> self(this);
  if (auto* grid = characterSelectionPanel.Get())
    grid->Init(characterDatas, [self](CharacterDataPtr d) {
      if (auto* view = self.Get()) view->ChangeCharacterInfoDisplay(std::move(d));
    });
}

// The single place that fills the tab for a character. It serves the first display, a new choice
// and the refresh after a popup, and reads all levels afresh. Null leaves the former character on
// display.
void CharacterView::ShowCharacterInfoPanel(CharacterDataPtr data) {
  if (!data) return;
  if (auto* renderer = characterRenderer.Get()) renderer->Init(data, true);
  if (auto* sound = characterSoundPanel.Get()) sound->Init(*data);
  currentCharacterData = data;
  if (auto* bar = levelProgressBar.Get()) bar->Init(*data, CharacterRegistry::Instance().experienceSystem);
  BuildPropertyCells(propertyPanelT.Get(), *data, skillConditionTooltip.Get(), propertyCells);
  if (auto* cell = skillCellWithTooltip.Get()) {
    pf::Ref<CharacterView> self(this);
    // Tooltip and character are handed over separately, because SkillCell::Init knows neither and
    // the press handler needs both.
    cell->skillConditionTooltip = skillConditionTooltip;
    cell->characterData = data;
    // A character without skills gets a locked cell with no picture, whose click is ignored;
    // otherwise a click opens the upgrade popup.
    cell->Init(0, data->skillDatas.empty() ? nullptr : data->skillDatas[0], data->skillDatas.empty(), [self] {
      if (auto* view = self.Get()) view->UpgradeButtonOnClick();
    });
  }
}

// Reacts to a press in the grid. SelectCharacter stores an owned character and returns true, so
// the tab switches to it. For one that is not owned it stores nothing, the tab stays as it is and
// the information popup opens instead.
void CharacterView::ChangeCharacterInfoDisplay(CharacterDataPtr data) {
  if (!data) {
    pf::Log::Error("CharacterData is null when changing character info display");
    return;
  }
  if (CharacterSelection::SelectCharacter(*data)) {
    ShowCharacterInfoPanel(data);
    return;
  }
  if (BaseScreen* screen = ParentScreen ? ParentScreen : SceneScreen())
    screen->OpenPopup<CharacterInfoView>(CharacterInfoView::kKey, [data](CharacterInfoView* p) { p->Init(data); });
}

void CharacterView::UpgradeButtonOnClick() {
  if (!ParentScreen || !currentCharacterData) return;
  pf::Ref<CharacterView> self(this);
  CharacterDataPtr data = currentCharacterData;
  // The first callback fills the popup with the captured character. The second redraws the tab
  // with the view's current character at the time it runs, so new levels and bonuses appear.
  ParentScreen->OpenPopup<CharacterDetailPopup>(
      CharacterDetailPopup::kKey, [data](CharacterDetailPopup* p) { p->Init(data); },
      [self] {
        if (auto* view = self.Get()) view->ShowCharacterInfoPanel(view->currentCharacterData);
      });
}

void CharacterView::OpenCharacterSkinView() {
  // Unlike the upgrade button, this falls back to the current scene's screen when Init has not set
  // one.
  BaseScreen* screen = ParentScreen ? ParentScreen : SceneScreen();
  if (!screen || !currentCharacterData) return;
  pf::Ref<CharacterView> self(this);
  CharacterDataPtr data = currentCharacterData;
  screen->OpenPopup<CharacterSkinView>(
      CharacterSkinView::kKey, [data](CharacterSkinView* p) { p->Init(data); },
      [self] {
        // Fills the tab again so that its animal is dressed in the skins that are saved now.
        if (auto* view = self.Get()) view->ShowCharacterInfoPanel(view->currentCharacterData);
      });
}

void CharacterView::ShowSkillDescriptionPopup(int skillIdx) {
  if (!ParentScreen || !currentCharacterData) return;
  CharacterDataPtr data = currentCharacterData;
  ParentScreen->OpenPopup<SkillDescriptionPopup>(SkillDescriptionPopup::kKey,
                                                 [data, skillIdx](SkillDescriptionPopup* p) { p->Init(data, skillIdx); });
}

pf::GameObject* CharacterView::GetPropertyObj(int propertyIdx) const {
  if (propertyIdx < 0 || propertyIdx >= static_cast<int>(propertyCells.size())) return nullptr;
  return propertyCells[static_cast<size_t>(propertyIdx)].Get();
}

// Lays out the tab without a character; Init has to follow. Positions are measured from the upper
// edge, so extra height goes to the grid at the bottom.
CharacterView* CharacterView::Build(pf::GameObject* parent, pf::Vec2 size) {
  pf::GameObject* root = PopupLook::Place(parent, "CharacterView", {0, 0}, size);
  auto* view = root->AddComponent<CharacterView>();
  const float top = size.y / 2;
  // The stage: the animal on a soft disc, its name and rarity above it.
  pf::UIImage* disc = AddImage(root, "Stage", Art::Sprite("UI/Circle"), {0, top - 420}, {500, 500});
  disc->color = pf::Color{1, 1, 1, 0.35f};
  pf::GameObject* holder = PopupLook::Place(root, "CharacterHolder", {0, top - 440}, {400, 400});
  // The renderer sits on the root while the body goes into the holder, so replacing the animal
  // leaves the other elements alone.
  auto* renderer = root->AddComponent<CharacterRenderer>();
  renderer->characterHolderT = holder;
  renderer->bodySide = 380;
  renderer->nameText = PopupLook::AddText(root, "Name", "", {0, top - 90}, {600, 90}, 64, pf::Color::White(),
                                          pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* badge = PopupLook::Place(root, "Rarity", {-330, top - 90}, {130, 80});
  PopupLook::AddSlicedArt(badge, PopupLook::kNeutralArt);
  renderer->rarityText =
      PopupLook::AddText(badge, "Text", "", {0, 4}, {130, 80}, 44, pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  view->characterRenderer = renderer;
  // Beside the stage, below the top row, where a screen's back button may sit at the right.
  pf::Button* info = PopupLook::AddButton(root, "InfoButton", "i", {330, top - 230}, {90, 90}, PopupLook::kNeutralArt);
  OnClick(info, renderer, [](CharacterRenderer& r) { r.ShowCharacterInfo(); });

  pf::Text* soundLabel = nullptr;
  pf::Button* sound = PopupLook::AddButton(root, "SoundButton", Tr("Sound"), {330, top - 620}, {200, 90},
                                           PopupLook::kNeutralArt, pf::Color::White(), &soundLabel);
  auto* soundPanel = sound->gameObject()->AddComponent<CharacterSoundPanel>();
  soundPanel->playCharacterSoundButton = sound;
  view->characterSoundPanel = soundPanel;

  view->levelProgressBar = LevelProgressBar::Build(root, {60, top - 720}, {560, 64});
  view->propertyPanelT = PopupLook::Place(root, "Properties", {-140, top - 880}, {600, 200});
  // Put together by hand because SkillCell::Build creates a plain SkillCell, and this place needs
  // the derived type that reacts to press and release.
  pf::GameObject* skillObject = PopupLook::Place(root, "Skill", {330, top - 880}, {160, 160});
  skillObject->AddComponent<pf::Button>();
  auto* skill = skillObject->AddComponent<SkillCellWithTooltip>();
  skill->normalBackgroundImage = AddImage(skillObject, "Normal", Art::Sprite("UI/Circle"), {0, 0}, {160, 160});
  skill->normalBackgroundImage->color = pf::Color{1, 0.93f, 0.7f, 1};
  skill->lockedBackgroundImage = AddImage(skillObject, "Locked", Art::Sprite("UI/Circle"), {0, 0}, {160, 160});
  skill->lockedBackgroundImage->color = pf::Color{0.45f, 0.45f, 0.5f, 1};
  skill->skillImage = AddImage(skillObject, "SkillImage", nullptr, {0, 0}, {120, 120});
  // The cast makes the handler work on the base type, which has the click method.
  OnClick(skillObject->GetComponent<pf::Button>(), static_cast<SkillCell*>(skill), [](SkillCell& c) { c.SkillButtonOnClick(); });
  view->skillCellWithTooltip = skill;

  pf::Button* upgrade = PopupLook::AddButton(root, "UpgradeButton", Tr("CharacterUpgrade"), {-220, top - 1060},
                                             {380, 110}, PopupLook::kAcceptArt);
  OnClick(upgrade, view, [](CharacterView& v) { v.UpgradeButtonOnClick(); });
  pf::Button* skins = PopupLook::AddButton(root, "SkinButton", Tr("CharacterSkins"), {220, top - 1060}, {380, 110},
                                           PopupLook::kNeutralArt);
  OnClick(skins, view, [](CharacterView& v) { v.OpenCharacterSkinView(); });

  // The grid takes what remains below the buttons. With a height of 1920, top is 960, the grid
  // starts at -180 and is 760 high, so it ends at -940, 20 above the lower edge.
  const float gridTop = top - 1140;
  const float gridHeight = size.y - 1160;
  pf::GameObject* gridBack = PopupLook::Place(root, "GridBack", {0, gridTop - gridHeight / 2}, {size.x - 40, gridHeight});
  PopupLook::AddSlicedArt(gridBack, PopupLook::kPanelArt);
  // The grid is 20 smaller than its background on each side.
  view->characterSelectionPanel = CharacterSelectionPanel::Build(root, {0, gridTop - gridHeight / 2}, {size.x - 80, gridHeight - 40});
  // Has the same area as the background and is added after the grid, so it lies over the cells
  // while the lock is shown.
  pf::GameObject* lock = PopupLook::Place(root, "GridLock", {0, gridTop - gridHeight / 2}, {size.x - 40, gridHeight});
  PopupLook::AddSlicedArt(lock, PopupLook::kPanelArt, pf::Color{0.15f, 0.15f, 0.2f, 0.85f});
  auto* lockRenderer = lock->AddComponent<Orvik::UI::LockPanelRenderer>();
  lockRenderer->conditionText = PopupLook::AddText(lock, "Condition", Tr("CharacterSelectionLocked"), {0, 0},
                                                   {size.x - 120, 200}, 48, pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  view->lockPanelRenderer = lockRenderer;
  // The tooltip is drawn last, over everything else.
  view->skillConditionTooltip = BuildTooltip(root, {0, top - 560});
  return view;
}

// ---- Popup templates ----

namespace {

// The information popup; the newly released character's twin carries a banner over it and a
// glow behind the animal.
pf::GameObject* BuildInfoView(pf::GameObject* parent, bool newlyReleased) {
  // One builder for two templates: the flag changes only the root's name and adds the banner and
  // glow, while both get the same CharacterInfoView component.
  pf::GameObject* root =
      PopupLook::MakeRoot(parent, newlyReleased ? "CharacterNewlyIntroPopup" : "CharacterInfoView", {940, 1400});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<CharacterInfoView>();
  if (newlyReleased) {
    // The root is 1400 high, so its upper edge is at 700; the banner spans 665 to 795 and overlaps
    // that edge.
    pf::GameObject* banner = PopupLook::Place(root, "Banner", {0, 730}, {800, 130});
    PopupLook::AddSlicedArt(banner, PopupLook::kPanelArt, pf::Color{1, 0.78f, 0.25f, 1});
    pf::Text* title = PopupLook::AddText(banner, "NewCharacter", Tr("NewCharacterIntro"), {0, 0}, {720, 110}, 52,
                                         pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
    title->resizeTextForBestFit = true;
    title->resizeTextMaxSize = 52;
    title->resizeTextMinSize = 30;
    // Must be added before the character's picture, since later children are drawn over earlier
    // ones.
    pf::UIImage* glow = AddImage(root, "Glow", Art::Sprite("UI/Circle"), {0, 330}, {460, 460});
    glow->color = pf::Color{1, 0.92f, 0.55f, 0.8f};
  }
  popup->characterNameText = PopupLook::AddText(root, "Name", "", {0, 600}, {700, 100}, 64, Palette::Title,
                                                pf::TextAnchor::MiddleCenter, true);
  popup->characterImage = AddImage(root, "Character", nullptr, {0, 330}, {400, 400});
  pf::Button* sound = PopupLook::AddButton(root, "SoundButton", Tr("Sound"), {320, 480}, {200, 90}, PopupLook::kNeutralArt);
  auto* soundPanel = sound->gameObject()->AddComponent<CharacterSoundPanel>();
  soundPanel->playCharacterSoundButton = sound;
  popup->characterSoundPanel = soundPanel;
  popup->propertyPanelT = PopupLook::Place(root, "Properties", {0, 30}, {800, 200});
  popup->skillIconImage = AddImage(root, "SkillIcon", nullptr, {-330, -150}, {130, 130});
  popup->skillNameText = PopupLook::AddText(root, "SkillName", "", {80, -130}, {640, 70}, 44, Palette::Title,
                                            pf::TextAnchor::MiddleLeft, true);
  // Five tabs at -340, -170, 0, 170 and 340, each 150 wide with a gap of 20. The handler captures
  // its own k, counted from 0, while the label shows k + 1.
  for (int k = 0; k < 5; ++k) {
    pf::Button* tab = PopupLook::AddButton(root, "Level" + std::to_string(k + 1), "Lv" + std::to_string(k + 1),
                                           {-340.f + 170.f * static_cast<float>(k), -260}, {150, 80}, PopupLook::kNeutralArt);
    OnClick(tab, popup, [k](CharacterInfoView& p) { p.ShowBaseSkillDescription(k); });
    popup->levelTabs.emplace_back(tab);
  }
  popup->skillDescriptionText = PopupLook::AddText(root, "SkillDescription", "", {0, -410}, {820, 200}, 36,
                                                   Palette::Body, pf::TextAnchor::UpperLeft);
  pf::Button* gacha = PopupLook::AddButton(root, "ToGacha", Tr("ToGacha"), {0, -590}, {560, 110}, PopupLook::kAcceptArt);
  OnClick(gacha, popup, [](CharacterInfoView& p) { p.ToGacha(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](CharacterInfoView& p) { p.Close(); });
  return root;
}

// A skill's level-up panel: icon, name, level and description, the next step's price and button,
// the level-up effect and the lock.
SkillUpgradePanel* BuildSkillSection(pf::GameObject* parent, pf::Vec2 center) {
  // Shared by the upgrade popup, which uses it as it is, and the skill popup, which adds the type
  // and condition fields.
  pf::GameObject* skill = PopupLook::Place(parent, "SkillUpgradePanel", center, {940, 620});
  AddBox(skill, "Back", {0, 0}, {920, 600}, pf::Color{1, 0.97f, 0.9f, 1});
  auto* skillPanel = skill->AddComponent<SkillUpgradePanel>();
  skillPanel->skillIconImage = AddImage(skill, "Icon", nullptr, {-350, 190}, {150, 150});
  skillPanel->skillNameText = PopupLook::AddText(skill, "Name", "", {40, 230}, {620, 70}, 46, Palette::Title,
                                                 pf::TextAnchor::MiddleLeft, true);
  skillPanel->skillLevelText = PopupLook::AddText(skill, "Level", "", {40, 160}, {620, 60}, 38, Palette::Title,
                                                  pf::TextAnchor::MiddleLeft, true);
  skillPanel->skillDescriptionText = PopupLook::AddText(skill, "Description", "", {0, 30}, {860, 150}, 32,
                                                        Palette::Body, pf::TextAnchor::UpperLeft);
  // Price, constraints and button share this parent so that SkillUpgradePanel::Init can hide them
  // with one switch at the highest level.
  pf::GameObject* sub = PopupLook::Place(skill, "LevelUp", {0, -180}, {900, 220});
  skillPanel->levelConstraintText = PopupLook::AddText(sub, "LevelNeeded", "", {-270, 50}, {340, 60}, 36, Palette::Title,
                                                       pf::TextAnchor::MiddleLeft, true);
  AddImage(sub, "CoinIcon", Art::Sprite("Economy/Coin"), {-390, -40}, {60, 60});
  skillPanel->coinNumText = PopupLook::AddText(sub, "Coins", "", {-290, -40}, {160, 60}, 36, Palette::Title,
                                               pf::TextAnchor::MiddleLeft, true);
  pf::GameObject* constraints = PopupLook::Place(sub, "Constraints", {0, 0}, {300, 150});
  auto* constraintInventory = constraints->AddComponent<ConstraintInventory>();
  // Three slots at -100, 0 and 100. They are direct children of the strip because ShowStep empties
  // each child of the strip before filling it.
  for (int i = 0; i < 3; ++i) {
    pf::GameObject* slot = PopupLook::Place(constraints, "Slot", {-100.f + 100.f * static_cast<float>(i), 0}, {96, 96});
    (void)slot;
  }
  skillPanel->constraintInventory = constraintInventory;
  pf::Button* levelUp = PopupLook::AddButton(sub, "LevelUpButton", Tr("SkillLevelUp"), {320, 0}, {260, 110},
                                             PopupLook::kAcceptArt);
  OnClick(levelUp, skillPanel, [](SkillUpgradePanel& p) { p.SkillLevelUpOnClick(); });
  skillPanel->skillLevelUpPanelObj = sub;
  skillPanel->levelUpEffectText = PopupLook::AddText(skill, "LevelUpEffect", "Level Up!", {0, 60}, {600, 100}, 64,
                                                     pf::Color{1, 0.75f, 0.1f, 1}, pf::TextAnchor::MiddleCenter, true);
  // Starts hidden; LevelUpEffect switches it on and off again.
  skillPanel->levelUpEffectText->gameObject()->SetActive(false);
  // Added last and as large as the background, so it covers the whole section until the
  // character's level meets the condition in OnResume.
  pf::GameObject* lock = PopupLook::Place(skill, "Lock", {0, 0}, {920, 600});
  PopupLook::AddSlicedArt(lock, PopupLook::kPanelArt, pf::Color{0.15f, 0.15f, 0.2f, 0.85f});
  auto* lockRenderer = lock->AddComponent<Orvik::UI::LockPanelRenderer>();
  lockRenderer->conditionText = PopupLook::AddText(lock, "Condition", Tr("SkillUpgradeLocked"), {0, 0}, {860, 200},
                                                   46, pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  skillPanel->lockPanelRenderer = lockRenderer;
  return skillPanel;
}

// The feeding panel: the animal, its level and bar, the experience strip and the one-click button.
AddExperiencePanel* BuildFeedPanel(pf::GameObject* root, pf::Vec2 center) {
  // Shared by the upgrade popup and the separate feeding popup; only the centre differs.
  pf::GameObject* feed = PopupLook::Place(root, "AddExperiencePanel", center, {940, 600});
  auto* panel = feed->AddComponent<AddExperiencePanel>();
  panel->characterImg = AddImage(feed, "Character", nullptr, {-300, 150}, {260, 260});
  panel->nameText = PopupLook::AddText(feed, "Name", "", {130, 230}, {560, 80}, 56, Palette::Title,
                                       pf::TextAnchor::MiddleLeft, true);
  panel->levelText = PopupLook::AddText(feed, "Level", "", {130, 150}, {560, 60}, 42, Palette::Title,
                                        pf::TextAnchor::MiddleLeft, true);
  panel->expUntilNextLevelText = PopupLook::AddText(feed, "ExpLeft", "", {320, 70}, {200, 60}, 36, Palette::Body,
                                                    pf::TextAnchor::MiddleRight, true);
  PopupLook::AddText(feed, "ExpLabel", Tr("ExpToNextLevel"), {20, 70}, {400, 60}, 30, Palette::Body,
                     pf::TextAnchor::MiddleLeft);
  pf::GameObject* barBack = PopupLook::Place(feed, "Bar", {130, 10}, {560, 44});
  PopupLook::AddSlicedArt(barBack, PopupLook::kPanelArt, pf::Color{0.35f, 0.25f, 0.18f, 1});
  pf::GameObject* fill = PopupLook::Place(barBack, "Fill", {-272, 0}, {544, 30});
  // The pivot moves to the left edge and the position is then set for that edge: the frame is 560
  // wide and the fill 544, so it starts at -272 with 8 free on each side.
  fill->GetComponent<pf::RectTransform>()->SetPivot({0, 0.5f});
  fill->GetComponent<pf::RectTransform>()->SetAnchoredPosition({-272, 0});
  PopupLook::AddSlicedArt(fill, PopupLook::kPanelArt, pf::Color{0.45f, 0.85f, 0.35f, 1});
  auto* bar = barBack->AddComponent<Orvik::View::ProgressBar>();
  bar->progressContentT = &fill->transform();
  panel->progressBar = bar;
  pf::GameObject* strip = PopupLook::Place(feed, "ConsumableInventory", {0, -130}, {900, 150});
  auto* inventory = strip->AddComponent<ConsumableInventory>();
  // The bound is included, so item kLastCharacterItemId gets a slot as well. Ids and slots are
  // added in the same order, which keeps slot i matched with id i.
  for (int i = 0; i <= ItemManager::kLastCharacterItemId; ++i) {
    inventory->consumableItemIds.push_back(i);
    pf::GameObject* slot = InventoryCells::BuildSlot(strip, 136);
    // Slots are 136 wide and 150 apart, beginning at -375: the second stands at -225, the third at
    // -75.
    slot->GetComponent<pf::RectTransform>()->SetAnchoredPosition({-375.f + 150.f * static_cast<float>(i), 0});
  }
  panel->consumableInventory = inventory;
  pf::Button* oneClick = PopupLook::AddButton(feed, "OneClickUpgrade", Tr("OneClickUpgrade"), {0, -260}, {460, 100},
                                              PopupLook::kAcceptArt);
  OnClick(oneClick, panel, [](AddExperiencePanel& p) { p.OneClickUpgradeOnClick(); });
  return panel;
}

pf::GameObject* BuildDetailPopup(pf::GameObject* parent) {
  // Three sections share the height, from -890 to 890: feeding from 260 to 860, properties from
  // -160 to 240 and the skill from -840 to -220. Enlarging one means moving the others.
  pf::GameObject* root = PopupLook::MakeRoot(parent, "CharacterDetailPopup", {1000, 1780});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<CharacterDetailPopup>();
  popup->addExperiencePanel = BuildFeedPanel(root, {0, 560});

  // Bonus properties.
  pf::GameObject* properties = PopupLook::Place(root, "PropertyPanel", {0, 40}, {940, 400});
  // The title has to be the first child: PropertyPanel::OnResume spares exactly the first child
  // when it clears the rows.
  PopupLook::AddText(properties, "Title", Tr("CharacterProperties"), {0, 170}, {900, 60}, 44, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  auto* propertyPanel = properties->AddComponent<PropertyPanel>();
  // The rows go directly under the panel object, beside the title.
  propertyPanel->propertiesHolderT = properties;
  popup->propertyPanel = propertyPanel;

  // First skill.
  auto* skillPanel = BuildSkillSection(root, {0, -530});
  popup->skillUpgradePanel = skillPanel;

  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](CharacterDetailPopup& p) { p.Close(); });
  return root;
}

// The feeding panel alone in a smaller popup, without the properties and the skill section.
pf::GameObject* BuildAddExperiencePopup(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "AddExperiencePopup", {1000, 720});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<AddExperiencePopup>();
  popup->panel = BuildFeedPanel(root, {0, 0});
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](AddExperiencePopup& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildSkillPopup(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "SkillDescriptionPopup", {1000, 900});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<SkillDescriptionPopup>();
  // The fields added below belong to the next-step description, which SkillDescriptionPopup::Init
  // switches on.
  SkillUpgradePanel* panel = BuildSkillSection(root, {0, -90});
  panel->skillTypeText = PopupLook::AddText(root, "SkillType", "", {-200, 340}, {500, 60}, 38, Palette::Body,
                                            pf::TextAnchor::MiddleLeft, true);
  pf::GameObject* condition = PopupLook::Place(root, "Condition", {300, 340}, {90, 90});
  auto* controller = condition->AddComponent<PellmoraKit::SkillConditionController>();
  controller->skillConditionImage = AddImage(condition, "Icon", nullptr, {0, 0}, {90, 90});
  panel->skillConditionController = controller;
  panel->skillConditionText = PopupLook::AddText(root, "Threshold", "", {400, 340}, {110, 60}, 40, Palette::Title,
                                                 pf::TextAnchor::MiddleLeft, true);
  popup->panel = panel;
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](SkillDescriptionPopup& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildSkinView(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "CharacterSkinView", {960, 1500});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<CharacterSkinView>();
  PopupLook::AddText(root, "Title", Tr("CharacterSkins"), {0, 650}, {700, 100}, 64, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* holder = PopupLook::Place(root, "CharacterHolder", {0, 300}, {440, 440});
  auto* renderer = root->AddComponent<CharacterRenderer>();
  renderer->characterHolderT = holder;
  renderer->bodySide = 400;
  popup->characterRenderer = renderer;
  // The order has to match the values of SkinSystem::SkinType, because the tab index is cast to
  // that type, and there must be a name for each of the kSkinTypeCount types. The names are also
  // the translation keys.
  const char* kinds[] = {"FaceWear", "HeadWear", "Wing"};
  for (int k = 0; k < SkinSystem::kSkinTypeCount; ++k) {
    // Three tabs stand at -290, 0 and 290; at a width of 270 they are 20 apart.
    pf::Button* tab = PopupLook::AddButton(root, kinds[k], Tr(kinds[k]), {-290.f + 290.f * static_cast<float>(k), 30},
                                           {270, 90}, PopupLook::kNeutralArt);
    OnClick(tab, popup, [k](CharacterSkinView& p) { p.SkinTabOnclicked(k); });
    popup->kindTabs.emplace_back(tab);
  }
  // The first row of tiles is centred on this object and further rows extend below it.
  popup->skinsHolderT = PopupLook::Place(root, "Skins", {0, -120}, {840, 200});
  pf::Button* save = PopupLook::AddButton(root, "SaveButton", Tr("Save"), {0, -620}, {400, 110}, PopupLook::kAcceptArt);
  // Saving closes without a question, while the close button goes through Close, which asks when
  // there are unsaved changes.
  OnClick(save, popup, [](CharacterSkinView& p) { p.SaveSkinButtonOnClicked(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](CharacterSkinView& p) { p.Close(); });
  return root;
}

}  // namespace

namespace RosterUi {

// Links each key to its builder. Popups are opened by these keys, so this has to run before the
// first of them is opened.
void RegisterTemplates() {
  pf::Resources::RegisterTemplate(CharacterInfoView::kKey, [](pf::GameObject* p) { return BuildInfoView(p, false); });
  // The same view under a second key: the flag passed to the builder selects the decorated
  // variant.
  pf::Resources::RegisterTemplate(CharacterInfoView::kNewlyIntroKey, [](pf::GameObject* p) { return BuildInfoView(p, true); });
  pf::Resources::RegisterTemplate(CharacterDetailPopup::kKey, BuildDetailPopup);
  pf::Resources::RegisterTemplate(AddExperiencePopup::kKey, BuildAddExperiencePopup);
  pf::Resources::RegisterTemplate(CharacterSkinView::kKey, BuildSkinView);
  pf::Resources::RegisterTemplate(SkillDescriptionPopup::kKey, BuildSkillPopup);
  CharacterSelectionPopup::RegisterTemplate();
}

}  // namespace RosterUi
