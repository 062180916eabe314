// The start gate on the fake clock: the version step and its limit, the forced update, the
// download sizes and downloads, the offline start and the player id wait; the compensation after
// an update and the size texts.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "foundation/localization.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "start/account/account_links.h"
#include "start/account/account_saves.h"
#include "start/account/version_checker.h"
#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/core/desktop.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/text.h"
#include "ui/popups/alert_popup.h"
#include "ui/popups/popup_look.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

using pf::PlayerPrefs;
using Stage = VersionChecker::Stage;

namespace {

class VersionCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::Network::SetForced(true);
    VersionChecker::DownloadService().getDownloadSize = [this](const std::string& label) {
      Orvik::RemoteTask<float> task;
      auto it = sizes.find(label);
      // A label that is absent and one stored without a size both fail the query; a stored 0 is a
      // valid answer and means nothing to download.
      if (it == sizes.end() || !it->second) {
        task.Fail("no such label");
      } else {
        task.Complete(*it->second);
      }
      return task;
    };
    VersionChecker::DownloadService().download = [this](const std::string& label) {
      Orvik::RemoteTask<> task;
      // Recorded when a download starts, so the list shows the order and also holds downloads that
      // fail later.
      downloaded.push_back(label);
      // Done (or failed) half a second later, half-way after a quarter.
      runner.engine().Invoke([task] { task.SetProgress(0.5f); }, 0.25f);
      // The lambdas hold copies of the task, yet completing a copy completes the returned one too,
      // as they share their state. The failure flag is copied at the start of the download, so
      // changing it later does not affect a running one.
      runner.engine().Invoke([task, fail = failDownloads] { fail ? task.Fail("broken bundle") : task.Complete(); },
                             0.5f);
      return task;
    };
    // Addresses are recorded instead of being opened on the desktop.
    pf::Desktop::SetUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    StandardPopups::RegisterTemplates();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
    screen = pf::GameObject::Create("Screen")->AddComponent<BaseScreen>();
    // The installed version: an answer of 1002011 is newer and forces the update, 1002010 is the
    // same.
    OrvikStat::Instance()->version = 1002010;
  }
  void TearDown() override {
    // The opener holds a pointer to this fixture, so it must not stay installed after the test.
    pf::Desktop::SetUrlOpener({});
    pf::Network::SetForced(std::nullopt);
  }
  VersionChecker* MakeGate() {
    button = pf::GameObject::Create("StartButton");
    text = pf::GameObject::Create("Preparing")->AddComponent<pf::Text>();
    auto* gate = pf::GameObject::Create("VersionChecker")->AddComponent<VersionChecker>();
    gate->startButtonObj = pf::Ref<pf::GameObject>(button);
    gate->preparingText = pf::Ref<pf::Text>(text);
    gate->labels = {"a", "b"};
    return gate;
  }
  AlertPopup* FrontAlert() {
    Popup* popup = screen->GetCurrentPopup();
    // Null stands for no popup at all as well as for a front popup of another type.
    return popup ? popup->gameObject()->GetComponent<AlertPopup>() : nullptr;
  }
  // Steps to the time (seconds since the gate was made), answering the version at answerAt.
  void RunTo(double seconds, VersionChecker* gate, std::optional<double> answerAt = {}, int newest = 0) {
    // The small margin absorbs rounding in the summed frame times, which could otherwise cost an
    // extra frame.
    while (elapsed + 1e-9 < seconds) {
      // Since answered lasts between calls, a second RunTo with the same answerAt does not answer
      // again.
      if (answerAt && !answered && elapsed >= *answerAt) {
        answered = true;
        gate->CompareVersion(newest);
      }
      runner.Step();
      elapsed += runner.frameSeconds();
    }
  }

  pf::HeadlessRunner runner;
  std::map<std::string, std::optional<float>> sizes = {{"a", 0.f}, {"b", 0.f}};
  bool failDownloads = false;
  std::vector<std::string> downloaded, opened;
  BaseScreen* screen = nullptr;
  pf::GameObject* button = nullptr;
  pf::Text* text = nullptr;
  double elapsed = 0;
  bool answered = false;
};

TEST_F(VersionCheckerTest, TheGateSequence) {
  struct Case {
    const char* name;
    std::optional<double> answerAt;
    int newest;
    std::map<std::string, std::optional<float>> sizes;
    bool failDownloads;
    // Expected
    bool updateAlert;
    bool downloadAlert;  // asks before downloading (pressed by the test)
    std::vector<std::string> downloads;
    double openBy;  // seconds; the gate is not open a second before (not counting the time to answer an ask)
    const char* logLine;
  };
  // Each gate is looked at a second before openBy and again 1.5 s after it. For the waits of 10.2
  // that is 9.2 s and 11.7 s, so an answer at 11 s arrives in between, when the gate has already
  // given up waiting. The size limit is checked on the sum: 10240 + 10240 = 20480 passes without a
  // question, 10240 + 10240.5 does not.
  const Case cases[] = {
      {"late answer forces the update behind the gate", 3, 1002011, {{"a", 5.f}, {"b", 0.f}}, false, true, false,
       {"a"}, 5, nullptr},
      {"same version goes on at the answer", 1, 1002010, {{"a", 0.f}, {"b", 0.f}}, false, false, false, {}, 2, nullptr},
      {"no answer: the limit ends the wait", {}, 0, {{"a", 0.f}, {"b", 0.f}}, false, false, false, {}, 10.2, nullptr},
      {"answer after the downloads is ignored", 11, 1002011, {{"a", 0.f}, {"b", 0.f}}, false, false, false, {}, 10.2,
       "Cannot wait for response in time, abort!"},
      {"exactly 20480 KB downloads without asking", 1, 1002010, {{"a", 10240.f}, {"b", 10240.f}}, false, false, false,
       {"a", "b"}, 4, nullptr},
      {"over 20480 KB asks first", 1, 1002010, {{"a", 10240.f}, {"b", 10240.5f}}, false, false, true, {"a", "b"}, 4,
       nullptr},
      {"a failed size query skips its label", 1, 1002010, {{"a", std::nullopt}, {"b", 7.f}}, false, false, false, {"b"},
       3, "Error GetDownloadSize of label : a"},
      {"a failed download is logged and the gate goes on", 1, 1002010, {{"a", 7.f}, {"b", 0.f}}, true, false, false,
       {"a"}, 3, "Error downloading label : a : broken bundle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pf::Log::ClearCaptured();
    sizes = c.sizes;
    failDownloads = c.failDownloads;
    downloaded.clear();
    elapsed = 0;
    answered = false;
    // With a player id present the gate does not stop at its last wait, which has a test of its
    // own.
    OrvikStat::SetTrimmedUid("42");
    VersionChecker* gate = MakeGate();
    RunTo(c.openBy - 1, gate, c.answerAt, c.newest);
    EXPECT_NE(gate->stage(), Stage::Open);
    if (c.downloadAlert) {
      ASSERT_EQ(gate->stage(), Stage::AskingToDownload);
      AlertPopup* ask = FrontAlert();
      ASSERT_NE(ask, nullptr);
      // The total of 20480.5 KB is 20.0005 MB, shown with one decimal.
      EXPECT_EQ(ask->textLabel->text,
                Translations::Replace(PopupLook::Tr("DownloadAlertStr"), {{"$prop", "20.0MB"}}));
      // Without a close button the player can go on only by agreeing to the download.
      EXPECT_FALSE(ask->GetCloseButton()->activeSelf());
      ask->OnButtonPressed();
    }
    // Asked at openBy - 1, the two downloads take 3 s after the answer.
    RunTo(c.openBy + 1.5 + (c.downloadAlert ? 3 : 0), gate, c.answerAt, c.newest);
    EXPECT_EQ(gate->stage(), Stage::Open);
    EXPECT_TRUE(button->activeSelf());
    EXPECT_FALSE(text->gameObject()->activeSelf());
    EXPECT_EQ(downloaded, c.downloads);
    // A forced update does not hold the gate back: the stage is Open and the downloads are done,
    // while the alert lies in front.
    AlertPopup* update = FrontAlert();
    EXPECT_EQ(update != nullptr, c.updateAlert);
    if (update) {
      EXPECT_EQ(update->textLabel->text, PopupLook::Tr("NewVersionAlert"));
      EXPECT_FALSE(update->GetCloseButton()->activeSelf());
      // While this flag is off, BalanceOldToNewVersion gives no result, so a version about to be
      // replaced hands out no compensation.
      EXPECT_FALSE(gate->CheckUpdateFromOldVersion());
      update->OnButtonPressed();
      EXPECT_EQ(opened, std::vector<std::string>{VersionChecker::StorePageUrl()});
      EXPECT_TRUE(runner.engine().quitRequested());
    }
    if (c.logLine) {
      EXPECT_TRUE(pf::Log::Contains(c.logLine));
    }
    screen->CloseAllPopups(true);
    // Gives the closed popups time to go away, so that FrontAlert does not find them in the next
    // case.
    runner.Step(40);
    pf::DestroyImmediate(gate->gameObject());
    // The update case compares the whole list, so it has to start empty.
    opened.clear();
  }
}

TEST_F(VersionCheckerTest, AnOfflineStartWaitsForTheNetworkAndTheGateThenWaitsForThePlayerId) {
  // Set before the gate exists, so that its first check already finds no network.
  pf::Network::SetForced(false);
  VersionChecker* gate = MakeGate();
  RunTo(2, gate);
  EXPECT_EQ(gate->stage(), Stage::Offline);
  ASSERT_NE(FrontAlert(), nullptr);
  EXPECT_EQ(FrontAlert()->textLabel->text, PopupLook::Tr("NoUidError"));
  EXPECT_FALSE(FrontAlert()->GetCloseButton()->activeSelf());

  pf::Network::SetForced(true);
  // The network returns at 2 s and the version is answered at 2.5 s. Both labels have size 0, so
  // by 3 s nothing but the player id is missing.
  RunTo(3, gate, 2.5, 1002010);
  EXPECT_EQ(gate->stage(), Stage::WaitingForPlayerId);
  // No player id yet: the alert is shown (once), the start button stays hidden.
  RunTo(5, gate);
  // Two seconds of waiting must leave a single alert, not one for each check.
  EXPECT_EQ(screen->CurrentPopups.size(), 1u);
  EXPECT_FALSE(button->activeSelf());

  OrvikStat::SetTrimmedUid("42");
  RunTo(6, gate);
  EXPECT_EQ(gate->stage(), Stage::Open);
  EXPECT_TRUE(button->activeSelf());
  // The alert has no further use once the id is there, and the gate removes it without a press.
  EXPECT_EQ(screen->GetCurrentPopup(), nullptr);
}

TEST_F(VersionCheckerTest, TheCompensationAfterAnUpdateIsCommittedOnceGranted) {
  // Level index i gives 10 * (i + 1) coins, and odd indices add one item 3. A next level of 4
  // covers indices 0 to 3: 100 coins in total, and two items from indices 1 and 3.
  AccountLinks::Get().levelRewards = [](int levelIdx) {
    std::vector<RewardPtr> rewards = {std::make_shared<CoinReward>(10 * (levelIdx + 1))};
    if (levelIdx % 2 == 1) rewards.push_back(std::make_shared<ItemReward>(3, 1));
    return rewards;
  };
  auto* clock = pf::GameObject::Create("Clock")->AddComponent<TimeManager>();
  (void)clock;
  // Nothing means no result at all; Empty is a result without rewards; Shift is also empty but
  // moves the stored last login.
  enum Kind { Nothing, Empty, LevelPath, Coins100, Shift };
  struct Case {
    int prev;  // -1: none stored
    int nextLevel;  // -1: none stored
    Kind kind;
  };
  // The previous version picks the kind, and the cases sit on the edges: 1000999 still gets the
  // level rewards, 1001000 to 1001009 get 100 coins, 1001010 to 1002008 the shift, 1002009 coins
  // again, and 1002020, the newest, nothing. A next level of -3 has no levels to reward, so its
  // result is empty.
  const Case cases[] = {
      {0, 4, LevelPath},        {1000999, 4, LevelPath}, {-1, -1, Nothing},      {0, -3, Empty},
      {1001000, 4, Coins100},   {1001009, 4, Coins100},  {1001010, 4, Shift},    {1002008, 4, Shift},
      {1002009, 4, Coins100},   {1002020, 4, Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "prev " << c.prev << " next " << c.nextLevel);
    PlayerPrefs::DeleteAll();
    if (c.prev >= 0) PlayerPrefs::SetInt("previous_bundle_version", c.prev);  // the stored form
    // Here -1 leaves the key out, while -3 is really stored, to try a negative level.
    if (c.nextLevel != -1) PlayerPrefs::SetInt(Values::NEXT_LEVEL, c.nextLevel);
    Values::SetPrevDateTimeString(Values::LAST_LOGIN_DATE_STR, "2026-01-10 12:00:00");
    auto* gate = pf::GameObject::Create("Gate")->AddComponent<VersionChecker>();
    gate->newestVersion = 1002020;
    // The compensation is worked out only with this flag on; the next test leaves it off.
    gate->SetCheckUpdateFromOldVersion(true);
    auto result = gate->BalanceOldToNewVersion();
    const bool rewards = c.kind == LevelPath || c.kind == Coins100;
    EXPECT_EQ(result.has_value(), c.kind != Nothing);
    if (c.kind == LevelPath) {
      // Rewards of the same kind are merged: four coin rewards and two items come back as two
      // entries.
      ASSERT_EQ(result->size(), 2u);
      EXPECT_EQ((*result)[0]->GetTag(), "coin");
      EXPECT_EQ((*result)[0]->amount, 100);  // 10 + 20 + 30 + 40
      EXPECT_EQ((*result)[1]->GetTag(), "item3");
      EXPECT_EQ((*result)[1]->amount, 2);
    }
    if (c.kind == Coins100) {
      ASSERT_EQ(result->size(), 1u);
      EXPECT_EQ((*result)[0]->GetTag(), "coin");
      EXPECT_EQ((*result)[0]->amount, 100);
    }
    if (c.kind == Empty || c.kind == Shift) {
      EXPECT_TRUE(result->empty());
    }
    // The shifted date lies 7 days and 8 hours before the stored one; the other kinds leave it
    // alone.
    EXPECT_EQ(Values::GetPrevDateTimeString(Values::LAST_LOGIN_DATE_STR),
              c.kind == Shift ? "2026-01-03 04:00:00" : "2026-01-10 12:00:00");
    // Rewards are committed only once granted; a second ask in the run gives nothing.
    const int expectedPrev = c.prev >= 0 ? c.prev : 0;
    // While rewards are pending the old version stays stored, so a run that ends before the grant
    // does not lose them. Without rewards there is nothing to wait for, and the newest version is
    // stored at once.
    EXPECT_EQ(StartSaves::PreviousBundleVersion().Get(), rewards ? expectedPrev : 1002020);
    EXPECT_FALSE(gate->BalanceOldToNewVersion().has_value());
    // Called for the cases without rewards too, where the stored version is already 1002020 and
    // stays so.
    gate->CompensationGranted();
    EXPECT_EQ(StartSaves::PreviousBundleVersion().Get(), 1002020);
    pf::DestroyImmediate(gate->gameObject());
  }
}

TEST_F(VersionCheckerTest, TheOlderInstallGetsNoCompensation) {
  auto* gate = pf::GameObject::Create("Gate")->AddComponent<VersionChecker>();
  gate->newestVersion = 1002020;
  EXPECT_FALSE(gate->BalanceOldToNewVersion().has_value());
  EXPECT_TRUE(pf::Log::Contains("Ignore old to new version balance"));
  // Nothing is stored either, so this call does not mark the update as dealt with.
  EXPECT_FALSE(StartSaves::PreviousBundleVersion().Exists());
}

TEST(VersionCheckerSizeText, KilobytesMegabytesGigabytes) {
  // The unit changes at exact multiples of 1024 and is picked before rounding: 1048575 KB is just
  // under 1 GB, so it stays in megabytes and its 1023.999 rounds up to "1024.0MB".
  const std::pair<float, const char*> cases[] = {{0, "0.0KB"},         {1023.9f, "1023.9KB"}, {1024, "1.0MB"},
                                                 {20480.5f, "20.0MB"}, {1048575, "1024.0MB"}, {1048576, "1.0GB"}};
  for (auto [kb, text] : cases) EXPECT_EQ(VersionChecker::GetFileSizeDisplayStr(kb), text) << kb;
}

}  // namespace
