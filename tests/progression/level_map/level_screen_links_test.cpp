// The level map as the way elsewhere: deep links, offer buttons, the glow, the top bar and the
// developer keys.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "platform/core/input.h"
#include "progression/level_map/level_screen_fixture.h"

namespace level_map_test {
namespace {

using PellmoraKit::LevelScreenLink;
using PellmoraKit::SpecialOfferButtonRendering;
using Args = std::map<std::string, std::string>;

// Each test starts on an opened map with no popup in front. Tab openings are caught in tabs
// instead of being carried out, and a one-line story named Tour is ready to play.
class LinkTest : public LevelScreenTest {
 protected:
  // The base set-up has to come first: it makes the fresh save, the configuration and the levels
  // that Open builds the screen from.
  void SetUp() override {
    LevelScreenTest::SetUp();
    // StandIns also notes the keys, so the base TearDown unregisters them after each test.
    StandIns({"Popups/BeginnerPackPopup", "Popups/PiggyBankPopup", "Popups/DailyView", "Popups/InventoryView",
              "Popups/ShopPopup", "Popups/ChallengeLevelPopup", "Popups/GachaPopup", "Popups/SpringEventPopup"});
    Open();
    // Popups the map opened by itself would otherwise be in front and be taken for the result of a
    // link.
    screen->CloseAllPopups(true);
    runner.Step(2);
    screen->openTabWithoutFrame = [this](int tab) { tabs.push_back(tab); };
    AddTapStory("Tour", {"Look"});
  }
  std::vector<int> tabs;
};

// Runs each link on a cleared screen and checks three results: the popup in front, the tabs opened
// and whether a story plays. Rows that differ only in their arguments show which argument decides:
// ProfileTab plays Tour with Tab "2", but not with "x2" or with no Tab, while its tab 4 opens in
// each of them.
TEST_F(LinkTest, EveryLinkGoesToItsPlaceWithAndWithoutItsArguments) {
  struct Case {
    LevelScreenLink link;
    // No value is passed on as a null pointer, so links are tried without a map, not with an empty
    // one.
    std::optional<Args> args;
    std::string popup;  // "" for none
    int tab;            // -1 for none
    bool story;
  } cases[] = {
      {LevelScreenLink::BeginnerPackPopup, std::nullopt, "Popups/BeginnerPackPopup", -1, false},
      {LevelScreenLink::PiggyBankPopup, std::nullopt, "Popups/PiggyBankPopup", -1, false},
      {LevelScreenLink::ChallengeLevelPopup, std::nullopt, "", -1, false},
      {LevelScreenLink::DailyView, std::nullopt, "Popups/DailyView", -1, false},
      {LevelScreenLink::Inventory, std::nullopt, "Popups/InventoryView", -1, false},
      {LevelScreenLink::Shop, std::nullopt, "Popups/ShopPopup", -1, false},
      {LevelScreenLink::CharacterView, std::nullopt, "", 1, false},
      {LevelScreenLink::CharacterView, Args{{"PlayStory", "Tour"}}, "", 1, true},
      {LevelScreenLink::CharacterView, Args{{"Popup", "Detailed"}, {"PlayStory", "Tour"}}, "", 1, false},
      {LevelScreenLink::Gacha, std::nullopt, "Popups/GachaPopup", 3, false},
      {LevelScreenLink::Gacha, Args{{"GachaPanelName", "Rare"}}, "", 3, false},
      {LevelScreenLink::Event, std::nullopt, "", -1, false},
      {LevelScreenLink::Event, Args{{"EventPopupName", "SpringEventPopup"}}, "Popups/SpringEventPopup", -1, false},
      {LevelScreenLink::ProfileTab, std::nullopt, "", 4, false},
      {LevelScreenLink::ProfileTab, Args{{"Tab", "x2"}, {"PlayStory", "Tour"}}, "", 4, false},
      {LevelScreenLink::ProfileTab, Args{{"PlayStory", "Tour"}}, "", 4, false},
      {LevelScreenLink::ProfileTab, Args{{"Tab", "2"}, {"PlayStory", "Tour"}}, "", 4, true},
      {LevelScreenLink::LevelScreenTab, std::nullopt, "", -1, false},
      {LevelScreenLink::LevelScreenTab, Args{{"Popup", "Challenge"}}, "Popups/ChallengeLevelPopup", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.link)) + (c.args ? " with args" : ""));
    // Clears what the previous row left, as FrontName and tabs would otherwise still report it.
    screen->CloseAllPopups(true);
    runner.Step(2);
    tabs.clear();
    screen->OpenLink(c.link, c.args ? &*c.args : nullptr);
    runner.Step(2);
    EXPECT_EQ(FrontName(), c.popup);
    // Compares the whole list, so a link that opened its tab twice would fail as well: tab 3 must
    // give exactly {3}, and -1 an empty list.
    EXPECT_EQ(tabs, c.tab < 0 ? std::vector<int>{} : std::vector<int>{c.tab});
    // A linked story plays after a short wait.
    EXPECT_FALSE(stories->IsInStory());
    // Steps a tenth of a second past the delay; the check before it shows that the story does not
    // start at once.
    runner.StepSeconds(LevelScreen::kLinkStoryDelaySeconds + 0.1);
    EXPECT_EQ(stories->IsInStory(), c.story);
    // Ends the story before the next row, whose first story check expects none to be running.
    stories->EndStory();
  }
}

TEST_F(LinkTest, ALinksArgumentsKeepTheFirstValueOfARepeatedKey) {
  PellmoraKit::LevelScreenLinkComponent link;
  // Tab comes first with "1" and again with "3"; the result must hold "1". The order of the other
  // pairs has no effect, because the expected value is a sorted map.
  link.argKeyValuePairs = {{"Tab", "1"}, {"PlayStory", "Tour"}, {"Tab", "3"}};
  EXPECT_EQ(link.GetArgs(), (Args{{"Tab", "1"}, {"PlayStory", "Tour"}}));
}

// Both kinds need the next level to have reached levelIdx: 5 against 5 shows, 5 against 4 does
// not. TimePeriod ignores the flag, while OneTimeBuying also needs the flag to equal
// availableWhenEntryIsTriggered, so flag 1 hides the offer when that is false and shows it when it
// is true.
TEST_F(LinkTest, OfferButtonsShowFromTheirLevelByTheirKind) {
  using Kind = SpecialOfferButtonRendering::ShowConditionType;
  struct Case {
    Kind kind;
    int levelIdx, next;
    bool availableWhenTriggered, flagSet, shown;
  } cases[] = {
      {Kind::TimePeriod, 5, 5, false, false, true},   {Kind::TimePeriod, 5, 4, false, false, false},
      {Kind::TimePeriod, 5, 9, false, true, true},    {Kind::OneTimeBuying, 1, 3, false, false, true},
      {Kind::OneTimeBuying, 1, 3, false, true, false}, {Kind::OneTimeBuying, 1, 3, true, true, true},
      {Kind::OneTimeBuying, 1, 3, true, false, false}, {Kind::OneTimeBuying, 4, 3, false, false, false},
  };
  pf::GameObject* button = pf::CreateUIObject("OfferButton", screen->gameObject());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.levelIdx) + " " +
                 std::to_string(c.next) + " " + std::to_string(c.availableWhenTriggered) + std::to_string(c.flagSet));
    pf::PlayerPrefs::SetInt("offer_flag", c.flagSet ? 1 : 0);
    // The level is saved as well as passed on, since IsOfferShown takes it as an argument and
    // UpdateSpecialOfferButtonDisplay takes none.
    ProgressSaves::NextLevel().Set(c.next);
    SpecialOfferButtonRendering offer;
    offer.specialOfferButtonObj = button;
    offer.levelIdx = c.levelIdx;
    offer.showConditionType = c.kind;
    offer.availableWhenEntryIsTriggered = c.availableWhenTriggered;
    offer.entryName = "offer_flag";
    EXPECT_EQ(LevelScreen::IsOfferShown(offer, c.next), c.shown);
    // Replaces the whole list, so this row's offer alone decides over the button that the rows
    // share.
    screen->specialOfferButtonRenderings = {offer};
    screen->UpdateSpecialOfferButtonDisplay();
    EXPECT_EQ(button->activeSelf(), c.shown);
  }
}

TEST_F(LinkTest, AGlowShinesBehindTheNamedOfferButtonForASecond) {
  pf::GameObject* button = pf::CreateUIObject("AreaPackButton", screen->gameObject());
  // Gives the button one child from the start: a count of 1 means no glow and 2 means one glow.
  pf::CreateUIObject("Icon", button);
  SpecialOfferButtonRendering offer;
  offer.specialOfferButtonObj = button;
  screen->specialOfferButtonRenderings = {offer};
  screen->uiGlowTemplate = [](pf::Transform* parent) { return pf::CreateUIObject("Glow", parent->gameObject()); };
  // A name that matches no offer button must add nothing.
  screen->ShineButton("NoSuchButton");
  EXPECT_EQ(button->transform().childCount(), 1);
  screen->ShineButton("AreaPackButton");
  ASSERT_EQ(button->transform().childCount(), 2);
  // The glow is made after Icon but must sit at index 0, ahead of it among the children.
  pf::GameObject* glow = button->transform().GetChild(0)->gameObject();
  EXPECT_EQ(glow->Name(), "Glow");
  const auto size = glow->GetComponent<pf::RectTransform>()->sizeDelta();
  const auto buttonSize = button->GetComponent<pf::RectTransform>()->rect();
  EXPECT_FLOAT_EQ(size.x, buttonSize.width * 1.5f);
  EXPECT_FLOAT_EQ(size.y, buttonSize.height * 1.5f);
  // Runs past the one second of shining; only Icon may be left.
  runner.StepSeconds(1.2);
  EXPECT_EQ(button->transform().childCount(), 1);
}

TEST_F(LinkTest, CoveringViewsHideTheTopBar) {
  pf::GameObject* top = pf::CreateUIObject("TopCanvas", screen->gameObject());
  screen->topCanvasObj = top;
  screen->HideTopCanvas(true);
  EXPECT_FALSE(top->activeSelf());
  screen->HideTopCanvas(false);
  EXPECT_TRUE(top->activeSelf());
  // The log line carries the argument, so False comes from the second call.
  EXPECT_TRUE(Logged("hide top canvas : False"));
}

TEST_F(LinkTest, DeveloperKeysActOnlyOutsideAReleaseBuild) {
  // Stops here on an empty list, because back() on one is undefined.
  ASSERT_FALSE(Values::CharacterNames().empty());
  const std::string animal = Values::CharacterNames().back();
  // Ends on false, so the static release switch is left at false after the test.
  for (bool release : {true, false}) {
    SCOPED_TRACE(release);
    Values::IsReleaseVersion = release;
    // Both values are put back on each pass, so the result of one build kind cannot leak into the
    // other.
    pf::PlayerPrefs::SetInt(Values::IS_BEGINNER_PACK_PURCHASED, 1);
    pf::PlayerPrefs::DeleteKey("Has" + animal);
    runner.engine().MakeCurrent();
    pf::Input::InjectKeyDown(pf::KeyCode::A);
    // A frame has to run between key down and key up for the screen to see the key held.
    runner.Step();
    pf::Input::InjectKeyUp(pf::KeyCode::A);
    pf::Input::InjectKeyDown(pf::KeyCode::C);
    runner.Step();
    pf::Input::InjectKeyUp(pf::KeyCode::C);
    runner.Step();
    // In a release build both keys leave the save alone: the purchase stays and the character is
    // not gained. Otherwise the purchase flag is cleared and the character is owned.
    EXPECT_EQ(Values::IsTriggered(Values::IS_BEGINNER_PACK_PURCHASED), release);
    EXPECT_EQ(Values::HasCharacter(animal), !release);
  }
}

}  // namespace
}  // namespace level_map_test
