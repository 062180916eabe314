/*
 * Tests the ready-made popups (alert, confirmation, info, flash alert, loading) as a screen opens
 * them, and the screen's WaitForAction, which shows the loading popup around a request. Popups are
 * opened through the fixture's screen from the standard templates, and their buttons are pressed
 * by child name or their handlers called directly. Close order is checked through the shared event
 * log. Timed behaviour is checked by stepping the runner to just before and just after the
 * expected moment.
 */
#include <gtest/gtest.h>

#include "platform/ui/selectable.h"
#include "ui/popups/confirmation_popup.h"
#include "ui/popups/flash_alert_popup.h"
#include "ui/popups/info_popup.h"
#include "ui/popups/loading_popup.h"
#include "ui/popups/screen_test_util.h"

namespace {

using screens_test::Events;
using screens_test::ScreenFixture;
using Strings = std::vector<std::string>;

// Null both when the stack is empty and when the popup in front is of another type, so a null
// check also tests the type.
template <class T>
T* Front(ScreenFixture& f) {
  Popup* popup = f.screen->GetCurrentPopup();
  return popup ? dynamic_cast<T*>(popup) : nullptr;
}

// Null when there is no such child or it has no Button.
pf::Button* ButtonNamed(Popup* popup, const std::string& name) {
  pf::GameObject* o = popup->gameObject()->FindChild(name);
  return o ? o->GetComponent<pf::Button>() : nullptr;
}

TEST(AlertPopupTest, TextsButtonsAndCloseButton) {
  ScreenFixture f;
  auto* alert = f.screen->OpenPopup<AlertPopup>("Popups/AlertPopup", {}, [] { Events().push_back("closed"); });
  ASSERT_NE(alert, nullptr);
  alert->Init("Spend 10 coins?", "Buy", [] { Events().push_back("action"); }, /*hideCloseButton=*/true);
  EXPECT_EQ(alert->textLabel->text, "Spend 10 coins?");
  EXPECT_EQ(alert->buttonText->text, "Buy");
  EXPECT_FALSE(alert->GetCloseButton()->activeSelf());
  // SetText always relabels the button.
  alert->SetText("Done");
  EXPECT_EQ(alert->buttonText->text, Translations::Translate("OK"));

  pf::Button* button = ButtonNamed(alert, "Button");
  ASSERT_NE(button, nullptr);
  button->Press();
  button->Press();  // a second tap while it closes
  // The action runs before the popup closes, and only once in spite of two presses.
  EXPECT_EQ(Events(), (Strings{"action", "screen resume", "closed"}));
}

TEST(AlertPopupTest, ScreenAlertsShowTextsAndTranslatedTokens) {
  struct Case {
    const char* text;
    bool token;
    bool hideClose;
    std::string shown;
  };
  // An empty shown text: the token's translation, read once the fixture has set the language (a
  // read before it would take whatever language the shared saved preferences hold).
  for (const Case& c : {Case{"NetworkError", false, false, "NetworkError"}, Case{"NetworkError", true, true, ""},
                        Case{"NoSuchToken", true, false, "NoSuchToken"}}) {
    SCOPED_TRACE(c.text);
    ScreenFixture f;
    const std::string shown = c.shown.empty() ? Translations::Translate(c.text) : c.shown;
    bool closed = false;
    if (c.token) {
      f.screen->ShowAlertWithToken(c.text, [&] { closed = true; }, c.hideClose);
    } else {
      f.screen->ShowAlertString(c.text, [&] { closed = true; });
    }
    auto* alert = Front<AlertPopup>(f);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->textLabel->text, shown);
    // The close button is hidden only in the case that asked for it.
    EXPECT_EQ(f.screen->GetCloseButtonOfTopPopup()->activeSelf(), !c.hideClose);
    // Calls the handler directly, so it also closes the alert whose close button is hidden.
    alert->OnCloseButtonPressed();
    EXPECT_TRUE(closed);
  }
}

TEST(ConfirmationPopupTest, AcceptKeepsItOpenAndDeclineCloses) {
  ScreenFixture f;
  int accepted = 0;
  // The callback fills in the texts before OpenPopup returns, so they can be checked at once.
  auto* popup = f.screen->OpenPopup<ConfirmationPopup>("Popups/ConfirmationPopup", [&](ConfirmationPopup* p) {
    p->SetInfo("Quit this level?", "You will lose one life.", [&] { ++accepted; });
  });
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->primaryText->text, "Quit this level?");
  EXPECT_EQ(popup->secondaryText->text, "You will lose one life.");
  // Accepting only runs the callback; closing afterwards is left to whoever supplied it.
  ButtonNamed(popup, "AcceptButton")->Press();
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(f.screen->GetCurrentPopup(), popup);
  // Declining is the close button.
  EXPECT_EQ(f.screen->GetCloseButtonOfTopPopup(), popup->gameObject()->FindChild("CloseButton"));
  ButtonNamed(popup, "CloseButton")->Press();
  EXPECT_TRUE(f.screen->CurrentPopups.empty());
  EXPECT_EQ(accepted, 1);
}

TEST(PopupTest, CloseButtonFoundByNameWhenNotSet) {
  ScreenFixture f;
  auto* popup = f.screen->OpenPopup<InfoPopup>("Popups/InfoPopup");
  ASSERT_NE(popup, nullptr);
  // Remembers the assigned button before clearing the field, to compare with the one found by
  // name.
  pf::GameObject* assigned = popup->closeButtonObj.Get();
  popup->closeButtonObj.Reset();
  EXPECT_EQ(popup->GetCloseButton(), assigned);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "close button is not assigned, use find method instead"));
}

TEST(PopupTest, OpenAndCloseStatesScaleAndFade) {
  ScreenFixture f;
  auto* popup = f.screen->OpenPopup<InfoPopup>("Popups/InfoPopup");
  ASSERT_NE(popup, nullptr);
  auto* group = popup->GetComponent<pf::CanvasGroup>();
  ASSERT_TRUE(popup->animator && group);
  bool opened = false;
  // Added after OpenPopup has returned and still called, since the popup counts as open only some
  // frames later.
  popup->OnOpen.Add([&] { opened = true; });
  EXPECT_LT(popup->transform().localScale().x, 1);
  f.runner.StepSeconds(0.4);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(popup->animator->IsInState("Idle"));
  EXPECT_FLOAT_EQ(popup->transform().localScale().x, 1);
  EXPECT_FLOAT_EQ(group->alpha, 1);

  pf::Ref<InfoPopup> ref(popup);
  popup->Close();
  // Input is cut off as soon as Close is called, before any frame of the fade has run.
  EXPECT_FALSE(group->interactable);
  f.runner.StepSeconds(0.3);
  // 0.3 s after Close the popup is fully faded but still exists. The next wait brings it to 0.55
  // s, when it is gone.
  ASSERT_TRUE(ref);
  EXPECT_FLOAT_EQ(group->alpha, 0);
  EXPECT_LT(popup->transform().localScale().x, 1);
  f.runner.StepSeconds(0.25);
  EXPECT_FALSE(ref);
}

TEST(FlashAlertPopupTest, ClosesItselfAfterItsDelayAndTellsTheScreen) {
  ScreenFixture f;
  auto* flash = f.screen->OpenPopup<FlashAlertPopup>("Popups/FlashAlertPopup", [](FlashAlertPopup* p) {
    // The delay is 0.8 s: the popup is still there at 0.7 s and gone at 0.9 s.
    p->Init([] { Events().push_back("flash closed"); }, 0.8f);
    p->SetText("Great!");
  });
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->alertText->text, "Great!");
  f.runner.StepSeconds(0.7);
  EXPECT_EQ(f.screen->CurrentPopups.size(), 1u);
  f.runner.StepSeconds(0.2);
  EXPECT_TRUE(f.screen->CurrentPopups.empty());
  EXPECT_EQ(Events(), (Strings{"screen resume", "flash closed"}));
  EXPECT_EQ(f.screen->flashClosed, 1);

  // Closed before its delay: the screen is not told.
  auto* early = f.screen->OpenPopup<FlashAlertPopup>("Popups/FlashAlertPopup");
  EXPECT_EQ(early->autoKillDelay, FlashAlertPopup::kDefaultAutoKillDelay);
  f.runner.Step();
  early->Close();
  // If the early close still led to a report in this time, the count would rise to 2.
  f.runner.StepSeconds(2);
  EXPECT_EQ(f.screen->flashClosed, 1);
}

using Request = std::function<void(std::function<void(int)>, std::function<void(std::string)>)>;

TEST(WaitForActionTest, LoadingPopupCoversTheRequestUntilItsFirstAnswer) {
  ScreenFixture f;
  // The request stores its two callbacks here without answering, so the test decides when and how
  // often an answer comes.
  std::function<void(int)> succeed;
  std::function<void(std::string)> fail;
  int requests = 0;
  Request request = [&](std::function<void(int)> s, std::function<void(std::string)> e) {
    ++requests;
    EXPECT_NE(Front<LoadingPopup>(f), nullptr);  // the loading popup is open when it runs
    succeed = s;
    fail = e;
  };
  f.screen->WaitForAction<int>(request, [](int v) { Events().push_back("got " + std::to_string(v)); });
  // The request has run by the time WaitForAction returns, without a frame being stepped.
  EXPECT_EQ(requests, 1);
  succeed(7);
  succeed(8);  // a repeated answer
  fail("late");
  // The top canvas is hidden while loading. The first answer closes the loading popup, so the
  // screen resumes and the canvas returns before the result is delivered; the 8 and the late error
  // are dropped.
  EXPECT_EQ(Events(), (Strings{"top hidden", "screen resume", "top shown", "got 7"}));
  EXPECT_TRUE(f.screen->CurrentPopups.empty());
}

TEST(WaitForActionTest, ErrorsAndOfflineOpenTheNetworkAlert) {
  ScreenFixture f;
  std::function<void(std::string)> fail;
  f.screen->WaitForAction<int>([&](auto, auto e) { fail = e; }, [](int) { Events().push_back("success"); });
  fail("timeout");
  // The loading popup has left the stack, so the alert stands alone.
  EXPECT_EQ(f.StackNames(), (Strings{"AlertPopup"}));
  EXPECT_EQ(Front<AlertPopup>(f)->textLabel->text, Translations::Translate("NetworkError"));
  // Empties the stack, so that the alert found in the offline part can only be the new one.
  f.screen->CloseAllPopups();

  ScreenLinks::Get().isInternetReachable = [] { return false; };
  bool ran = false;
  f.screen->WaitForAction<int>([&](auto, auto) { ran = true; });
  // When offline the request isn't even started; the alert opens straight away.
  EXPECT_FALSE(ran);
  EXPECT_EQ(f.StackNames(), (Strings{"AlertPopup"}));
  EXPECT_EQ(std::count(Events().begin(), Events().end(), "success"), 0);
}

TEST(WaitForActionTest, AnswerAfterTheScreenIsGoneChangesNothing) {
  ScreenFixture f;
  std::function<void(int)> succeed;
  bool called = false;
  f.screen->WaitForAction<int>([&](auto s, auto) { succeed = s; }, [&](int) { called = true; });
  // The screen is a component of the canvas object and goes with it, while the test still holds
  // the request's callback.
  pf::Destroy(f.canvas->gameObject());
  f.runner.Step();
  // The late answer must notice that the screen is gone: it is logged, and the success callback is
  // not run.
  succeed(1);
  EXPECT_FALSE(called);
  EXPECT_TRUE(pf::Log::Contains("answered after its screen was gone"));
}

}  // namespace
