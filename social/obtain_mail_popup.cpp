/*
 * Builds a popup with a description and a row of reward cells, and fills it from a list of reward
 * records. RegisterTemplate ties Build to the template key; Build creates the widgets and leaves
 * references in the component, and Init later writes through them. Init only displays: it changes
 * no balance or inventory itself.
 */
#include "social/obtain_mail_popup.h"

#include "economy/ui/economy_look.h"
#include "platform/core/resources.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/popups/popup_look.h"

namespace {

// Used both for building a cell and for laying out the row, so the two sizes stay equal.
constexpr float kCell = 170;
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
  // The handler holds a pf::Ref and tests it before use, so a click arriving after the popup is
  // gone does nothing.
  ok->onClick.Add([ref = pf::Ref<ObtainMailPopup>(popup)] {
    if (ref) ref->Close();
  });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  close->onClick.Add([ref = pf::Ref<ObtainMailPopup>(popup)] {
    if (ref) ref->Close();
  });
  return root;
}

}  // namespace

// The description is written even when the cell holder is gone; only the cells are left out then.
// The template is set and the renderer reset before its Init, and the row is laid out last, once
// the renderer has been given the rewards.
void ObtainMailPopup::Init(const std::string& description, const std::vector<IapPack::IapReward>& rewards) {
  if (pf::Text* text = descriptionText.Get()) text->text = description;
  RewardsRenderer* renderer = rewardsRenderer.Get();
  if (!renderer) return;
  renderer->rewardCellTemplate = [](pf::GameObject* holder) { return RewardCells::BuildRewardCell(holder, kCell); };
  renderer->Reset();
  renderer->Init(&rewards);
  RewardCells::LayOutRow(renderer->gameObject(), kCell, 24, kPerRow);
}

void ObtainMailPopup::RegisterTemplate() { pf::Resources::RegisterTemplate("Popups/ObtainMailPopup", Build); }
