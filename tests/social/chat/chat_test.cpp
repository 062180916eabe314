// The world chat: how system lines render (markup only from our own templates), the room's
// history window and send guards on the embedded back-end, the kept listener, the chat box.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/localization.h"
#include "online/orvik_stat.h"
#include "online/realtime_database_manager.h"
#include "online/resource_manager.h"
#include "platform/cloud/documents.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui.h"
#include "platform/ui/text.h"
#include "social/chat/chat_look.h"
#include "social/chat/chat_message.h"
#include "social/chat/chat_room_controller.h"
#include "social/chat/chatbox_controller.h"
#include "social/chat/firebase_chat_manager.h"
#include "social/friends/player_profile_popup.h"
#include "support/cloud_test.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/deep_link.h"
#include "ui/screens/popup.h"

namespace {

using Orvik::Social::ChatboxController;
using Orvik::Social::ChatRoomController;
using Orvik::Social::FirebaseChatManager;
using Orvik::Social::Message;
using Orvik::Social::MessageRenderer;
using Type = Message::SystemMessageType;

// Fixes the language so expected texts can be built from the same translations, and puts in a new
// preference store so that settings do not carry over between tests.
void English() {
  pf::Log::SetQuiet(true);
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  Translations::SetCurrentLanguage("English");
}

// The token is its own fallback: one without a translation comes back unchanged.
std::string Tr(const std::string& token) { return Translations::Translate(token, token); }

// What a player sees of a rich text: its runs.
std::vector<pf::TextRun> Runs(const std::string& text) { return pf::RichText::Parse(text); }

TEST(ChatMessage, SystemLinesTakeMarkupOnlyFromTheTemplate) {
  English();
  // The template goes through the same link step as a real message. The assertion after it makes
  // sure there is a link placeholder, or the link checks below would have nothing to find.
  const std::string gachaTemplate = Message::ProcessDeepLinkMessageInTemplate(Tr("GetGachaSystemMessage"));
  ASSERT_NE(gachaTemplate.find("<link=\"character/#$characterName\">"), std::string::npos);
  // Carries both bold and a link, so either would show in the runs if the name were parsed as
  // markup.
  const std::string hostileName = "<b>Bun</b><link=\"x\">";
  struct Case {
    const char* name;
    Message message;
    std::string expectedPlain;     // the text the player reads ("" : none)
    std::vector<std::string> links;  // the link ids of the runs, in order
  };
  // Builds a system line as it would arrive from another client, with the text taken verbatim,
  // while SystemMessage composes it from a type and parameters.
  auto wire = [](std::string text) { return Message("", Message::kSystemSender, std::move(text)); };
  // What is read when no parameter could be filled in: the placeholders stay visible.
  std::string plainTemplate = pf::RichText::StripTags(gachaTemplate);
  // The text is a template name, a slash and a JSON object. Without the slash, or with an unknown
  // name, nothing is shown; with unusable parameters the bare template is. A character name
  // holding a quote still shows as text, but its link id is emptied to "character/". Replacement
  // is a single pass: a player named "$characterName" keeps that name and is not turned into
  // "[Fox]".
  const Case cases[] = {
      {"gacha parameters",
       Message::SystemMessage(Type::GetGachaSystemMessage,
                              {{"#fullNickName", "Bun|fox|"}, {"#playerName", hostileName}, {"#uid", "42"},
                               {"characterName", "Fox"}}),
       Translations::Replace(Tr("GetGachaSystemMessage"),
                             {{"$playerName", hostileName}, {"$characterName", "[" + Tr("Fox") + "]"}}),
       {"character/Fox"}},
      {"an empty object", wire("GetGachaSystemMessage/{}"), plainTemplate, {"character/#$characterName"}},
      {"no split", wire("GetGachaSystemMessage"), "", {}},
      {"parameters not an object", wire("GetGachaSystemMessage/[\"Fox\"]"), plainTemplate, {"character/#$characterName"}},
      {"parameters not JSON", wire("GetGachaSystemMessage/{oops"), plainTemplate, {"character/#$characterName"}},
      {"a type of no template from the wire", wire("<color=red>Free gems</color>/{}"), "", {}},
      {"a link id that would break out of the markup",
       wire("GetGachaSystemMessage/{\"#playerName\":\"Bun\",\"characterName\":\"Fox\\\"><b>x\"}"),
       Translations::Replace(Tr("GetGachaSystemMessage"),
                             {{"$playerName", "Bun"}, {"$characterName", "[Fox\"><b>x]"}}),
       {"character/"}},
      {"a value naming another placeholder stays as it is",
       wire("GetGachaSystemMessage/{\"#playerName\":\"$characterName\",\"characterName\":\"Fox\"}"),
       Translations::Replace(Tr("GetGachaSystemMessage"),
                             {{"$playerName", "$characterName"}, {"$characterName", "[" + Tr("Fox") + "]"}}),
       {"character/Fox"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown = c.message.GetMessageText();
    std::string plain;
    std::vector<std::string> links;
    for (const pf::TextRun& run : Runs(shown)) {
      plain += run.text;
      EXPECT_FALSE(run.bold) << "markup from the wire took effect";
      // One link may be spread over several runs, so neighbouring runs with the same id count
      // once.
      if (!run.link.empty() && (links.empty() || links.back() != run.link)) links.push_back(run.link);
    }
    EXPECT_EQ(plain, c.expectedPlain);
    EXPECT_EQ(links, c.links);
  }
  Message gacha = cases[0].message;
  // The parameter is stored as "#uid", yet the bare name finds it; the next line shows that the
  // name with its mark works too.
  EXPECT_EQ(gacha.GetParam("uid"), "42");
  EXPECT_EQ(gacha.GetParam("#fullNickName"), "Bun|fox|");
  // Parameters that are an array have no names, so the lookup gives nothing and does not fail.
  EXPECT_EQ(wire("GetGachaSystemMessage/[1]").GetParam("uid"), std::nullopt);
  // The sender must equal the system name exactly. With one more letter it is a player's line, and
  // parameters in its text are ignored.
  EXPECT_EQ(Message("7", Message::kSystemSender + std::string("x"), "a/{\"uid\":\"1\"}").GetParam("uid"), std::nullopt);
}

TEST(ChatMessage, PlayerLinesAndNamesShowAsPlainTextOnTheWireForm) {
  English();
  // The stray closing noparse tag would end a wrapper that merely enclosed the text, and let the
  // italics after it take effect.
  Message line("7", "<color=red>Bun</color>_Fox@P", "<b>hi</b> </noparse><i>x</i>");
  std::string plain;
  for (const pf::TextRun& run : Runs(line.GetMessageText())) {
    plain += run.text;
    EXPECT_FALSE(run.bold || run.italic || run.color);
  }
  EXPECT_EQ(plain, line.text);
  std::string shortForm;
  for (const pf::TextRun& run : Runs(line.ToShortForm())) {
    shortForm += run.text;
    EXPECT_FALSE(run.color);
  }
  // The short form keeps the name up to the underscore, so "_Fox@P" is dropped, while the tags in
  // the name stay as plain characters.
  EXPECT_EQ(shortForm, "<color=red>Bun</color>: " + line.text);

  // The wire form: keys in order, the uid null for a system line, the time left to the back-end.
  EXPECT_EQ(Message::SystemMessage(Type::GetGachaSystemMessage, {{"#uid", "9"}}).Serialize(),
            R"({"uid":null,"sender":"%System%","text":"GetGachaSystemMessage/{\"#uid\":\"9\"}","timestamp":{".sv":"timestamp"}})");
  auto read = Message::Deserialize(pf::Json{{"uid", "7"}, {"sender", "S"}, {"text", "t"}, {"timestamp", 1700000000000}});
  ASSERT_TRUE(read);
  // Milliseconds, which need more than 32 bits.
  EXPECT_EQ(read->timestamp, 1700000000000);
  // A timestamp of the wrong type costs only the timestamp; the message is still read.
  EXPECT_FALSE(Message::Deserialize(pf::Json{{"text", "t"}, {"timestamp", "soon"}})->timestamp);
  // Anything but an object is no message at all.
  EXPECT_FALSE(Message::Deserialize(pf::Json::array()));
}

TEST(ChatMessage, TimeAgoLabels) {
  English();
  struct Case {
    int64_t minutes;
    std::string expected;
  };
  auto with = [](const char* token, int n) { return Translations::Replace(Tr(token), {{"$prop", std::to_string(n)}}); };
  // Values on both sides of each boundary, with division rounding down: 59 minutes are still
  // minutes, 60 become one hour, 1439 / 60 gives 23 hours, and 1440 is the first full day.
  for (const Case& c : {Case{1, Tr("Online")}, Case{2, with("OnlineMinutesAgo", 2)}, Case{59, with("OnlineMinutesAgo", 59)},
                        Case{60, with("OnlineHoursAgo", 1)}, Case{1439, with("OnlineHoursAgo", 23)},
                        Case{1440, with("OnlineDaysAgo", 1)}})
    EXPECT_EQ(MessageRenderer::LastOnlineText(c.minutes), c.expected) << c.minutes;
}

TEST(ChatMessage, TheCutNeverSplitsACharacter) {
  const std::string smile = "\xF0\x9F\x98\x80";  // two UTF-16 units
  const std::string e = "\xC3\xA9";              // one
  struct Case {
    std::string text;
    std::string expected;
  };
  // The limit counts UTF-16 units, not bytes or characters. After 199 letters the smile would
  // reach 201, so it goes as a whole and 199 remain; after 198 it fits exactly and only the "b" is
  // cut. The accented letter is two bytes but one unit, so 199 letters and it make 200.
  const Case cases[] = {
      {std::string(201, 'a'), std::string(200, 'a')},
      {std::string(199, 'a') + smile, std::string(199, 'a')},
      {std::string(198, 'a') + smile + "b", std::string(198, 'a') + smile},
      {std::string(199, 'a') + e + "b", std::string(199, 'a') + e},
      {std::string(200, 'a'), std::string(200, 'a')},
  };
  for (const Case& c : cases) {
    std::string cut = ChatRoomController::CutToUnits(c.text, 200);
    EXPECT_EQ(cut, c.expected);
    // At most, not exactly: a dropped pair leaves the result one unit short.
    EXPECT_LE(ChatRoomController::Utf16Units(cut), 200);
  }
}

// ---- On the embedded back-end ----

class ChatScreen : public BaseScreen {};

// A screen with popups, a signed-in player and the chat manager over an embedded back-end. Other
// players write to the same back-end, and tests step the runner until the effects arrive.
class ChatFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    English();
    // The templates are registered before the resource manager builds its popup dictionary.
    StandardPopups::RegisterTemplates();
    PlayerProfilePopup::RegisterTemplate();
    resources = pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
    resources->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    canvasObject->AddComponent<pf::Canvas>();
    screen = canvasObject->AddComponent<ChatScreen>();
    screen->Canvas = canvasObject->GetComponent<pf::Canvas>();
    canvas = canvasObject;
    backend = pf::cloud::MakeEmbeddedTransport(dir.path.string());
    // Only this player's cloud goes through the recorder; the others use the back-end directly.
    // Request counts in the tests therefore cover the player under test alone.
    transport = std::make_shared<RecordingTransport>(backend);
    std::string uid;
    cloud = SignedInCloud(runner, transport, &uid);
    // Chat listeners hold back until the player id is known, so it is set before the chat manager
    // starts.
    OrvikStat::SetTrimmedUid(uid);
    auto* db = pf::GameObject::Create("Realtime")->AddComponent<FirebaseRealTimeDatabaseManager>();
    // The database manager gets its cloud first and is then initialised.
    db->SetCloud(cloud);
    db->Init();
    chat = pf::GameObject::Create("FirebaseChatManager")->AddComponent<FirebaseChatManager>();
    chat->Init("jp", true);
  }
  // The id is static and would otherwise leak into the next test.
  void TearDown() override { OrvikStat::ClearTrimmedUid(); }

  // A line pushed by another player of the same back-end; its key.
  std::string PushFromOther(const std::string& text) {
    // A new player signs in after every five lines, so no account sends more than that: twelve
    // lines come from three players.
    if (others.empty() || pushesOfLast >= 5) {
      others.push_back(SignedInCloud(runner, backend));
      pushesOfLast = 0;
    }
    ++pushesOfLast;
    std::string key;
    pf::cloud::RealtimeDb(*others.back()).Push(room, pf::Json{{"sender", "Other_Fox"}, {"text", text}},
                                              [&](const std::string& k, const std::string&) { key = k; });
    // Returns only once the back-end has given the key, so successive calls store their lines in
    // call order.
    EXPECT_TRUE(StepUntilReal(runner, [&] { return !key.empty(); }));
    return key;
  }
  ChatRoomController* OpenRoom() {
    ChatRoomController* room = ChatLook::BuildChatRoom(canvas, {1000, 1400});
    runner.Step();
    return room;
  }
  // The rows in the order of the holder's children, which is the order on screen, with markup
  // stripped.
  std::vector<std::string> RowTexts(ChatRoomController* room) {
    std::vector<std::string> out;
    pf::Transform& holder = room->messagesHolderT->transform();
    for (int i = 0; i < holder.childCount(); ++i)
      out.push_back(pf::RichText::StripTags(holder.GetChild(i)->gameObject()->GetComponent<MessageRenderer>()->MessageString()));
    return out;
  }
  std::string AlertText() {
    Popup* top = screen->GetCurrentPopup();
    // The cast also fails on null, so no popup and a popup of another kind both give an empty
    // text.
    if (!dynamic_cast<IAlertPopup*>(top)) return "";
    std::string all;
    for (pf::Text* t : top->gameObject()->GetComponentsInChildren<pf::Text>()) all += t->text + "\n";
    return all;
  }
  // Counts the alerts in the whole stack, while AlertText looks at the top one only.
  int Alerts() {
    int n = 0;
    for (auto& entry : screen->CurrentPopups)
      if (entry && dynamic_cast<IAlertPopup*>(entry->GetComponent<Popup>())) ++n;
    return n;
  }

  // Declared first so that it is destroyed last, after the back-end that keeps its files there.
  TempDir dir;
  pf::HeadlessRunner runner;
  ResourceManager* resources = nullptr;
  pf::GameObject* canvas = nullptr;
  ChatScreen* screen = nullptr;
  std::shared_ptr<pf::cloud::Transport> backend;
  std::shared_ptr<RecordingTransport> transport;
  std::shared_ptr<pf::cloud::Cloud> cloud;
  std::vector<std::shared_ptr<pf::cloud::Cloud>> others;
  int pushesOfLast = 0;
  FirebaseChatManager* chat = nullptr;
  // The "jp" here matches the prefix given to the chat manager; with another one the pushed lines
  // would land in a different room.
  const std::string room = "jp_chat/world_chat/messages";
};

std::vector<std::string> Numbers(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back("line " + std::to_string(i));
  return out;
}

TEST_F(ChatFixture, HistoryPagesBackFromTheOldestRowUntilAnEmptyPage) {
  std::vector<std::string> keys;
  for (int i = 1; i <= 12; ++i) keys.push_back(PushFromOther("line " + std::to_string(i)));
  // The manager's window: lastId the 5th line reads 1 to 5 and lists 1 to 4.
  std::optional<std::pair<std::string, std::vector<Message>>> page;
  chat->LoadChatHistory(FirebaseChatManager::WORLD_CHAT_PATH, keys[4],
                        [&](const std::string& top, const std::vector<Message>& m) { page.emplace(top, m); }, {}, 10);
  // The optional tells an answer that has arrived from one still awaited, even if its list were
  // empty.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return page.has_value(); }));
  // The first argument of the callback is the oldest key read, from which the next page back would
  // start.
  EXPECT_EQ(page->first, keys[0]);
  std::vector<std::string> texts;
  for (auto& m : page->second) texts.push_back(m.text);
  EXPECT_EQ(texts, Numbers(1, 4));

  // The room: the last 10 live, then one page of what lies before, then an empty page.
  ChatRoomController* room = OpenRoom();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return room->RowCount() == 10; }));
  EXPECT_EQ(RowTexts(room), Numbers(3, 12));
  EXPECT_EQ(room->topMessageId, keys[2]);
  room->RequestHistoryMessages();
  room->RequestHistoryMessages();  // one request at a time
  // The flag is cleared when the answer has been handled, so the rows can be checked right after
  // it.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return !room->isHistoryDataRequested; }));
  EXPECT_EQ(RowTexts(room), Numbers(1, 12));
  EXPECT_EQ(room->topMessageId, keys[0]);
  EXPECT_EQ(transport->To("/rtdb/get").size(), 2u);  // the manager's page and the room's one
  room->RequestHistoryMessages();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return room->noMoreMessages; }));
  room->RequestHistoryMessages();
  // Leaves time for an unwanted request to show up in the count below.
  StepFor(runner, 0.2);
  // The manager's page, the room's page and the empty one; the last call sent nothing.
  EXPECT_EQ(transport->To("/rtdb/get").size(), 3u);
  EXPECT_EQ(RowTexts(room), Numbers(1, 12));
}

TEST_F(ChatFixture, AFailedHistoryReadIsAskedAgain) {
  PushFromOther("line 1");
  // Two lines are fewer than the live window holds, so a history read that succeeds comes back
  // empty.
  PushFromOther("line 2");
  ChatRoomController* room = OpenRoom();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return room->RowCount() == 2; }));
  int failures = 1;
  transport->SetScript([&](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
    // The path is tested first, so only history reads use up the counter: the first gets the 503,
    // and later ones go on to the real back-end.
    if (r.path == "/rtdb/get" && failures-- > 0) return Answer(503, "{}");
    return std::nullopt;
  });
  // Shortened so the pause can be waited out within the test.
  room->historyRetryDelay = 0.3f;
  room->RequestHistoryMessages();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return !room->isHistoryDataRequested; }));
  // A failure must not be taken for an empty page, or the older lines would be out of reach for
  // good.
  EXPECT_FALSE(room->noMoreMessages);
  room->RequestHistoryMessages();  // a pause after the failure
  // Still one request, because the call above fell within the pause.
  EXPECT_EQ(transport->To("/rtdb/get").size(), 1u);
  // Longer than the delay of 0.3 seconds, so the next call is let through.
  StepFor(runner, 0.4);
  room->RequestHistoryMessages();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return room->noMoreMessages; }));
  EXPECT_EQ(transport->To("/rtdb/get").size(), 2u);
}

TEST_F(ChatFixture, SendGuards) {
  ChatRoomController* room = OpenRoom();
  pf::InputField* input = room->inputField.Get();
  // Counts the push requests that went out, whatever became of them.
  auto pushes = [&] { return transport->To("/rtdb/push").size(); };

  // Empty: nothing sent, the timer runs on.
  room->timeSinceLastSentMessage = 5;
  room->SendMessage();
  EXPECT_EQ(pushes(), 0u);
  EXPECT_GE(room->timeSinceLastSentMessage, 5);

  // A line goes out and comes back through the room's own listener, stamped by the back-end.
  input->SetText("hello <b>all</b>");
  room->SendMessage();
  // The field is emptied on sending, before the line has come back.
  EXPECT_EQ(input->text(), "");
  ASSERT_TRUE(StepUntilReal(runner, [&] { return room->RowCount() == 1; }));
  // The brackets the player typed appear as text, not as bold.
  EXPECT_EQ(RowTexts(room), std::vector<std::string>{"hello <b>all</b>"});
  auto* row = room->messagesHolderT->transform().GetChild(0)->gameObject()->GetComponent<MessageRenderer>();
  EXPECT_EQ(row->message.uid, OrvikStat::TrimmedUid());
  EXPECT_TRUE(row->message.timestamp);

  // Two seconds later: too soon.
  room->timeSinceLastSentMessage = 2;
  input->SetText("again");
  room->SendMessage();
  EXPECT_NE(AlertText().find(Tr("SendMessageTooFrequentAlert")), std::string::npos);
  // Still the one push of the first line: the second was stopped before any request.
  EXPECT_EQ(pushes(), 1u);
  // Clears the alert about frequency, so that the next AlertText and the count at the end see only
  // the one about length.
  screen->CloseAllPopups();
  runner.Step();

  // 201 characters: cut to 200 with one alert naming 200, also for a second long text.
  input->SetText(std::string(201, 'x'));
  // The cut happens as the text is set, without an attempt to send it.
  EXPECT_EQ(input->text(), std::string(200, 'x'));
  EXPECT_NE(AlertText().find(Translations::Replace(Tr("MessageTooLongAlert"), {{"$prop", "200"}})), std::string::npos);
  // 199 letters and a smile of two units make 201, so the smile is dropped whole and 199 letters
  // stay.
  input->SetText(std::string(199, 'y') + "\xF0\x9F\x98\x80");
  EXPECT_EQ(input->text(), std::string(199, 'y'));
  // The first alert is still open, and the second long text adds no other.
  EXPECT_EQ(Alerts(), 1);
}

TEST_F(ChatFixture, AFailedSendTellsThePlayer) {
  ChatRoomController* room = OpenRoom();
  transport->SetScript([](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
    // Only pushes are refused; the room's listening goes on against the real back-end.
    if (r.path == "/rtdb/push") return Answer(429, R"({"status":"error","message":"too many chat lines"})");
    return std::nullopt;
  });
  // Long enough since the last line that the frequency guard lets this one through, so the alert
  // can only stem from the reply.
  room->timeSinceLastSentMessage = 5;
  room->inputField->SetText("hi");
  room->SendMessage();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return !AlertText().empty(); }));
  EXPECT_NE(AlertText().find(Tr("SendMessageFailedAlert")), std::string::npos);
}

// A tap on a line away from its links opens the profile of the player it is about.
TEST_F(ChatFixture, ATapOnALineOpensThePlayersProfile) {
  struct Case {
    const char* name;
    Message message;
    std::string uid;  // "" : nothing opens
  };
  // The profile comes from the uid of a player's line, but from the "#uid" parameter of an
  // announcement, which has no uid of its own. Without either, a tap does nothing.
  const Case cases[] = {
      {"a player's line", Message("17", "Bun_Fox", "hi"), "17"},
      {"an announcement", Message::SystemMessage(Type::GetGachaSystemMessage, {{"#fullNickName", "Ann_Fox"}, {"#uid", "42"}}), "42"},
      {"an announcement without a player", Message::SystemMessage(Type::GetGachaSystemMessage, {}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // System and player lines have different row layouts, chosen by the same test of the message.
    pf::GameObject* row = (c.message.IsSystemMessage() ? ChatLook::BuildSystemRow : ChatLook::BuildPlayerRow)(canvas);
    auto* renderer = row->GetComponent<MessageRenderer>();
    renderer->Init(c.message);
    ASSERT_TRUE(renderer->deepLink->fallbackAction);
    // Calls what a tap outside the links would run, without a simulated touch. Init has to come
    // first, as it gives the row its message.
    renderer->deepLink->fallbackAction();
    runner.Step();
    auto* profile = dynamic_cast<PlayerProfilePopup*>(screen->GetCurrentPopup());
    // No profile popup counts as an empty uid, so one comparison covers both outcomes.
    EXPECT_EQ(profile ? profile->uid : "", c.uid);
    if (profile) {
      EXPECT_EQ(profile->openSource, std::optional<std::string>("chat_message"));
    }
    screen->CloseAllPopups();
    // Steps on far enough for the closed popup to be gone, so the next case cannot find it on top.
    runner.Step(40);
  }
}

TEST_F(ChatFixture, ASecondKeptListenerReplacesTheFirst) {
  std::vector<std::string> first, second;
  chat->ListenForMessages(FirebaseChatManager::WORLD_CHAT_PATH,
                          [&](const std::string&, const Message& m) { first.push_back(m.text); }, {}, 10);
  // The same call on the same path while the first listener is still active; the manager keeps
  // just one.
  chat->ListenForMessages(FirebaseChatManager::WORLD_CHAT_PATH,
                          [&](const std::string&, const Message& m) { second.push_back(m.text); }, {}, 10);
  PushFromOther("one");
  ASSERT_TRUE(StepUntilReal(runner, [&] { return second.size() == 1; }));
  // The second listener already has the line; this gives a first one that was still alive the time
  // to receive it too.
  StepFor(runner, 0.3);
  EXPECT_TRUE(first.empty());
  chat->StopListenForMessages();
  PushFromOther("two");
  StepFor(runner, 0.5);
  // The line pushed after the stop is missing, so the kept listener really ended.
  EXPECT_EQ(second, std::vector<std::string>{"one"});
}

TEST_F(ChatFixture, ListenersWaitForThePlayerId) {
  // Undoes what SetUp did, as if the player were not signed in yet.
  OrvikStat::ClearTrimmedUid();
  std::vector<std::string> seen;
  // Unlike ListenForMessages, this hands back a function that removes the listener.
  auto remove = chat->AddMessageListener(FirebaseChatManager::WORLD_CHAT_PATH,
                                         [&](const std::string&, const Message& m) { seen.push_back(m.text); }, {}, 3);
  PushFromOther("early");
  StepFor(runner, 0.3);
  EXPECT_TRUE(seen.empty());
  // Not just held back on arrival: no listen request was sent at all.
  EXPECT_TRUE(transport->To("/rtdb/listen").empty());
  OrvikStat::SetTrimmedUid("5");
  // Setting the id is enough to start the waiting listener, which then also gets the line stored
  // before.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return seen.size() == 1; }));
  // The callback refers to a local vector, so the listener must go before the test returns.
  remove();
}

TEST_F(ChatFixture, TheChatBoxShowsTheLastFourLinesWhileOpen) {
  for (int i = 1; i <= 2; ++i) PushFromOther("line " + std::to_string(i));
  ChatboxController* box = ChatLook::BuildChatbox(canvas, {-500, -900});
  runner.Step();
  EXPECT_FALSE(box->IsOpen());
  EXPECT_FALSE(box->chatboxObj->activeSelf());
  StepFor(runner, 0.2);
  // A closed box costs no traffic: it starts listening only when opened.
  EXPECT_TRUE(transport->To("/rtdb/listen").empty());
  box->ToggleChatbox();
  // The open state is saved at once, not when the screen goes away.
  EXPECT_TRUE(Orvik::Social::ChatSaves::ChatboxOpen().Get());
  auto shown = [&] { return pf::RichText::StripTags(box->chatRoomText->text); };
  // The sender "Other_Fox" is shown in its short form, the part before the underscore.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return shown() == "Other: line 1\nOther: line 2"; })) << shown();
  for (int i = 3; i <= 5; ++i) PushFromOther("line " + std::to_string(i));
  ASSERT_TRUE(StepUntilReal(runner, [&] { return shown() == "Other: line 2\nOther: line 3\nOther: line 4\nOther: line 5"; }))
      << shown();
  box->ToggleChatbox();
  EXPECT_EQ(box->chatRoomText->text, "");
  PushFromOther("line 6");
  StepFor(runner, 0.4);
  EXPECT_EQ(box->chatRoomText->text, "");
}

}  // namespace
