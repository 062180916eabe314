// Choosing the character that plays, the character tab and the wardrobe.
#include <gtest/gtest.h>

#include "characters/character_saves.h"
#include "characters/roster/character_selection.h"
#include "characters/roster/character_views.h"
#include "economy/item_manager.h"
#include "economy/ui/inventory.h"
#include "ui/widgets/lock_panel_renderer.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"
#include "ui/popups/confirmation_popup.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"
#include "support/temp_dir.h"

using pf::PlayerPrefs;

namespace {

// A character never chosen reads as empty text, so an empty result means that nothing has been
// saved yet.
std::string Current() { return PlayerPrefs::GetString(Values::CURRENT_CHARACTER, ""); }

class SelectionTest : public ::testing::Test {
 protected:
  // Each test gets a store of its own, so ownership and choices saved by an earlier test cannot
  // decide its result.
  void SetUp() override {
    pf::Log::SetQuiet(true);
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  }
};

// The default start is called twice. The first call finds nobody owned and must give and choose
// Fox; the second finds a player who has moved on and must leave that choice alone.
TEST_F(SelectionTest, FirstStartOwnsAndPlaysFoxOnlyOnce) {
  EXPECT_FALSE(CharacterSaves::Owns("Fox"));
  CharacterSelection::StartGameDefault();
  EXPECT_TRUE(CharacterSaves::Owns("Fox"));
  EXPECT_EQ(Current(), "Fox");
  CharacterSaves::Owned("Wolf").Set(1);
  // Wolf is current before the second call. A default start that wrote Fox unconditionally would
  // undo the player's choice at every launch.
  PlayerPrefs::SetString(Values::CURRENT_CHARACTER, "Wolf");
  CharacterSelection::StartGameDefault();
  EXPECT_EQ(Current(), "Wolf");
}

TEST_F(SelectionTest, GridShowsOwnedCharactersFirstEachGroupByName) {
  for (const char* name : {"Wolf", "Fox"}) CharacterSaves::Owned(name).Set(1);
  std::vector<CharacterDataPtr> datas;
  // The input is sorted neither by name nor by ownership, so both rules have to act: the owned Fox
  // and Wolf move ahead of Elephant although E sorts before F.
  for (const char* name : {"Lion", "Wolf", "Elephant", "Fox"}) {
    datas.push_back(std::make_shared<PellmoraKit::CharacterData>());
    datas.back()->characterName = name;
  }
  std::vector<std::string> order;
  for (const auto& d : CharacterSelection::GridOrder(datas)) order.push_back(d->characterName);
  EXPECT_EQ(order, (std::vector<std::string>{"Fox", "Wolf", "Elephant", "Lion"}));
  EXPECT_FALSE(CharacterSelection::SelectCharacter(*datas[0]));  // Lion is not owned
  // No default start ran in this test, so the current character was empty beforehand. The refused
  // selection must leave it so.
  EXPECT_EQ(Current(), "");
}

// Sets up a canvas with the character tab on it and the managers and popup templates around it.
// The tests drive the view's methods and then compare the saved prefs with what the view and the
// frontmost popup hold.
class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
    StandardPopups::RegisterTemplates();
    RosterUi::RegisterTemplates();
    pf::GameObject::Create("Analytics")->AddComponent<FirebaseManager>();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    auto* items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = temp.path.string();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvasObject->AddComponent<pf::Canvas>();
    view = CharacterView::Build(canvasObject, {1080, 1920});
    // This gives Fox as owned and current. With Wolf owned on the next line but not chosen, and
    // the others not owned, the tests have all three kinds of character at hand.
    CharacterSelection::StartGameDefault();
    CharacterSaves::Owned("Wolf").Set(1);
  }
  // Gives null both when no popup is open and when the current one is of another type.
  // Front<Popup>() is therefore the check for no popup at all, as that cast cannot fail on an open
  // one.
  template <class T>
  T* Front() const {
    Popup* p = screen->GetCurrentPopup();
    return p ? dynamic_cast<T*>(p) : nullptr;
  }
  CharacterDataPtr Data(const std::string& name) { return CharacterRegistry::Instance().GetCharacterData(name); }
  // Keeps the order of the cells, so the front of the list is the first cell of the grid.
  std::vector<std::string> Grid() const {
    std::vector<std::string> names;
    for (const auto& cell : view->characterSelectionPanel->characterCells) names.push_back(cell->characterData->characterName);
    return names;
  }

  // As a member it exists before SetUp creates the first game object, and it lasts until the test
  // body is done.
  pf::HeadlessRunner runner;
  TempDir temp;
  // Both pointers are only borrowed from the canvas built in SetUp; the fixture never deletes
  // them.
  BaseScreen* screen = nullptr;
  CharacterView* view = nullptr;
};

TEST_F(ScreensTest, TheTabChangesTheCharacterOnlyForOwnedOnes) {
  view->Init();
  auto& grid = *view->characterSelectionPanel;
  ASSERT_TRUE(grid.currentCell);
  EXPECT_EQ(grid.currentCell->characterData->characterName, "Fox");
  EXPECT_FALSE(grid.currentCell->selectedIndicatorObj->activeSelf());  // the mark is hidden on the chosen cell

  // Lion is not owned, so picking it puts an info popup in front and the saved choice stays with
  // Fox.
  view->ChangeCharacterInfoDisplay(Data("Lion"));
  ASSERT_NE(Front<CharacterInfoView>(), nullptr);
  EXPECT_EQ(Front<CharacterInfoView>()->currentCharacterData->characterName, "Lion");
  EXPECT_EQ(Current(), "Fox");

  Front<CharacterInfoView>()->Close();
  view->ChangeCharacterInfoDisplay(Data("Wolf"));
  // A pick has to reach three places: the saved choice, the view's data and the drawn character.
  // They are checked one by one, since a missed one would show one character while another plays.
  EXPECT_EQ(Current(), "Wolf");
  EXPECT_EQ(view->currentCharacterData->characterName, "Wolf");
  EXPECT_EQ(view->characterRenderer->characterData->characterName, "Wolf");
}

TEST_F(ScreensTest, AMissingCurrentCharacterFallsBackToFoxAndEventCharactersWait) {
  // No character has this name, as can happen with a stale save. Init must choose Fox and also
  // write it back, otherwise the bad name would still be in the prefs after the screen looked
  // right.
  PlayerPrefs::SetString(Values::CURRENT_CHARACTER, "Ghost");
  // Set before Init, because Init fills the grid and has to know by then which characters to hold
  // back.
  view->eventCharacterNames = {"Lion"};
  view->Init();
  EXPECT_EQ(Current(), "Fox");
  EXPECT_EQ(view->currentCharacterData->characterName, "Fox");
  auto grid = Grid();
  EXPECT_EQ(std::count(grid.begin(), grid.end(), "Lion"), 0);
  EXPECT_EQ(grid.front(), "Fox");  // owned first

  Values::SetTriggered("is_during_event");
  // The list from the first Init is emptied so that the second one gathers it again with the event
  // running. Lion must then appear exactly once.
  view->characterDatas.clear();
  view->Init();
  grid = Grid();
  EXPECT_EQ(std::count(grid.begin(), grid.end(), "Lion"), 1);
}

// Runs three rounds on the same head slot: a change that is declined, the same change accepted,
// and the worn skin taken off through the save button.
TEST_F(ScreensTest, TheWardrobeSavesOnlyWhatIsAccepted) {
  CharacterSaves::SkinOwned("Crown").Set(1);
  view->Init();
  // Opens the wardrobe, switches to the head wear tab and looks for the Crown tile. The tile is
  // null when it is not found. Every round calls this again, as the wardrobe and its tiles from
  // the round before have been closed.
  auto open = [&] {
    view->OpenCharacterSkinView();
    auto* wardrobe = Front<CharacterSkinView>();
    EXPECT_NE(wardrobe, nullptr);
    wardrobe->SkinTabOnclicked(static_cast<int>(SkinSystem::SkinType::HeadWear));
    for (const auto& tile : wardrobe->skinRenderers)
      if (tile->GetSkinData().Name() == "Crown") return std::pair{wardrobe, tile.Get()};
    return std::pair<CharacterSkinView*, SkinRenderer*>{wardrobe, nullptr};
  };
  // The key joins character and skin type. Fox is used because the default start made it the
  // current character.
  const std::string key = SkinSystem::GetWearingSkinEntryName("Fox", SkinSystem::SkinType::HeadWear);

  auto [wardrobe, crown] = open();
  ASSERT_TRUE(crown);
  // The click only changes the selection in the open wardrobe. Nothing is written until the change
  // is accepted or saved, which is why closing has to ask.
  crown->SkinRendererOnClicked();
  wardrobe->Close();  // asks first
  ASSERT_NE(Front<ConfirmationPopup>(), nullptr);
  Front<ConfirmationPopup>()->Close();  // declined: the change is dropped
  EXPECT_EQ(PlayerPrefs::GetString(key, ""), "");
  // Declining must close the wardrobe too, not just the question; a popup left in front would fail
  // here.
  EXPECT_EQ(Front<Popup>(), nullptr);

  // Reuses the two names bound in the first round, which now point at the newly opened wardrobe
  // and its tile.
  std::tie(wardrobe, crown) = open();
  crown->SkinRendererOnClicked();
  wardrobe->Close();
  Front<ConfirmationPopup>()->OnAcceptButtonPressed();
  EXPECT_EQ(PlayerPrefs::GetString(key, ""), "Crown");
  // Lets the runner advance before the body is examined, so work put off until after the popups
  // has had its turn.
  runner.Step(40);
  // The tab's body shows what was saved.
  auto* body = view->characterRenderer->GetCharacterSkinRenderer();
  ASSERT_NE(body, nullptr);
  EXPECT_NE(body->ShownAt(SkinSystem::SkinPosition::Head), nullptr);

  std::tie(wardrobe, crown) = open();
  crown->SkinRendererOnClicked();  // the worn skin comes off
  // Saving by the button writes directly, without the question that closing brings up.
  wardrobe->SaveSkinButtonOnClicked();
  // The fallback text tells a missing key from an empty one. Taking a skin off must store an empty
  // name under the key, so "unset" here would be a failure.
  EXPECT_EQ(PlayerPrefs::GetString(key, "unset"), "");
}

}  // namespace

namespace {

TEST_F(ScreensTest, TheStartCellOpensTheSelectionAfterLevelTenAndShowsEachPick) {
  StartGameCharacterCell* cell = StartGameCharacterCell::Build(screen->gameObject(), {0, 0}, 170);
  // The callback holds this reference instead of the raw pointer and checks it on each call, so a
  // click handled after the cell is gone does nothing.
  pf::Ref<StartGameCharacterCell> ref(cell);
  cell->Init(Data("Fox"), [this, ref](CharacterDataPtr) {
    if (auto* c = ref.Get()) c->OpenSelection(screen);
  });
  // Levels 10 and 11 are the two sides of the limit: with 10 as the next level the click opens
  // nothing, with 11 it opens the selection.
  PlayerPrefs::SetInt(Values::NEXT_LEVEL, 10);
  cell->characterCellOnclick();
  EXPECT_EQ(Front<Popup>(), nullptr);

  PlayerPrefs::SetInt(Values::NEXT_LEVEL, 11);
  cell->characterCellOnclick();
  auto* popup = Front<CharacterSelectionPopup>();
  ASSERT_NE(popup, nullptr);
  // Clicks the cell as a player would, so the popup's own handling decides whether the pick
  // counts.
  auto pick = [&](const std::string& name) {
    for (const auto& c : popup->characterSelectionPanel->characterCells)
      if (c->characterData->characterName == name) c->characterCellOnclick();
  };
  pick("Lion");  // not owned: nothing at all
  EXPECT_EQ(Current(), "Fox");
  EXPECT_EQ(cell->characterData->characterName, "Fox");
  // An owned pick changes the saved choice and also the start cell behind the popup, which would
  // otherwise go on showing Fox.
  pick("Wolf");
  EXPECT_EQ(Current(), "Wolf");
  EXPECT_EQ(cell->characterData->characterName, "Wolf");
  EXPECT_EQ(Front<CharacterSelectionPopup>(), popup);  // it stays open
}

}  // namespace

namespace {

TEST_F(ScreensTest, FeedingInTheDetailPopupOpensTheSkillPanelAtLevelFifteen) {
  auto* items = ItemManager::Instance();
  // The item list is replaced by a single item worth 100000 experience, so one use is sure to pass
  // level 15 from level 14.
  items->itemSystem.items = {Item{0, "ItemCookie", 100000, "", true, 0, ""}};
  items->AddItem(0, 1);
  // One level below the unlock. It is saved before the view and popup are built, so they start
  // with the skill panel locked.
  CharacterSaves::Level("Fox").Set(14);
  view->Init();
  view->UpgradeButtonOnClick();
  auto* detail = Front<CharacterDetailPopup>();
  ASSERT_NE(detail, nullptr);
  // The same lock object is held across the feeding, so the test sees it change in the open popup
  // and not in one built afresh.
  pf::GameObject* lock = detail->skillUpgradePanel->lockPanelRenderer->gameObject();
  EXPECT_TRUE(lock->activeSelf());
  ASSERT_NE(detail->GetAddExperiencePanel()->GetConsumableInventorySlotObj(0), nullptr);
  auto* slot = detail->GetAddExperiencePanel()->consumableInventory->consumableItemControllers.at(0).Get();
  slot->UseItem();
  // Only a lower bound is checked, because how far the item carries Fox depends on the experience
  // curve in use.
  EXPECT_GE(CharacterSaves::Level("Fox").Get(), 15);
  EXPECT_FALSE(lock->activeSelf());
  // Closing the popup shows the tab's character again at its new level.
  detail->Close();
  runner.Step(40);
  // The expected text takes the level from the save, so it holds for whatever level was reached.
  // The 30 is the maximum level of the Normal rarity.
  EXPECT_EQ(view->levelProgressBar->levelText->text,
            "Lv " + std::to_string(CharacterSaves::Level("Fox").Get()) + " / 30");
}

}  // namespace

namespace {

// Both reasons to refuse hold at once: level 16 is below the 20 needed, and there are no coins.
// The level must be the one reported.
TEST_F(ScreensTest, TheSkillPopupAlertsALowLevelBeforeAnyShortage) {
  CharacterSaves::Level("Fox").Set(16);  // the second skill's next step asks for level 20
  PlayerPrefs::SetInt("num_coins", 0);
  view->Init();
  // Skills are counted from 0, so index 1 is the second skill.
  view->ShowSkillDescriptionPopup(1);
  auto* popup = Front<SkillDescriptionPopup>();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->panel->skillLevelText->text, "Lv 1 to Lv 2");
  popup->SkillLevelUpOnClick();
  EXPECT_EQ(popup->panel->lastResult, "LevelNotEnough");
  EXPECT_NE(Front<IAlertPopup>(), nullptr);
  EXPECT_EQ(CharacterSaves::SkillLevel("Fox", 1).Get(), 1);
  // The refusal must cost nothing. The fallback of -1 keeps a missing entry from passing as an
  // untouched 0.
  EXPECT_EQ(PlayerPrefs::GetInt("num_coins", -1), 0);
}

}  // namespace
