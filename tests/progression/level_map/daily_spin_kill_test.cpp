// The daily roulette killed with SIGKILL at random moments around the end of its spin: after a
// restart its prize and today's claimed flag are found both or neither, and the next opening pays
// exactly once in all. PELLMORA_KILL_ROUNDS sets the kills (12 by default; a soak runs hundreds).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

#include "economy/economy_saves.h"
#include "progression/level_map/map_fixture.h"
#include "progression/level_map/map_saves.h"
#include "progression/level_map/roulette.h"
#include "progression/level_map/roulette_popup.h"
#include "support/kill_child.h"
#include "support/temp_dir.h"

using pf::PlayerPrefs;
using PellmoraKit::MapSaves;
using PellmoraKit::RoulettePopup;

namespace map_test {
namespace {

constexpr int kCoins = 1000;

class DailySpinKillTest : public MapFixture {
 protected:
  std::string Folder() const { return dir / ("round" + std::to_string(round)); }

  // The game over the round's files, as the program starts.
  void StartGame() {
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(Folder() + "/prefs.db"));
    ItemManager::FinishInterruptedChange(Folder());
    if (items) pf::DestroyImmediate(items->gameObject());
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = Folder();
  }
  // The daily roulette as the map opens it, its wheel stopping on segment 0.
  RoulettePopup* OpenDaily() {
    RoulettePopup* popup = screen->OpenPopup<RoulettePopup>("Popups/RoulettePopup", [](RoulettePopup* p) {
      p->pellmoraRoulette->randomRange = [](int, int) { return 0; };
      p->Init();
    });
    runner.Step();
    return popup;
  }
  // Only while today's spin is unused does the map open it.
  bool WouldOpen() {
    RoulettePopup* popup = OpenDaily();
    const bool open = popup->CheckPopupCondition(false);
    pf::DestroyImmediate(popup->gameObject());
    screen->CurrentPopups.clear();
    return open;
  }
  bool Paid() const { return items->GetCoinNum() == kCoins + prize; }
  bool Claimed() const { return MapSaves::DailyRouletteClaimed().Get() == 1; }

  TempDir dir;
  int round = 0;
  int prize = 0;
};

TEST_F(DailySpinKillTest, AKillDuringTheDailySpinPaysExactlyOnce) {
  auto info = PellmoraKit::RouletteInfo::Load(PellmoraKit::RouletteInfo::kDaily);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->rewards[0].entityType, EntityType::Coin);
  prize = info->rewards[0].amount;

  auto setup = [&] {
    std::filesystem::create_directories(Folder());
    StartGame();
    PlayerPrefs::SetInt(CoinsSystem::KEY, kCoins);
    OpenDaily();
    // Up to just before the wheel stops (1 s wait, 5 s turn): the kill falls around the grant.
    runner.StepSeconds(RoulettePopup::kAutoSpinDelay + Orvik::Roulette::kSpinSeconds - 0.05);
  };
  auto work = [&] { runner.StepUntil([] { return ListPopup::times > 0; }, 120); };

  const KilledChild whole = KillChildDuring(setup, work, -1);
  ASSERT_TRUE(whole.finished);
  StartGame();
  EXPECT_TRUE(Paid() && Claimed()) << "a whole spin pays and claims";

  const char* setting = std::getenv("PELLMORA_KILL_ROUNDS");
  const int rounds = setting ? std::max(1, std::atoi(setting)) : 12;
  std::mt19937 rng(30);
  int whole_ = 0, none = 0;
  for (round = 1; round <= rounds; ++round) {
    SCOPED_TRACE(round);
    // Spread over the logarithm of the time, from the first frames to past the grant's end.
    const double latest = std::log(static_cast<double>(whole.workMicros) * 1.25 + 50);
    const long long at = std::llround(std::exp(std::uniform_real_distribution<double>(std::log(20.0), latest)(rng)));
    const KilledChild killed = KillChildDuring(setup, work, at);
    ASSERT_TRUE(killed.ready);
    StartGame();
    EXPECT_FALSE(PlayerPrefs::HasKey(EconomySaves::Journal().key()));
    EXPECT_EQ(Paid(), Claimed()) << "killed " << at << " us in: paid " << Paid() << ", claimed " << Claimed();
    whole_ += Paid() && Claimed();
    none += !Paid() && !Claimed();
    // The next start: the map opens the roulette again only when nothing was paid; in all, once.
    EXPECT_EQ(WouldOpen(), !Claimed());
    if (!Claimed()) {
      OpenDaily();
      runner.StepSeconds(RoulettePopup::kAutoSpinDelay + Orvik::Roulette::kSpinSeconds + 0.3);
    }
    EXPECT_TRUE(Paid()) << "coins " << items->GetCoinNum();
    EXPECT_TRUE(Claimed());
    screen->CloseAllPopups();
    runner.StepSeconds(0.6);
  }
  std::cout << "[ kills    ] daily spin: " << rounds << " kills; " << whole_ << " found paid, " << none
            << " found untouched; the grant's last frames take " << whole.workMicros << " us\n";
}

}  // namespace
}  // namespace map_test
