#pragma once
// The roster outside play: the character display, skill icons, character cells, the level bar,
// the character tab of the level-map screen, the information popup of any character, the detail
// popup that feeds a character and raises its skills, and the wardrobe.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "characters/roster/character_registry.h"
#include "characters/roster/experience_feeding.h"
#include "characters/roster/skin_system.h"
#include "economy/reward.h"
#include "game/skills/skill_condition_widgets.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/core/routine.h"
#include "platform/ui/event_system.h"
#include "ui/screens/panel.h"
#include "ui/screens/popup.h"

namespace pf {
class Text;
class UIImage;
class Button;
class ScrollRect;
}  // namespace pf
namespace Orvik::UI {
class LockPanelRenderer;
}
class BaseScreen;
class CharacterSelectionPanel;
class ConstraintInventory;

// The picture of a bonus kind (the property rows and cells).
pf::SpritePtr ConditionSprite(PellmoraKit::SkillConditionType type);
// The skill's description at a skill level: "$prop" becomes its number in red.
std::string SkillDescriptionText(const PellmoraKit::SkillData& skill, int skillLevel);

class CharacterRenderer : public pf::Component {
 public:
  pf::Ref<pf::GameObject> characterHolderT, armsHolderT;
  pf::Ref<pf::Text> nameText, rarityText;  // optional
  pf::Ref<pf::GameObject> currentCharacterObj, currentCharacterArmsObj;
  CharacterDataPtr characterData;
  float bodySide = 420;

  void Init(CharacterDataPtr data, bool renderSkins);
  // Opens the information popup of the shown character.
  void ShowCharacterInfo();
  CharacterSkinRenderer* GetCharacterSkinRenderer() const { return characterSkinRenderer.Get(); }
  // A menu body: the animal's picture and the skin holders, centred in parent.
  static pf::GameObject* BuildBody(pf::GameObject* parent, const PellmoraKit::CharacterData& data, float side);
  // Dresses a body in play (world sprites of the given side, drawn around sortingOrder) as saved.
  static CharacterSkinRenderer* DressInGame(pf::GameObject* body, const std::string& characterName, float side,
                                            int sortingOrder);

 private:
  pf::Ref<CharacterSkinRenderer> characterSkinRenderer;
};

class CharacterSoundPanel : public pf::Component {
 public:
  pf::Ref<pf::Button> playCharacterSoundButton;
  std::string soundName;

  // Shown only when the character has a skill sound; the button is bound once.
  void Init(const PellmoraKit::CharacterData& data);
  void PlayCharacterSound();

 private:
  bool bound = false;
};

class SkillCell : public pf::Component {
 public:
  pf::Ref<pf::UIImage> normalBackgroundImage, lockedBackgroundImage, skillImage;
  int skillIdx = 0;
  bool isLocked = true;
  std::function<void()> onClickAction;

  virtual void Init(int idx, std::shared_ptr<PellmoraKit::SkillData> skillData, bool locked, std::function<void()> action);
  void SkillButtonOnClick();
  void SetOnClickAction(std::function<void()> action) { onClickAction = std::move(action); }
  void SetupCloned(SkillCell& skillCell) { skillCell.onClickAction = onClickAction; }
  static SkillCell* Build(pf::GameObject* parent, pf::Vec2 center, float side);
};

class SkillCellWithTooltip : public SkillCell, public pf::IPointerDownHandler, public pf::IPointerUpHandler {
 public:
  pf::Ref<PellmoraKit::SkillConditionTooltip> skillConditionTooltip;
  CharacterDataPtr characterData;

  void OnPointerDown(pf::PointerEventData& e) override;
  void OnPointerUp(pf::PointerEventData& e) override;
};

class SkillPanelRenderer : public pf::Component {
 public:
  float cellSide = 90;
  // At least three cells; the skills a character lacks are locked ones.
  void Init(const PellmoraKit::CharacterData& data, std::function<void()> skillCellOnClick);
};

class CharacterCell : public pf::Component {
 public:
  pf::Ref<pf::UIImage> characterImg;
  pf::Ref<pf::Text> rarityText, levelText;
  pf::Ref<SkillPanelRenderer> skillPanelRenderer;
  pf::Ref<pf::GameObject> selectedIndicatorObj;
  CharacterDataPtr characterData;
  std::function<void(CharacterDataPtr)> onClickAction;

  void Init(CharacterDataPtr data, std::function<void(CharacterDataPtr)> action);
  void characterCellOnclick();
  void SetSelection(bool selected);
  void SetupClonedCell(CharacterCell& clonedCell) { clonedCell.Init(characterData, onClickAction); }
};

class LevelProgressBar : public pf::Component {
 public:
  pf::Ref<pf::GameObject> progressContentT;
  pf::Ref<pf::Text> levelText, progressText;
  void Init(const PellmoraKit::CharacterData& data, const ExperienceSystem& experienceSystem);
  static LevelProgressBar* Build(pf::GameObject* parent, pf::Vec2 center, pf::Vec2 size);
};

class PropertyEntryRenderer : public pf::Component {
 public:
  pf::Ref<pf::UIImage> propertyImage;
  pf::Ref<pf::Text> propertyTitleText, propertyDescriptionText, propertyValueText;
  void Init(pf::SpritePtr sprite, const std::string& title, const std::string& description, const std::string& value);
};

class PropertyPanel : public pf::Component {
 public:
  pf::Ref<pf::GameObject> propertiesHolderT;
  CharacterDataPtr characterData;
  void Init(CharacterDataPtr data);
  void OnResume();
};

class SkillUpgradePanel : public pf::Component {
 public:
  pf::Ref<pf::GameObject> skillLevelUpPanelObj;
  pf::Ref<pf::UIImage> skillIconImage;
  pf::Ref<pf::Text> skillNameText, skillLevelText, skillDescriptionText, levelConstraintText, coinNumText, levelUpEffectText;
  pf::Ref<ConstraintInventory> constraintInventory;
  pf::Ref<Orvik::UI::LockPanelRenderer> lockPanelRenderer;
  const SkillLevelSystem* skillLevelSystem = nullptr;  // the registry's when unset
  // The popup twin's texts: "Lv L to Lv L+1" and "Limit : Lv N" from the next step alone (no level
  // limit), the first charge condition and the skill's kind, and the lock set at every Init.
  bool describesNextStep = false;
  pf::Ref<pf::Text> skillConditionText, skillTypeText;
  pf::Ref<PellmoraKit::SkillConditionController> skillConditionController;
  CharacterDataPtr characterData;
  int skillIdx = 0;
  // What the last level-up click found (tests and tutorials read it).
  std::string lastResult;

  void Init(CharacterDataPtr data, int idx, bool forceUpdateCanvas);
  void OnResume();
  // Raises the skill when affordable; a low level is told in an alert, a shortage opens the
  // fill-with-diamonds alert (CharacterLinks::openDiamondFill).
  void SkillLevelUpOnClick();

 private:
  const SkillLevelSystem& System() const;
  void SkillLevelUp();
  void DescribeNextStep(const PellmoraKit::SkillData& skill, int level);
  // The step's level, coins and constraint strip.
  void ShowStep(const SkillLevelSystem::SkillLevelCondition& step, const std::string& levelLabel);
  pf::Routine LevelUpEffect();
};

// A character's first skill in the in-game help: its picture, name and description at its level.
class SkillDescriptionPanel : public pf::Component {
 public:
  pf::Ref<pf::UIImage> skillIconImage;
  pf::Ref<pf::Text> skillNameText, skillDescriptionText;
  void Init(const PellmoraKit::CharacterData& data);
  static SkillDescriptionPanel* Build(pf::GameObject* parent, pf::Vec2 center, pf::Vec2 size);
};

// The skill level-up panel as a popup of its own, for any of the character's skills.
class SkillDescriptionPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/SkillDescriptionPopup";
  pf::Ref<SkillUpgradePanel> panel;
  void Init(CharacterDataPtr data, int skillIdx);
  void SkillLevelUpOnClick();
};

class CharacterDetailPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/CharacterDetailPopup";
  pf::Ref<pf::ScrollRect> scrollRect;
  pf::Ref<AddExperiencePanel> addExperiencePanel;
  pf::Ref<PropertyPanel> propertyPanel;
  pf::Ref<SkillUpgradePanel> skillUpgradePanel;

  void Init(CharacterDataPtr data);
  void Close() override;
  void SnapToNormalizePosition(float vertNormPos, std::function<void()> callback = {});
  AddExperiencePanel* GetAddExperiencePanel() const { return addExperiencePanel.Get(); }
};

class CharacterInfoView : public Popup {
 public:
  static constexpr const char* kKey = "Popups/CharacterInfoView";
  // The same view for a newly released character, opened by the level map.
  static constexpr const char* kNewlyIntroKey = "Popups/CharacterNewlyIntroPopup";
  pf::Ref<pf::Text> characterNameText, skillNameText, skillDescriptionText;
  pf::Ref<pf::UIImage> characterImage, skillIconImage;
  pf::Ref<CharacterSoundPanel> characterSoundPanel;
  pf::Ref<pf::GameObject> propertyPanelT;
  std::vector<pf::Ref<pf::Button>> levelTabs;
  int currentTab = 0;
  CharacterDataPtr currentCharacterData;
  std::vector<pf::Ref<pf::GameObject>> propertyCells;

  void Init(CharacterDataPtr data);
  void ShowBaseSkillDescription(int skillLevel) { InitSkillPanel(0, skillLevel); }
  void ShowSkillDescription(int idx, int skillLevelIdx);
  // Closes the popups and opens the gacha tab (CharacterLinks::toGachaTab).
  void ToGacha();
  void Close() override;
  pf::GameObject* GetPropertyObj(int propertyIdx) const;

 private:
  void InitSkillPanel(int idx, int defaultSkillLevelIdx);
};

class SkinRenderer : public pf::Component {
 public:
  pf::Ref<pf::GameObject> maskObj, isWearingIndicatorObj;
  pf::Ref<pf::UIImage> skinImage;
  std::function<void(SkinRenderer*)> onSkinRendererSelected;
  SkinSystem::SkinData skinData;
  bool isOwned = false;

  void Init(const SkinSystem::SkinData& skin, std::function<void(SkinRenderer*)> onSelected, bool isWearing);
  void SetWearing(bool isWearing);
  const SkinSystem::SkinData& GetSkinData() const { return skinData; }
  // Reaches the wardrobe only for an owned skin.
  void SkinRendererOnClicked();
};

class CharacterSkinView : public Popup {
 public:
  static constexpr const char* kKey = "Popups/CharacterSkinView";
  SkinSystem* skinSystem = nullptr;  // the shipped catalogue when unset
  pf::Ref<CharacterRenderer> characterRenderer;
  pf::Ref<pf::GameObject> skinsHolderT;
  std::vector<pf::Ref<pf::Button>> kindTabs;
  std::string characterName;
  std::string wearingSkinNameDict[SkinSystem::kSkinTypeCount];
  int selectingSkinType = 0;
  std::vector<pf::Ref<SkinRenderer>> skinRenderers;
  bool isChanged = false;

  void Init(CharacterDataPtr data);
  void SkinTabOnclicked(int tabIdx);
  void SkinRendererOnClicked(SkinRenderer* tile);
  void SaveSkinButtonOnClicked();
  // Asks first when something changed; closing the question without accepting drops the changes.
  void Close() override;

 private:
  SkinSystem& System() const { return skinSystem ? *skinSystem : SkinSystem::Shipped(); }
  void SaveSkinChange();
  void ExecuteClose();
};

// The character tab of the level-map screen.
class CharacterView : public Panel {
 public:
  std::vector<std::string> eventCharacterNames;  // held back outside live events
  pf::Ref<CharacterRenderer> characterRenderer;
  pf::Ref<CharacterSoundPanel> characterSoundPanel;
  pf::Ref<pf::GameObject> propertyPanelT;
  pf::Ref<SkillCellWithTooltip> skillCellWithTooltip;
  pf::Ref<PellmoraKit::SkillConditionTooltip> skillConditionTooltip;
  pf::Ref<LevelProgressBar> levelProgressBar;
  pf::Ref<CharacterSelectionPanel> characterSelectionPanel;
  pf::Ref<Orvik::UI::LockPanelRenderer> lockPanelRenderer;
  CharacterDataPtr currentCharacterData;
  std::vector<CharacterDataPtr> characterDatas;
  std::vector<pf::Ref<pf::GameObject>> propertyCells;
  BaseScreen* ParentScreen = nullptr;

  void Init() override;
  void OnHide() override {}
  void OnResume() override;
  void ChangeCharacterInfoDisplay(CharacterDataPtr data);
  void UpgradeButtonOnClick();
  void OpenCharacterSkinView();
  void ShowSkillDescriptionPopup(int skillIdx);
  pf::GameObject* GetPropertyObj(int propertyIdx) const;
  // Builds the tab (its body, level bar, properties, skill, buttons and grid) under parent.
  static CharacterView* Build(pf::GameObject* parent, pf::Vec2 size);

 private:
  void ShowCharacterInfoPanel(CharacterDataPtr data);
};

namespace RosterUi {
// The roster's popup templates.
void RegisterTemplates();
}  // namespace RosterUi
