/*
 * Builds the reward popup and fills it from one of two kinds of list. Build creates the widgets
 * and stores references to the text and the cell holder in the component; Init then writes the
 * description and has the renderer fill the holder. The overload taking IapReward records stops at
 * showing them, while the RewardPtr overload goes on to GainRewards, which gathers the list into
 * one EconomyChange and commits it through the ItemManager.
 */
#include "social/mailbox/obtain_mail_popup.h"

#include "economy/economy_saves.h"
#include "economy/item_manager.h"
#include "economy/ui/economy_look.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/popups/popup_look.h"

namespace {

constexpr float kCell = 170;
// Four cells of 170 take 680 of the holder's width of 820; a fifth would need 850 and stick out.
constexpr int kPerRow = 4;

pf::GameObject* Build(pf::GameObject* parent) {
  using PopupLook::Palette;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "ObtainMailPopup", {900, 900});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<ObtainMailPopup>();
  PopupLook::AddText(root, "Title", EconomyLook::Tr("Congratulations"), {0, 350}, {720, 110}, 64, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  popup->descriptionText = PopupLook::AddText(root, "Description", "", {0, 240}, {780, 110}, 42, Palette::Body,
                                              pf::TextAnchor::MiddleCenter);
  pf::GameObject* holder = EconomyLook::Place(root, "Rewards", {0, -10}, {820, 440});
  popup->rewardsRenderer = holder->AddComponent<RewardsRenderer>();
  pf::Button* ok = PopupLook::AddButton(root, "OkButton", EconomyLook::Tr("OK"), {0, -340}, {360, 120},
                                        PopupLook::kAcceptArt);
  // OK and the close button do the same thing. The grant has already been tried in Init, so it
  // does not depend on how the popup is left.
  PopupLook::OnClick(ok, popup, [](ObtainMailPopup& p) { p.Close(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](ObtainMailPopup& p) { p.Close(); });
  return root;
}

// Prepares the renderer for both kinds of list, so the cell template and the Reset come before
// every renderer Init. Returns null when the holder is gone, and the callers then show no cells.
RewardsRenderer* Cells(ObtainMailPopup& popup) {
  RewardsRenderer* renderer = popup.rewardsRenderer.Get();
  if (!renderer) return nullptr;
  renderer->rewardCellTemplate = [](pf::GameObject* holder) { return RewardCells::BuildRewardCell(holder, kCell); };
  renderer->Reset();
  return renderer;
}

}  // namespace

void ObtainMailPopup::Init(const std::string& descriptionStr, const std::vector<IapPack::IapReward>& iapRewards) {
  if (pf::Text* text = descriptionText.Get()) text->text = descriptionStr;
  if (RewardsRenderer* renderer = Cells(*this)) {
    renderer->Init(&iapRewards);
    RewardCells::LayOutRow(renderer->gameObject(), kCell, 24, kPerRow);
  }
}

// The cells are filled before the grant is tried. The result of GainRewards is not passed on, so a
// caller that needs it has to call GainRewards itself.
void ObtainMailPopup::Init(const std::string& descriptionStr, const std::vector<RewardPtr>& rewards) {
  if (pf::Text* text = descriptionText.Get()) text->text = descriptionStr;
  SetRewards(rewards);
  GainRewards(rewards);
}

void ObtainMailPopup::SetRewards(const std::vector<RewardPtr>& rewards) {
  if (RewardsRenderer* renderer = Cells(*this)) {
    renderer->Init(&rewards, nullptr);
    RewardCells::LayOutRow(renderer->gameObject(), kCell, 24, kPerRow);
  }
}

// Nothing reaches Commit until every reward has been added to the local change: if the second of
// three cannot be added, the first is not committed either. Null entries are skipped. No earlier
// grant is remembered, so a second call with the same list commits it again.
bool ObtainMailPopup::GainRewards(const std::vector<RewardPtr>& rewards) {
  EconomyChange change;
  for (const RewardPtr& reward : rewards)
    if (reward && !reward->AddTo(change, 1)) {
      pf::Log::Error("the rewards shown are not granted: " + reward->ToString() + " cannot be given");
      return false;
    }
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("the rewards shown are not granted: no item manager");
    return false;
  }
  // An empty list, or one of nulls, counts as success without a commit, though the item manager
  // must exist even then.
  return change.empty() || items->Commit(change);
}

void ObtainMailPopup::RegisterTemplate() { pf::Resources::RegisterTemplate("Popups/ObtainMailPopup", Build); }
