// The story player's states on the fake clock: the tap guard, the once-only start, a start that
// replaces a story, Back during a start, end actions that start the next story, the next package's
// story, and the stories that cannot play (no messages, no such name, a control that is not there).
#include <gtest/gtest.h>

#include "progression/progression_saves.h"
#include "ui/screens/view_manager.h"
#include "story_fixture.h"

namespace story_test {
namespace {

// The taps walk through the states that can hold a message: the guard after it appears, a pause
// and a timed lock. Each is tried while the others are open, so a lost tap has one cause.
TEST_F(StoryTest, ATapWithinTheGuardOfAMessageIsLostAndAnOpenOneMovesTheStoryOn) {
  Add("Tale", {Tap("one"), Tap("two"), Tap("three")});
  stories->StartStory("Tale");
  EXPECT_TRUE(stories->IsInStory());
  EXPECT_EQ(Current(), "");  // the start waits for the end of the frame
  // Pressed in the frame of the start, released in the next: within the guard.
  TapAt(kAnywhere);
  // The tap runs frames of its own, and the pending start is carried out during them.
  EXPECT_EQ(Current(), "one");
  PastGuard();
  EXPECT_EQ(Current(), "one");  // nothing was queued
  TapAt(kAnywhere);
  EXPECT_EQ(Current(), "two");
  // Two frames into the second message: still guarded.
  TapAt(kAnywhere);
  EXPECT_EQ(Current(), "two");
  PastGuard();
  // The guard has run out by now, so only the pause can be what stops the next tap.
  stories->Pause(true);
  TapAt(kAnywhere);
  EXPECT_EQ(Current(), "two");
  stories->Pause(false);
  // Ending the pause starts no new guard: the very next tap counts.
  TapAt(kAnywhere);
  EXPECT_EQ(Current(), "three");
  PastGuard();
  // A locked message holds the tap path for the time asked.
  stories->LockMessage(0.3f);
  // The guard was waited out before the lock, so this tap is lost to the lock alone.
  TapAt(kAnywhere);
  EXPECT_EQ(Current(), "three");
  runner.StepSeconds(0.3);
  // A tap on the last message ends the story, and the layer and the mask go away with it.
  TapAt(kAnywhere);
  EXPECT_FALSE(stories->IsInStory());
  EXPECT_FALSE(LayerShown());
  EXPECT_FALSE(MaskShown());
}

// The flag is stored under a key made from the story name. It is written when the first message
// shows, not when the start is accepted, so a start that never gets that far does not use the
// story up.
TEST_F(StoryTest, AOnceOnlyStoryStartsOnceAndItsFlagIsSetWhenItsFirstMessageShows) {
  EXPECT_EQ(ProgressionSaves::StoryFinished("Intro").key(), "FinishStoryIntro");
  Add("Intro", {Tap("Hello"), Tap("Bye")});
  // The second counter belongs to the requests that must be refused. It has to stay at 0, since a
  // refused request must not run its end action either.
  int finished = 0, again = 0;
  // A name the scene lacks: false, and its flag stays clear for a scene that has it.
  EXPECT_FALSE(stories->CheckStartIntroductionStory("Missing", [&] { ++again; }));
  EXPECT_EQ(pf::PlayerPrefs::GetInt("FinishStoryMissing", 0), 0);
  EXPECT_FALSE(stories->IsInStory());

  ASSERT_TRUE(stories->CheckStartIntroductionStory("Intro", [&] { ++finished; }));
  // Asked again while it waits to start.
  EXPECT_FALSE(stories->CheckStartIntroductionStory("Intro", [&] { ++again; }));
  // The start is accepted but still waiting for the end of the frame, so nothing has been spent
  // yet.
  EXPECT_EQ(pf::PlayerPrefs::GetInt("FinishStoryIntro", 0), 0);
  runner.Step();
  EXPECT_EQ(Current(), "Hello");
  EXPECT_EQ(pf::PlayerPrefs::GetInt("FinishStoryIntro", 0), 1);
  stories->NextMessage();
  stories->NextMessage();
  EXPECT_FALSE(stories->IsInStory());
  EXPECT_EQ(finished, 1);
  // Played: neither this scene nor the next run's plays it again.
  EXPECT_FALSE(stories->CheckStartIntroductionStory("Intro", [&] { ++again; }));
  // The new manager has no memory of the first one. It shares only the stored preferences, so its
  // refusal must come from the flag.
  StoryManager* nextRun = PellmoraKit::StoryLayer::Build();
  nextRun->AddStory(Story{"Intro", {Tap("Hello")}});
  EXPECT_FALSE(nextRun->CheckStartIntroductionStory("Intro", [&] { ++again; }));
  // A start accepted by mistake would take effect only at the end of a frame, so one is run before
  // the last checks.
  runner.Step();
  EXPECT_EQ(again, 0);
  EXPECT_FALSE(nextRun->IsInStory());
}

// A pending start has to be dropped whole: the story, its end action and, for the once-only form,
// the mark that blocks a second request while the first one waits.
TEST_F(StoryTest, BackDuringAPendingStartLeavesNoStoryAndAOnceOnlyStoryCanStillPlay) {
  Add("Intro", {Tap("Hello")});
  int ended = 0;
  for (bool onceOnly : {false, true}) {
    SCOPED_TRACE(onceOnly ? "once only" : "plain start");
    if (onceOnly) ASSERT_TRUE(stories->CheckStartIntroductionStory("Intro", [&] { ++ended; }));
    else stories->StartStory("Intro", [&] { ++ended; });
    stories->Back();
    EXPECT_FALSE(stories->IsInStory());
    // The start would normally happen in the first of these frames; the further ones would reveal
    // a start that was merely delayed.
    runner.Step(3);
    EXPECT_FALSE(stories->IsInStory());
    EXPECT_EQ(Current(), "");
    EXPECT_FALSE(LayerShown());
    EXPECT_EQ(ended, 0);
  }
  // Never shown, so not spent.
  EXPECT_EQ(pf::PlayerPrefs::GetInt("FinishStoryIntro", 0), 0);
  // Being accepted again shows that Back also cleared the pending request, which would otherwise
  // refuse this one.
  EXPECT_TRUE(stories->CheckStartIntroductionStory("Intro", {}));
  runner.Step();
  EXPECT_EQ(Current(), "Hello");
}

// A replaced story is not a finished one, so its end action is dropped. Its pictures are left for
// the story that takes over and are removed when that one ends.
TEST_F(StoryTest, AStartWhileAStoryPlaysReplacesItWithoutItsEndActionAndItsPicturesStay) {
  Message pictured = Tap("a1");
  // The message makes one object under the holder, so the child count tells whether the picture is
  // still there.
  pictured.illustrationTemplate = [](pf::GameObject* holder) { return pf::CreateUIObject("Picture", holder); };
  Add("A", {pictured, Tap("a2")});
  Add("B", {Tap("b1")});
  int endA = 0, endB = 0;
  stories->StartStory("A", [&] { ++endA; });
  runner.Step();
  ASSERT_EQ(Current(), "a1");
  EXPECT_EQ(stories->illustrationHolder->Children().size(), 1u);
  stories->StartStory("B", [&] { ++endB; });
  EXPECT_EQ(Current(), "a1");  // until the end of the frame
  runner.Step();
  EXPECT_EQ(Current(), "b1");
  // The single picture is the one made by a1, since b1 brings none of its own.
  EXPECT_EQ(stories->illustrationHolder->Children().size(), 1u);
  stories->NextMessage();
  EXPECT_FALSE(stories->IsInStory());
  EXPECT_EQ(endA, 0);
  EXPECT_EQ(endB, 1);
  // The holder is checked a frame later, so a removal put off to the end of the frame has been
  // done.
  runner.Step();
  EXPECT_TRUE(stories->illustrationHolder->Children().empty());
}

// The end action of A runs while A is being closed and registers B with an action of its own.
// Closing A must not clear what was registered in the meantime, or B would be lost or would end
// without its action.
TEST_F(StoryTest, AnEndActionThatStartsAnotherStoryKeepsThatStorysOwnEndAction) {
  Add("A", {Tap("a1"), Tap("a2")});
  Add("B", {Tap("b1")});
  int endA = 0, endB = 0;
  stories->StartStory("A", [&] {
    ++endA;
    stories->StartStory("B", [&] { ++endB; });
  });
  runner.Step();
  stories->NextMessage();
  stories->NextMessage();
  EXPECT_EQ(endA, 1);
  // No frame has passed since A ended, so B is still waiting to start, and a waiting story already
  // counts as being in one.
  EXPECT_TRUE(stories->IsInStory());
  runner.Step();
  EXPECT_EQ(Current(), "b1");
  EXPECT_TRUE(LayerShown());
  stories->NextMessage();
  // The action of A stays at one call after B has ended too, so it was not left behind to run a
  // second time.
  EXPECT_EQ(endA, 1);
  EXPECT_EQ(endB, 1);
  EXPECT_FALSE(stories->IsInStory());
}

// The end action runs even when there is nothing to show, so a caller that continues from it is
// not left waiting. The layer must not stay up either, because no message would ever take it down.
TEST_F(StoryTest, AStoryWithoutMessagesOrNotInTheListEndsAtOnceWithItsEndAction) {
  Add("Empty", {});
  struct Case {
    const char* name;
    const char* log;
  } cases[] = {{"Empty", "story Empty has no message"}, {"Nope", "story is not found with name : Nope"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ended = 0;
    stories->StartStory(c.name, [&] { ++ended; });
    runner.Step();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(stories->IsInStory());
    EXPECT_EQ(Current(), "");
    EXPECT_FALSE(LayerShown());
    EXPECT_FALSE(MaskShown());
    EXPECT_TRUE(Logged(c.log));
  }
}

TEST_F(StoryTest, AMissingTriggerControlEndsTheStoryWithNothingLeftOnTheScreen) {
  int clicks = 0;
  pf::Button* hidden = AddButton("Hidden", {540, 400}, &clicks);
  hidden->gameObject()->SetActive(false);
  pf::Button* gone = AddButton("Gone", {540, 600}, &clicks);
  // x 3000 lies far beyond the right edge of the screen, so this control is active but cannot be
  // reached.
  pf::Button* away = AddButton("Away", {3000, 600}, &clicks);
  // The message is built while the control still exists and is used after its destruction, which
  // makes this case differ from the one that never had a control.
  Message destroyed = Press(gone->gameObject());
  pf::DestroyImmediate(gone->gameObject());
  struct Case {
    const char* name;
    Message message;
  } cases[] = {{"none", Press(nullptr)}, {"destroyed", destroyed}, {"hidden", Press(hidden->gameObject())},
                 {"off the screen", Press(away->gameObject())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pf::Log::ClearCaptured();
    // The faulty message comes second, so the layer and the mask are already up when it fails and
    // really have to be taken down.
    Add(c.name, {Tap("first"), c.message});
    int ended = 0;
    stories->StartStory(c.name, [&] { ++ended; });
    runner.Step();
    PastGuard();
    // This tap leaves the first message. The second finds no usable control and ends the story
    // within the same tap, running the end action once.
    TapAt(kAnywhere);
    EXPECT_FALSE(stories->IsInStory());
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(MaskShown());
    EXPECT_FALSE(LayerShown());
    EXPECT_EQ(Copies(), 0);
    EXPECT_TRUE(Logged("has no control to press"));
  }
}

TEST_F(StoryTest, NextStoryPlaysTheNextPackagesStoryAndAfterTheLastClosesTheTopView) {
  Add("PackA", {Tap("a")});
  Add("PackB", {Tap("b")});
  // A chain of two packages: PackB follows PackA and nothing follows PackB, which is what makes
  // the second NextStory close a view.
  stories->nextPackageName = [](const std::string& name) { return std::string(name == "PackA" ? "PackB" : ""); };
  auto* views = pf::GameObject::Create("Views")->AddComponent<Orvik::View::ViewManager>();
  views->defaultViews = {pf::CreateUIObject("Root")->AddComponent<Orvik::View::View>()};
  runner.Step();
  views->AddView(pf::CreateUIObject("Package")->AddComponent<Orvik::View::View>());
  // The stack holds the root view with the package view on top, so closing the top one later takes
  // it from 2 to 1.
  ASSERT_EQ(views->viewStack.size(), 2u);
  int endA = 0;
  stories->StartStory("PackA", [&] { ++endA; });
  runner.Step();
  stories->NextStory();
  // Moving to the next package counts as finishing the current story, so its end action runs,
  // unlike when another start replaces it.
  EXPECT_EQ(endA, 1);
  EXPECT_TRUE(stories->IsInStory());
  runner.Step();
  EXPECT_EQ(Current(), "b");
  // As long as there is a next story the package view stays open.
  EXPECT_EQ(views->viewStack.size(), 2u);
  stories->NextStory();
  EXPECT_FALSE(stories->IsInStory());
  EXPECT_EQ(views->viewStack.size(), 1u);
}

// The mask can be used without a message, so the dialogue box has to stay hidden and no story may
// be reported.
TEST_F(StoryTest, BlockingInputsShowsTheMaskWithoutAStory) {
  stories->BlockInputs(true);
  EXPECT_TRUE(LayerShown());
  EXPECT_TRUE(MaskShown());
  EXPECT_FALSE(stories->messageDialogView->gameObject()->activeSelf());
  EXPECT_FALSE(stories->IsInStory());
  int clicks = 0;
  pf::Button* below = AddButton("Below", {540, 900}, &clicks);
  // The same tap at the same place is made with the mask up and again with it down, so the
  // difference in clicks comes from the mask alone.
  TapAt(CenterOf(below));
  EXPECT_EQ(clicks, 0);
  stories->BlockInputs(false);
  EXPECT_FALSE(LayerShown());
  TapAt(CenterOf(below));
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace story_test
