/*
 * Shows the sharing features with throw-away data: the share panel with its screenshot, or a
 * single popup. The popup's name drives both halves. Build adds the card and the panel only when
 * the name is empty, and Script then shares a screenshot; with a name it opens that popup instead.
 */
#include "app/share_demo.h"

#include "app/economy_demo.h"
#include "app/links.h"
#include "app/scenes.h"
#include "economy/item_manager.h"
#include "online/firestore_manager.h"
#include "online/resource_manager.h"
#include "platform/core/engine.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "social/share/invite_friend_popup.h"
#include "social/share/social_share_panel.h"
#include "ui/popups/popup_look.h"
#include "ui/popups/standard_popups.h"

void ShareDemoScreen::Start() {
  BaseScreen::Start();
  StartCoroutine(Script());
}

pf::Routine ShareDemoScreen::Script() {
  // Waited for in all three scenes, also the one that names no popup, before anything is shared or
  // opened.
  co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
  if (popupName.empty()) {
    // A few frames drawn first, so the capture has the screen in it.
    for (int i = 0; i < 5; ++i) co_await pf::NextFrame{};
    if (SocialSharePanel* panel = sharePanel.Get()) panel->ShareScreenShot();
    co_return;
  }
  // This popup has a branch of its own because it is given user data through Init; other names are
  // simply opened.
  if (popupName == InviteFriendPopup::kKey) {
    OpenPopup<InviteFriendPopup>(popupName, [](InviteFriendPopup* popup) {
      Orvik::FirestoreUserData data;
      // Three fresh reward entries, so the popup is shown for a user with no stored record behind
      // it.
      data.InvitationRewards.resize(3);
      popup->Init(&data);
    });
    co_return;
  }
  OpenPopup(popupName);
}

void ShareDemoScreen::Build(const std::string& popupName) {
  // Comes before the managers are made, so that preferences used from here on belong to the
  // in-memory store and not to the player's save.
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  app::AddManagers();
  StandardPopups::RegisterTemplates();
  app::ConnectShare();
  const std::string folder = app::FreshDemoFolder("pellmora-share-demo");
  pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  auto* items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  // Points the items at the emptied demo folder before their icons are dressed.
  items->dataFolder = folder;
  items->DressIcons();
  pf::GameObject* canvas = app::BuildDemoCanvas();
  auto* screen = canvas->AddComponent<ShareDemoScreen>();
  screen->Canvas = canvas->GetComponent<pf::Canvas>();
  // Script reads this to choose its branch, so it must hold the same name that decides the layout
  // below.
  screen->popupName = popupName;
  if (popupName.empty()) {
    // Something worth sharing: a card with a message, and the share panel under it.
    pf::GameObject* card = PopupLook::Place(canvas, "Card", {0, 250}, {860, 700});
    PopupLook::AddSlicedArt(card, PopupLook::kPanelArt);
    PopupLook::AddText(card, "Message", PopupLook::Tr("GachaShareText"), {0, 0}, {760, 300}, 64,
                       PopupLook::Palette::Title, pf::TextAnchor::MiddleCenter, true);
    SocialSharePanel* panel = SocialSharePanel::Build(canvas, {0, -350});
    panel->Init("ShowOff", "GachaShareText", {"Pellmora", "Gacha", "Fox"});
    // Set only in this branch, the one case in which Script asks for the panel.
    screen->sharePanel = panel;
  }
}

void ShareDemoScreen::Register(pf::Engine& engine) {
  // The empty name selects the share panel; the other two scenes pass the key of the popup to
  // open.
  engine.RegisterScene(kOverlayScene, [](pf::Scene&) { Build(""); });
  engine.RegisterScene(kLikeUsScene, [](pf::Scene&) { Build("Popups/LikeUsPopup"); });
  engine.RegisterScene(kInviteScene, [](pf::Scene&) { Build(InviteFriendPopup::kKey); });
}
