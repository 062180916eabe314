/*
 * Builds the user-switching popup and runs its actions on the lists of test accounts. Build fills
 * both lists before it makes the buttons, and each switch button remembers an index into
 * testUserIds, so the list's order has to stay as it was at build time. A switch is left to
 * IdentitySwitch::Run, while befriending and resetting go through ResourceManager and do nothing
 * when it has no instance.
 */
#include "devtools/popups/debug_switch_user_popup.h"

#include <algorithm>

#include "devtools/popups/identity_switch.h"
#include "devtools/popups/test_accounts.h"
#include "online/firestore_manager.h"
#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/popups/popup_look.h"

namespace PellmoraKit {

namespace {

pf::GameObject* Build(pf::GameObject* parent) {
  using PopupLook::Palette;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "DebugSwitchUserPopup", {1000, 1500});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<DebugSwitchUserPopup>();
  popup->testUserIds = TestAccounts::Ids();
  // The current player may be in this list too; AddOtherUserAsFriends leaves that id out at the
  // press, because who is current can change after the list is filled.
  popup->otherUserIds = popup->testUserIds;
  PopupLook::AddText(root, "Title", "Switch user", {0, 640}, {800, 100}, 58, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  PopupLook::AddText(root, "CurrentId", "Current id: " + OrvikStat::TrimmedUid(), {0, 545}, {800, 70}, 40,
                     Palette::Body, pf::TextAnchor::MiddleCenter);
  // Caps the buttons, not the lists: with 9 accounts 6 buttons appear, yet befriending and
  // resetting still run over all 9. The sixth sits at y 430 - 125 * 5 = -195, which keeps it above
  // the friends button at -430.
  const int shown = std::min<int>(static_cast<int>(popup->testUserIds.size()), DebugSwitchUserPopup::kMaxSwitchButtons);
  if (shown == 0)
    PopupLook::AddText(root, "NoTestUsers", "No test accounts are kept", {0, 300}, {800, 80}, 40, Palette::Body,
                       pf::TextAnchor::MiddleCenter);
  for (int i = 0; i < shown; ++i) {
    pf::Button* button = PopupLook::AddButton(root, "SwitchUserButton" + std::to_string(i),
                                              "Switch to " + popup->testUserIds[static_cast<size_t>(i)],
                                              {0, 430.f - 125.f * static_cast<float>(i)}, {680, 105},
                                              PopupLook::kAcceptArt);
    PopupLook::OnClick(button, popup, [i](DebugSwitchUserPopup& p) { p.SwitchUserButtonOnClick(i); });
  }
  pf::Button* befriend = PopupLook::AddButton(root, "AddFriendsButton", "Befriend test users", {0, -430}, {680, 110},
                                              PopupLook::kAcceptArt);
  PopupLook::OnClick(befriend, popup, [](DebugSwitchUserPopup& p) { p.AddOtherUserAsFriends(); });
  pf::Button* reset = PopupLook::AddButton(root, "ResetProfilesButton", "Reset test profiles", {0, -570}, {680, 110},
                                           PopupLook::kAcceptArt);
  PopupLook::OnClick(reset, popup, [](DebugSwitchUserPopup& p) { p.ResetTestUserProfiles(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](DebugSwitchUserPopup& p) { p.Close(); });
  return root;
}

}  // namespace

void DebugSwitchUserPopup::SwitchUserButtonOnClick(int testUserIdx) {
  // Checked as a signed int before the cast, since a negative index turned into size_t would
  // become a huge one.
  if (testUserIdx < 0 || testUserIdx >= static_cast<int>(testUserIds.size())) return;
  IdentitySwitch::Run(testUserIds[static_cast<size_t>(testUserIdx)], ParentScreen.Get());
}

void DebugSwitchUserPopup::AddOtherUserAsFriends() {
  ResourceManager* resources = ResourceManager::Instance();
  if (!resources) return;
  for (const std::string& id : otherUserIds)
    if (id != ResourceManager::Uid()) resources->DirectMutualAddFriends(id);
}

void DebugSwitchUserPopup::ResetTestUserProfiles() {
  ResourceManager* resources = ResourceManager::Instance();
  if (!resources) return;
  // No id is skipped here, unlike in the friends loop, so a current player who is a test account
  // is included.
  for (const std::string& id : testUserIds) resources->SetUserProfile(id, Orvik::FirestoreUserData(), {});
}

void DebugSwitchUserPopup::RegisterTemplate() { pf::Resources::RegisterTemplate(kKey, Build); }

}  // namespace PellmoraKit
