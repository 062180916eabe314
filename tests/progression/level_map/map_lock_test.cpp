#include <gtest/gtest.h>

#include "foundation/level_saves.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "platform/ui/selectable.h"
#include "progression/level_map/map_fixture.h"
#include "progression/level_map/map_lock.h"
#include "progression/level_map/map_saves.h"
#include "progression/level_map/roulette_popup.h"

using pf::PlayerPrefs;
using PellmoraKit::MapLock;
using PellmoraKit::MapSaves;
using PellmoraKit::MapUnlockPopup;

namespace map_test {
namespace {

class MapLockTest : public MapFixture {
 protected:
  // The five map pictures of a world, as the map lays them out: the last child is the first map.
  pf::GameObject* World(int pictures = 5) {
    pf::GameObject* holder = pf::CreateUIObject("LevelMaps", screen->gameObject());
    for (int i = 0; i < pictures; ++i) {
      pf::GameObject* map = pf::CreateUIObject("LevelMap", holder);
      PellmoraKit::BuildRouletteButton(&map->transform());
    }
    return holder;
  }
  MapLock* LockOnMap(int mapIndex) {
    pf::GameObject* holder = World();
    parts = PellmoraKit::MakeMapParts(&holder->transform(), 0, config, screen, {});
    for (auto& obj : parts.maplockObjs)
      if (auto* lock = obj->GetComponent<MapLock>(); lock->mapIndex == mapIndex) return lock;
    return nullptr;
  }
  // Every level of map 0 passed with the given stars each.
  static void PassMapZero(int starsEach) {
    for (int n = 1; n <= 20; ++n) LevelSaves::Stars(n).Set(starsEach);
    ProgressSaves::NextLevel().Set(21);
  }
  MapUnlockPopup* PressLock(MapLock* lock) {
    lock->gameObject()->GetComponent<pf::Button>()->Press();
    runner.Step();
    return Front<MapUnlockPopup>();
  }

  PellmoraKit::MapParts parts;
};

// The walks over a world's pictures: world 1 (maps 5..9) gets locks on maps 5..8, the lock guarding
// its first map (map 4's, in world 0) is not among them and its last map carries none; a roulette
// button per map, activated at the map's middle level, counted from the world's first map.
TEST_F(MapLockTest, TheWalksPutLocksAndRouletteButtonsOnTheWorldsMaps) {
  pf::GameObject* holder = World();
  // A picture not named "LevelMap" (a decoration) gets no lock and does not count as a map.
  pf::GameObject* decoration = pf::CreateUIObject("Clouds", holder);
  decoration->SetSiblingIndex(2);
  parts = PellmoraKit::MakeMapParts(&holder->transform(), 5, config, screen, {});

  std::vector<int> lockMaps, lockParents;
  for (auto& obj : parts.maplockObjs) {
    lockMaps.push_back(obj->GetComponent<MapLock>()->mapIndex);
    lockParents.push_back(obj->Parent()->SiblingIndex());
  }
  EXPECT_EQ(lockMaps, (std::vector<int>{5, 6, 7, 8}));
  EXPECT_EQ(lockParents, (std::vector<int>{5, 4, 3, 1})) << "child 0 (the world's last map) has no lock";

  std::vector<std::pair<int, int>> roulettes;
  for (auto& button : parts.rouletteButtons) roulettes.emplace_back(button->rouletteIdx, button->activatedLevelIdx);
  // The decoration has no button but still advances the map counter of the roulette walk.
  EXPECT_EQ(roulettes, (std::vector<std::pair<int, int>>{{0, 110}, {1, 130}, {2, 150}, {3, 190}, {4, 210}}));
}

// Locks are off unless the remote flag turns the star regions on; an opened lock stays hidden.
TEST_F(MapLockTest, ALockShowsOnlyWithStarRegionsOnAndWhileItsMapIsClosed) {
  struct Case {
    bool regions;
    bool unlocked;
    bool shown;
  };
  for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
    SCOPED_TRACE(testing::Message() << "regions " << c.regions << ", unlocked " << c.unlocked);
    regionsOn = c.regions;
    MapSaves::MapUnlocked(1).Set(c.unlocked ? 1 : 0);
    MapLock* lock = LockOnMap(1);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->gameObject()->activeSelf(), c.shown);
    // The rule the level buttons follow agrees with the lock: the first level of map 2 is blocked.
    EXPECT_EQ(config->IsBlockedByMapLock(41), c.shown);
  }
  // The first map of a world is never behind a lock, even with its lock flag clear.
  EXPECT_FALSE(config->IsBlockedByMapLock(101));
}

TEST_F(MapLockTest, APressBeforeTheMapIsPassedOnlyWarns) {
  MapLock* lock = LockOnMap(0);
  ProgressSaves::NextLevel().Set(20);  // level 20, the map's last, not yet passed
  EXPECT_EQ(PressLock(lock), nullptr);
  EXPECT_TRUE(Logged("In Map lock onclick : 20 is not greater than 20"));
}

TEST_F(MapLockTest, ThePopupShowsTheRegionTheStarsAndTheCoinPrice) {
  MapLock* lock = LockOnMap(0);
  PassMapZero(1);
  LevelSaves::Stars(20).Set(3);
  MapUnlockPopup* popup = PressLock(lock);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->titleText->text, "Region 1");
  EXPECT_EQ(popup->starCountText->text, "22/40");
  EXPECT_EQ(popup->coinUnlockNumText->text, "X500");
}

// Too few stars: the star button does nothing. Enough: the lock opens, the map walks on, the area
// pack offer is set up and opened, the popup closes.
TEST_F(MapLockTest, TheStarButtonOpensTheLockOnlyWithEnoughStars) {
  MapLock* lock = LockOnMap(0);
  PassMapZero(1);
  MapUnlockPopup* popup = PressLock(lock);
  ASSERT_NE(popup, nullptr);
  auto starButton = [&] { popup->gameObject()->FindChild("StarRow/StarUnlockButton")->GetComponent<pf::Button>()->Press(); };
  starButton();
  EXPECT_EQ(MapSaves::MapUnlocked(0).Get(), 0);
  EXPECT_TRUE(screen->calls.empty());
  EXPECT_EQ(Front<MapUnlockPopup>(), popup);

  popup->starCount = 40;
  starButton();
  EXPECT_EQ(MapSaves::MapUnlocked(0).Get(), 1);
  EXPECT_EQ(screen->calls, (std::vector<std::string>{"next level", "area pack"}));
  EXPECT_TRUE(popup->IsClosing());
  EXPECT_EQ(PlayerPrefs::GetInt(Values::IS_AREA_PACK_AVAILABLE, 0), 1);
  EXPECT_EQ(PlayerPrefs::GetInt(Values::AREA_PACK_LEVEL, -1), 0);
  EXPECT_FALSE(config->IsBlockedByMapLock(21));
  // Once faded out the open lock is gone: nothing is left to press, and a press opens nothing again.
  runner.StepSeconds(0.6);
  EXPECT_FALSE(lock->gameObject()->activeSelf());
  lock->LockButtonOnClick();
  runner.Step();
  EXPECT_EQ(Front<MapUnlockPopup>(), nullptr);
}

// A player without a saved balance gets the configuration's starting coins before the price is
// checked: 600 pay the 500 (the economy's own default, 200, would not).
TEST_F(MapLockTest, CoinsAreCreatedWithTheStartingCoinsBeforeThePriceCheck) {
  MapLock* lock = LockOnMap(0);
  PassMapZero(0);
  ASSERT_FALSE(PlayerPrefs::HasKey(CoinsSystem::KEY));
  MapUnlockPopup* popup = PressLock(lock);
  ASSERT_NE(popup, nullptr);
  popup->CoinUnlockButtonOnClick();
  EXPECT_EQ(PlayerPrefs::GetInt(CoinsSystem::KEY, -1), 100);
  EXPECT_EQ(MapSaves::MapUnlocked(0).Get(), 1);
  EXPECT_EQ(screen->calls, (std::vector<std::string>{"next level", "area pack"}));
  EXPECT_EQ(PlayerPrefs::GetInt("coin_unlock_map", 0), 1);
}

TEST_F(MapLockTest, TooFewCoinsOpenTheCoinShopAndSpendNothing) {
  MapLock* lock = LockOnMap(0);
  PassMapZero(0);
  PlayerPrefs::SetInt(CoinsSystem::KEY, 499);
  MapUnlockPopup* popup = PressLock(lock);
  ASSERT_NE(popup, nullptr);
  popup->gameObject()->FindChild("CoinRow/CoinUnlockButton")->GetComponent<pf::Button>()->Press();
  runner.Step();
  EXPECT_NE(Front<CoinShop>(), nullptr);
  EXPECT_EQ(PlayerPrefs::GetInt(CoinsSystem::KEY, -1), 499);
  EXPECT_EQ(MapSaves::MapUnlocked(0).Get(), 0);
  EXPECT_TRUE(screen->calls.empty());
}

TEST_F(MapLockTest, FeatureButtonsShowFromTheirLevelAndWhileTheirFlagIsClear) {
  struct Case {
    int level;
    bool checkNotTriggered;
    bool flag;
    bool testVersion;
    bool shown;
  };
  ProgressSaves::NextLevel().Set(10);
  for (const Case c : {Case{10, false, false, false, true}, Case{11, false, false, false, false},
                       Case{11, false, false, true, true}, Case{5, true, true, false, false},
                       Case{5, true, false, false, true}}) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " check " << c.checkNotTriggered << " flag " << c.flag);
    Values::IsTestVersion = c.testVersion;
    PlayerPrefs::SetInt("feature_seen", c.flag ? 1 : 0);
    pf::GameObject* button = pf::CreateUIObject("Feature", screen->gameObject());
    auto* controller = pf::CreateUIObject("Meta", screen->gameObject())->AddComponent<PellmoraKit::MetaSystemController>();
    controller->metaSystemUnlockInfos = {{button, c.level, c.checkNotTriggered, "feature_seen"}};
    runner.Step();
    EXPECT_EQ(button->activeSelf(), c.shown);
  }
  Values::IsTestVersion = false;
}

}  // namespace
}  // namespace map_test
