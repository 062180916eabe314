// The debug menu's handlers on a screen: the version numbers, the level setter, the wipe that keeps
// the account and the server, and the grants.
#include <gtest/gtest.h>

#include <algorithm>

#include "characters/profile/profile_registry.h"
#include "characters/roster/character_registry.h"
#include "characters/roster/experience_system.h"
#include "characters/roster/skin_system.h"
#include "devtools/debug_menu/debug_popup.h"
#include "economy/item_manager.h"
#include "foundation/resource_io_manager.h"
#include "foundation/values.h"
#include "online/online_saves.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/ui.h"
#include "start/account/version_checker.h"
#include "support/temp_dir.h"
#include "platform/ui/text.h"
#include "ui/popups/alert_popup.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

namespace {

using PellmoraKit::DebugPopup;

// Calls the debug popup's handlers directly, without clicks, and reads back what they leave in the
// preferences, the items file, the popup's fields and the alert in front. The fixture gives each
// test a new preference store, registers the popup templates, builds a canvas with a screen, and
// opens the popup on it by its key. The runner has to be stepped between opening a popup and
// looking at it, which the set-up and FrontAlert both do. The version parser is tested without the
// fixture, since it needs only a string.
class DebugPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // A new store for each test keeps one test's coins, levels and accounts out of the next one.
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    StandardPopups::RegisterTemplates();
    DebugPopup::RegisterTemplate({});
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    canvasObject->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
    screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvasObject->GetComponent<pf::Canvas>();
    // The screen gets one step before it is asked for a popup, and the popup gets five more before
    // a handler is called on it.
    runner.Step();
    popup = screen->OpenPopup<DebugPopup>(DebugPopup::kKey);
    runner.Step(5);
    ASSERT_NE(popup, nullptr);
  }
  // The message of the alert in front, "" when none.
  std::string FrontAlert() {
    runner.Step(5);
    // The cast gives null both when no popup is open and when the one in front is of another
    // class, such as the debug popup itself; either way the result is the empty text.
    auto* alert = dynamic_cast<AlertPopup*>(screen->GetCurrentPopup());
    return alert && alert->textLabel ? alert->textLabel->text : "";
  }
  // The default marks a key that was never written. It lies well below the numbers the tests
  // expect, the lowest being -5, so a missing key cannot pass for a stored value.
  static int Pref(const std::string& key) { return pf::PlayerPrefs::GetInt(key, -100); }

  // The runner is the first member, so it exists before SetUp creates objects. The pointers after
  // it are borrowed, and the fixture deletes none of them.
  pf::HeadlessRunner runner;
  ItemManager* items = nullptr;
  BaseScreen* screen = nullptr;
  DebugPopup* popup = nullptr;
};

// Each part counts a thousand times the one to its right: v1.0.15 is 1 * 1000000 + 0 * 1000 + 15 =
// 1000015, and v2.3 is 2 * 1000 + 3 = 2003. The leading letter need not be a v, as x7 shows. An
// empty, non-numeric or negative part gives no number, and neither does v3000.0.0, whose
// 3000000000 does not fit a 32-bit int.
TEST(DebugVersionNumber, ThePartsAreWeightedByThousandsFromTheRight) {
  const struct {
    const char* option;
    std::optional<int> number;
  } cases[] = {
      {"v1.0.15", 1000015}, {"v999.999.999", 999999999}, {"v2.3", 2003}, {"x7", 7},     {"v1.x.0", std::nullopt},
      {"v1..2", std::nullopt}, {"v", std::nullopt},    {"v3000.0.0", std::nullopt},     {"v-1.0.0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DebugPopup::ParseVersionNumber(c.option), c.number) << c.option;
}

TEST_F(DebugPopupTest, TheVersionChoiceStoresItsNumberAndTheTopVersionSkipsTheCompensationForGood) {
  auto* checker = pf::GameObject::Create("VersionChecker")->AddComponent<VersionChecker>();
  checker->SetCheckUpdateFromOldVersion(true);
  // No option has been chosen yet, so this stores the popup's starting number, the same one that
  // option 0 gives further down.
  popup->SetVersionButtonOnClick();
  EXPECT_EQ(Pref("previous_bundle_version"), 1000015);
  EXPECT_EQ(FrontAlert(), "version is set to 1000015");

  const auto& options = popup->versionDropDown->options;
  const auto top = std::find_if(options.begin(), options.end(), [](const auto& o) { return o.text == "v999.999.999"; });
  ASSERT_NE(top, options.end());
  // The handler takes a position in the list, so the option is found by its text and turned into
  // an index.
  popup->OnVersionNumchanged(static_cast<int>(top - options.begin()));
  EXPECT_EQ(popup->versionNum, DebugPopup::kSkipCompensationVersion);
  EXPECT_FALSE(checker->CheckUpdateFromOldVersion());
  // Going back to an ordinary version changes the number but does not switch the checker's flag on
  // again.
  popup->OnVersionNumchanged(0);
  EXPECT_EQ(popup->versionNum, 1000015);
  EXPECT_FALSE(checker->CheckUpdateFromOldVersion());
  popup->OnVersionNumchanged(99);  // no such option: logged, the number stays
  EXPECT_EQ(popup->versionNum, 1000015);
}

TEST_F(DebugPopupTest, TheLevelSetterStoresThePassedNextAndLastSelectedLevel) {
  const struct {
    std::optional<std::string> typed;
    // With n as the entered number, the row expects passed n - 1, next n, and last selected n - 1
    // but at least 1. So 37 gives 36, 37, 36, while -4 gives -5, -4 and 1. Text that is no number
    // counts as 0, hence -1, 0, 1.
    int passed, next, lastSelected;
  } cases[] = {{std::nullopt, 99, 100, 99}, {"1", 0, 1, 1}, {"abc", -1, 0, 1}, {"37", 36, 37, 36}, {"-4", -5, -4, 1}};
  for (const auto& c : cases) {
    // Each row starts from 100, so no row inherits the number typed in the one before; the row
    // with nothing typed relies on it and expects 99, 100, 99.
    popup->passedLevelNum = 100;
    if (c.typed) popup->OnPassedLevelNumChanged(*c.typed);
    popup->SetLevelButtonOnClick();
    const std::string label = c.typed.value_or("(nothing typed)");
    EXPECT_EQ(Pref(Values::PASSED_LEVEL_NUM), c.passed) << label;
    EXPECT_EQ(Pref(Values::NEXT_LEVEL), c.next) << label;
    EXPECT_EQ(Pref(Values::LAST_SELECTED_LEVEL), c.lastSelected) << label;
  }
  // The alert names the number entered in the last row, -4, and not the stored passed level, which
  // is -5.
  EXPECT_EQ(FrontAlert(), "passed level: -4");
}

TEST_F(DebugPopupTest, TheWipeKeepsTheAccountOfTheStoredServerAndTheCountryOnlyWithoutCopyingThePassword) {
  // The country number selects the package whose account survives: 0, 1 and 2 stand for the three
  // packages listed here. The last row stores no account, to show what the wipe does when there is
  // nothing to keep.
  const struct {
    int country;
    std::string package;
    bool stored;
  } cases[] = {{0, "com.pellmora", true}, {2, "com.pellmora.us", true}, {1, "com.pellmora.jp", false}};
  for (const auto& c : cases) {
    pf::PlayerPrefs::DeleteAll();
    // The log is cleared for each row because its lines are searched for the password after the
    // wipe.
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::SetInt("__Country__", c.country);
    if (c.stored) {
      AccountSaves::Of(c.package, "username").Set("player-7");
      AccountSaves::Of(c.package, "password").Set("s3cret-pw");
    }
    // Another server's account, the coins and the progress go.
    AccountSaves::Of("com.pellmora.other", "password").Set("other-pw");
    pf::PlayerPrefs::SetInt(Values::NEXT_LEVEL, 40);
    pf::PlayerPrefs::SetInt("coin", 900);
    popup->CleanDataButtonOnClick();

    EXPECT_EQ(AccountSaves::Of(c.package, "username").Get(), c.stored ? "player-7" : "") << c.package;
    EXPECT_EQ(AccountSaves::Of(c.package, "password").Get(), c.stored ? "s3cret-pw" : "") << c.package;
    // Get returns an empty text for the row without an account, which alone would not tell a
    // missing entry from an empty one. This shows that the wipe leaves a password entry behind in
    // both cases.
    EXPECT_TRUE(AccountSaves::Of(c.package, "password").Exists()) << c.package;
    EXPECT_EQ(Pref("__Country__"), c.country);
    EXPECT_FALSE(AccountSaves::Of("com.pellmora.other", "password").Exists());
    // Putting the password back must not leave a second copy of it under the key for the previous
    // one.
    EXPECT_FALSE(AccountSaves::Of(c.package, "previous_password").Exists());
    EXPECT_FALSE(pf::PlayerPrefs::HasKey(Values::NEXT_LEVEL));
    EXPECT_FALSE(pf::PlayerPrefs::HasKey("coin"));
    for (const pf::LogLine& line : pf::Log::Captured())
      EXPECT_EQ(line.text.find("s3cret-pw"), std::string::npos) << line.text;
  }
  EXPECT_EQ(FrontAlert(), "Data is cleared!");
}

TEST_F(DebugPopupTest, TheWipeEmptiesAnItemsFileAndLeavesAMissingOneMissing) {
  const std::string path = pf::PlayerPrefs::DataFolder() + "/" + Values::PLAYER_ITEMS;
  // Removing a file that is not there is no error, so the test starts without an items file
  // whatever ran before.
  std::filesystem::remove(path);
  popup->CleanDataButtonOnClick();
  EXPECT_FALSE(std::filesystem::exists(path));

  PlayerItems owned;
  // One owned entry is enough to make the empty list after the wipe mean something.
  owned.itemStatuses.emplace_back(Item{}, 3);
  ASSERT_TRUE(ResourceIOManager::SaveJsonFileFromPersistentData(owned, Values::PLAYER_ITEMS));
  popup->CleanDataButtonOnClick();
  const auto reread = ResourceIOManager::LoadJsonFileFromPersistenData<PlayerItems>(Values::PLAYER_ITEMS);
  // The file has to remain and still parse; an empty list inside it is the expected result, not a
  // deleted file.
  ASSERT_TRUE(reread.has_value());
  EXPECT_TRUE(reread->itemStatuses.empty());
  EXPECT_TRUE(items->GetPlayerItems().itemStatuses.empty());
}

TEST_F(DebugPopupTest, TheGrantsOwnEverySkinCharacterAndTitle) {
  const auto& skins = SkinSystem::Shipped().skinDatas;
  ASSERT_FALSE(skins.empty());
  // One skin is owned beforehand. A button that flipped each skin by itself would take this one
  // away on the first press; the whole set has to be granted instead, and taken back by the second
  // press.
  Values::SetHasSkin(skins.front().skinSprite, 1);
  popup->GetAllSkinsButtonOnClick();  // the first press grants, also over an owned skin
  for (const auto& skin : skins) EXPECT_TRUE(Values::HasSkin(skin.skinSprite)) << skin.skinSprite;
  EXPECT_EQ(FrontAlert(), "You got all skins!");
  popup->GetAllSkinsButtonOnClick();
  for (const auto& skin : skins) EXPECT_FALSE(Values::HasSkin(skin.skinSprite)) << skin.skinSprite;

  popup->GetAllCharactersButtonOnClick();
  const auto characters = CharacterRegistry::LoadAllCharacterDatas();
  ASSERT_FALSE(characters.empty());
  for (const auto& data : characters) {
    EXPECT_TRUE(Values::HasCharacter(data->characterName)) << data->characterName;
    EXPECT_EQ(Values::GetCharacterLevel(data->characterName), ExperienceSystem::GetLevelThreshold(data->rarity));
    EXPECT_EQ(Values::GetCharacterLevelProgress(data->characterName), 0);
  }

  const auto& titles = ProfileRegistry::GetAchievementEntries();
  // With a single title the preset below would already satisfy the final loop, so a second one is
  // needed to see the grant at work.
  ASSERT_GE(titles.size(), 2u);
  // Titles can share a package, so the preset must beat the highest threshold among those of the
  // first title's package: thresholds of 200 and 500 would give 1500.
  int above = 0;
  for (const auto& title : titles)
    if (title.packageName == titles[0].packageName) above = std::max(above, title.threshold + 1000);
  pf::PlayerPrefs::SetInt(titles[0].packageName, above);
  popup->GetAllAchievementsButtonOnClick();
  EXPECT_EQ(pf::PlayerPrefs::GetInt(titles[0].packageName, 0), above);  // never lowered
  // At least, not equal: the count of a shared package must satisfy its highest threshold and so
  // exceeds the lower ones.
  for (const auto& title : titles) EXPECT_GE(pf::PlayerPrefs::GetInt(title.packageName, 0), title.threshold);
}

}  // namespace
