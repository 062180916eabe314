// The challenge catalogue, the challenge popup's best score and milestones, and the numbered
// challenge buttons, which read the challenge progress and never the main levels' keys.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "economy/balances.h"
#include "economy/item_manager.h"
#include "economy/ui/buy_lives_popup.h"
#include "economy/ui/economy_ui.h"
#include "economy/ui/reward_views.h"
#include "economy/ui/rewarded_progress_bar.h"
#include "foundation/level_saves.h"
#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "game/board/level_info.h"
#include "game/popups/game_popups.h"
#include "game/popups/level_start_popups.h"
#include "online/firebase_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "progression/challenge/challenge_level_popup.h"
#include "progression/challenge/challenge_level_system.h"
#include "support/temp_dir.h"
#include "ui/popups/alert_popup.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

namespace {

using PellmoraKit::ChallengeLevelButton;
using PellmoraKit::ChallengeLevelPopup;
using PellmoraKit::ChallengeLevelSystem;
using PellmoraKit::ChallengeSaves;
using State = ChallengeLevelButton::State;

// Entry n - 1 of the list holds level n, so Catalogue(3) yields "Challenge1" to "Challenge3" with
// empty descriptions, and Catalogue(0) an empty list. The names are predictable so that tests can
// compare them literally.
std::shared_ptr<ChallengeLevelSystem> Catalogue(int count) {
  auto system = std::make_shared<ChallengeLevelSystem>();
  for (int n = 1; n <= count; ++n) system->levelAnnotations.push_back({"Challenge" + std::to_string(n), ""});
  return system;
}

// Matches a substring of any captured line, whatever its log level. Lines stay captured until
// ClearCaptured is called, so a hit may stem from an earlier step unless the text is specific or
// the capture was cleared first.
bool Logged(const std::string& part) {
  for (const auto& line : pf::Log::Captured())
    if (line.text.find(part) != std::string::npos) return true;
  return false;
}

// Level numbers count from one. With three entries, 0 and 4 are the nearest numbers outside the
// range, and both give an empty string rather than a failure. The default-constructed system
// covers the empty list, where even level 1 has no name.
TEST(ChallengeCatalogueTest, GetLevelNameGivesTheEntryAndEmptyOutsideTheList) {
  auto system = Catalogue(3);
  const std::pair<int, std::string> cases[] = {{-1, ""}, {0, ""}, {1, "Challenge1"}, {3, "Challenge3"}, {4, ""}};
  for (const auto& [index, name] : cases) EXPECT_EQ(system->GetLevelName(index), name) << index;
  EXPECT_EQ(ChallengeLevelSystem().GetLevelName(1), "");
}

// The catalogue's entries are {levelName, levelDescription} or bare names; an entry without a
// name, or a file without the list, is refused as a whole with a line naming why.
TEST(ChallengeCatalogueTest, LoadReadsBothEntryFormsAndRefusesABrokenCatalogue) {
  struct Case {
    const char* text;
    // No value means that the catalogue must be refused; an empty vector means a valid catalogue
    // with no levels. The second case depends on this difference: an empty levelAnnotations list
    // loads, while a missing one does not.
    std::optional<std::vector<std::string>> names;
    const char* logged;
  };
  // The entry number in the message counts from one. In the third case "A" is good and the second
  // entry lacks a name, so "entry 2" is expected and the good first entry does not save the file.
  const Case cases[] = {
      {R"({"levelAnnotations": [{"levelName": "A", "levelDescription": "first"}, "B"]})",
       std::vector<std::string>{"A", "B"}, ""},
      {R"({"levelAnnotations": []})", std::vector<std::string>{}, ""},
      {R"({"levelAnnotations": [{"levelName": "A"}, {"levelDescription": "no name"}]})", std::nullopt,
       "entry 2 has no level name"},
      {R"({"levelAnnotations": [3]})", std::nullopt, "entry 1 has no level name"},
      {R"({"levels": []})", std::nullopt, "no list levelAnnotations"},
      {R"(not json)", std::nullopt, "no list levelAnnotations"},
  };
  pf::Log::SetQuiet(true);
  TempDir dir;
  std::filesystem::create_directories(dir.path / "Configuration");
  // The asset root is global to the process. It is kept here and put back at the end, since other
  // tests load shipped assets through it.
  const std::string root = pf::Resources::AssetRoot();
  pf::Resources::SetAssetRoot(dir.path.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Without clearing for each case, the last case would pass on the line left by the one before
    // it, as both expect the same message.
    pf::Log::ClearCaptured();
    // The same file is overwritten for each case, so Load has to read it afresh every time. Load
    // takes the path without ".json".
    WriteBytes(dir / "Configuration/Challenges.json", c.text);
    auto system = ChallengeLevelSystem::Load("Configuration/Challenges");
    if (!c.names) {
      EXPECT_EQ(system, nullptr);
      EXPECT_TRUE(Logged(c.logged));
      continue;
    }
    ASSERT_NE(system, nullptr);
    std::vector<std::string> names;
    // Reads the names back through LevelCount and the one-based GetLevelName, so the count and the
    // order are both checked against the expected list.
    for (int n = 1; n <= system->LevelCount(); ++n) names.push_back(system->GetLevelName(n));
    EXPECT_EQ(names, *c.names);
  }
  EXPECT_EQ(ChallengeLevelSystem::Load("Configuration/Missing"), nullptr);
  // The capture still holds lines from the loop above, but this text names a path that only the
  // call just made has used.
  EXPECT_TRUE(Logged("Configuration/Missing.json is missing"));
  pf::Resources::SetAssetRoot(root);
}

// A win moves the current level one past the highest level won, never back, and keeps each
// level's best stars (at least one) under the challenge's own keys.
TEST(ChallengeSavesTest, AWinWritesTheCurrentLevelAndTheBestStars) {
  // Replacing the store keeps progress saved by other tests out of the checks below, which begin
  // with the answer for a player who has no saved challenge level.
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  EXPECT_EQ(ChallengeSaves::NextLevel().key(), "ChallengeNextLevel");
  EXPECT_EQ(ChallengeSaves::CurrentLevel(), 1);
  struct Win {
    int level, stars;
    int current;                  // after the win
    std::vector<int> savedStars;  // of levels 1..n after it
  };
  // The rows build on each other in one store, so their order matters. Level 2 won with 0 stars is
  // saved as 1; replaying level 1 with 1 star keeps its 2 and leaves the current level at 3; 9
  // stars on level 3 are capped to 3; the last row raises level 2 from 1 to 2 without moving the
  // current level from 4.
  const Win wins[] = {
      {1, 2, 2, {2}},        {2, 0, 3, {2, 1}},    {1, 1, 3, {2, 1}},
      {1, 3, 3, {3, 1}},     {3, 9, 4, {3, 1, 3}}, {2, 2, 4, {3, 2, 3}},
  };
  for (const Win& w : wins) {
    SCOPED_TRACE(testing::Message() << "level " << w.level << ", stars " << w.stars);
    ChallengeSaves::RecordWin(w.level, w.stars);
    EXPECT_EQ(ChallengeSaves::CurrentLevel(), w.current);
    for (size_t i = 0; i < w.savedStars.size(); ++i)
      EXPECT_EQ(ChallengeSaves::Stars(static_cast<int>(i) + 1).Get(), w.savedStars[i]) << "level " << i + 1;
  }
  // Nothing of the main levels is touched.
  EXPECT_FALSE(pf::PlayerPrefs::HasKey(LevelSaves::Stars(1).key()));
  EXPECT_FALSE(ProgressSaves::NextLevel().Exists());
}

TEST(ChallengeMilestoneTest, AMilestoneOpensAtItsBestScoreOnceAndTheBarIsOnThirtyLevels) {
  struct Case {
    int highScore;
    std::vector<bool> claimed;    // of the milestones at 5, 10 and 20
    std::vector<bool> available;
    float ratio;
  };
  // These thresholds are the test's own, not the shipped milestones. Both functions under test are
  // static, so no popup or saved data is needed.
  const std::vector<float> segments = {5, 10, 20};
  // A milestone is available when the best score is at least its threshold and it is unclaimed. A
  // score of 12 opens 5 and 10 but not 20, and a score of exactly 20 opens the last one. Claiming
  // 5 closes only that milestone. The bar shows score / 30, so 12 gives 0.4, and 45 is held at 1.
  const Case cases[] = {
      {0, {false, false, false}, {false, false, false}, 0},
      {12, {false, false, false}, {true, true, false}, 0.4f},
      {12, {true, false, false}, {false, true, false}, 0.4f},
      {20, {false, false, false}, {true, true, true}, 20.f / 30},
      {45, {true, true, false}, {false, false, true}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.highScore);
    for (size_t k = 0; k < segments.size(); ++k)
      EXPECT_EQ(ChallengeLevelPopup::IsMilestoneAvailable(segments[k], c.highScore, c.claimed[k]), c.available[k])
          << "milestone " << k;
    EXPECT_FLOAT_EQ(ChallengeLevelPopup::BarRatio(c.highScore), c.ratio);
  }
}

// ---- The popup on a screen ----

class ChallengePopupTest : public ::testing::Test {
 protected:
  // Registers the popup templates before calling InitPopupPrefabDict, which is called directly
  // instead of waiting for time to pass on the runner. The screen shares its object with the
  // canvas and is given that canvas by hand, and one frame runs before a test opens anything.
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
    StandardPopups::RegisterTemplates();
    EconomyUi::RegisterTemplates();
    PellmoraKit::GamePopups::RegisterTemplates();
    ChallengeLevelPopup::RegisterTemplate();
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    pf::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    canvasObject->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
    screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvasObject->GetComponent<pf::Canvas>();
    runner.Step();
  }

  // The callback sets the catalogue before Init, so the buttons are built for the given number of
  // levels instead of the shipped list. Saved progress has to be written before this call to show
  // in the popup. The 40 frames let the opening finish; the result can be null, so callers check
  // it first.
  ChallengeLevelPopup* Open(int levels) {
    ChallengeLevelPopup* popup = screen->OpenPopup<ChallengeLevelPopup>(ChallengeLevelPopup::kKey, [levels](ChallengeLevelPopup* p) {
      p->levelSystem = Catalogue(levels);
      p->Init();
    });
    runner.Step(40);
    return popup;
  }
  // Gives null both when no popup is open and when the front one lacks a T, so a single non-null
  // check proves that the expected kind of popup is in front.
  template <class T>
  T* Front() const {
    Popup* popup = screen->GetCurrentPopup();
    return popup ? popup->gameObject()->GetComponent<T>() : nullptr;
  }
  // A star counts only if it exists, is active and carries the yellow sprite. A hidden star, or a
  // visible one with another sprite, counts as not earned.
  static int ColouredStars(const ChallengeLevelButton& b) {
    int n = 0;
    for (const auto& star : {b.star1, b.star2, b.star3})
      if (star && star->gameObject()->activeSelf() && star->sprite == b.yellowStarSprite) ++n;
    return n;
  }

  pf::HeadlessRunner runner;
  ItemManager* items = nullptr;
  // Not owned by the fixture: the screen belongs to the canvas object made in SetUp.
  BaseScreen* screen = nullptr;
};

// The popup shows the saved best run in its text and on the bar (12 of 30), opens the shipped
// milestones it reaches, and pays a milestone once: its reward and its claimed flag together.
TEST_F(ChallengePopupTest, TheBestScoreFillsTheBarAndEachReachedMilestonePaysOnce) {
  ProgressSaves::ChallengeLevelHighScore().Set(12);
  ChallengeLevelPopup* popup = Open(30);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->highScoreText->text, "Best run: 12 levels");
  Orvik::UI::RewardedProgressBar* bar = popup->rewardedProgressBar.Get();
  ASSERT_NE(bar, nullptr);
  // The 30 is the bar's fixed scale, not the 30 levels passed to Open: BarRatio gives the same 0.4
  // for 12 with no catalogue at all.
  EXPECT_NEAR(bar->mask->fillAmount, 12.f / 30, 1e-4);
  // The loop below indexes the renderers by segment, so the two lists must match in length before
  // it runs.
  ASSERT_EQ(bar->segmentRewardRenderers.size(), bar->segments.size());
  for (size_t k = 0; k < bar->segments.size(); ++k)
    EXPECT_EQ(bar->segmentRewardRenderers[k]->glowObj->activeSelf(), bar->segments[k] <= 12) << "milestone " << k;

  const IapPack::IapReward first = bar->rewards[0];
  // The payment is measured in coins below, so the test needs the first shipped milestone to
  // reward coins and stops here if it does not.
  ASSERT_EQ(first.entityType, EntityType::Coin);
  // Comparing with the balance before the press makes the test independent of how many coins a new
  // player starts with.
  const int coins = CoinsSystem::Instance().Get();
  bar->segmentRewardRenderers[0]->rewardButton->Press();
  runner.Step(20);
  EXPECT_EQ(CoinsSystem::Instance().Get(), coins + first.amount);
  EXPECT_EQ(ChallengeSaves::RewardClaimed(0).Get(), 1);
  auto* obtained = Front<ObtainItemPopup>();
  ASSERT_NE(obtained, nullptr);
  EXPECT_EQ(obtained->descriptionText->text, Translations::Translate("ChallengeRewardObtainedDescription"));
  obtained->Close();
  runner.Step(40);
  // A second press on the milestone already claimed. The coin check after the next press covers
  // both: the balance must still be up by one reward only.
  bar->segmentRewardRenderers[0]->rewardButton->Press();
  // A milestone not reached pays nothing.
  const size_t last = bar->segments.size() - 1;
  bar->segmentRewardRenderers[last]->rewardButton->Press();
  runner.Step(20);
  EXPECT_EQ(CoinsSystem::Instance().Get(), coins + first.amount);
  // The claimed flag is checked as well as the coins, since a reward of another kind would leave
  // the coin balance unchanged.
  EXPECT_EQ(ChallengeSaves::RewardClaimed(static_cast<int>(last)).Get(), 0);

  // Reopened, the claimed milestone shows claimed and stays closed.
  popup->Close();
  runner.Step(40);
  // A new popup has to take the claimed state from the saves. The earlier bar pointer belongs to
  // the closed popup, so the bar is reached through the new one from here on.
  popup = Open(30);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->rewardedProgressBar->segmentRewardRenderers[0]->rewardGottenIndicatorObj->activeSelf());
  EXPECT_FALSE(popup->rewardedProgressBar->segmentRewardRenderers[0]->glowObj->activeSelf());
}

// One button per challenge level of the catalogue; their states and stars come from the
// challenge's own current level and stars, whatever the main levels' progress says.
TEST_F(ChallengePopupTest, TheButtonsShowTheChallengeProgressNotTheMainLevels) {
  struct Case {
    std::optional<int> nextLevel;  // the saved "ChallengeNextLevel"
    std::vector<int> stars;        // saved challenge stars of levels 1..
    std::vector<State> states;     // of buttons 1..5
    std::vector<int> coloured;     // stars coloured on buttons 1..5
  };
  // With next level 4, buttons 1 to 3 are played, 4 is current and 5 is locked. A saved 0 acts
  // like no saved value and makes level 1 current. Next level 6 lies past the five levels, so all
  // five are played and none is current.
  const Case cases[] = {
      {std::nullopt, {}, {State::Current, State::Locked, State::Locked, State::Locked, State::Locked}, {0, 0, 0, 0, 0}},
      {0, {}, {State::Current, State::Locked, State::Locked, State::Locked, State::Locked}, {0, 0, 0, 0, 0}},
      {4, {1, 2, 3}, {State::Played, State::Played, State::Played, State::Current, State::Locked}, {1, 2, 3, 0, 0}},
      {6, {2, 3, 1, 3, 1}, {State::Played, State::Played, State::Played, State::Played, State::Played}, {2, 3, 1, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "next level " << c.nextLevel.value_or(-1));
    // The first case saves no next level and relies on the key being absent; clearing also keeps
    // one case's stars out of the next.
    pf::PlayerPrefs::DeleteAll();
    // The main levels stand elsewhere: far on, with other stars.
    ProgressSaves::NextLevel().Set(40);
    // Gives the main levels 3, 1, 3, 1, 3 stars, a pattern that no case expects. Together with
    // next level 40, a button reading the main keys would show the wrong stars, and the locked
    // ones would show as played.
    for (int n = 1; n <= 5; ++n) LevelSaves::Stars(n).Set(n % 2 == 0 ? 1 : 3);
    if (c.nextLevel) ChallengeSaves::NextLevel().Set(*c.nextLevel);
    for (size_t i = 0; i < c.stars.size(); ++i) ChallengeSaves::Stars(static_cast<int>(i) + 1).Set(c.stars[i]);
    ChallengeLevelPopup* popup = Open(5);
    ASSERT_NE(popup, nullptr);
    std::vector<ChallengeLevelButton*> buttons = popup->Buttons();
    ASSERT_EQ(buttons.size(), 5u);
    for (size_t i = 0; i < buttons.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "button " << i + 1);
      EXPECT_EQ(buttons[i]->NumLevel, static_cast<int>(i) + 1);
      EXPECT_EQ(buttons[i]->GetState(), c.states[i]);
      EXPECT_EQ(ColouredStars(*buttons[i]), c.coloured[i]);
      // The pink number marks the current level and the blue one a played level; a locked button
      // shows neither.
      EXPECT_EQ(buttons[i]->numLevelTextPink->gameObject()->activeSelf(), c.states[i] == State::Current);
      EXPECT_EQ(buttons[i]->numLevelTextBlue->gameObject()->activeSelf(), c.states[i] == State::Played);
    }
    popup->Close();
    runner.Step(40);
  }
}

// A numbered button opens its challenge level's start popup; a locked one nothing; without lives
// the lives shop; beyond the challenge catalogue the "level does not exist" alert.
TEST_F(ChallengePopupTest, ANumberedButtonStartsItsLevelOrSaysWhyNot) {
  // Makes levels 1 and 2 played, 3 current and 4 locked. The button list counts from zero, so
  // buttons[3] below is the locked one.
  ChallengeSaves::NextLevel().Set(3);
  ChallengeLevelPopup* popup = Open(4);
  ASSERT_NE(popup, nullptr);
  std::vector<ChallengeLevelButton*> buttons = popup->Buttons();
  ASSERT_EQ(buttons.size(), 4u);

  buttons[3]->OnButtonPressed();
  runner.Step(5);
  // Nothing may open over the challenge popup, so it must still be the one in front.
  EXPECT_EQ(Front<ChallengeLevelPopup>(), popup);

  // Level 2 is already played, which shows that a won level can be started again.
  buttons[1]->OnButtonPressed();
  runner.Step(20);
  auto* start = Front<PellmoraKit::StartGamePopup>();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->numLevel, 2);
  ASSERT_NE(start->CurrentLevel(), nullptr);
  EXPECT_EQ(start->CurrentLevel()->Number, 2);
  EXPECT_EQ(ProgressSaves::LastSelectedPackage().Get(), "Challenge");
  start->Close();
  runner.Step(40);

  // The catalogue shrank under the button.
  buttons[2]->levelSystem = Catalogue(2);
  buttons[2]->OnButtonPressed();
  runner.Step(20);
  auto* alert = Front<AlertPopup>();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->textLabel->text, Translations::Translate("LevelNotExistDescription"));
  alert->Close();
  runner.Step(40);

  // Done last, because the presses above need lives to get as far as the start popup and the
  // alert.
  pf::PlayerPrefs::SetInt(LivesSystem::KEY, 0);
  buttons[0]->OnButtonPressed();
  runner.Step(20);
  EXPECT_NE(Front<BuyLivesPopup>(), nullptr);
}

// The start button without lives opens the lives shop and starts no run.
TEST_F(ChallengePopupTest, TheStartButtonWithoutLivesOpensTheLivesShop) {
  pf::PlayerPrefs::SetInt(LivesSystem::KEY, 0);
  ChallengeLevelPopup* popup = Open(3);
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(popup->GetStartChallengeButtonObj(), nullptr);
  popup->GetStartChallengeButtonObj()->GetComponent<pf::Button>()->Press();
  runner.Step(20);
  EXPECT_NE(Front<BuyLivesPopup>(), nullptr);
  // Opening a level from a numbered button leaves "Challenge" in this key, so its absence shows
  // that the press stopped at the lives check before choosing a package.
  EXPECT_FALSE(ProgressSaves::LastSelectedPackage().Exists());
  EXPECT_TRUE(Logged("challenge button is pressed"));
}

}  // namespace
