// The world chat between two whole games on one pellmora-server: each opens its map with the
// chat box open, A writes in the chat room and B's box shows the line within a second; A's
// super-rare draw is announced in both boxes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game.h"
#include "app/level_map_frame.h"
#include "app/level_screens.h"
#include "app/scenes.h"
#include "characters/gacha/gacha_panel.h"
#include "foundation/backend_client.h"
#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "game/skills/character_data.h"
#include "online/online_links.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "progression/level_map/level_screen.h"
#include "social/chat/chat_room_controller.h"
#include "social/chat/chatbox_controller.h"
#include "social/chat/firebase_chat_manager.h"
#include "social/mailbox/mailbox_views.h"
#include "start/account/version_checker.h"
#include "support/cloud_test.h"

namespace {

using PellmoraKit::LevelScreen;

// One whole game with its own runner, data folder and signed-in player. Two of them live in one
// process, while lookups such as LevelScreen::Find take no engine, so the methods that use such
// lookups first make their own engine current.
struct ChatGame {
  explicit ChatGame(const std::string& folder) : runner(7, 1.0 / 60, folder) {}
  pf::HeadlessRunner runner;
  std::string uid;
  Orvik::Social::ChatboxController* box = nullptr;

  // The order matters: the cloud client, player id and nickname are in place before the social
  // services start, and those before the map is loaded. A failed ASSERT only leaves this function,
  // so box stays null and the test has to check it afterwards.
  void Open(int port, const std::string& nickname) {
    runner.engine().MakeCurrent();
    ASSERT_TRUE(app::BuildGame(runner.engine(), {}).empty());
    auto cloud = SignedInCloud(runner, pf::cloud::MakeRemoteTransport("http://127.0.0.1:" + std::to_string(port)), &uid);
    BackendClient::Use(GameContext::Of(runner.engine()), cloud);
    OrvikStat::SetTrimmedUid(uid);
    PlayerSaves::NickName().Set(nickname);
    Translations::SetCurrentLanguage("English");
    // Answers at once that 0 is left to download, so opening the map does not depend on a real
    // download service.
    VersionChecker::DownloadService().getDownloadSize = [](const std::string&) {
      Orvik::RemoteTask<float> task;
      task.Complete(0);
      return task;
    };
    app::SetAutoPlay(runner.engine(), 0);
    Values::SetTriggered("finish_intro");
    ProgressSaves::NextLevel().Set(4);
    ProgressSaves::LastSelectedLevel().Set(3);
    // The back-end start-up's call, as the cloud comes up.
    OnlineLinks::Get().startSocialServices();
    ASSERT_NE(Orvik::Social::FirebaseChatManager::Instance(), nullptr);
    ASSERT_TRUE(runner.engine().LoadSceneNow(app::kLevelScene));
    runner.StepUntil([] { return LevelScreen::Find() != nullptr; }, 600);
    LevelScreen* map = LevelScreen::Find();
    ASSERT_NE(map, nullptr);
    std::vector<Orvik::Social::ChatboxController*> boxes;
    // All roots are searched, so a second chat box anywhere in the scene fails the count instead
    // of one being picked by chance.
    for (pf::GameObject* root : runner.engine().activeScene().GetRootGameObjects())
      for (auto* found : root->GetComponentsInChildren<Orvik::Social::ChatboxController>(true)) boxes.push_back(found);
    ASSERT_EQ(boxes.size(), 1u) << "the map carries one chat box";
    box = boxes[0];
  }
  // Looked up anew on each call, after making this game current, because the other game may have
  // run in between.
  LevelScreen* Map() {
    runner.engine().MakeCurrent();
    return LevelScreen::Find();
  }
  // Closes what the map's checks open, then taps the box's expand button.
  void OpenChatbox() {
    runner.engine().MakeCurrent();
    // Each pass closes the front popup unless it is already closing, then runs a frame so that the
    // closing can proceed and a next popup can come forward. The limit of 600 passes keeps a popup
    // that never closes from hanging the test.
    for (int i = 0; i < 600 && Map()->GetCurrentPopup(); ++i) {
      if (Popup* front = Map()->GetCurrentPopup(); !front->IsClosing()) front->Close();
      runner.Step();
    }
    runner.Step(30);
    pf::GameObject* expand = box->gameObject()->FindChild("ExpandButton");
    ASSERT_NE(expand, nullptr);
    auto r = expand->GetComponent<pf::RectTransform>()->screenRect();
    // The centre of the button: x 100 and width 40 give 120. The tap goes through pointer input
    // and not through onClick, so a button that is covered or misplaced fails the test too.
    pf::Vec2 at{r.x + r.width / 2, r.y + r.height / 2};
    runner.PointerDown(at);
    // A frame between press and release lets the game see them as two separate events.
    runner.Step();
    runner.PointerUp(at);
    runner.Step();
    ASSERT_TRUE(box->IsOpen()) << "the expand button opens the box";
  }
  // Taps the map's notice button, then the notice popup's chat tab; the room it shows.
  Orvik::Social::ChatRoomController* OpenChatTab() {
    // Uses EXPECT with an early return, because gtest's ASSERT macros cannot be used in a function
    // that returns a value. The returned room belongs to the popup; the caller must not delete it.
    runner.engine().MakeCurrent();
    pf::GameObject* notice = nullptr;
    for (pf::GameObject* root : runner.engine().activeScene().GetRootGameObjects())
      for (pf::Button* button : root->GetComponentsInChildren<pf::Button>(true))
        if (!notice && button->gameObject()->Name() == app::kNoticeButton) notice = button->gameObject();
    EXPECT_NE(notice, nullptr);
    if (!notice) return nullptr;
    notice->GetComponent<pf::Button>()->onClick.Invoke();
    NoticePopup* popup = nullptr;
    // The cast gives null for any other popup, so the wait goes on until the front one is the
    // notice popup, and the predicate leaves it in popup.
    runner.StepUntil([&] { return (popup = dynamic_cast<NoticePopup*>(Map()->GetCurrentPopup())) != nullptr; }, 120);
    EXPECT_NE(popup, nullptr) << "the notice button opens the notice popup";
    if (!popup) return nullptr;
    runner.Step(30);  // its opening animation
    pf::GameObject* chatTab = nullptr;
    for (pf::Button* button : popup->gameObject()->GetComponentsInChildren<pf::Button>(true))
      if (button->gameObject()->Name() == "ChatTab") chatTab = button->gameObject();
    EXPECT_NE(chatTab, nullptr);
    if (!chatTab) return nullptr;
    chatTab->GetComponent<pf::Button>()->onClick.Invoke();
    runner.Step();
    Orvik::Social::ChatRoomController* room = popup->chatRoomController.Get();
    EXPECT_TRUE(room && room->gameObject()->activeInHierarchy()) << "the chat tab shows the room";
    return room;
  }
  // Rich-text tags are stripped, so the checks compare the words alone and not their colours or
  // styles.
  std::string Shown() { return pf::RichText::StripTags(box->chatRoomText->text); }
};

// Each game gets a folder of its own, so the two players' saved values do not mix.
std::string Folder(const std::string& name) {
  auto folder = std::filesystem::path(pf::PlayerPrefs::DataFolder()) / name;
  std::filesystem::create_directories(folder);
  return folder.string();
}

// Steps both games in real time until the condition holds; false after `seconds`.
bool StepBoth(ChatGame& a, ChatGame& b, const std::function<bool()>& condition, double seconds) {
  // The condition is tested before the deadline, so one that already holds returns true without a
  // step. The short sleep leaves time for the server process and the network to answer. Since b is
  // stepped last, the test makes a current again before using process-wide lookups for it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    a.runner.Step();
    b.runner.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(ChatTwoGamesTest, ALineAndAGachaAnnouncementReachTheOtherGamesMapChatBox) {
  pf::Log::SetQuiet(true);
  pf::Network::SetForced(true);
  TempDir dir;
  ServerProcess server;
  ASSERT_TRUE(server.Start((dir.path / "data").string(), (dir.path / "server.log").string()));
  {
    // The inner block ends both games while the server still runs and the network is still forced
    // on; the server and its folder, declared earlier, go last.
    ChatGame a(Folder("a")), b(Folder("b"));
    a.Open(server.port(), "Ann");
    b.Open(server.port(), "Bo");
    ASSERT_NE(a.box, nullptr);
    ASSERT_NE(b.box, nullptr);
    a.OpenChatbox();
    b.OpenChatbox();
    // Both listeners have asked for the room before anything is written.
    StepBoth(a, b, [] { return false; }, 0.5);

    // A writes in the chat room of the notice popup's chat tab.
    Orvik::Social::ChatRoomController* room = a.OpenChatTab();
    ASSERT_NE(room, nullptr);
    a.runner.Step();
    // Makes the cool-down count as over, so that SendMessage is not held back by it. It is set
    // after the last step, right before the sending.
    room->timeSinceLastSentMessage = room->sendMessageCooldown;
    room->inputField->SetText("hello from Ann");
    room->SendMessage();
    EXPECT_TRUE(StepBoth(a, b, [&] { return b.Shown() == "Ann: hello from Ann"; }, 1.0)) << b.Shown();
    // A's own room must show the line too before the draw begins, which keeps the order of lines
    // in the boxes certain.
    ASSERT_TRUE(StepBoth(a, b, [&] { return room->RowCount() == 1; }, 5));

    // A draws a super-rare animal: the announcement reaches both boxes.
    a.runner.engine().MakeCurrent();
    // The same animal is drawn twice on purpose: two results must still give one announcement.
    auto fox = std::make_shared<CharacterData>();
    fox->characterName = "Fox";
    fox->rarity = Rarity::SuperRare;
    auto* panel = pf::GameObject::Create("GachaPanel")->AddComponent<GachaPanel>();
    panel->CheckAnnounceGachaResult({fox, fox});
    // Built from the same translation keys, so a change of wording does not break the test. With
    // A's game current, the player is "Ann" and the animal "[Fox]".
    const std::string announced = "[" + Translations::Translate("System") + "]: " +
                                  Translations::Replace(Translations::Translate("GetGachaSystemMessage"),
                                                        {{"$playerName", "Ann"}, {"$characterName", "[Fox]"}});
    auto ends = [&](ChatGame& g) {
      std::string s = g.Shown();
      // The length is checked first because the unsigned subtraction would wrap on a shorter text.
      // Only the end is compared, as A's line stands before the announcement.
      return s.size() >= announced.size() && s.compare(s.size() - announced.size(), announced.size(), announced) == 0;
    };
    EXPECT_TRUE(StepBoth(a, b, [&] { return ends(a) && ends(b); }, 5)) << a.Shown() << "\n---\n" << b.Shown();
    // One line per distinct character, after A's own line.
    EXPECT_EQ(b.Shown(), "Ann: hello from Ann\n" + announced);
    a.runner.engine().MakeCurrent();
  }
  pf::Network::SetForced(std::nullopt);
}

}  // namespace
