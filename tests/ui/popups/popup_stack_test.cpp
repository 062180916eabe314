/*
 * Drives a screen's popup stack through ScreenFixture and checks what opening, closing and
 * destroying popups does to the stack, the backdrops and the shared event log. Most tests open
 * popups with Open, close or destroy some, then compare Events() and StackNames() with exact
 * lists, so the order of resumes and close callbacks is part of what is tested. Stack changes are
 * checked straight after a call, while destruction of objects is checked after the runner has
 * stepped. The fixture clears the event log when it is built, so a list covers a whole test unless
 * the test clears it again.
 */
#include <gtest/gtest.h>

#include "platform/core/input.h"
#include "platform/ui/rect_transform.h"
#include "screen_test_util.h"
#include "ui/widgets/animated_button.h"

namespace {

using screens_test::Events;
using screens_test::RecordingPopup;
using screens_test::RecordingScreen;
using screens_test::ScreenFixture;
using Strings = std::vector<std::string>;

TEST(PopupStackTest, OpeningAPopupLogsAtDebugLevelOnly) {
  ScreenFixture f;
  // The fixture has just made the log quiet. It has to be loud here, or the check on the captured
  // output would say nothing about the message's level.
  pf::Log::SetQuiet(false);
  testing::internal::CaptureStderr();
  f.Open("A");
  const std::string printed = testing::internal::GetCapturedStderr();
  pf::Log::SetQuiet(true);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Debug, "open popup!"));
  EXPECT_FALSE(pf::Log::Contains(pf::LogLevel::Info, "open popup!"));
  EXPECT_EQ(printed.find("open popup!"), std::string::npos);  // not on a normal run's output
}

TEST(PopupStackTest, TwoPopupsStackAboveTheirBackdropsAndResumeInOrder) {
  ScreenFixture f;
  RecordingPopup* a = f.Open("A");
  RecordingPopup* b = f.Open("B");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(f.StackNames(), (Strings{"A", "B"}));
  EXPECT_EQ(f.screen->GetCurrentPopup(), b);
  EXPECT_EQ(b->ParentScreen.Get(), f.screen);
  // Each popup lies right above its own backdrop, the second pair above the first.
  pf::GameObject* backdropA = f.screen->currentPanels[0].Get();
  pf::GameObject* backdropB = f.screen->currentPanels[1].Get();
  ASSERT_TRUE(backdropA && backdropB);
  EXPECT_EQ(backdropA->Name(), "Panel");
  EXPECT_EQ(backdropA->transform().localPosition().z, BaseScreen::kBackdropZ);
  EXPECT_EQ(a->gameObject()->SiblingIndex(), backdropA->SiblingIndex() + 1);
  EXPECT_EQ(backdropB->SiblingIndex(), a->gameObject()->SiblingIndex() + 1);
  EXPECT_EQ(b->gameObject()->SiblingIndex(), backdropB->SiblingIndex() + 1);

  // The backdrop fades to its dim alpha in 0.2 s.
  auto* image = backdropB->GetComponent<pf::UIImage>();
  ASSERT_NE(image, nullptr);
  // No frame has run since the popup opened, so the fade is still at its start.
  EXPECT_EQ(image->color.a, 0);
  f.runner.StepSeconds(0.25);
  EXPECT_NEAR(image->color.a, BaseScreen::kBackdropAlpha, 1e-4);
  EXPECT_EQ(image->color.r, 0);

  // The close callback runs after what lies below has resumed.
  pf::Ref<RecordingPopup> refA(a), refB(b);
  // Nothing is stepped between the closes and the checks: the entry leaves the stack, and the
  // resume and the callback run, inside Close itself.
  b->Close();
  EXPECT_EQ(Events(), (Strings{"A resume", "B closed"}));
  EXPECT_EQ(f.StackNames(), (Strings{"A"}));
  f.screen->CloseCurrentPopup();
  EXPECT_EQ(Events(), (Strings{"A resume", "B closed", "screen resume", "A closed"}));
  EXPECT_TRUE(f.screen->CurrentPopups.empty());
  EXPECT_EQ(f.screen->GetCurrentPopup(), nullptr);

  // Without an animator a popup goes in the same frame; backdrops go with their entries.
  f.runner.Step();
  // The refs turn false once their popups are destroyed. The raw pointers a and b dangle from here
  // on.
  EXPECT_FALSE(refA);
  EXPECT_FALSE(refB);
  EXPECT_EQ(f.Backdrops(), 0);
}

TEST(PopupStackTest, ClosingALowerPopupRemovesItsOwnEntryOnly) {
  ScreenFixture f;
  RecordingPopup* a = f.Open("A");
  f.Open("B");
  RecordingPopup* c = f.Open("C");
  // Held as refs, not raw pointers, so that they can still be asked after the step whether their
  // objects exist.
  pf::Ref<pf::GameObject> backdropA = f.screen->currentPanels[0];
  pf::Ref<pf::GameObject> backdropC = f.screen->currentPanels[2];

  a->Close();
  EXPECT_EQ(f.StackNames(), (Strings{"B", "C"}));
  EXPECT_EQ(f.screen->GetCurrentPopup(), c);
  // The popup in front stays in front: nothing resumes.
  EXPECT_EQ(Events(), (Strings{"A closed"}));
  // Destruction takes effect with the frame, so the backdrops are looked at only after a step. Of
  // three, A's is gone and those of B and C remain.
  f.runner.Step();
  EXPECT_FALSE(backdropA);
  EXPECT_TRUE(backdropC);
  EXPECT_EQ(f.Backdrops(), 2);

  // The first call closes C, which brings B to the front; the second closes B, which leaves only
  // the screen to resume.
  f.screen->CloseCurrentPopup();
  f.screen->CloseCurrentPopup();
  EXPECT_EQ(Events(), (Strings{"A closed", "B resume", "C closed", "screen resume", "B closed"}));
}

TEST(PopupStackTest, SecondCloseDoesNothing) {
  ScreenFixture f;
  f.Open("A");
  RecordingPopup* b = f.Open("B", "Popups/Animated");
  ASSERT_TRUE(b->animator);
  pf::Ref<RecordingPopup> ref(b);

  b->Close();
  EXPECT_TRUE(b->animator->IsInState("Close"));
  // A tap on its close button during the close animation.
  f.runner.StepSeconds(0.2);
  // B has already left the stack, so a second Close must neither take A off in its place nor log
  // another resume or callback.
  b->Close();
  EXPECT_EQ(f.StackNames(), (Strings{"A"}));
  EXPECT_EQ(Events(), (Strings{"A resume", "B closed"}));
  // An animated popup stays 0.5 s after it left the stack.
  EXPECT_TRUE(ref);
  // Together with the 0.2 s above this makes 0.55 s since the first Close, just past the 0.5 s
  // stay.
  f.runner.StepSeconds(0.35);
  EXPECT_FALSE(ref);
  EXPECT_EQ(f.StackNames(), (Strings{"A"}));
}

TEST(PopupStackTest, CloseAllEndsWhenEntriesAreDead) {
  struct Case {
    bool avoidOnResume;
    Strings events;
  };
  // Dead entries are dropped on the way; each live popup that comes to the front resumes.
  for (const Case& c : {Case{true, {"C resume", "A resume", "C closed", "A closed"}},
                        Case{false, {"C resume", "A resume", "C closed", "screen resume", "A closed"}}}) {
    SCOPED_TRACE(c.avoidOnResume);
    ScreenFixture f;
    // The stack is A, B, C, D from bottom to front. With B and D destroyed below, the live entries
    // are A and C, each with a dead one above it.
    f.Open("A");
    RecordingPopup* b = f.Open("B");
    f.Open("C");
    RecordingPopup* d = f.Open("D");
    // Two popups destroyed without closing: one in the middle, one in front.
    pf::Destroy(b->gameObject());
    pf::Destroy(d->gameObject());
    f.runner.Step();
    // Leaves only the events of CloseAllPopups to compare.
    Events().clear();
    f.screen->LogPopupStack();
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "popup is null"));
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Info, "popup is C"));

    // Dead D goes without an event and C resumes. Closing C passes dead B, so A resumes before C's
    // callback. Closing A leaves the screen in front, and it resumes only when avoidOnResume is
    // false.
    f.screen->CloseAllPopups(c.avoidOnResume);
    EXPECT_TRUE(f.screen->CurrentPopups.empty());
    EXPECT_TRUE(f.screen->currentPanels.empty());
    EXPECT_EQ(Events(), c.events);
    // The flag must be off again after the call, or a later ordinary close would skip the screen's
    // resume.
    EXPECT_FALSE(f.screen->avoidOnResume);
    f.runner.Step();
    // The backdrops of the two dead entries must go as well as those of the popups that were
    // closed.
    EXPECT_EQ(f.Backdrops(), 0);
  }
}

TEST(PopupStackTest, CloseAllOnAnEmptyStackSkipsNoLaterResume) {
  ScreenFixture f;
  // There is no popup whose closing could use up the skip. If the flag stayed set, the close on
  // the next line would lose its "screen resume".
  f.screen->CloseAllPopups(true);
  f.Open("A")->Close();
  EXPECT_EQ(Events(), (Strings{"screen resume", "A closed"}));
}

TEST(PopupStackTest, DestroyedBackdropEndsTheCloseWithoutResume) {
  ScreenFixture f;
  RecordingPopup* a = f.Open("A");
  pf::Destroy(f.screen->currentPanels[0].Get());
  f.runner.Step();
  // The entry still leaves the stack and the close callback still runs; only the screen's resume
  // is missing from the events.
  a->Close();
  EXPECT_TRUE(f.screen->CurrentPopups.empty());
  EXPECT_EQ(Events(), (Strings{"A closed"}));
}

TEST(PopupStackTest, PopupAskedForBeforeTheRegistryOpensOnceItIsBuilt) {
  ScreenFixture f(/*registry=*/false);
  int opened = 0;
  // With no registry yet the request is held: the call returns null, and the callback that names
  // the popup runs only when it really opens.
  RecordingPopup* now = f.screen->OpenPopup<RecordingPopup>(
      "Popups/Plain",
      [&](RecordingPopup* p) {
        ++opened;
        p->gameObject()->SetName("Early");
      },
      [] { Events().push_back("Early closed"); });
  f.Open("Second");
  EXPECT_EQ(now, nullptr);
  EXPECT_TRUE(f.screen->CurrentPopups.empty());

  f.runner.StepSeconds(0.4);
  EXPECT_EQ(opened, 0);
  f.runner.StepSeconds(0.2);  // the registry is built 0.5 s after the manager started
  EXPECT_EQ(opened, 1);
  // Held requests open in the order they were made, so "Second" ends up in front and is closed
  // first below.
  EXPECT_EQ(f.StackNames(), (Strings{"Early", "Second"}));
  f.screen->CloseAllPopups();
  EXPECT_EQ(Events(), (Strings{"Early resume", "Second closed", "screen resume", "Early closed"}));
}

TEST(PopupStackTest, UnknownPopupOpensNothing) {
  ScreenFixture f;
  bool ran = false;
  // Both callbacks set the same flag, so one check covers the open and the close side.
  EXPECT_EQ(f.screen->OpenPopup<Popup>("Popups/Nope", [&](Popup*) { ran = true; }, [&] { ran = true; }), nullptr);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "The prefab name Popups/Nope could not be found!"));
  EXPECT_TRUE(f.screen->CurrentPopups.empty());
  EXPECT_EQ(f.Backdrops(), 0);
  // Waits longer than the 0.5 s registry delay, so a request wrongly held for later would have run
  // by now.
  f.runner.StepSeconds(1);
  EXPECT_FALSE(ran);
}

TEST(PopupStackTest, NewPopupSignalLasts03SecondsAfterTheLastOpen) {
  ScreenFixture f;
  EXPECT_FALSE(f.screen->newPopupOpenSignal);
  f.Open("A");
  EXPECT_TRUE(f.screen->newPopupOpenSignal);
  f.runner.StepSeconds(0.2);
  f.Open("B");
  f.runner.StepSeconds(0.2);
  EXPECT_TRUE(f.screen->newPopupOpenSignal);  // 0.4 s after the first
  // A opened at 0 s and B at 0.2 s, so the signal should end at 0.5 s. It is still on at 0.4 s and
  // off here, at 0.55 s.
  f.runner.StepSeconds(0.15);
  EXPECT_FALSE(f.screen->newPopupOpenSignal);
}

TEST(PopupStackTest, OfflineOpenShowsTheNetworkAlertWithTheCloseCallback) {
  ScreenFixture f;
  ScreenLinks::Get().isInternetReachable = [] { return false; };
  // "opened" is missing from the events below: the requested popup never opens, and its close
  // callback is handed to the alert that takes its place.
  f.screen->OpenPopup<RecordingPopup>(
      "Popups/Plain", [](RecordingPopup*) { Events().push_back("opened"); },
      [] { Events().push_back("callback"); }, {}, /*checkWifi=*/true);
  ASSERT_EQ(f.StackNames(), (Strings{"AlertPopup"}));
  EXPECT_TRUE(pf::Log::Contains("network error alert!"));
  auto* alert = f.screen->CurrentPopups[0]->GetComponent<AlertPopup>();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->textLabel->text, Translations::Translate("NetworkError"));
  alert->OnButtonPressed();
  EXPECT_EQ(Events(), (Strings{"screen resume", "callback"}));
}

TEST(PopupStackTest, TheRegistrySurvivesSceneLoadsAndServesTheNextScene) {
  // This test loads its own scenes and uses no ScreenFixture, so it does the fixture's log,
  // language and template setup by hand.
  ScreenFixture::Quiet();
  Events().clear();
  pf::Resources::RegisterTemplate("Popups/Plain", screens_test::BuildPlain);
  pf::HeadlessRunner runner;
  // Each scene has a screen and, as a scene author may place it, a ResourceManager of its own.
  auto build = [](pf::Scene&) {
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    canvasObject->AddComponent<RecordingScreen>()->Canvas = canvasObject->AddComponent<pf::Canvas>();
  };
  runner.engine().RegisterScene("First", build);
  runner.engine().RegisterScene("Second", [build](pf::Scene& scene) {
    build(scene);
    pf::Resources::RegisterTemplate("Popups/Late", screens_test::BuildPlain);  // a template of this scene
  });
  ASSERT_TRUE(runner.engine().LoadSceneNow("First"));
  // Lets the 0.5 s delay pass, so that the first scene's manager has its popup map before the
  // scene changes.
  runner.StepSeconds(0.6);
  ResourceManager* first = ResourceManager::Instance();
  ASSERT_TRUE(first && first->IsPopupPrefabDictBuilt());

  ASSERT_TRUE(runner.engine().LoadSceneNow("Second"));
  runner.Step();
  EXPECT_EQ(pf::GameObject::FindObjectsOfType<ResourceManager>().size(), 1u);  // the copy went
  EXPECT_EQ(ResourceManager::Instance(), first);
  auto* screen = pf::GameObject::FindObjectOfType<RecordingScreen>();
  ASSERT_NE(screen, nullptr);
  bool opened = false;
  screen->OpenPopup<RecordingPopup>("Popups/Plain", [&](RecordingPopup*) { opened = true; },
                                    [] { Events().push_back("closed"); });
  EXPECT_TRUE(opened);  // at once, not after a registry that never comes
  ASSERT_EQ(screen->CurrentPopups.size(), 1u);
  screen->CloseCurrentPopup();
  EXPECT_EQ(Events(), (Strings{"screen resume", "closed"}));
  // This template was registered after the surviving manager had built its map, so opening it
  // shows that later templates are found too.
  EXPECT_NE(screen->OpenPopup<RecordingPopup>("Popups/Late"), nullptr);
  // No fixture destructor does this here; both templates were registered by this test.
  pf::Resources::UnregisterTemplate("Popups/Plain");
  pf::Resources::UnregisterTemplate("Popups/Late");
}

TEST(PopupStackTest, AnimatedButtonsOfAClosingPopupDoNotFire) {
  ScreenFixture f;
  pf::UiSystem::SetScreenSize({1080, 1920});
  int clicks = 0;
  // A popup with an animator (it stays 0.5 s after Close) and a button in its middle.
  auto open = [&](const std::string& name) {
    RecordingPopup* popup = f.Open(name, "Popups/Animated");
    pf::GameObject* tap = pf::CreateUIObject("Tap", popup->gameObject());
    tap->GetComponent<pf::RectTransform>()->SetSizeDelta({200, 200});
    tap->AddComponent<pf::UIImage>();
    tap->AddComponent<PellmoraKit::AnimatedButton>()->onClick.Add([&] { ++clicks; });
    // Outlasts the 0.2 s open animation, so the corners are read with the popup at rest.
    f.runner.StepSeconds(0.3);
    // Corners 0 and 2 lie diagonally opposite, so their average is the button's middle: x values
    // of 440 and 640 give 540.
    auto corners = tap->GetComponent<pf::RectTransform>()->GetWorldCorners();
    return std::pair{popup, pf::Vec2{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2}};
  };
  auto tapAt = [&](pf::Vec2 at) {
    pf::Input::InjectPointerDown(at);
    pf::Input::InjectPointerUp(at);
    f.runner.Step(2);
  };

  auto [a, at] = open("A");
  tapAt(at);
  f.runner.StepSeconds(0.3);
  EXPECT_EQ(clicks, 1);  // an open popup's button works

  f.runner.StepSeconds(0.2);
  a->Close();
  tapAt(at);  // during the close animation
  f.runner.StepSeconds(0.3);
  EXPECT_EQ(clicks, 1);

  // A click still on its way when the popup starts to close is dropped too.
  f.runner.StepSeconds(0.5);
  auto [b, at2] = open("B");
  tapAt(at2);
  // Close comes after the two frames of tapAt but before the wait that let the first popup's click
  // be counted.
  b->Close();
  f.runner.StepSeconds(0.3);
  EXPECT_EQ(clicks, 1);
  pf::UiSystem::SetScreenSize({0, 0});
}

}  // namespace
