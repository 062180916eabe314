// The win popup's rewards (first pass, difficult mode), its stars, the interstitial rule and the
// difficult-mode switch of the start popup, on small scenes with saved values in memory.
#include <gtest/gtest.h>

#include "economy/item_manager.h"
#include "foundation/values.h"
#include "game/popups/end_popups.h"
#include "game/popups/level_start_popups.h"
#include "game/screen/game_screen.h"
#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"

namespace {

using PellmoraKit::GameScreen;
using PellmoraKit::StartGamePopup;
using PellmoraKit::WinPopup;

// Each test plays the end of level 4, the level that Reset selects. The popups are bare components
// without their templates, so tests fill in the fields that the tested calls use.
class EndRewards : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    Reset();
  }
  // Fresh saved values and a fresh popup.
  void Reset() {
    // A new store drops the first-pass claim and the mode flag left by the case before. The
    // ItemManager is kept, which is why the tests compare differences in coins and diamonds, not
    // totals.
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, 4);
    popup = pf::CreateUIObject("WinPopup")->AddComponent<WinPopup>();
    popup->rewardItemsHolder = pf::CreateUIObject("Holder", popup->gameObject());
  }
  pf::HeadlessRunner runner;
  ItemManager* items = nullptr;
  WinPopup* popup = nullptr;
};

TEST_F(EndRewards, CoinsAreDoubledOnTheFirstPassAndRaisedInDifficultMode) {
  struct Case {
    bool passedBefore, elite;
    std::vector<std::string> labels;
    int coins, diamonds;
  };
  // Starting from 10 coins, a first pass doubles, difficult mode multiplies by 1.5, and both
  // together give 10 x 3 = 30. The second label is the single diamond that comes with a first
  // pass.
  const Case cases[] = {
      {false, true, {"x30", "x1"}, 30, 1},
      {false, false, {"x20", "x1"}, 20, 1},
      {true, true, {"x15"}, 15, 0},
      {true, false, {"x10"}, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.passedBefore ? "passed before" : "first pass") + (c.elite ? ", difficult" : ""));
    Reset();
    Values::SetTriggered(Values::GetLevelFirstPassRewardClaimedEntryName(4), c.passedBefore ? 1 : 0);
    Values::SetTriggered(Values::IS_ELITE_MODE, c.elite ? 1 : 0);
    // Read before the popup gets its rewards, so the differences below hold everything this case
    // granted.
    const int coins = items->GetCoinNum(), diamonds = items->GetDiamondNum();
    const std::vector<RewardPtr> rewards{std::make_shared<CoinReward>(10)};
    popup->SetRewards(rewards);
    popup->GainRewards(rewards);
    runner.StepUntil([&] { return !popup->IsCounting(); }, 300);
    EXPECT_EQ(popup->RewardLabels(), c.labels);
    EXPECT_EQ(items->GetCoinNum() - coins, c.coins);
    EXPECT_EQ(items->GetDiamondNum() - diamonds, c.diamonds);
    // Granting uses up the first pass, so a second grant without Reset would fall under the other
    // rule.
    EXPECT_FALSE(Values::IsFirstPass());
  }
}

// A panel counts up to what its grant gave, also where x 1.5 leaves a half that rounding to the
// nearest even number would take up (1.5, 7.5, 37.5) or down (4.5); the coins are saved before the
// count starts, and no number on the way is above them.
TEST_F(EndRewards, EachCoinPanelCountsToTheCoinsItGrants) {
  struct Case {
    int amount;
    bool passedBefore;
    int coins;
  };
  // Fractions are dropped: 7.5 gives 7 and 4.5 gives 4. The last case shows that the factors are
  // combined first: 7 x 3 = 21, whereas cutting 10.5 to 10 and then doubling would give 20.
  const Case cases[] = {
      {1, true, 1}, {5, true, 7}, {25, true, 37}, {3, true, 4}, {7, false, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.amount) + " coins" + (c.passedBefore ? "" : ", first pass"));
    Reset();
    Values::SetTriggered(Values::GetLevelFirstPassRewardClaimedEntryName(4), c.passedBefore ? 1 : 0);
    Values::SetTriggered(Values::IS_ELITE_MODE);
    const int coins = items->GetCoinNum();
    const std::vector<RewardPtr> rewards{std::make_shared<CoinReward>(c.amount)};
    popup->SetRewards(rewards);
    popup->GainRewards(rewards);
    ASSERT_FALSE(popup->RewardLabels().empty());
    runner.Step();
    // Makes sure the loop below runs at least once; if the count had already ended, its checks
    // would be skipped without notice.
    ASSERT_TRUE(popup->IsCounting());
    while (popup->IsCounting()) {
      // A kill now keeps every coin the panel is showing and will show.
      EXPECT_EQ(items->GetCoinNum() - coins, c.coins);
      // The label starts with an x, which has to be cut off before the number can be parsed.
      EXPECT_LE(std::stoi(popup->RewardLabels().front().substr(1)), c.coins);
      runner.Step();
    }
    EXPECT_EQ(popup->RewardLabels().front(), "x" + std::to_string(c.coins));
  }
}

TEST_F(EndRewards, DifficultModeStarsAreWrittenWhateverWasStored) {
  // A better result is stored first, so the test shows that 2 stars replace 3 and the higher value
  // is not kept.
  pf::PlayerPrefs::SetInt(Values::GetDifficultStarEntryName(4), 3);
  Values::SetTriggered(Values::IS_ELITE_MODE);
  popup->starImages = {pf::CreateUIObject("S1")->AddComponent<pf::UIImage>(),
                       pf::CreateUIObject("S2")->AddComponent<pf::UIImage>(),
                       pf::CreateUIObject("S3")->AddComponent<pf::UIImage>()};
  popup->SetStars(2);
  EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::GetDifficultStarEntryName(4), 0), 2);
  // Images are indexed from zero: with 2 stars the second image is lit and the third turns grey.
  EXPECT_EQ(popup->starImages[1]->color.r, 1.f);
  EXPECT_EQ(popup->starImages[2]->color.r, WinPopup::kGreyStar.r);
}

TEST_F(EndRewards, AnInterstitialIsDueOnlyAfterTheRemoteLevel) {
  auto* analytics = pf::GameObject::Create("Firebase")->AddComponent<FirebaseManager>();
  analytics->remoteConfig["no_ad_until_level"] = "20";
  analytics->remoteConfig["no_ad_until_level_potential_iap"] = "40";
  // The limit itself is still free of ads: level 20 shows none, level 21 is the first that does.
  EXPECT_FALSE(GameScreen::CheckPlayInterstitial(20));
  EXPECT_TRUE(GameScreen::CheckPlayInterstitial(21));
  // The flag swaps the limit of 20 for 40, so level 21, due a moment ago, no longer is.
  Values::SetTriggered("is_potential_iap_user");
  EXPECT_FALSE(GameScreen::CheckPlayInterstitial(21));
  EXPECT_TRUE(GameScreen::CheckPlayInterstitial(41));
}

TEST_F(EndRewards, TheStartPopupKeepsDifficultModeOnlyForThreeStarLevels) {
  struct Case {
    int nextLevel, stars;
    bool switchShown, eliteKept;
  };
  // The switch depends on next_level alone and appears from 71 on. The stored stars decide whether
  // the mode stays on: 3 keep it, 2 clear it.
  for (const Case& c : {Case{70, 3, false, true}, Case{71, 3, true, true}, Case{71, 2, true, false}}) {
    SCOPED_TRACE("next_level " + std::to_string(c.nextLevel) + ", stars " + std::to_string(c.stars));
    pf::PlayerPrefs::SetInt(Values::NEXT_LEVEL, c.nextLevel);
    pf::PlayerPrefs::SetInt(Values::GetLevelStarEntryName(4), c.stars);
    // Turned on again for each case, because the popup may have cleared it in the one before.
    Values::SetTriggered(Values::IS_ELITE_MODE);
    auto* start = pf::CreateUIObject("StartGamePopup")->AddComponent<StartGamePopup>();
    // The level and the option object are set before the first frame is stepped, since the results
    // are read right after that frame.
    start->numLevel = 4;
    start->gameOptionObj = pf::CreateUIObject("GameOption", start->gameObject());
    runner.Step();
    EXPECT_EQ(start->gameOptionObj->activeSelf(), c.switchShown);
    EXPECT_EQ(Values::IsTriggered(Values::IS_ELITE_MODE), c.eliteKept);
  }
}

}  // namespace
