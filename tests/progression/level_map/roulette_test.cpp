#include <gtest/gtest.h>

#include <cmath>

#include "foundation/player_saves.h"
#include "platform/core/json.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "progression/level_map/map_fixture.h"
#include "progression/level_map/map_saves.h"
#include "progression/level_map/roulette.h"
#include "progression/level_map/roulette_popup.h"

using pf::PlayerPrefs;
using Orvik::PellmoraRoulette;
using Orvik::Roulette;
using PellmoraKit::MapSaves;
using PellmoraKit::RouletteButtonRenderer;
using PellmoraKit::RouletteInfo;
using PellmoraKit::RoulettePopup;
using Prize = IapPack::IapReward;

namespace map_test {
namespace {

class RouletteTest : public MapFixture {
 protected:
  // A wheel whose pick is r, whatever the range.
  static void FixPick(Roulette& wheel, int r, std::vector<std::pair<int, int>>* ranges = nullptr) {
    wheel.randomRange = [r, ranges](int lo, int hi) {
      if (ranges) ranges->emplace_back(lo, hi);
      return r;
    };
  }
  static std::shared_ptr<RouletteInfo> Info(std::vector<int> weights, std::vector<Prize> rewards) {
    auto info = std::make_shared<RouletteInfo>();
    info->name = "TestRouletteInfo";
    info->weights = std::move(weights);
    info->rewards = std::move(rewards);
    return info;
  }
  RoulettePopup* OpenRoulette(const std::function<void(RoulettePopup*)>& init) {
    RoulettePopup* popup = screen->OpenPopup<RoulettePopup>("Popups/RoulettePopup", [&](RoulettePopup* p) {
      FixPick(*p->pellmoraRoulette, r);
      init(p);
    });
    runner.Step();
    return popup;
  }
  static float Angle(RoulettePopup* popup) { return popup->pellmoraRoulette->transform().localRotation(); }
  bool CloseShown(RoulettePopup* popup) const { return popup->GetCloseButton()->activeSelf(); }

  int r = 0;
};

// Weights [1, 0, 3]: r = 0 gives segment 0, r = 1, 2 or 3 segment 2; segment 1 never wins; the
// pick draws from [0, 4).
TEST_F(RouletteTest, TheWeightedPickFollowsTheRunningSums) {
  auto* wheel = pf::GameObject::Create("Wheel")->AddComponent<Roulette>();
  wheel->weights = {1, 0, 3};
  for (auto [pick, segment] : std::vector<std::pair<int, int>>{{0, 0}, {1, 2}, {2, 2}, {3, 2}}) {
    std::vector<std::pair<int, int>> ranges;
    FixPick(*wheel, pick, &ranges);
    EXPECT_EQ(wheel->GetRandomRewardIdx(), segment) << "r = " << pick;
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 4}}));
  }
  // Past the sum (a source that misbehaves) the last segment.
  EXPECT_EQ(Roulette::PickByWeight({1, 0, 3}, 9), 2);
}

// A spin turns segment k to the top after three extra clockwise turns in 5 s, slowing down at the
// end; a second press while it turns, or after the one allowed spin, does nothing.
TEST_F(RouletteTest, ASpinEndsOnItsSegmentAndASecondPressDoesNothing) {
  r = 5;
  RoulettePopup* popup = OpenRoulette([](RoulettePopup* p) {
    p->Init("AreaSpin", Info({1, 1, 1, 1, 1, 1, 1, 1}, std::vector<Prize>(8, Prize{EntityType::Coin, -1, 10})),
            true, false);
  });
  PellmoraRoulette* wheel = popup->pellmoraRoulette.Get();
  std::vector<int> results;
  int starts = 0;
  wheel->getRewardCallback.Add([&](int k) { results.push_back(k); });
  wheel->onSpinStart.Add([&] { ++starts; });
  pf::Button* spin = popup->gameObject()->FindChild("SpinButton")->GetComponent<pf::Button>();
  spin->Press();
  runner.StepSeconds(1);
  spin->Press();
  EXPECT_EQ(starts, 1);
  const float target = Roulette::TargetAngle(5, 8);
  EXPECT_FLOAT_EQ(target, -5 * 45.0f - 1080);
  // Eased out: after a fifth of the time more than half the way is behind.
  EXPECT_LT(Angle(popup), target / 2);
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(CloseShown(popup));
  runner.StepSeconds(4.1);
  EXPECT_FLOAT_EQ(Angle(popup), target);
  EXPECT_EQ(results, (std::vector<int>{5}));
  EXPECT_FALSE(wheel->IsSpinning());
  spin->Press();
  runner.StepSeconds(5.5);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(RouletteTest, AWheelThatAllowsIt_SpinsAgainFromWhereItStopped) {
  auto* wheel = pf::CreateUIObject("Wheel", screen->gameObject())->AddComponent<Roulette>();
  wheel->weights = {1, 1, 1, 1};
  wheel->allowMultipleSpin = true;
  FixPick(*wheel, 1);
  std::vector<int> results;
  wheel->getRewardCallback.Add([&](int k) { results.push_back(k); });
  wheel->Spin();
  runner.StepSeconds(5.1);
  FixPick(*wheel, 3);
  wheel->Spin();
  runner.StepSeconds(5.1);
  EXPECT_EQ(results, (std::vector<int>{1, 3}));
  EXPECT_FLOAT_EQ(wheel->transform().localRotation(), Roulette::TargetAngle(3, 4));
}

// Rewards and weights of different lengths: the asset is refused with a line naming it, and a
// popup given such contents shows its close button and does not spin (it would pay a prize it
// does not show).
TEST_F(RouletteTest, RewardsAndWeightsOfDifferentLengthsAreRefused) {
  const pf::Json asset = pf::Json::parse(R"({"weights": [1, 2, 3], "rewards": [{"entityType": "Coin", "amount": 5}]})");
  EXPECT_EQ(RouletteInfo::FromJson(asset, "BrokenRouletteInfo"), nullptr);
  EXPECT_TRUE(Logged("BrokenRouletteInfo has 1 rewards but 3 weights"));

  RoulettePopup* popup = OpenRoulette([](RoulettePopup* p) {
    p->Init("AreaSpin", Info({1, 1, 1}, {Prize{EntityType::Coin, -1, 5}}), false, true);
  });
  EXPECT_FALSE(popup->IsReady());
  EXPECT_TRUE(CloseShown(popup));
  const int coins = items->GetCoinNum();
  runner.StepSeconds(7);
  EXPECT_FALSE(popup->pellmoraRoulette->isSpinnedOnce);
  EXPECT_EQ(items->GetCoinNum(), coins);
  EXPECT_EQ(ListPopup::times, 0);
}

// The shipped contents load, one prize per segment, and a missing name falls back to the wheel's
// own prizes with an error line.
TEST_F(RouletteTest, TheShippedRouletteInfosLoad) {
  for (const char* name : {RouletteInfo::kArea, RouletteInfo::kDaily}) {
    SCOPED_TRACE(name);
    auto info = RouletteInfo::Load(name);
    ASSERT_NE(info, nullptr);
    EXPECT_GE(info->weights.size(), 2u);
    EXPECT_EQ(info->rewards.size(), info->weights.size());
  }
  RoulettePopup* popup = OpenRoulette([](RoulettePopup* p) { p->Init("AreaSpin", "NoSuchRouletteInfo", true, false); });
  EXPECT_TRUE(Logged("roulette info is not found with name : NoSuchRouletteInfo"));
  EXPECT_TRUE(popup->IsReady());
  EXPECT_EQ(popup->rewards, popup->pellmoraRoulette->rewards);
}

// Before its level is passed the map button shows the alert with the level; after it, a press
// opens the area roulette, whose prize is paid with the button's flag and the selected level; the
// button turns grey and ignores later presses.
TEST_F(RouletteTest, AMapRouletteButtonBeforeAndAfterItsLevel) {
  pf::GameObject* map = pf::CreateUIObject("LevelMap", screen->gameObject());
  auto* button = PellmoraKit::BuildRouletteButton(&map->transform())->GetComponent<RouletteButtonRenderer>();
  pf::Button* press = button->GetComponent<pf::Button>();
  press->Press();
  EXPECT_EQ(Front<Popup>(), nullptr) << "nothing before Init";
  button->Init(0, 30);
  EXPECT_EQ(button->levelIdxText->text, "Level 30");
  ProgressSaves::NextLevel().Set(30);
  press->Press();
  runner.Step();
  EXPECT_EQ(FrontAlertText(), "Pass level 30 to spin this wheel.");
  screen->CloseAllPopups();
  runner.StepSeconds(0.6);

  ProgressSaves::NextLevel().Set(31);
  press->Press();
  runner.Step();
  RoulettePopup* popup = Front<RoulettePopup>();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->IsReady());
  FixPick(*popup->pellmoraRoulette, 0);
  const Prize prize = popup->rewards[0];
  ASSERT_EQ(prize.entityType, EntityType::Coin);
  const int coins = items->GetCoinNum();
  popup->gameObject()->FindChild("SpinButton")->GetComponent<pf::Button>()->Press();
  runner.StepSeconds(5.3);
  EXPECT_EQ(items->GetCoinNum(), coins + prize.amount);
  EXPECT_EQ(MapSaves::RouletteSpun(30).Get(), 1);
  EXPECT_EQ(ProgressSaves::LastSelectedLevel().Get(), 30);
  EXPECT_TRUE(button->isTriggered);
  EXPECT_LT(button->rouletteImage->color.r, 1);
  EXPECT_EQ(ListPopup::shown, (std::vector<Prize>{prize}));
  screen->CloseAllPopups();
  runner.StepSeconds(0.6);
  press->Press();
  runner.Step();
  EXPECT_EQ(Front<Popup>(), nullptr);
}

// The daily roulette: no close button, spins 1 s after it opens, refuses to close while it turns,
// pays its prize with today's claimed flag, and closes only with the prize popup.
TEST_F(RouletteTest, TheDailyRouletteSpinsAfterASecondAndClosesWithThePrizePopup) {
  RoulettePopup* popup = OpenRoulette([](RoulettePopup* p) { p->Init(); });
  ASSERT_TRUE(popup->IsReady());
  EXPECT_TRUE(popup->CheckPopupCondition(false)) << "shown while today's spin is unused";
  EXPECT_FALSE(CloseShown(popup));
  runner.StepSeconds(0.9);
  EXPECT_FALSE(popup->pellmoraRoulette->IsSpinning());
  runner.StepSeconds(0.2);
  EXPECT_TRUE(popup->pellmoraRoulette->IsSpinning());
  popup->Close();
  EXPECT_FALSE(popup->IsClosing());
  EXPECT_EQ(MapSaves::DailyRouletteClaimed().Get(), 0) << "claimed only with its prize";
  const int coins = items->GetCoinNum();
  runner.StepSeconds(5.2);
  const Prize prize = popup->rewards[0];
  ASSERT_EQ(prize.entityType, EntityType::Coin);
  EXPECT_EQ(items->GetCoinNum(), coins + prize.amount);
  EXPECT_EQ(MapSaves::DailyRouletteClaimed().Get(), 1);
  EXPECT_FALSE(popup->CheckPopupCondition(false));
  EXPECT_FALSE(popup->IsClosing());
  Popup* prizePopup = screen->GetCurrentPopup();
  ASSERT_NE(prizePopup, popup);
  prizePopup->Close();
  EXPECT_TRUE(popup->IsClosing());
}

}  // namespace
}  // namespace map_test
