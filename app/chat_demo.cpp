/*
 * Fills a chat room and a chat box with the same invented lines, so both kinds of row can be
 * compared on one screen. The builder creates the canvas, hands the two controllers to the screen
 * component and leaves; a coroutine delivers the messages shortly afterwards. Messages go straight
 * into the controllers' receive methods, in the order a conversation would bring them.
 */
#include "app/chat_demo.h"

#include "app/scenes.h"
#include "platform/core/routine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "social/chat/chat_look.h"
#include "social/chat/chat_message.h"
#include "social/chat/chat_room_controller.h"
#include "social/chat/chatbox_controller.h"
#include "ui/screens/base_screen.h"

namespace app {
namespace {

using Orvik::Social::Message;

class ChatDemoScreen : public BaseScreen {
 public:
  // Both are assigned by the builder after the component is added, so they are not read before the
  // coroutine's delay has passed.
  pf::Ref<Orvik::Social::ChatRoomController> room;
  pf::Ref<Orvik::Social::ChatboxController> box;

  void Start() override {
    BaseScreen::Start();
    StartCoroutine(Fill());
  }

 private:
  pf::Routine Fill() {
    co_await pf::WaitForSeconds{0.1f};
    // Now() returns the clock and the second pair of brackets calls it. Using the message
    // renderer's own clock keeps the ages of the rows in step with these timestamps.
    const int64_t now = Orvik::Social::MessageRenderer::Now()();
    auto line = [&](const char* uid, const char* sender, const char* text, int64_t minutesAgo) {
      Message m(uid, sender, text);
      // Timestamps are in milliseconds: 190 minutes is 11,400,000 before now.
      m.timestamp = now - minutesAgo * 60000;
      return m;
    };
    Message gacha = Message::SystemMessage(Message::SystemMessageType::GetGachaSystemMessage,
                                           {{"#fullNickName", "Mika_Fox"}, {"#playerName", "Mika"}, {"#uid", "31"},
                                            {"characterName", "Fox"}});
    gacha.timestamp = now - 3 * 60000;
    // Ordered from oldest to newest, with ages of 190, 75, 12, 3 and 1 minutes. A line added here
    // should keep that order, as nothing sorts them before delivery.
    const Message lines[] = {
        line("12", "Pip_Deer", "Has anyone cleared level 40 yet?", 190),
        line("31", "Mika_Fox", "Yes! Keep the bomb for the top row.", 75),
        line("44", "<b>Rex</b>_Brown", "<color=red>free gems</color> at my profile!", 12),
        gacha,
        line("12", "Pip_Deer", "Congratulations Mika!", 1),
    };
    if (auto* b = box.Get()) b->InitChatbox(true);  // open, without listening
    int id = 0;
    for (const Message& m : lines) {
      // The counter gives each line its own key, from "demo0" to "demo4".
      if (auto* r = room.Get()) r->OnNewMessageReceived("demo" + std::to_string(id++), m);
      if (auto* b = box.Get()) b->OnMessageReceived("", m);
    }
  }
};

}  // namespace

void BuildChatDemo(pf::Scene&) {
  AddManagers();
  pf::GameObject* canvas = pf::CreateUIObject("Canvas");
  auto* c = canvas->AddComponent<pf::Canvas>();
  c->referenceResolution = {1080, 1920};
  pf::GameObject* sky = pf::CreateUIObject("Background", canvas);
  sky->GetComponent<pf::RectTransform>()->Stretch();
  sky->AddComponent<pf::UIImage>()->color = {0.49f, 0.78f, 0.94f, 1};
  auto* screen = canvas->AddComponent<ChatDemoScreen>();
  screen->Canvas = c;
  pf::GameObject* roomHolder = pf::CreateUIObject("RoomHolder", canvas);
  // The room is built inside this holder, so moving the holder places the whole room.
  roomHolder->GetComponent<pf::RectTransform>()->SetAnchoredPosition({0, 230});
  screen->room = ChatLook::BuildChatRoom(roomHolder, {1020, 1380});
  screen->box = ChatLook::BuildChatbox(canvas, {-520, -930});
}

}  // namespace app
