#pragma once
// The gacha tab (every pool as a panel in a scrolling list), its popup twin, the rates popup, and
// the templates of all of them ("Gacha/GachaPanel", "Gacha/GachaAnimationView", "Gacha/GachaView",
// "Popups/GachaPopup", "Popups/GachaInfoPopup").
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "characters/gacha/gacha_panel.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "ui/screens/panel.h"
#include "ui/screens/popup.h"

namespace pf {
class ScrollRect;
class Text;
}  // namespace pf
namespace Orvik::UI {
class SlideWindowPanel;
}

// The pools listed now: event-only pools only during an event (or in a test build), highest
// priority first.
std::vector<GachaPoolInfo> ListedGachaPools(std::vector<GachaPoolInfo> pools);

class GachaView : public Panel, public GachaHost {
 public:
  std::vector<GachaPoolInfo> gachaPoolInfos;  // every pool; read from the folder when left empty
  pf::TemplateBuilder gachaPanelPrefab;
  pf::Ref<pf::GameObject> gachaPanelHolderT;
  pf::Ref<pf::ScrollRect> gachaPanelsScrollRect;
  std::vector<pf::Ref<GachaPanel>> gachaPanels;

  void Init() override { Init(""); }
  void Init(const std::string& gachaPanelName);
  void OnHide() override {}
  void OnResume() override;
  // Scrolls so the panel at that index is in view (-1: the top).
  void FocusScrollRect(int panelIdx);
  void MoveToTargetGachaPool(const std::string& gachaPoolName, const std::function<void()>& callback);
  pf::GameObject* GetGachaStartButton(const std::string& gachaPoolName) const;
  pf::GameObject* GetEndGachaButton() const;
  int IndexOf(const std::string& gachaPoolName) const;
};

class GachaPopup : public Popup, public GachaHost {
 public:
  std::vector<GachaPoolInfo> gachaPoolInfos;
  pf::TemplateBuilder gachaPanelPrefab;
  pf::Ref<pf::GameObject> gachaPanelHolderT;
  std::vector<pf::Ref<GachaPanel>> gachaPanels;
  pf::Ref<Orvik::UI::SlideWindowPanel> slideWindowPanel;  // one pool per page; its holder is the panels'

  // The pools as pages, opened at the named one (the first when none is named or none matches).
  void Init(const std::string& gachaPanelName);
  void MoveToTargetGachaPool(const std::string& gachaPoolName, const std::function<void()>& callback);
  pf::GameObject* GetGachaStartButton(const std::string& gachaPoolName) const;
  pf::GameObject* GetEndGachaButton() const;
  // Closes unless a draw is playing.
  void CloseButtonOnClick();
};

// One row of the rates popup.
class EntryInfoRenderer : public pf::Component {
 public:
  pf::Ref<pf::Text> entryTitleText, entryContentText;
  std::shared_ptr<CharacterData> characterData;
  void Init(const std::string& entryTitleStr, const std::string& entryContentStr, std::shared_ptr<CharacterData> data);
  // The row's info button: the character's information view on the scene's screen.
  void InfoButtonOnClicked();
};

// The chance of every character of a pool.
class GachaInfoPopup : public Popup {
 public:
  pf::Ref<pf::Text> gachaPoolTitleText;
  pf::Ref<pf::GameObject> entryInfoHolderT;
  pf::TemplateBuilder entryInfoPrefab;

  void Init(const std::string& titleStr, const std::vector<GachaPoolInfo::RarityWeight>& rarityWeights,
            std::vector<std::shared_ptr<CharacterData>> characterDatas);
  // "17.50%": the rarity's share of the weights split evenly among its listed characters.
  static std::string ChanceText(const std::vector<GachaPoolInfo::RarityWeight>& rarityWeights,
                                const std::vector<std::shared_ptr<CharacterData>>& characterDatas, Rarity rarity);
  void OnButtonPressed() { Close(); }
  void OnCloseButtonPressed() { Close(); }
};

namespace GachaLook {

void RegisterTemplates();
// A full-screen gacha tab under the parent, with its pools read from the folder.
GachaView* BuildGachaView(pf::GameObject* parent);

}  // namespace GachaLook
