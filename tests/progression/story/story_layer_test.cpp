// What a story shows: the copy of the control to press above the mask, the dialogue box with the
// narrator's portrait and the translated texts, and the pointing hand's place, turn and motion.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/control_copy.h"
#include "platform/ui/text.h"
#include "ui/widgets/animated_button.h"
#include "story_fixture.h"

namespace story_test {
namespace {

using PellmoraKit::TutorialIndicator;
using Direction = TutorialIndicator::IndicationDirection;

// The taps go first to places that must do nothing and then to the control, so the handler count
// of 1 at the end can only come from the press on the copy.
TEST_F(StoryTest, PressingTheCopyRunsTheControlsHandlerOnceAndMovesOnAndPressesAroundItDoNothing) {
  int played = 0, other = 0;
  pf::Button* play = AddButton("Play", {540, 500}, &played);
  pf::Button* shop = AddButton("Shop", {540, 900}, &other);
  Add("Guide", {Press(play->gameObject(), "press play"), Tap("after")});
  stories->StartStory("Guide");
  runner.Step();
  // Both checks stop the test on failure, because the child at index 0 read below exists only if a
  // copy was made.
  ASSERT_EQ(Current(), "press play");
  ASSERT_EQ(Copies(), 1);
  auto* copy = stories->tempButtonsHolder->GetChild(0)->GetComponent<pf::ControlCopy>();
  ASSERT_NE(copy, nullptr);
  // The copy has to cover the same screen rectangle as its original. The later tap is aimed at the
  // centre of play, and it reaches the copy only because the two coincide.
  EXPECT_EQ(copy->GetComponent<pf::RectTransform>()->screenRect(),
            play->GetComponent<pf::RectTransform>()->screenRect());
  // A fresh message ignores input for a short time. Without this wait the taps below would be lost
  // to the guard and would prove nothing about the mask.
  PastGuard();
  // The screen's own controls are behind the mask, and a tap does not move a press message on.
  TapAt(CenterOf(shop));
  TapAt(kAnywhere);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(played, 0);
  EXPECT_EQ(Current(), "press play");
  // The copy still takes the press while the taps are paused.
  stories->Pause(true);
  // One tap does two things: it runs the handler of the original once and moves the story from the
  // press message to the next one.
  TapAt(CenterOf(play));
  EXPECT_EQ(played, 1);
  EXPECT_EQ(Current(), "after");
  EXPECT_EQ(other, 0);
  // The copies are counted a frame later, so a removal put off to the end of the frame has
  // happened by then.
  runner.Step();
  EXPECT_EQ(Copies(), 0);
}

// This button raises its click with a delay, so the story has already left the press message when
// the click arrives. The click must still reach the listeners of the original.
TEST_F(StoryTest, TheCopyOfTheGamesAnimatedButtonRunsItsClickAsAPressOnItDoes) {
  pf::GameObject* tab = pf::CreateUIObject("Tab", canvas);
  tab->AddComponent<pf::UIImage>();
  auto* button = tab->AddComponent<PellmoraKit::AnimatedButton>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  Add("Tabs", {Press(tab), Tap("after")});
  stories->StartStory("Tabs");
  runner.Step();
  PastGuard();
  TapAt(CenterOf(button));
  // The story does not wait for the click: the press alone moves it on, and the count is read only
  // after the delay has run.
  EXPECT_EQ(Current(), "after");
  runner.StepSeconds(0.2);  // the button raises its click a moment after the press
  EXPECT_EQ(clicks, 1);
}

// A control with nothing to click must not leave the player stuck behind the mask: the lack of a
// button is logged, and the press on the copy still counts for the story.
TEST_F(StoryTest, ACopyOfAControlWithoutAButtonStillMovesTheStoryOn) {
  pf::GameObject* picture = pf::CreateUIObject("Picture", canvas);
  picture->AddComponent<pf::UIImage>();
  Add("Look", {Press(picture), Tap("after")});
  stories->StartStory("Look");
  runner.Step();
  PastGuard();
  EXPECT_TRUE(Logged("No available buttons on gameObject : Picture"));
  TapAt(CenterOf(picture->GetComponent<pf::RectTransform>()));
  EXPECT_EQ(Current(), "after");
}

TEST_F(StoryTest, TheDialogueShowsTheNarratorsPortraitOnItsSideAndNoneForANarratorWithoutOne) {
  const pf::SpritePtr fox = stories->FindNarrator(NarratorName::Fox)->sprite;
  const pf::SpritePtr bear = stories->FindNarrator(NarratorName::Bear)->sprite;
  // The two portraits must differ, or a box that showed the wrong narrator would pass the checks
  // below.
  ASSERT_TRUE(fox && bear && fox != bear);
  struct Case {
    const char* name;
    // Each case brings its own list, which may be shorter than the set of names. The portrait
    // therefore has to be found by name, with a missing entry or an empty sprite leading to a
    // hidden image.
    std::vector<PellmoraKit::Narrator> narrators;
    NarratorName speaker;
    Message::NarratorPosition side;
    pf::SpritePtr left, right;  // null: that portrait is hidden
  } cases[] = {
      {"fox on the left", {{fox, NarratorName::Fox}, {bear, NarratorName::Bear}}, NarratorName::Fox,
       Message::NarratorPosition::Left, fox, nullptr},
      {"bear on the right", {{fox, NarratorName::Fox}, {bear, NarratorName::Bear}}, NarratorName::Bear,
       Message::NarratorPosition::Right, nullptr, bear},
      {"fewer narrators than names", {{fox, NarratorName::Fox}}, NarratorName::Bear, Message::NarratorPosition::Right,
       nullptr, nullptr},
      {"a narrator without a portrait", {{nullptr, NarratorName::Bear}}, NarratorName::Bear,
       Message::NarratorPosition::Left, nullptr, nullptr},
  };
  PellmoraKit::MessageDialogView& box = *stories->messageDialogView;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stories->narrators = c.narrators;
    Message m = Tap("StoryIntroWelcome", c.speaker);
    m.position = c.side;
    // The case name doubles as the story name, so the start finds the message of this case and not
    // one added by an earlier round.
    Add(c.name, {m});
    stories->StartStory(c.name);
    runner.Step();
    ASSERT_EQ(Current(), "StoryIntroWelcome");
    EXPECT_TRUE(box.gameObject()->activeInHierarchy());
    // Each image is paired with the sprite it should show. For "fox on the left" the left image
    // must be active with the fox and the right one inactive; the sprite of a hidden image is not
    // checked.
    for (auto [image, want] : {std::pair{box.leftImg.Get(), c.left}, std::pair{box.rightImg.Get(), c.right}}) {
      EXPECT_EQ(image->gameObject()->activeSelf(), want != nullptr);
      if (want) {
        EXPECT_EQ(image->sprite, want);
      }
    }
    EXPECT_EQ(box.narratorNameText->text, PellmoraKit::NarratorNameToken(c.speaker));
    EXPECT_EQ(box.dialogText->text, Translations::Translate("StoryIntroWelcome"));
    // An untranslated token is shown as it is, so the comparison above would also pass without a
    // translation. This line rules that out.
    EXPECT_NE(box.dialogText->text, "StoryIntroWelcome");
    stories->EndStory();
  }
}

// The first message fills the box and the second names another narrator without a dialogue, so
// anything the second one wrote into the box would show up as a change.
TEST_F(StoryTest, AMessageWithoutDialogueRunsItsStepsAndKeepsTheBoxAsItWasOnlyHidden) {
  int steps = 0;
  Message quiet = Tap("quiet");
  quiet.noDialog = true;
  quiet.narratorName = NarratorName::Bear;
  quiet.eventsBeforeStart = {[&] { ++steps; }};
  Add("Hush", {Tap("no such token"), quiet});
  stories->StartStory("Hush");
  runner.Step();
  PellmoraKit::MessageDialogView& box = *stories->messageDialogView;
  EXPECT_EQ(box.dialogText->text, "no such token");  // a token without a translation shows itself
  // Called directly, this moves on without a tap, so no wait for the guard is needed.
  stories->NextMessage();
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(box.gameObject()->activeSelf());
  EXPECT_EQ(box.dialogText->text, "no such token");
  // The quiet message names Bear, yet the name and the portrait are still those of the first
  // message: a message without dialogue hides the box and leaves its contents alone.
  EXPECT_EQ(box.narratorNameText->text, "Fox");
  EXPECT_EQ(box.leftImg->sprite, stories->FindNarrator(NarratorName::Fox)->sprite);
}

TEST_F(StoryTest, DirectionNamesReadWhateverTheirCaseAndAnUnknownOneLogsAndPointsDown) {
  TutorialIndicator& hand = *stories->tutorialIndicator;
  struct Case {
    const char* name;
    Direction want;
    bool logged;
  } cases[] = {{"left", Direction::Left, false},     {"Down", Direction::Down, false},
               {"RIGHTUP", Direction::RightUp, false}, {"leftDown", Direction::LeftDown, false},
               {"Sideways", Direction::Down, true},  {"", Direction::Down, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is emptied for each row, otherwise the line logged for "Sideways" would also satisfy
    // the check for the row after it.
    pf::Log::ClearCaptured();
    // No row expects Up, so a call that left the direction unchanged would fail in every case.
    hand.currIndicationDirection = Direction::Up;
    hand.SetIndicationDirection(c.name);
    EXPECT_EQ(hand.currIndicationDirection, c.want);
    EXPECT_EQ(Logged("unknown indication direction"), c.logged);
  }
}

// The y axis points up here. The rectangle spans x 100 to 400 and y 200 to 300, so a hand pointing
// Down sits on the top edge at (250, 300), and one pointing LeftUp sits at the bottom right corner
// (400, 200). Each row turns 45 degrees further than the one before, from 0 to -315.
TEST_F(StoryTest, TheHandSitsOppositeToWhereItPointsAndTurnsByAnEighthPerDirection) {
  const pf::Rect r{100, 200, 300, 100};  // centre (250, 250)
  struct Case {
    Direction direction;
    pf::Vec2 anchor;
    float angle;
  } cases[] = {
      {Direction::LeftUp, {400, 200}, 0},       {Direction::Up, {250, 200}, -45},
      {Direction::RightUp, {100, 200}, -90},    {Direction::Right, {100, 250}, -135},
      {Direction::RightDown, {100, 300}, -180}, {Direction::Down, {250, 300}, -225},
      {Direction::LeftDown, {400, 300}, -270},  {Direction::Left, {400, 250}, -315},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    EXPECT_EQ(TutorialIndicator::AnchorOf(r, c.direction), c.anchor);
    EXPECT_FLOAT_EQ(TutorialIndicator::AngleOf(c.direction), c.angle);
  }
  // A value outside the eight directions gives the zero point, not a place on the rectangle.
  EXPECT_EQ(TutorialIndicator::AnchorOf(r, static_cast<Direction>(8)), (pf::Vec2{0, 0}));
}

TEST_F(StoryTest, PointingDownAtATriggerTheHandRocksFromAboveOntoTheMiddleOfItsTopEdge) {
  int clicks = 0;
  pf::Button* play = AddButton("Play", {540, 500}, &clicks, {240, 120});
  // The message's own step names its control.
  Message m = Press(nullptr);
  // The steps run before the control is looked up, so a message may start without one and have a
  // step supply it. A message that still has none after its steps ends the story.
  m.eventsBeforeStart = {[this, play] {
    stories->GetCurrentMessage()->triggerButtonObj = play->gameObject();
    stories->tutorialIndicator->SetIndicationDirection("Down");
    stories->tutorialIndicator->StartBackAndForthIndication();
  }};
  Add("Point", {m});
  stories->StartStory("Point");
  // The story starts at the end of the first frame, so the checks below look at the hand one frame
  // after that.
  runner.Step(2);
  TutorialIndicator& hand = *stories->tutorialIndicator;
  ASSERT_TRUE(hand.gameObject()->activeInHierarchy());
  EXPECT_EQ(Copies(), 1);
  EXPECT_FLOAT_EQ(hand.transform().localRotation(), -225);
  // The button is 120 high and centred at (540, 500), so the middle of its top edge is (540, 500 +
  // 60) = (540, 560), the anchor for Down.
  const pf::Vec3 at = hand.transform().position();
  EXPECT_NEAR(at.x, 540, 0.5f);
  EXPECT_NEAR(at.y, 560, 0.5f);
  // The picture starts a tenth of the screen's width above the anchor and reaches it in 0.5 s.
  pf::GameObject* picture = hand.indicatorT.Get();
  // The offset is measured from the place of the hand, read once above: only the picture inside it
  // rocks.
  auto offset = [&] {
    const pf::Vec3 p = picture->transform().position();
    return pf::Vec2{p.x - at.x, p.y - at.y};
  };
  EXPECT_TRUE(picture->activeInHierarchy());
  const pf::Vec2 start = offset();
  EXPECT_NEAR(start.x, 0, 3);
  EXPECT_NEAR(start.y, 108, 3);
  runner.StepSeconds(0.5);
  EXPECT_NEAR(std::hypot(offset().x, offset().y), 0, 6);
  runner.StepSeconds(0.5);
  // The second half second takes the picture back to where it began, so one full rocking motion
  // lasts 1 s.
  EXPECT_NEAR(offset().y, 108, 6);
  // The end of the story hides the hand.
  stories->EndStory();
  EXPECT_FALSE(hand.gameObject()->activeSelf());
}

}  // namespace
}  // namespace story_test
