// The level map in the whole game: from the boot scene through the title into level 1, played to
// a win, then on the map its introduction story, the avatar walked on, the next level's button
// pressed and its start popup's Play; the map scrolls by drag and wheel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "app/boot_scenes.h"
#include "app/game.h"
#include "app/level_screens.h"
#include "app/scenes.h"
#include "foundation/backend_client.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "game/popups/end_popups.h"
#include "game/popups/level_start_popups.h"
#include "game/rules/game_logic.h"
#include "game/screen/game_screen.h"
#include "game/shooting/shooter.h"
#include "game/skills/character_game_logic.h"
#include "online/orvik_stat.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/render/camera.h"
#include "platform/storage/prefs.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "characters/roster/character_registry.h"
#include "characters/roster/character_views.h"
#include "economy/daily/daily_view.h"
#include "economy/item_manager.h"
#include "economy/ui/reward_views.h"
#include "app/links.h"
#include "online/firestore_manager.h"
#include "start/backend/firebase_backend.h"
#include "support/temp_dir.h"
#include "ui/popups/alert_popup.h"
#include "foundation/values.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "ui/screens/deep_link.h"
#include "progression/announcement_popup.h"
#include "ui/screens/tabs.h"
#include "progression/challenge/challenge_level_popup.h"
#include "progression/challenge/challenge_level_system.h"
#include "progression/level_map/level_button.h"
#include "app/level_map_frame.h"
#include "app/chess_demo.h"
#include "app/package_view_demo.h"
#include "app/player_info_tabs.h"
#include "economy/daily/daily_templates.h"
#include "economy/daily/reward_panel.h"
#include "social/hub/player_info_view.h"
#include "devtools/debug_menu/debug_popup.h"
#include "platform/ui/input_field.h"
#include "foundation/level_saves.h"
#include "game/board/level_info.h"
#include "progression/level_map/level_screen.h"
#include "progression/progression_saves.h"
#include "progression/story/story_manager.h"
#include "social/leaderboard/leaderboard.h"
#include "social/leaderboard/leaderboard_look.h"
#include "social/leaderboard/rank_reward_popup.h"
#include "social/share/like_us_popup.h"
#include "platform/core/desktop.h"
#include "start/account/version_checker.h"
#include "support/cloud_test.h"
#include "support/start_gate.h"
#include "economy/firestore_mail.h"
#include "foundation/foundation_saves.h"
#include "platform/cloud/documents.h"
#include "social/mailbox/mailbox_views.h"

namespace {

using PellmoraKit::LevelScreen;

pf::Vec2 Centre(const pf::GameObject* object) {
  const auto r = object->GetComponent<pf::RectTransform>()->screenRect();
  return {r.x + r.width / 2, r.y + r.height / 2};
}

class LevelMapFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::Network::SetForced(true);
    ASSERT_TRUE(app::BuildGame(runner.engine(), {}).empty());
    BackendClient::Use(GameContext::Of(runner.engine()),
                       std::make_shared<pf::cloud::Cloud>(std::make_shared<RecordingTransport>()));
    VersionChecker::DownloadService().getDownloadSize = [](const std::string&) {
      Orvik::RemoteTask<float> task;
      task.Complete(0);
      return task;
    };
    app::SetAutoPlay(runner.engine(), 0);
  }
  void TearDown() override { pf::Network::SetForced(std::nullopt); }

  LevelScreen* Map() { return LevelScreen::Find(); }
  // Closes what the map's checks open until the start popup is in front.
  PellmoraKit::StartGamePopup* WaitForStartPopup() {
    PellmoraKit::StartGamePopup* start = nullptr;
    runner.StepUntil(
        [&] {
          LevelScreen* map = Map();
          Popup* front = map ? map->GetCurrentPopup() : nullptr;
          start = dynamic_cast<PellmoraKit::StartGamePopup*>(front);
          if (front && !start && !front->IsClosing()) front->Close();
          return start != nullptr;
        },
        1200);
    return start;
  }
  // A returning player's map with that level next, once what its checks open is closed again.
  LevelScreen* OpenMapAt(int nextLevel, int settleFrames = 40) {
    Values::SetTriggered("finish_intro");
    ProgressSaves::NextLevel().Set(nextLevel);
    ProgressSaves::LastSelectedLevel().Set(nextLevel - 1);
    if (!runner.engine().LoadSceneNow(app::kLevelScene) || !WaitForStartPopup()) return nullptr;
    LevelScreen* map = Map();
    map->CloseAllPopups(true);
    runner.Step(settleFrames);
    return map;
  }
  // Closes what the map's checks open until a story shows its first message.
  PellmoraKit::StoryManager* WaitForStory(LevelScreen* map) {
    PellmoraKit::StoryManager* stories = nullptr;
    runner.StepUntil(
        [&] {
          stories = PellmoraKit::StoryManager::Instance();
          Popup* front = map->GetCurrentPopup();
          if (front && !front->IsClosing()) front->Close();
          return stories && stories->GetCurrentMessage();
        },
        1200);
    return stories && stories->GetCurrentMessage() ? stories : nullptr;
  }
  // Taps through a story's lines that advance on a tap anywhere.
  void TapThroughLines(int lines) {
    for (int line = 0; line < lines; ++line) {
      runner.Step(10);
      Tap({pf::Screen::width() * 0.5f, pf::Screen::height() * 0.8f});
    }
  }
  void Tap(pf::Vec2 at) {
    runner.PointerDown(at);
    runner.Step();
    runner.PointerUp(at);
    runner.Step();
  }

  pf::HeadlessRunner runner;
};

TEST_F(LevelMapFlow, FromTheTitleALevelIsPlayedToAWinAndTheAvatarWalksToTheNext) {
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kBootScene));
  ASSERT_TRUE(runner.StepUntil([&] { return runner.engine().activeScene().name() == app::kHomeScene; }, 5));
  runner.Step(2);
  ASSERT_TRUE(OpenStartGate(runner, "42", 30));
  runner.Step(40);
  pf::Camera* camera = pf::Camera::main();
  runner.Tap({camera->pixelWidth() * 0.5f, camera->pixelHeight() * 0.19f});

  // A new player goes from the title straight into level 1, which plays itself to a win.
  PellmoraKit::GameScreen* game = nullptr;
  ASSERT_TRUE(runner.StepUntil([&] { return (game = dynamic_cast<PellmoraKit::GameScreen*>(BaseScreen::Current())); },
                               600));
  EXPECT_EQ(ProgressSaves::LastSelectedLevel().Get(), 1);
  // Level 1 opens with its lesson: the hand sweeps over the board with the aim line following it
  // while the board waits; three lines tapped through, then the level plays.
  PellmoraKit::StoryManager* lesson = nullptr;
  ASSERT_TRUE(runner.StepUntil(
      [&] { return (lesson = PellmoraKit::StoryManager::Instance()) && lesson->GetCurrentMessage(); }, 600));
  for (const char* line : {"StoryLevel1Aim", "StoryLevel1Match", "StoryLevel1Goal"}) {
    ASSERT_NE(lesson->GetCurrentMessage(), nullptr) << line;
    EXPECT_EQ(lesson->GetCurrentMessage()->messageName, line);
    EXPECT_FALSE(game->CanPlayerShoot());
    runner.Step(30);
    if (std::string(line) == "StoryLevel1Aim") {
      EXPECT_FALSE(game->Shooter->DotsHidden());
    }
    pf::Camera* view = pf::Camera::main();
    Tap({view->pixelWidth() * 0.5f, view->pixelHeight() * 0.5f});
  }
  EXPECT_FALSE(lesson->IsInStory());
  ASSERT_TRUE(runner.StepUntil([&] { return game->GameLogic && game->GameLogic->GameWon(); }, 60 * 240));
  PellmoraKit::WinPopup* win = nullptr;
  ASSERT_TRUE(runner.StepUntil(
      [&] { return (win = dynamic_cast<PellmoraKit::WinPopup*>(game->GetCurrentPopup())) != nullptr; }, 3000));
  EXPECT_EQ(ProgressSaves::NextLevel().Get(), 2);
  runner.Step(200);
  win->OnCloseButtonPressed();

  // The first map plays its introduction: two lines tapped through, then the hand at level 2,
  // whose button is pressed through the story's copy of it.
  ASSERT_TRUE(runner.StepUntil([&] { return Map() != nullptr; }, 600));
  LevelScreen* map = Map();
  PellmoraKit::StoryManager* stories = WaitForStory(map);
  ASSERT_NE(stories, nullptr);
  for (const char* line : {"StoryIntroWelcome", "StoryIntroPath"}) {
    ASSERT_EQ(stories->GetCurrentMessage()->messageName, line);
    TapThroughLines(1);
  }
  ASSERT_NE(stories->GetCurrentMessage(), nullptr);
  EXPECT_EQ(stories->GetCurrentMessage()->triggerButtonObj.Get(), map->GetLevelButtonByLevelIndex(2)->gameObject());
  EXPECT_EQ(map->GetCurrentPopup(), nullptr);
  runner.Step(10);
  Tap(Centre(map->GetLevelButtonByLevelIndex(2)->gameObject()));
  EXPECT_FALSE(stories->IsInStory());
  EXPECT_EQ(pf::PlayerPrefs::GetInt("finish_intro", 0), 1);

  // The press opened level 2's start popup. Once it is closed the map goes on: the avatar walks
  // from level 1 to level 2, which is offered next.
  PellmoraKit::StartGamePopup* start = nullptr;
  ASSERT_TRUE(runner.StepUntil(
      [&] { return (start = dynamic_cast<PellmoraKit::StartGamePopup*>(map->GetCurrentPopup())) != nullptr; }, 60));
  EXPECT_EQ(start->numLevel, 2);
  start->Close();
  ASSERT_TRUE(runner.StepUntil([&] { return pf::PlayerPrefs::GetInt("unlocked_next_level", -1) == 0; }, 600));
  start = WaitForStartPopup();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->numLevel, 2);
  EXPECT_EQ(map->currentLevelIdx, 2);
  const pf::Vec3 spot = map->scrollView->transform().InverseTransformPoint(
                            map->GetLevelButtonByLevelIndex(2)->transform().position()) +
                        map->targetOffset * LevelScreen::kOffsetUnits;
  EXPECT_NEAR(map->avatar->transform().localPosition().y, spot.y, 1);
  EXPECT_NEAR(map->avatar->transform().localPosition().x, spot.x, 20);

  // Closed, the level's button offers it again, and its Play starts that level.
  start->Close();
  runner.Step(40);
  ASSERT_EQ(map->GetCurrentPopup(), nullptr);
  Tap(Centre(map->GetLevelButtonByLevelIndex(2)->gameObject()));
  ASSERT_TRUE(runner.StepUntil([&] { return map->GetCurrentPopup() != nullptr; }, 60));
  start = dynamic_cast<PellmoraKit::StartGamePopup*>(map->GetCurrentPopup());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->numLevel, 2);
  runner.Step(30);
  Tap(Centre(start->playButton->gameObject()));
  ASSERT_TRUE(runner.StepUntil([&] { return (game = dynamic_cast<PellmoraKit::GameScreen*>(BaseScreen::Current())); },
                               600));
  EXPECT_EQ(ProgressSaves::LastSelectedLevel().Get(), 2);
}

TEST_F(LevelMapFlow, ANewPlayersIntroductionEndsWithTheHandAtLevelOne) {
  // No level played and no next level saved yet: the hand points at level 1.
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kLevelScene));
  LevelScreen* map = Map();
  ASSERT_NE(map, nullptr);
  PellmoraKit::StoryManager* stories = WaitForStory(map);
  ASSERT_NE(stories, nullptr);
  TapThroughLines(2);
  ASSERT_TRUE(stories->IsInStory());
  ASSERT_EQ(stories->GetCurrentMessage()->messageName, "StoryIntroNextLevel");
  EXPECT_EQ(stories->GetCurrentMessage()->triggerButtonObj.Get(), map->GetLevelButtonByLevelIndex(1)->gameObject());
  runner.Step(10);
  Tap(Centre(map->GetLevelButtonByLevelIndex(1)->gameObject()));
  EXPECT_FALSE(stories->IsInStory());
  PellmoraKit::StartGamePopup* start = nullptr;
  ASSERT_TRUE(runner.StepUntil(
      [&] { return (start = dynamic_cast<PellmoraKit::StartGamePopup*>(map->GetCurrentPopup())) != nullptr; }, 60));
  EXPECT_EQ(start->numLevel, 1);
}

TEST_F(LevelMapFlow, TheMapScrollsByDragAndWheel) {
  LevelScreen* map = OpenMapAt(12, 60);
  ASSERT_NE(map, nullptr);
  pf::RectTransform* content = map->scrollView.Get();
  const float before = content->anchoredPosition().y;
  // A drag down the screen shows higher levels (the content moves down).
  const pf::Vec2 from{pf::Screen::width() * 0.6f, pf::Screen::height() * 0.3f};  // between the button columns
  runner.PointerDown(from);
  runner.Step();
  for (int i = 1; i <= 10; ++i) {
    runner.PointerMove(from - pf::Vec2{0, 20.f * i});
    runner.Step();
  }
  runner.PointerUp(from - pf::Vec2{0, 200});
  runner.Step(60);
  const float dragged = content->anchoredPosition().y;
  EXPECT_LT(dragged, before - 100);
  pf::Input::InjectPointerMove(from);
  pf::Input::InjectScroll({0, -3});
  runner.Step(30);
  EXPECT_NE(content->anchoredPosition().y, dragged);
}

}  // namespace

namespace {

// The map's first checks show the shipped welcome announcement once; the next map shows none.
TEST_F(LevelMapFlow, TheFirstMapShowsTheShippedWelcomeAnnouncementOnce) {
  ProgressSaves::NextLevel().Set(2);
  ProgressSaves::LastSelectedLevel().Set(1);
  auto welcomeInFront = [&](int frames) {
    bool seen = false;
    runner.StepUntil(
        [&] {
          LevelScreen* map = Map();
          Popup* front = map ? map->GetCurrentPopup() : nullptr;
          if (!front) return false;
          auto* a = front->gameObject()->GetComponent<AnnouncementPopup>();
          if (a && a->announcementName == "WelcomeNotice") return seen = true;
          if (dynamic_cast<PellmoraKit::StartGamePopup*>(front)) return true;
          if (!front->IsClosing()) front->Close();
          return false;
        },
        frames);
    return seen;
  };
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kLevelScene));
  EXPECT_TRUE(welcomeInFront(1200));
  EXPECT_EQ(pf::PlayerPrefs::GetInt("WelcomeNoticeHasShown", 0), 1);
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kLevelScene));
  EXPECT_FALSE(welcomeInFront(1200));
}

}  // namespace

namespace {

pf::GameObject* Under(pf::GameObject* root, const std::string& name) {
  for (int i = 0; root && i < root->ChildCount(); ++i) {
    pf::GameObject* child = root->GetChild(i);
    if (child->Name() == name) return child;
    if (pf::GameObject* found = Under(child, name)) return found;
  }
  return nullptr;
}

// On the map, the "to the gacha" button of a character's view switches to the gacha tab
// instead of leaving the map.
TEST_F(LevelMapFlow, ACharacterViewsGachaButtonOpensTheMapsGachaTab) {
  LevelScreen* map = OpenMapAt(2);
  ASSERT_NE(map, nullptr);
  CharacterDataPtr lion = CharacterRegistry::Instance().GetCharacterData("Lion");
  ASSERT_NE(lion, nullptr);
  map->OpenPopup<CharacterInfoView>(CharacterInfoView::kNewlyIntroKey, [&](CharacterInfoView* v) { v->Init(lion); });
  runner.Step(40);
  auto* intro = dynamic_cast<CharacterInfoView*>(map->GetCurrentPopup());
  ASSERT_NE(intro, nullptr);
  pf::GameObject* toGacha = Under(intro->gameObject(), "ToGacha");
  ASSERT_NE(toGacha, nullptr);
  ASSERT_NE(toGacha->GetComponent<pf::Button>(), nullptr);
  toGacha->GetComponent<pf::Button>()->Press();
  runner.Step(60);
  EXPECT_EQ(runner.engine().activeScene().name(), app::kLevelScene);
  EXPECT_EQ(map->tabGroup->currentTabIdx, LevelScreen::kGachaTab);
  EXPECT_EQ(map->GetCurrentPopup(), nullptr);
}

}  // namespace

namespace {

// The map's checks open the daily view on arriving from the title while today's login reward
// waits, and not on coming back from a level or once it is claimed.
TEST_F(LevelMapFlow, TheDailyViewOpensFromTheTitleWhileTodaysRewardWaits) {
  struct Case {
    const char* previousScene;
    int claimedToday;
    bool opens;
  };
  const Case cases[] = {
      {app::kHomeScene, 0, true},
      {app::kGameScene, 0, false},
      {app::kHomeScene, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.previousScene << ", claimed " << c.claimedToday);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    ProgressSaves::NextLevel().Set(3);
    ProgressSaves::LastSelectedLevel().Set(2);
    SceneSaves::PreviousScene().Set(c.previousScene);
    // Claimed today: today's login check has run, so the flag stays.
    pf::PlayerPrefs::SetInt(DailyKeys::IsDailyRewardClaimed, c.claimedToday);
    pf::PlayerPrefs::SetInt(Values::IS_CONT_LOGIN_CHECKED, c.claimedToday);
    ASSERT_TRUE(runner.engine().LoadSceneNow(app::kLevelScene));
    bool opened = false;
    runner.StepUntil(
        [&] {
          LevelScreen* map = Map();
          Popup* front = map ? map->GetCurrentPopup() : nullptr;
          if (!front) return false;
          if (dynamic_cast<DailyView*>(front)) opened = true;
          if (dynamic_cast<PellmoraKit::StartGamePopup*>(front)) return true;
          if (!front->IsClosing()) front->Close();
          return false;
        },
        1500);
    EXPECT_EQ(opened, c.opens);
  }
}

// A tapped "character/<name>" link of a rich-text label on the map opens that character's info
// popup and is counted; a tap beside the link, or on a link of no known character, runs the
// label's fallback.
TEST_F(LevelMapFlow, ACharacterLinkInALabelOpensTheCharactersInfo) {
  Values::SetTriggered("finish_intro");
  ProgressSaves::NextLevel().Set(2);
  ProgressSaves::LastSelectedLevel().Set(1);
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kLevelScene));
  app::StartBackend("");  // the analytics, as the program starts them
  ASSERT_NE(WaitForStartPopup(), nullptr);
  LevelScreen* map = Map();
  map->CloseAllPopups(true);
  runner.Step(40);
  ASSERT_EQ(map->GetCurrentPopup(), nullptr);

  pf::GameObject* object = pf::CreateUIObject("Message", map->Canvas->gameObject());
  auto* rect = object->GetComponent<pf::RectTransform>();
  rect->SetSizeDelta({900, 120});
  auto* label = object->AddComponent<pf::Text>();
  label->fontSize = 48;
  label->text = "<link=\"character/Lion\">Lion</link> and <link=\"character/Nobody\">Nobody</link> say hello";
  auto* deepLink = object->AddComponent<UGUIDeepLink>();
  int fallbacks = 0;
  deepLink->SetFallbackAction([&] { ++fallbacks; });
  runner.Step();
  // A point of the label under each link, and one outside the links.
  auto pointOf = [&](const std::string& link) -> std::optional<pf::Vec2> {
    const pf::Rect r = rect->screenRect();
    for (float y = r.y + 2; y < r.y + r.height; y += 4)
      for (float x = r.x + 2; x < r.x + r.width; x += 4)
        if (label->FindLinkAt({x, y}) == link) return pf::Vec2{x, y};
    return std::nullopt;
  };
  const auto lion = pointOf("character/Lion"), nobody = pointOf("character/Nobody"), plain = pointOf("");
  ASSERT_TRUE(lion && nobody && plain);

  runner.Tap(*plain);
  runner.Step(2);
  EXPECT_EQ(fallbacks, 1);
  EXPECT_EQ(map->GetCurrentPopup(), nullptr);
  runner.Tap(*nobody);
  runner.Step(2);
  EXPECT_EQ(fallbacks, 2);
  EXPECT_EQ(map->GetCurrentPopup(), nullptr);

  runner.Tap(*lion);
  runner.Step(2);
  EXPECT_EQ(fallbacks, 2);
  auto* info = dynamic_cast<CharacterInfoView*>(map->GetCurrentPopup());
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->currentCharacterData, nullptr);
  EXPECT_EQ(info->currentCharacterData->characterName, "Lion");
  EXPECT_EQ(pf::PlayerPrefs::GetInt(UGUIDeepLink::kClickEvent, 0), 1);
}

}  // namespace

namespace {

// A tab of the test's own in the map's hub: `count` things to claim, a badge on its button.
class Claimable : public Panel, public IRewardPanel {
 public:
  int count = 0;
  std::function<void()> claim;
  int Init(std::function<void()> getRewardCallback, bool) override {
    claim = std::move(getRewardCallback);
    return count;
  }
  void Init() override {}
};

Claimable* AddRewardTab(PlayerInfoView* hub, int count) {
  pf::GameObject* button = pf::CreateUIObject("TestTab", hub->gameObject());
  auto* tab = button->AddComponent<InfoSwitchTabButtonController>();
  tab->rewardIndicator = DailyTemplates::AddBadge(button, {0, 0});
  pf::GameObject* page = pf::CreateUIObject("TestPage", hub->gameObject());
  auto* panel = page->AddComponent<Claimable>();
  panel->count = count;
  hub->tabSystemController->tabs.push_back({tab, page});
  return panel;
}

PlayerInfoView* Hub(LevelScreen* map) {
  return dynamic_cast<PlayerInfoView*>(map->panelGroup->panels[LevelScreen::kProfileTab].Get());
}

// The map's profile tab carries a badge with what the hub counts in its tabs, which a claim
// lowers; what an earlier run saved is replaced as the hub counts.
TEST_F(LevelMapFlow, TheProfileTabShowsWhatTheHubCounts) {
  struct Case {
    int counted;
    bool shown;
    const char* text;
  };
  const Case cases[] = {{0, false, "0"}, {3, true, "3"}, {12, true, "9+"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counted);
    pf::PlayerPrefs::SetInt(Values::PLAYER_INFO_REWARD_COUNT, 5);
    LevelScreen* map = OpenMapAt(2);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->tabGroup->tabs.size(), 5u);
    auto* profile = dynamic_cast<InfoMenuTabButton*>(map->tabGroup->tabs[LevelScreen::kProfileTab].Get());
    ASSERT_NE(profile, nullptr);
    auto* badge = dynamic_cast<RewardIndicator*>(profile->rewardIndicator.Get());
    ASSERT_NE(badge, nullptr);
    // The shipped tabs hold nothing to claim yet.
    EXPECT_EQ(badge->rewardCount, 0);
    EXPECT_FALSE(badge->rewardIndicatorObj->activeSelf());
    PlayerInfoView* hub = Hub(map);
    ASSERT_NE(hub, nullptr);
    Claimable* tab = AddRewardTab(hub, c.counted);
    hub->Init();
    EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::PLAYER_INFO_REWARD_COUNT, -1), c.counted);
    EXPECT_EQ(badge->rewardCount, c.counted);
    EXPECT_EQ(badge->rewardIndicatorObj->activeSelf(), c.shown);
    EXPECT_EQ(badge->rewardCountText->text, c.text);
    tab->claim();
    EXPECT_EQ(badge->rewardCount, std::max(0, c.counted - 1));
    EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::PLAYER_INFO_REWARD_COUNT, -1), std::max(0, c.counted - 1));
  }
}

// The map's profile link opens the hub at the tab it names and hides the top bar; the hub's story
// is told the first time it shows, once; back on the map the top bar shows again.
TEST_F(LevelMapFlow, TheProfileLinkOpensTheHubAtItsTabWithItsStoryOnce) {
  LevelScreen* map = OpenMapAt(2);
  ASSERT_NE(map, nullptr);
  PlayerInfoView* hub = Hub(map);
  ASSERT_NE(hub, nullptr);
  ASSERT_GE(hub->tabSystemController->tabs.size(), 2u);
  EXPECT_EQ(hub->tabSystemController->currentTab, 0);
  const std::map<std::string, std::string> second{{"Tab", "1"}};
  map->OpenLink(LevelScreenLink::ProfileTab, &second);
  EXPECT_EQ(map->tabGroup->currentTabIdx, LevelScreen::kProfileTab);
  EXPECT_EQ(hub->tabSystemController->currentTab, 1);
  EXPECT_FALSE(map->topCanvasObj->activeSelf());
  // The map's rewarded-ad button went with the map, off the hub's tab bar.
  pf::GameObject* ad = pf::GameObject::Find("RewardedAd");
  ASSERT_NE(ad, nullptr);
  EXPECT_EQ(ad->Parent(), map->panelGroup->gameObject()->GetChild(LevelScreen::kMapTab));
  const std::map<std::string, std::string> outOfRange{{"Tab", "9"}};
  map->OpenLink(LevelScreenLink::ProfileTab, &outOfRange);
  EXPECT_EQ(hub->tabSystemController->currentTab, 1);

  PellmoraKit::StoryManager* stories = WaitForStory(map);
  ASSERT_NE(stories, nullptr);
  EXPECT_EQ(stories->GetCurrentMessage()->messageName, "StoryPlayerInfoProfile");
  TapThroughLines(2);
  runner.StepUntil([&] { return !stories->IsInStory(); }, 300);
  EXPECT_FALSE(stories->IsInStory());
  EXPECT_GT(ProgressionSaves::StoryFinished(PlayerInfoView::kIntroStory).Get(), 0);

  map->ToLevelScreen();
  runner.Step(30);
  EXPECT_TRUE(map->topCanvasObj->activeSelf());
  map->ToProfileTab();
  runner.Step(30);
  EXPECT_FALSE(stories->IsInStory());
}

// The map's player-info button opens the popup with the hub's tabs; it leaves the saved count, and
// its OK button closes it.
TEST_F(LevelMapFlow, ThePlayerInfoButtonOpensThePopupWhichLeavesTheCount) {
  LevelScreen* map = OpenMapAt(2);
  ASSERT_NE(map, nullptr);
  pf::PlayerPrefs::SetInt(Values::PLAYER_INFO_REWARD_COUNT, 4);
  pf::GameObject* button = pf::GameObject::Find(app::kPlayerInfoButton);
  ASSERT_NE(button, nullptr);
  Tap(Centre(button));
  PlayerInfoPopup* popup = nullptr;
  runner.StepUntil(
      [&] {
        popup = dynamic_cast<PlayerInfoPopup*>(map->GetCurrentPopup());
        return popup != nullptr;
      },
      120);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->tabSystemController->tabs.size(), app::PlayerInfoTabs().size());
  EXPECT_EQ(popup->tabSystemController->currentTab, 0);
  ASSERT_NE(popup->panels[0].Get(), nullptr);
  EXPECT_TRUE(popup->panels[0]->gameObject()->activeInHierarchy());
  runner.Step(30);
  Tap(Centre(popup->gameObject()->transform().Find("OKButton")->gameObject()));
  runner.Step(60);
  EXPECT_EQ(map->GetCurrentPopup(), nullptr);
  EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::PLAYER_INFO_REWARD_COUNT, -1), 4);
}

}  // namespace

namespace {

// An invitation link handled while the map runs pays the invited player and shows the reward and
// the alert on the map.
TEST_F(LevelMapFlow, AnInvitationHandledOnTheMapShowsItsRewardThere) {
  Values::SetTriggered("finish_intro");
  TempDir dir;
  std::string inviterId, playerId;
  auto inviterCloud = SignedInCloud(runner, pf::cloud::MakeEmbeddedTransport(dir.path.string()), &inviterId);
  auto playerCloud = SignedInCloud(runner, pf::cloud::MakeEmbeddedTransport(dir.path.string()), &playerId);
  {
    // The inviter's own document, written from the inviter's account.
    auto* inviterStore = pf::GameObject::Create("InviterStore")->AddComponent<Orvik::FireStoreManager>();
    inviterStore->SetCloud(inviterCloud);
    inviterStore->Init();
    auto written = inviterStore->SetUserProfileAsync(inviterId, Orvik::FirestoreUserData(Orvik::FirestoreUserData::Ids{}));
    ASSERT_TRUE(StepUntilReal(runner, [&] { return written.IsDone(); }));
    ASSERT_TRUE(written.Succeeded());
    pf::DestroyImmediate(inviterStore->gameObject());
  }
  BackendClient::Use(GameContext::Of(runner.engine()), playerCloud);
  LevelScreen* map = OpenMapAt(2);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->GetCurrentPopup(), nullptr);
  ItemManager* items = ItemManager::Instance();
  ASSERT_NE(items, nullptr);
  const int gems = items->GetDiamondNum();

  app::StartBackend("https://pellmora.game/?invitedby=" + inviterId);
  OrvikStat::SetTrimmedUid(playerId);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return map->CurrentPopups.size() >= 2; }));
  EXPECT_EQ(BaseScreen::Current(), map);
  EXPECT_EQ(items->GetDiamondNum(), gems + FirebaseBackend::kInvitedRewardGems);
  ASSERT_EQ(map->CurrentPopups.size(), 2u);  // the reward, and the alert above it
  EXPECT_NE(map->CurrentPopups[0]->GetComponent<ObtainItemPopup>(), nullptr);
  EXPECT_NE(map->CurrentPopups[1]->GetComponent<AlertPopup>(), nullptr);
  EXPECT_TRUE(map->CurrentPopups[1]->activeInHierarchy());
}

}  // namespace

namespace {

// The map's challenge button opens the challenge popup with a button per challenge level; its
// start button plays a challenge run from challenge level 1, and winning that level writes the
// challenge's current level, which the popup's buttons show.
TEST_F(LevelMapFlow, TheMapsChallengeButtonOpensThePopupWhoseStartPlaysChallengeLevelOne) {
  // The first level's lesson was told on the main map before: the run plays on by itself.
  ProgressionSaves::StoryFinished("Level1Intro").Set(1);
  LevelScreen* map = OpenMapAt(2);
  ASSERT_NE(map, nullptr);
  pf::GameObject* entry = Under(map->Canvas->gameObject(), app::kChallengeButton);
  ASSERT_NE(entry, nullptr);
  Tap(Centre(entry));
  PellmoraKit::ChallengeLevelPopup* popup = nullptr;
  ASSERT_TRUE(runner.StepUntil(
      [&] { return (popup = dynamic_cast<PellmoraKit::ChallengeLevelPopup*>(map->GetCurrentPopup())) != nullptr; }, 60));
  runner.Step(40);
  auto catalogue = PellmoraKit::ChallengeLevelSystem::Load();
  ASSERT_NE(catalogue, nullptr);
  std::vector<PellmoraKit::ChallengeLevelButton*> buttons = popup->Buttons();
  ASSERT_EQ(static_cast<int>(buttons.size()), catalogue->LevelCount());
  EXPECT_EQ(buttons[0]->GetState(), PellmoraKit::ChallengeLevelButton::State::Current);
  EXPECT_EQ(buttons[1]->GetState(), PellmoraKit::ChallengeLevelButton::State::Locked);

  Tap(Centre(popup->GetStartChallengeButtonObj()));
  PellmoraKit::GameScreen* game = nullptr;
  ASSERT_TRUE(runner.StepUntil([&] { return (game = dynamic_cast<PellmoraKit::GameScreen*>(BaseScreen::Current())); },
                               600));
  EXPECT_EQ(ProgressSaves::LastSelectedPackage().Get(), "Challenge");
  ASSERT_TRUE(runner.StepUntil([&] { return game->GetLevelInfo() != nullptr; }, 120));
  EXPECT_EQ(game->gameType(), GameType::Challenge);
  EXPECT_EQ(game->CompleteChallengeNum(), 0);
  auto first = PellmoraKit::FileUtils::LoadLevel("Challenge/" + catalogue->GetLevelName(1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(game->GetLevelInfo()->Number, first->Number);
  EXPECT_EQ(game->GetLevelInfo()->Star3Score, first->Star3Score);
  EXPECT_EQ(game->GetLevelInfo()->BackgroundSprite, first->BackgroundSprite);
  EXPECT_EQ(game->GetLevelInfo()->NumBubbles, first->NumBubbles);

  // Played by itself, the first level is won and the run goes on to the second.
  ASSERT_TRUE(runner.StepUntil([&] { return game->CompleteChallengeNum() == 1; }, 60 * 240));
  EXPECT_EQ(PellmoraKit::ChallengeSaves::CurrentLevel(), 2);
  EXPECT_GE(PellmoraKit::ChallengeSaves::Stars(1).Get(), 1);
  EXPECT_FALSE(pf::PlayerPrefs::HasKey(LevelSaves::Stars(1).key()));
}

TEST_F(LevelMapFlow, TheResumeChainsRateUsPromptRewardsTheReturnFromTheStoreOnceAndNeverComesBack) {
  std::vector<std::string> opened;
  pf::Desktop::SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  Values::SetTriggered("finish_intro");
  ProgressSaves::NextLevel().Set(13);
  ProgressSaves::LastSelectedLevel().Set(12);
  SceneSaves::PreviousScene().Set("GameScreen");  // back from a level, not from the title
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kLevelScene));
  LikeUsPopup* rateUs = nullptr;
  runner.StepUntil(
      [&] {
        LevelScreen* map = Map();
        Popup* front = map ? map->GetCurrentPopup() : nullptr;
        rateUs = dynamic_cast<LikeUsPopup*>(front);
        if (front && !rateUs && !front->IsClosing()) front->Close();
        return rateUs != nullptr;
      },
      1200);
  ASSERT_NE(rateUs, nullptr);
  ItemManager* items = ItemManager::Instance();
  const int gems = items->GetDiamondNum();
  rateUs->gameObject()->FindChild("LikeButton")->GetComponent<pf::Button>()->Press();
  EXPECT_EQ(opened, std::vector<std::string>{VersionChecker::StorePageUrl()});
  EXPECT_EQ(items->GetDiamondNum(), gems);
  // The store takes the focus; coming back closes the prompt with the map's reward, once.
  runner.engine().SetPaused(true);
  runner.engine().SetPaused(false);
  runner.engine().SetPaused(true);
  runner.engine().SetPaused(false);
  runner.Step(5);
  EXPECT_EQ(items->GetDiamondNum(), gems + 5);
  EXPECT_NE(dynamic_cast<AlertPopup*>(Map()->GetCurrentPopup()), nullptr);

  // Rated: the map never offers it again.
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kLevelScene));
  bool offered = false;
  runner.StepUntil(
      [&] {
        LevelScreen* map = Map();
        Popup* front = map ? map->GetCurrentPopup() : nullptr;
        offered = offered || dynamic_cast<LikeUsPopup*>(front);
        if (front && !dynamic_cast<PellmoraKit::StartGamePopup*>(front) && !front->IsClosing()) front->Close();
        return dynamic_cast<PellmoraKit::StartGamePopup*>(front) != nullptr;
      },
      1200);
  EXPECT_FALSE(offered);
  pf::Desktop::SetUrlOpener({});
}

}  // namespace

namespace {

// The map's leaderboard button opens today's leaderboards: the levels list asks the back-end once
// and shows the leaders, the higher-ranked player and the player's own row, counting down to the
// regional midnight; a prize cell opens the prize brackets; the challenge tab asks for its own
// board; closing the popup stops the countdown.
TEST_F(LevelMapFlow, TheMapsLeaderboardButtonOpensTodaysListsWithThePlayersOwnRow) {
  auto service = std::make_shared<RecordingTransport>();
  service->SetScript([](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
    if (r.path.find("/casual_games/get_leaderboard") == std::string::npos) return std::nullopt;
    std::string leaders;
    for (int rank = 1; rank <= 3; ++rank)
      leaders += (rank > 1 ? "," : "") + std::string(R"({"nickname":"P)") + std::to_string(rank) +
                 R"(_Fox","rank":)" + std::to_string(rank) + R"(,"score":)" + std::to_string(10 - rank) +
                 R"(,"user_id":)" + std::to_string(rank) + "}";
    return Answer(200, R"({"status":"success","leaders":[)" + leaders +
                           R"(],"higher_ranked_user":{"nickname":"P4_Cat","rank":4,"score":6,"user_id":4},)"
                           R"("current_user":{"nickname":"Me_Fox","rank":5,"score":5,"user_id":77}})");
  });
  LevelScreen* map = OpenMapAt(2);
  ASSERT_NE(map, nullptr);
  OrvikStat* stat = OrvikStat::Instance();
  stat->SetCloud(std::make_shared<pf::cloud::Cloud>(service));
  stat->country = OrvikStat::Country::JP;
  stat->uid = "uid=77:t";
  OrvikStat::SetTrimmedUid("77");

  pf::GameObject* entry = Under(map->Canvas->gameObject(), app::kLeaderboardButton);
  ASSERT_NE(entry, nullptr);
  Tap(Centre(entry));
  LeaderboardPopup* popup = nullptr;
  ASSERT_TRUE(runner.StepUntil(
      [&] { return (popup = dynamic_cast<LeaderboardPopup*>(map->GetCurrentPopup())) != nullptr; }, 60));
  TabSystemController* tabs = popup->leaderboardPanel->tabsystemController.Get();
  auto* levels = tabs->tabs[0].tabViewObj->GetComponent<LeaderBoardRenderer>();
  auto* challenge = tabs->tabs[1].tabViewObj->GetComponent<LeaderBoardRenderer>();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return levels->leaderboardEntryDatas.size() == 5; }));
  EXPECT_EQ(levels->currentUserEntryIdx, 4);
  runner.Step(30);
  const std::string clock = levels->remainTimeToResetText->text;
  ASSERT_EQ(clock.size(), 8u) << clock;
  EXPECT_EQ(clock[2], ':');
  EXPECT_TRUE(levels->timeCountingTask);
  std::vector<LeaderboardEntryRenderer*> rows = levels->mVerticalDynamicScroll.objectPool.GetAllWithState(true);
  ASSERT_EQ(rows.size(), 5u);
  for (LeaderboardEntryRenderer* row : rows) EXPECT_EQ(row->glowObj->activeSelf(), row->userId == "77");

  // The first row's prize cell: the shipped brackets.
  LeaderboardEntryRenderer* first = *std::min_element(rows.begin(), rows.end(), [](auto* x, auto* y) {
    return x->CurrentIndex() < y->CurrentIndex();
  });
  ASSERT_TRUE(first->rewardPanelRenderer->gameObject()->activeInHierarchy());
  Tap(Centre(first->rewardPanelRenderer->gameObject()));
  RankRewardPopup* prizes = nullptr;
  ASSERT_TRUE(runner.StepUntil(
      [&] { return (prizes = dynamic_cast<RankRewardPopup*>(map->GetCurrentPopup())) != nullptr; }, 60));
  EXPECT_EQ(prizes->prizeDescriptionsHolderT->ChildCount(),
            static_cast<int>(LeaderboardRewardSystem::Shipped().leaderboardRewards.size()));
  prizes->Close();
  runner.Step(40);

  tabs->TabButtonOnClick(1);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return challenge->leaderboardEntryDatas.size() == 5; }));
  EXPECT_EQ(service->To("/casual_games/get_leaderboard").size(), 2u);
  TimeManager::TaskHandle countdown = challenge->timeCountingTask;
  ASSERT_TRUE(countdown);
  popup->Close();
  const auto& tasks = TimeManager::Instance()->timeCountingTasks;
  EXPECT_EQ(std::find(tasks.begin(), tasks.end(), countdown), tasks.end());
}

}  // namespace

namespace {

// The map's notice button carries the mail badge; it opens the notice popup with the mailbox,
// where a mail's detail claims its coins once.
TEST_F(LevelMapFlow, TheNoticeButtonOpensTheMailboxWhereAMailsCoinsAreClaimedOnce) {
  TempDir dir;
  std::string playerId;
  auto playerCloud = SignedInCloud(runner, pf::cloud::MakeEmbeddedTransport(dir.path.string()), &playerId);
  BackendClient::Use(GameContext::Of(runner.engine()), playerCloud);
  OrvikStat::SetTrimmedUid(playerId);
  const std::string users = Orvik::FireStoreManager::CountryName(RegionSaves::Country().Get()) +
                            (Values::IsReleaseVersion ? "_users" : "_temp_users");
  FirestoreMail mail;
  mail.Title = FirestoreMail::Texts{{"English", "A gift"}, {"Japanese", "A gift"}, {"Chinese", "A gift"}};
  mail.Rewards = std::vector<FirestoreReward>{{"Coin", -1, 100}};
  mail.Date = Orvik::Timestamp::Now();
  bool added = false;
  pf::cloud::DocumentStore(*playerCloud)
      .Add(users + "/" + playerId + "/mails", mail.ToFields(), [&](const std::string&, const std::string& e) {
        EXPECT_EQ(e, "");
        added = true;
      });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return added; }));

  LevelScreen* map = OpenMapAt(2);
  ASSERT_NE(map, nullptr);
  // The back-end start-up started the mailbox, and the badge counts the mail.
  pf::GameObject* button = Under(map->Canvas->gameObject(), app::kNoticeButton);
  ASSERT_NE(button, nullptr);
  auto* badge = dynamic_cast<RewardIndicator*>(button->GetComponent<NoticeButton>()->rewardIndicator.Get());
  ASSERT_NE(badge, nullptr);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return badge->rewardCount == 1; }));
  const int coins = ItemManager::Instance()->GetCoinNum();

  Tap(Centre(button));
  NoticePopup* notice = nullptr;
  ASSERT_TRUE(runner.StepUntil([&] { return (notice = dynamic_cast<NoticePopup*>(map->GetCurrentPopup())) != nullptr; }, 60));
  runner.Step(30);
  MailboxPanel* panel = notice->GetComponentInChildren<MailboxPanel>();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return panel->firestoreMails.size() == 1; }));
  runner.Step(2);
  auto* row = panel->mailsHolderT->GetComponentInChildren<MailEntryRenderer>();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->mailTitleText->text, "A gift");
  EXPECT_TRUE(row->rewardIndicatorObj->activeSelf());
  Tap(Centre(row->gameObject()));
  MailDetailPopup* detail = nullptr;
  ASSERT_TRUE(runner.StepUntil([&] { return (detail = dynamic_cast<MailDetailPopup*>(map->GetCurrentPopup())) != nullptr; }, 60));
  runner.Step(30);
  pf::GameObject* claim = Under(detail->gameObject(), "ClaimButton");
  ASSERT_NE(claim, nullptr);
  Tap(Centre(claim));
  Tap(Centre(claim));  // a second press while the claim is on its way
  ASSERT_TRUE(StepUntilReal(runner, [&] { return ItemManager::Instance()->GetCoinNum() != coins; }));
  ASSERT_TRUE(StepUntilReal(runner, [&] { return dynamic_cast<IRewardListPopup*>(map->GetCurrentPopup()) != nullptr; }));
  EXPECT_EQ(ItemManager::Instance()->GetCoinNum(), coins + 100);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return badge->rewardCount == 0; }));
  StepFor(runner, 0.5);
  EXPECT_EQ(ItemManager::Instance()->GetCoinNum(), coins + 100);
  OrvikStat::ClearTrimmedUid();
}

}  // namespace

namespace {

// The map's debug button opens the debug menu in a developer build, whose level setter moves the
// map's next level; the developer key J writes the data dump. With the release flag set the button
// is hidden.
TEST_F(LevelMapFlow, TheDebugButtonOpensTheDebugMenuWhoseLevelSetterWorksAndJDumpsTheData) {
  for (const bool release : {true, false}) {
    GameContext::Of(runner.engine()).Own<BuildFlags>().releaseVersion = release;
    LevelScreen* map = OpenMapAt(3);
    ASSERT_NE(map, nullptr);
    pf::GameObject* button = Under(map->Canvas->gameObject(), "DebugButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->activeInHierarchy(), !release);
    if (release) continue;

    Tap(Centre(button));
    PellmoraKit::DebugPopup* menu = nullptr;
    ASSERT_TRUE(runner.StepUntil(
        [&] { return (menu = dynamic_cast<PellmoraKit::DebugPopup*>(map->GetCurrentPopup())) != nullptr; }, 60));
    runner.Step(30);
    Under(menu->gameObject(), "LevelField")->GetComponent<pf::InputField>()->SetText("12");
    Tap(Centre(Under(menu->gameObject(), "Set level")));
    EXPECT_EQ(ProgressSaves::NextLevel().Get(), 12);
    EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::PASSED_LEVEL_NUM, 0), 11);
    EXPECT_EQ(ProgressSaves::LastSelectedLevel().Get(), 11);
    runner.Step(20);
    auto* alert = dynamic_cast<AlertPopup*>(map->GetCurrentPopup());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->textLabel->text, "passed level: 12");

    pf::Log::ClearCaptured();
    runner.Key(pf::KeyCode::J);
    runner.Step(2);
    std::vector<std::string> lines;
    for (const pf::LogLine& line : pf::Log::Captured()) lines.push_back(line.text);
    const auto at = std::find(lines.begin(), lines.end(), "Player Data : ");
    ASSERT_NE(at, lines.end());
    ASSERT_GE(lines.end() - at, 4);
    EXPECT_EQ(at[1].rfind("{\"gameStatistics\":", 0), 0u) << at[1];
    EXPECT_EQ(at[2], "Game Statistics : ");
    EXPECT_EQ(at[3].rfind("{\"preferenceKeyValuePairs\":", 0), 0u) << at[3];
    EXPECT_NE(at[3].find("\"key\":\"passed_level_num\",\"typeStr\":\"System.Int32\",\"valueStr\":\"11\""), std::string::npos);

    // The menu's scene buttons reach the chess-puzzle tools too (this fixture's game started with
    // the release flag set, so it registered no developer scene to load).
    for (const char* scene : {app::kPackageViewScene, app::kChessEditorScene, app::kDebugDrawScene})
      EXPECT_NE(Under(menu->gameObject(), scene), nullptr) << scene;
  }
}

}  // namespace
