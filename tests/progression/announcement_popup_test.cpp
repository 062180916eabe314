// Announcements: the once-per-installation rule, the impression and conversion events, the link
// to the level map, refused data, and the remote announcements of the label "announcements".
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/localization.h"
#include "foundation/remote_asset_system.h"
#include "online/firebase_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "progression/announcement_popup.h"
#include "progression/promote_character_popup.h"
#include "support/temp_dir.h"

namespace {

using PellmoraKit::LevelScreenLink;

// A level map that records the links it is asked to open.
class RecordingMap : public BaseScreen, public PellmoraKit::LevelMapHost {
 public:
  struct Opened {
    LevelScreenLink link;
    std::map<std::string, std::string> args;
  };
  std::vector<Opened> opened;
  void JumpToLevel(int) override {}
  void GoToNextLevel() override {}
  void ShowAreaPackPopup() override {}
  void OpenLink(LevelScreenLink link, const std::map<std::string, std::string>* args) override {
    opened.push_back({link, args ? *args : std::map<std::string, std::string>{}});
  }
};

class AnnouncementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::Network::SetForced(true);
    Translations::SetCurrentLanguage("English");
    AnnouncementPopup::RegisterTemplate();
    PromoteCharacterPopup::RegisterTemplate();
    analytics = pf::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
    analytics->OnBackendReady();
    resources = pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
    runner.StepSeconds(0.6);  // the popup registry is built
  }
  void TearDown() override { pf::Network::SetForced(std::nullopt); }

  // A template built from data, as a remote announcement's is.
  AnnouncementPopup* Template(const pf::Json& data) {
    pf::GameObject* object = pf::Resources::Instantiate(AnnouncementPopup::kKey, nullptr);
    object->SetActive(false);
    auto* popup = object->GetComponent<AnnouncementPopup>();
    EXPECT_TRUE(popup->ApplyData(data));
    return popup;
  }
  template <class S = BaseScreen>
  S* Screen() {
    return pf::GameObject::Create("Screen")->AddComponent<S>();
  }
  AnnouncementPopup* Open(BaseScreen& screen, const pf::Json& data) {
    AnnouncementPopup* popup = screen.OpenPopup<AnnouncementPopup>(
        "", {}, {}, PopupPrefab{"Test", AnnouncementPopup::kKey, [data](pf::GameObject* parent) {
                                  pf::GameObject* made = pf::Resources::Instantiate(AnnouncementPopup::kKey, parent);
                                  made->GetComponent<AnnouncementPopup>()->ApplyData(data);
                                  return made;
                                }});
    runner.Step(2);
    return popup;
  }
  std::vector<std::string> Sent() const {
    std::vector<std::string> names;
    for (const auto& e : analytics->LocalRecorder().Events()) names.push_back(e.eventName);
    return names;
  }
  template <class Done>
  bool StepUntil(Done done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) {
      runner.engine().WaitForBackgroundWork();
      runner.Step();
    }
    return done();
  }
  AnnouncementPopup* Front(BaseScreen& screen) { return dynamic_cast<AnnouncementPopup*>(screen.GetCurrentPopup()); }

  pf::HeadlessRunner runner;
  FirebaseManager* analytics = nullptr;
  ResourceManager* resources = nullptr;
};

// The flag is set whenever the condition passes; a once-only announcement is then never shown
// again, even when the popup was never opened. A failing condition sets nothing.
TEST_F(AnnouncementTest, TheFlagFollowsThePassedConditionAndAOnceOnlyAnnouncementPassesOnce) {
  const pf::Json failing = pf::Json::parse(R"([{"conditions": [
      {"conditionType": 0, "entryName": "some_count", "integerComparison": 0, "threshold": 5}]}])");
  struct Case {
    const char* name;
    bool once;
    pf::Json groups;
    int location;
    std::vector<bool> answers;
  } cases[] = {{"once only", true, pf::Json::array(), 0, {true, false, false}},
               {"every time", false, pf::Json::array(), 0, {true, true}},
               {"condition fails", true, failing, 0, {false, false}},
               {"other language", false, pf::Json::array(), 1, {false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pf::PlayerPrefs::DeleteAll();
    AnnouncementPopup* popup = Template({{"announcementName", "NewSkinSale"},
                                         {"onlyDisplayOnceWholeGame", c.once},
                                         {"location", c.location},
                                         {"conditionGroups", c.groups}});
    for (bool expected : c.answers) EXPECT_EQ(popup->CheckPopupCondition(false), expected);
    EXPECT_EQ(pf::PlayerPrefs::GetInt("NewSkinSaleHasShown", 0), c.answers.front() ? 1 : 0);
    // The next run's copy of the template keeps to it.
    AnnouncementPopup* nextRun = Template({{"announcementName", "NewSkinSale"},
                                           {"onlyDisplayOnceWholeGame", c.once},
                                           {"location", c.location},
                                           {"conditionGroups", c.groups}});
    EXPECT_EQ(nextRun->CheckPopupCondition(false), c.answers.front() && !c.once);
  }
  EXPECT_TRUE(pf::Log::Contains("popup is shown once, abort!"));
}

// With logEvents the impression is sent when the popup closes and conversions are sent; without
// it neither is, while LogImpression called directly still sends.
TEST_F(AnnouncementTest, LogEventsDecidesTheImpressionOnCloseAndTheConversions) {
  for (bool logEvents : {true, false}) {
    SCOPED_TRACE(logEvents ? "logEvents set" : "logEvents clear");
    BaseScreen* screen = Screen();
    const size_t before = Sent().size();
    AnnouncementPopup* popup = Open(*screen, {{"announcementName", "NewSkinSale"}, {"logEvents", logEvents}});
    ASSERT_NE(popup, nullptr);
    popup->LogConversion("shop");
    popup->Close();
    runner.StepSeconds(0.6);
    std::vector<std::string> expected;
    if (logEvents) expected = {"new_skin_sale_on_clicked_shop", "new_skin_sale_impression"};
    auto all = Sent();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), expected);

    AnnouncementPopup* direct = Template({{"announcementName", "NewSkinSale"}, {"logEvents", logEvents}});
    direct->LogImpression();
    EXPECT_EQ(Sent().back(), "new_skin_sale_impression");
    pf::Destroy(screen->gameObject());
    runner.Step();
  }
}

// The action button sends the conversion, opens the link with its arguments on the level map and
// closes the popup; on another screen the link does nothing. Without a link there is no button.
TEST_F(AnnouncementTest, TheLinkOpensOnTheLevelMapOnlyAndItsButtonShowsOnlyWithALink) {
  const pf::Json data = {{"announcementName", "GachaWeek"},
                         {"link", {{"link", 7}, {"args", {{"GachaPanelName", "NormalCoinGacha"}}}, {"eventType", "gacha"}}}};
  RecordingMap* map = Screen<RecordingMap>();
  AnnouncementPopup* popup = Open(*map, data);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->linkButtonObj->activeSelf());
  popup->linkButtonObj->GetComponent<pf::Button>()->Press();
  ASSERT_EQ(map->opened.size(), 1u);
  EXPECT_EQ(map->opened[0].link, LevelScreenLink::Gacha);
  EXPECT_EQ(map->opened[0].args, (std::map<std::string, std::string>{{"GachaPanelName", "NormalCoinGacha"}}));
  EXPECT_TRUE(popup->IsClosing());
  EXPECT_EQ(Sent().front(), "gacha_week_on_clicked_gacha");

  BaseScreen* other = Screen();
  AnnouncementPopup* elsewhere = Open(*other, data);
  ASSERT_NE(elsewhere, nullptr);
  elsewhere->linkButtonObj->GetComponent<pf::Button>()->Press();
  EXPECT_EQ(map->opened.size(), 1u);
  EXPECT_TRUE(elsewhere->IsClosing());

  AnnouncementPopup* plain = Open(*other, {{"announcementName", "Plain"}});
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->linkButtonObj->activeSelf());
}

// Data the popup cannot take is refused with a log line and changes nothing.
TEST_F(AnnouncementTest, BadDataIsRefusedAndLeavesThePopupAsItWas) {
  const char* bad[] = {R"({"announcementName": ""})",
                       R"({"announcementName": "X", "location": 5})",
                       R"({"announcementName": "X", "conditionGroups": 3})",
                       R"({"announcementName": "X", "conditionGroups": [{"conditions": [{"conditionType": 9}]}]})",
                       R"({"announcementName": "X", "minVersionNumber": "new"})",
                       R"({"announcementName": "X", "link": {"link": 42}})",
                       R"({"announcementName": "X", "link": {"args": {"a": 1}}})",
                       R"([1, 2])"};
  AnnouncementPopup* popup = Template({{"announcementName", "Kept"}, {"onlyDisplayOnceWholeGame", true}});
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    pf::Log::ClearCaptured();
    EXPECT_FALSE(popup->ApplyData(pf::Json::parse(text)));
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "data refused"));
    EXPECT_EQ(popup->announcementName, "Kept");
    EXPECT_TRUE(popup->onlyDisplayOnceWholeGame);
    EXPECT_TRUE(popup->conditionGroups.empty());
    EXPECT_EQ(popup->location, ConditionedPopup::Location::All);
    EXPECT_FALSE(popup->hasLink);
  }
}

// The shipped remote store's announcements open one after another on a screen, each with its
// texts; the once-only welcome is not shown in a later check; offline the step goes on at once.
TEST_F(AnnouncementTest, RemoteAnnouncementsOpenOneAfterAnotherOnAScreen) {
  TempDir dir;
  Orvik::RemoteAssets::Configure({pf::Resources::PathOf("Remote"), dir / "cache", 1 << 20});
  runner.clock().SetNowUnixMillis(1772366400000LL);  // 2026-03-01, while the spring festival runs
  auto check = [&](BaseScreen& screen) {
    auto done = std::make_shared<bool>(false);
    std::vector<std::string> shown;
    RemoteAnnouncements::Check(screen, false, [done] { *done = true; });
    while (StepUntil([&] { return *done || Front(screen); })) {
      if (*done) break;
      AnnouncementPopup* front = Front(screen);
      runner.Step(2);
      shown.push_back(front->announcementName);
      EXPECT_EQ(front->titleText->text, Translations::Translate(front->titleToken));
      EXPECT_FALSE(front->titleText->text.empty());
      EXPECT_FALSE(front->bodyText->text.empty());
      front->Close();
      StepUntil([&] { return Front(screen) != front; });
    }
    EXPECT_TRUE(*done);
    return shown;
  };
  BaseScreen* screen = Screen();
  EXPECT_EQ(check(*screen), (std::vector<std::string>{"WelcomeNotice", "SpringFestivalNotice"}));
  EXPECT_TRUE(resources->isRemotePopupsLoaded);
  EXPECT_EQ(check(*screen), (std::vector<std::string>{"SpringFestivalNotice"}));

  pf::Network::SetForced(false);
  bool offlineDone = false;
  RemoteAnnouncements::Check(*screen, false, [&] { offlineDone = true; });
  EXPECT_TRUE(offlineDone);
  EXPECT_EQ(screen->GetCurrentPopup(), nullptr);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "skip checking remote announcements due to no internet connection"));
}

// The character promotion is an announcement: on the level map its button switches to the gacha
// tab (the link with a panel name, which opens no gacha popup) and reports the conversion; the
// video panel toggles the video, and closing pauses a playing one.
TEST_F(AnnouncementTest, ThePromotionLeadsToTheGachaTabOnTheLevelMapAndPausesItsVideoOnClose) {
  const pf::Json data = {{"announcementName", "LionDebut"}, {"characterName", "Lion"}};
  auto open = [&](BaseScreen& screen) {
    PromoteCharacterPopup* popup = screen.OpenPopup<PromoteCharacterPopup>(
        "", {}, {}, PopupPrefab{"LionDebut", PromoteCharacterPopup::kKey, [data](pf::GameObject* parent) {
                                  pf::GameObject* made = pf::Resources::Instantiate(PromoteCharacterPopup::kKey, parent);
                                  made->GetComponent<PromoteCharacterPopup>()->ApplyData(data);
                                  return made;
                                }});
    runner.Step(2);
    return popup;
  };
  RecordingMap* map = Screen<RecordingMap>();
  PromoteCharacterPopup* popup = open(*map);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->characterName, "Lion");
  EXPECT_EQ(popup->characterNameText->text, Translations::Translate("Lion", "Lion"));
  EXPECT_NE(popup->characterImage->sprite, nullptr);
  int pressed = 0;
  popup->functionButtonOnClicked = [&pressed] { ++pressed; };
  pf::GameObject::Find("ToGachaButton")->GetComponent<pf::Button>()->Press();
  ASSERT_EQ(map->opened.size(), 1u);
  EXPECT_EQ(map->opened[0].link, LevelScreenLink::Gacha);
  EXPECT_EQ(map->opened[0].args.count("GachaPanelName"), 1u);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(Sent().back(), "lion_debut_on_clicked_gacha");

  popup->VideoPanelOnClicked();
  EXPECT_TRUE(popup->isPlaying);
  EXPECT_FALSE(popup->playIconObj->activeSelf());
  popup->VideoPanelOnClicked();
  EXPECT_FALSE(popup->isPlaying);
  EXPECT_TRUE(popup->playIconObj->activeSelf());
  popup->VideoPanelOnClicked();
  pf::Log::ClearCaptured();
  popup->Close();
  EXPECT_FALSE(popup->isPlaying);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Close promoted character popup"));
  runner.StepSeconds(0.6);
  EXPECT_EQ(Sent().back(), "lion_debut_impression");

  BaseScreen* other = Screen();
  PromoteCharacterPopup* elsewhere = open(*other);
  ASSERT_NE(elsewhere, nullptr);
  elsewhere->ToGachaPopup();
  EXPECT_EQ(map->opened.size(), 1u);
}

}  // namespace
