/*
 * Sets up a scene around a few made-up mails and opens one popup on them. Both scene builders
 * first run BuildCommon, which replaces the preference store, registers templates, adds the
 * managers and puts the mails into the mailbox manager, then MakeCanvas, which adds the screen.
 * The screen's Start hands over to Script, a coroutine that waits for the popup registry and then
 * picks the popup by showDetail.
 */
#include "app/mailbox_demo.h"

#include <memory>

#include "app/economy_demo.h"
#include "app/scenes.h"
#include "economy/item_manager.h"
#include "economy/ui/economy_ui.h"
#include "online/resource_manager.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "social/mailbox/mailbox_views.h"
#include "ui/popups/standard_popups.h"

namespace {

// The three strings share one type, so arguments in the wrong order still compile and end up under
// the wrong language.
FirestoreMail::Texts Texts(const char* jp, const char* en, const char* ch) {
  return {{"Japanese", jp}, {"English", en}, {"Chinese", ch}};
}

MailEntry Mail(int n, FirestoreMail::Texts title, FirestoreMail::Texts shortText, FirestoreMail::Texts text,
               std::vector<FirestoreReward> rewards, bool isRead, bool isClaimed) {
  MailEntry e;
  e.mail.Title = std::move(title);
  e.mail.ShortDescription = std::move(shortText);
  e.mail.Description = std::move(text);
  // A mail without rewards, such as the new map, leaves Rewards at its default.
  if (!rewards.empty()) e.mail.Rewards = std::move(rewards);
  e.mail.IsRead = isRead;
  e.mail.IsClaimed = isClaimed;
  // Each step of n is one day further back: n = 1 gives 1'797'913'600 seconds, so mail 0 is the
  // newest.
  e.mail.Date = {1'798'000'000 - n * 86'400LL, 0};
  e.docRef = "demo_users/1/mails/m" + std::to_string(n);
  return e;
}

// A box of a player some way in: a waiting invitation reward, a compensation, news, a claimed gift.
MailList DemoBox() {
  return {
      Mail(0, Texts("友達招待のご報酬", "Invitation Reward", "新玩家邀請獎勵"),
           Texts("50ダイヤをもらいます", "You got 50 diamonds", "獲得50鑽石"),
           Texts("新しいプレイヤーを招待するので50ダイヤをもらいます", "You got 50 diamonds for inviting new players",
                 "因為成功邀請新玩家加入而獲得50鑽石"),
           {{"Gem", -1, 50}}, false, false),
      Mail(1, Texts("バグのお詫び", "Bug Compensation", "遊戲錯誤補償"),
           Texts("バグによる損失のお詫び", "The compensation for your loss", "遊戲錯誤導致用戶損失的補償"),
           Texts("ゲーム一部の機能が正常に動かないなどの障害を確認しました、迷惑をかけて申し訳ありません。",
                 "A fatal bug is detected and we are very sorry for your inconvenience.",
                 "由於遊戲錯誤造成您的不便，製作團隊在此致上歉意。"),
           {{"Coin", -1, 500}, {"Heart", -1, 3}}, true, false),
      Mail(2, Texts("新しいマップ", "A new map", "新地圖"), Texts("森のマップが開きました", "The forest map is open", "森林地圖已開放"),
           Texts("森のマップで新しいレベルを遊べます。", "New levels wait for you on the forest map.", "森林地圖上有新的關卡等著你。"),
           {}, false, false),
      Mail(3, Texts("贈り物", "A gift", "禮物"), Texts("コイン100枚", "100 coins", "100金幣"),
           Texts("いつも遊んでくれてありがとう!", "Thank you for playing!", "感謝你的遊玩!"), {{"Coin", -1, 100}}, true, true),
  };
}

// The preference store is replaced before the managers are added, so whatever they read or save
// through PlayerPrefs goes to the new one.
void BuildCommon() {
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  app::AddManagers();
  StandardPopups::RegisterTemplates();
  EconomyUi::RegisterTemplates();
  MailboxLook::RegisterTemplates();
  pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  auto* items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  items->dataFolder = app::FreshDemoFolder("pellmora-mailbox-demo");
  items->DressIcons();
  // The box as its listener would hand it over; no player id, so no cloud is asked.
  auto* mailbox = pf::GameObject::Create("MailboxManager")->AddComponent<MailboxManager>();
  mailbox->querySnapshot = DemoBox();
}

MailboxDemoScreen* MakeCanvas() {
  pf::GameObject* canvas = app::BuildDemoCanvas();
  auto* screen = canvas->AddComponent<MailboxDemoScreen>();
  screen->Canvas = canvas->GetComponent<pf::Canvas>();
  return screen;
}

}  // namespace

void MailboxDemoScreen::Start() {
  BaseScreen::Start();
  StartCoroutine(Script());
}

pf::Routine MailboxDemoScreen::Script() {
  co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
  if (!showDetail) {
    OpenPopup(NoticePopup::kKey);
    co_return;
  }
  // Index 1 is the compensation mail, unclaimed and with two rewards (500 Coin, 3 Heart);
  // reordering DemoBox changes what this popup shows.
  MailEntry mail = DemoBox()[1];
  // The mail is captured by value, so the callback does not depend on this coroutine's locals.
  OpenPopup<MailDetailPopup>(MailDetailPopup::kKey, [mail](MailDetailPopup* p) { p->Init(mail); });
}

void MailboxDemoScreen::BuildMailbox(pf::Scene&) {
  BuildCommon();
  MakeCanvas();
}

void MailboxDemoScreen::BuildDetail(pf::Scene&) {
  BuildCommon();
  // Script has to find the flag set when it tests it, so it is assigned here while the scene is
  // still being built.
  MakeCanvas()->showDetail = true;
}
