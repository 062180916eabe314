// The level map as the navigation hub: tabs, popup openers, deep links, offer buttons, the top
// bar and the developer keys.
#include <string>

#include "characters/gacha/gacha_view.h"
#include "characters/roster/character_views.h"
#include "economy/daily/daily_view.h"
#include "economy/shop/packs.h"
#include "economy/shop/piggy_bank.h"
#include "economy/shop/shop_view.h"
#include "economy/shop/subscriptions.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "platform/ui/rect_transform.h"
#include "progression/level_map/level_screen.h"
#include "progression/level_map/map_selection_popup.h"
#include "progression/level_map/tabbed_panel.h"
#include "progression/level_services.h"
#include "progression/story/story_manager.h"
#include "ui/screens/self_initable.h"
#include "ui/screens/tabs.h"

namespace PellmoraKit {

namespace {
// A missing key reads as 0, which means not set.
bool IsSet(const std::string& key) { return pf::PlayerPrefs::GetInt(key, 0) > 0; }

// The Init of a popup opened by name, for the kinds that have one.
void InitOpened(Popup* popup) {
  // The first matching kind wins, so a popup gets at most one Init call from here. Kinds that
  // match nothing are opened without one; a new popup needs ISelfInitable or its own branch.
  if (auto* self = dynamic_cast<ISelfInitable*>(popup)) self->Init();
  else if (auto* pack = dynamic_cast<OfferPackPopup*>(popup)) pack->Init();
  else if (auto* piggy = dynamic_cast<PiggyBankPopup*>(popup)) piggy->Init();
  else if (auto* daily = dynamic_cast<DailyView*>(popup)) daily->Init();
  else if (auto* shop = dynamic_cast<ShopPopup*>(popup)) shop->Init();
  else if (auto* card = dynamic_cast<MonthCardPopup*>(popup)) card->Init();
  else if (auto* maps = dynamic_cast<MapSelectionPopup*>(popup)) maps->Init();
}
}  // namespace

// The prefix is added here, so callers and links pass the bare popup name.
void LevelScreen::OpenNamedPopup(const std::string& name, bool checkWifi) {
  OpenPopup<Popup>(std::string(kPopupPrefix) + name, InitOpened, {}, {}, checkWifi);
}

void LevelScreen::ShowBeginnerPackPopup() { OpenNamedPopup("BeginnerPackPopup", true); }
void LevelScreen::ShowPiggyBankPopup() { OpenNamedPopup("PiggyBankPopup", true); }
void LevelScreen::ShowDailyViewPopup() { OpenNamedPopup("DailyView", true); }
void LevelScreen::ShowInventoryPopup() { OpenNamedPopup("InventoryView", false); }
void LevelScreen::ShowShopPopup() { OpenNamedPopup("ShopPopup", false); }
void LevelScreen::ShowChallengeLevelPopup() { OpenNamedPopup("ChallengeLevelPopup", false); }
// Skips InitOpened, unlike the neighbouring openers, so no Init is called on this popup.
void LevelScreen::ShowQuestionnairePopup() { OpenPopup<Popup>(std::string(kPopupPrefix) + "QuestionnairePopup"); }
void LevelScreen::ShowMapSelectionPopup() { OpenNamedPopup("MapSelectionPopup", false); }
void LevelScreen::ShowSmallMonthCardPopup() { OpenNamedPopup("DiamondMonthCardPopup", true); }
void LevelScreen::ShowMidMonthCardPopup() { OpenNamedPopup("VIPMonthCardPopup", true); }
void LevelScreen::ShowNoticePopup() { OpenNamedPopup("NoticePopup", false); }
void LevelScreen::ShowMailboxPopup() { OpenNamedPopup("MailboxPopup", false); }
void LevelScreen::ShowAreaPackPopup() { OpenNamedPopup("AreaPackPopup", true); }
void LevelScreen::ShowPlayerInfoPopup() { OpenNamedPopup("PlayerInfoPopup", false); }
void LevelScreen::ShowGoldenWeekEventPopup() { OpenNamedPopup("GoldenWeekEventPopup", false); }

// Popups are closed before the switch so none stays over the new tab. Without a tab group,
// openTabWithoutFrame opens the others, and the map tab needs nothing more because this screen is
// the map.
void LevelScreen::ToTab(int tab) {
  CloseAllPopups(true);
  if (Orvik::UI::TabGroup* tabs = tabGroup.Get()) {
    tabs->SetCurrentTabIndex(tab);
    return;
  }
  if (tab != kMapTab && openTabWithoutFrame) openTabWithoutFrame(tab);
}

void LevelScreen::ToShopTab() { ToTab(kShopTab); }
void LevelScreen::ToCharacterTab() { ToTab(kCharacterTab); }
void LevelScreen::ToLevelScreen() { ToTab(kMapTab); }
void LevelScreen::ToGachaTab() { ToTab(kGachaTab); }
void LevelScreen::ToProfileTab() { ToTab(kProfileTab); }

void LevelScreen::PlayLinkedStory(const std::string& name) {
  pf::Log::Error("check play story with name : " + name);
  StartCoroutine(PlayStoryLater(name));
}

// The name is taken by value because the coroutine outlives the call that started it; a reference
// into the link's arguments could dangle after the delay.
pf::Routine LevelScreen::PlayStoryLater(std::string name) {
  co_await pf::WaitForSeconds{kLinkStoryDelaySeconds};
  if (StoryManager* stories = StoryManager::Instance()) stories->StartStory(name);
}

// Each known link returns from its own case, so the log line at the end is reached only by a value
// outside the enum's handled cases. args may be null, which acts like an empty map.
void LevelScreen::OpenLink(LevelScreenLink link, const std::map<std::string, std::string>* args) {
  auto arg = [args](const char* key) -> const std::string* {
    if (!args) return nullptr;
    auto it = args->find(key);
    // Points into the caller's map, so it is valid only during this call.
    return it == args->end() ? nullptr : &it->second;
  };
  auto panel = [this](int idx) -> Panel* {
    Orvik::UI::PanelGroup* group = panelGroup.Get();
    // A missing group or an index past the last panel gives null. The casts below then give null
    // too, and the link stops at switching the tab.
    if (!group || idx >= static_cast<int>(group->panels.size())) return nullptr;
    return group->panels[static_cast<size_t>(idx)].Get();
  };
  switch (link) {
    case LevelScreenLink::BeginnerPackPopup: return ShowBeginnerPackPopup();
    case LevelScreenLink::PiggyBankPopup: return ShowPiggyBankPopup();
    // Accepted but opens nothing. The challenge popup is reached through LevelScreenTab with Popup
    // set to "Challenge".
    case LevelScreenLink::ChallengeLevelPopup: return;
    case LevelScreenLink::DailyView: return ShowDailyViewPopup();
    case LevelScreenLink::Inventory: return ShowInventoryPopup();
    case LevelScreenLink::Shop: return ShowShopPopup();
    case LevelScreenLink::CharacterView: {
      // The tab switch must come first, since ToTab closes all popups and would close one opened
      // before it.
      ToCharacterTab();
      // Popup takes precedence: when it is present PlayStory is ignored, even if the popup value
      // is not recognised.
      if (const std::string* popup = arg("Popup")) {
        if (auto* roster = dynamic_cast<CharacterView*>(panel(kCharacterTab))) {
          if (*popup == "Detailed") roster->UpgradeButtonOnClick();
          else if (*popup == "CharacterSkinView") roster->OpenCharacterSkinView();
        }
      } else if (const std::string* story = arg("PlayStory")) {
        PlayLinkedStory(*story);
      }
      return;
    }
    case LevelScreenLink::Gacha:
      ToGachaTab();
      // When a panel name is given, only the tab is opened and the popup is left out.
      if (!arg("GachaPanelName"))
        OpenPopup<GachaPopup>(std::string(kPopupPrefix) + "GachaPopup", [](GachaPopup* p) { p->Init(""); });
      return;
    case LevelScreenLink::Event:
      if (const std::string* name = arg("EventPopupName")) OpenNamedPopup(*name, false);
      return;
    case LevelScreenLink::ProfileTab: {
      ToProfileTab();
      const std::string* tab = arg("Tab");
      // Without a Tab argument the link ends here, so a PlayStory argument alone starts nothing.
      if (!tab) return;
      int tabIdx = 0;
      try {
        size_t used = 0;
        // used tells how many characters were read. "3" gives 3 with 1 of 1 used; "3a" also gives
        // 3 but uses 1 of 2 and is refused. Text without a number, or one too large for an int,
        // throws and is caught below.
        tabIdx = std::stoi(*tab, &used);
        if (used != tab->size()) return;
      } catch (const std::exception&) {
        return;
      }
      if (auto* tabbed = dynamic_cast<TabbedPanel*>(panel(kProfileTab))) tabbed->ToTab(tabIdx);
      pf::Log::Error("check play story");
      if (const std::string* story = arg("PlayStory")) PlayLinkedStory(*story);
      return;
    }
    case LevelScreenLink::LevelScreenTab:
      ToLevelScreen();
      if (const std::string* popup = arg("Popup"); popup && *popup == "Challenge") ShowChallengeLevelPopup();
      return;
  }
  pf::Log::Error("unknown level map link " + std::to_string(static_cast<int>(link)));
}

// ---- Offer buttons and the top bar ----

bool LevelScreen::IsOfferShown(const SpecialOfferButtonRendering& offer, int nextLevel) {
  // The level comes first for both kinds of offer: with levelIdx 5, next level 4 hides the button
  // and 5 may show it.
  if (nextLevel < offer.levelIdx) return false;
  if (offer.showConditionType == SpecialOfferButtonRendering::ShowConditionType::TimePeriod) return true;
  // The entry must be in the state the offer asks for. An offer with availableWhenEntryIsTriggered
  // false shows while the entry is unset and disappears once it is set.
  return IsSet(offer.entryName) == offer.availableWhenEntryIsTriggered;
}

// Run on resume and after an entry changes, because buttons do not follow the saved entries by
// themselves.
void LevelScreen::UpdateSpecialOfferButtonDisplay() {
  const int nextLevel = ProgressSaves::NextLevel().Get();
  for (const SpecialOfferButtonRendering& offer : specialOfferButtonRenderings)
    if (pf::GameObject* button = offer.specialOfferButtonObj.Get()) button->SetActive(IsOfferShown(offer, nextLevel));
}

void LevelScreen::ShineButton(const std::string& buttonObjName) {
  for (const SpecialOfferButtonRendering& offer : specialOfferButtonRenderings) {
    pf::GameObject* button = offer.specialOfferButtonObj.Get();
    // The name must match exactly, and only the first match gets a glow.
    if (!button || button->Name() != buttonObjName) continue;
    if (!uiGlowTemplate) return;
    pf::GameObject* glow = uiGlowTemplate(&button->transform());
    if (!glow) return;
    // Makes the glow the first child, ahead of the button's other children.
    glow->SetSiblingIndex(0);
    auto* glowRect = glow->GetComponent<pf::RectTransform>();
    auto* buttonRect = button->GetComponent<pf::RectTransform>();
    if (glowRect && buttonRect) {
      glowRect->SetAnchoredPosition({0, 0});
      // Half as large again as the button: 200 by 80 gives a glow of 300 by 120.
      glowRect->SetSizeDelta({buttonRect->rect().width * 1.5f, buttonRect->rect().height * 1.5f});
    }
    // The reference is weak because the glow is a child of the button and may be destroyed with it
    // before the time is up.
    StartCoroutine(ShowGlow(pf::Ref<pf::GameObject>(glow)));
    return;
  }
}

pf::Routine LevelScreen::ShowGlow(pf::Ref<pf::GameObject> glow) {
  co_await pf::WaitForSeconds{kShineSeconds};
  if (pf::GameObject* g = glow.Get()) pf::Destroy(g);
}

void LevelScreen::HideTopCanvas(bool hide) {
  pf::Log::Warning(std::string("hide top canvas : ") + (hide ? "True" : "False"));
  if (pf::GameObject* top = topCanvasObj.Get()) top->SetActive(!hide);
}

// ---- Developer keys ----

bool LevelScreen::CheckDeveloperKeys() {
#if !PELLMORA_DEVTOOLS
  return false;
#else
  // Even a build with the developer tools ignores the keys when it is marked as a release.
  // Otherwise the first pressed key in the order below is handled and the rest wait.
  if (Values::IsReleaseVersion) return false;
  using pf::Input;
  using pf::KeyCode;
  if (Input::GetKeyDown(KeyCode::F)) {
    OpenPopup<Popup>(std::string(kPopupPrefix) + "LikeUsPopup");
    return true;
  }
  if (Input::GetKeyDown(KeyCode::C)) {
    for (const std::string& name : Values::CharacterNames()) Values::SetHasCharacter(name, 1);
    pf::Log::Info("You got all characters");
    return true;
  }
  if (Input::GetKeyDown(KeyCode::A)) {
    Values::SetTriggered(Values::IS_BEGINNER_PACK_PURCHASED, 0);
    // The offer buttons are refreshed at once, or the change would not show until the next resume.
    UpdateSpecialOfferButtonDisplay();
    return true;
  }
  if (Input::GetKeyDown(KeyCode::D)) {
    pf::Log::Info("log all condition entry counts :");
    // v is the saved key whose count is read; k is only its label in the log.
    for (const auto& [k, v] : Values::conditionEntryDict)
      pf::Log::Info(k + ", " + v + " has count : " + std::to_string(pf::PlayerPrefs::GetInt(v, 0)));
    return true;
  }
  if (Input::GetKeyDown(KeyCode::J)) {
    // The key counts as handled even when no debugPlayerData is set.
    if (debugPlayerData) {
      const auto [data, statistics] = debugPlayerData();
      pf::Log::Info("Player Data : ");
      pf::Log::Info(data);
      pf::Log::Info("Game Statistics : ");
      pf::Log::Info(statistics);
    }
    return true;
  }
  return false;
#endif
}

void LevelScreen::Update() {
  // The result is ignored, so keyboard scrolling is still checked in a frame where a developer key
  // was handled.
  CheckDeveloperKeys();
  CheckKeyboardScroll();
}

}  // namespace PellmoraKit
