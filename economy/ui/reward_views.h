#pragma once
// The views that show rewards and items: reward cells and their list, the count badge, a row of
// reward tiles, the item description popup, the single-reward popup and an icon-and-number cell.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "economy/iap_reward.h"
#include "economy/reward.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"
#include "ui/screens/popup.h"
#include "ui/screens/tabs.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf
class BaseScreen;

// The popup that shows what a list of rewards gave ("Popups/ObtainMailPopup").
class IRewardListPopup : public Popup {
 public:
  virtual void Init(const std::string& description, const std::vector<IapPack::IapReward>& rewards) = 0;
};

class RewardPanelRenderer : public pf::Component {
 public:
  pf::Ref<pf::UIImage> rewardImg;
  pf::Ref<pf::Text> rewardText;
  pf::Ref<pf::GameObject> maskObj;  // optional
  std::optional<IapPack::IapReward> reward;
  int itemId = -1;

  // "x" + amount (lower case), available, the record's id.
  void Init(const IapPack::IapReward& record);
  void Init(pf::SpritePtr rewardSprite, const std::string& rewardTextStr, bool isAvailable, int item);
  // Opens the item description for kinds that have one.
  void ShowItemInformation();
};

class RewardsRenderer : public pf::Component {
 public:
  pf::Ref<pf::GameObject> iapRewardsHolderT;  // the cells' container (this object when unset)
  pf::TemplateBuilder rewardCellTemplate;     // a cell with a RewardPanelRenderer

  void Init(const std::vector<IapPack::IapReward>* iapRewards);
  // The reward assets first ("X" + amount), then the records.
  void Init(const std::vector<RewardPtr>* rewards, const std::vector<IapPack::IapReward>* iapRewards);
  void Reset();
  std::vector<RewardPanelRenderer*> Cells() const;

  // Grants every reward first (saved, whether or not a screen shows it), then shows them in
  // "Popups/ObtainMailPopup" on the screen; callback runs when that closes, or at once when
  // nothing is shown. False when a record could not be granted (the others are).
  static bool GetRewards(BaseScreen* screen, const std::vector<IapPack::IapReward>& iapRewards,
                         std::function<void()> callback);
  // Only shows rewards granted already (a purchase's); callback as above.
  static void ShowRewards(BaseScreen* screen, const std::vector<IapPack::IapReward>& iapRewards,
                          std::function<void()> callback);

 private:
  RewardPanelRenderer* MakeCell();
};

class RewardIndicator : public IRewardIndicator {
 public:
  pf::Ref<pf::GameObject> rewardIndicatorObj;
  pf::Ref<pf::Text> rewardCountText;
  int limit = 9;
  int rewardCount = 0;

  void Init(int count) override;
  void DecreaseCount() override { Init(rewardCount - 1); }
};

class ItemDisplayRenderer : public pf::Component {
 public:
  pf::Ref<pf::UIImage> tileImage;
  IapPack::IapReward item;
  std::function<void()> itemOnClickAction;

  void Init(const IapPack::IapReward& record, std::function<void()> onClick);
  void ItemOnClicked();
};

class ItemDisplayPanel : public pf::Component {
 public:
  pf::TemplateBuilder tileTemplate;  // a tile with an ItemDisplayRenderer

  void Init(const std::vector<IapPack::IapReward>* items);
  static void TileOnClicked(const IapPack::IapReward& item);
};

class ItemDescriptionPopup : public Popup {
 public:
  pf::Ref<pf::GameObject> jumpLinkButton;
  pf::Ref<pf::Text> jumpLinkButtonText;
  pf::Ref<pf::UIImage> itemImage;
  pf::Ref<pf::Text> itemTitleText;
  pf::Ref<pf::Text> itemDescriptionText;
  static bool IsItemHavingDescription(EntityType entityType) {
    return entityType == EntityType::Item || entityType == EntityType::Skin || entityType == EntityType::Booster;
  }
  void Init(int itemId);
  void Init(const IapPack::IapReward& reward);
  // Leads to the character's skins (EconomyUiLinks::skinJumpLink).
  void SkinJumpLinkButtonOnClicked();
};

class ObtainItemPopup : public Popup {
 public:
  pf::Ref<pf::GameObject> okButtonObj;  // centred alone, on the left beside the function button
  pf::Ref<pf::Text> descriptionText;
  pf::Ref<pf::UIImage> itemImage;
  pf::Ref<pf::Text> amountText;
  pf::Ref<pf::GameObject> functionalButtonObj;
  pf::Ref<pf::Text> functionButtonText;
  std::function<void()> functionalButtonOnClick;

  void Init(const std::string& descriptionStr, pf::SpritePtr itemSprite, int amount);
  void Init(const std::string& descriptionStr, pf::SpritePtr itemSprite, int amount,
            const std::string& functionalButtonStr, std::function<void()> onClick);
  void OnButtonPressed() { Close(); }
  void OnCloseButtonPressed() { Close(); }
  void FunctionalButtonOnClick();
};

class ItemRenderer : public pf::Component {
 public:
  pf::Ref<pf::UIImage> itemImage;
  pf::Ref<pf::Text> itemNumText;
  void Init(pf::SpritePtr itemSprite, const std::string& numString);
};

namespace RewardCells {
// A reward cell of the given side: icon, amount below, a dim mask; a click shows the item's
// description.
pf::GameObject* BuildRewardCell(pf::GameObject* parent, float side);
// A tile with an ItemDisplayRenderer.
pf::GameObject* BuildTile(pf::GameObject* parent, float side);
// Lays the children of a container in a centred row (wrapping after perRow).
void LayOutRow(pf::GameObject* container, float cellSide, float gap, int perRow);
}  // namespace RewardCells
