#pragma once
// The story player of a scene: short scripted scenes over the screen, a narrator's portrait and a
// line of text in the dialogue box, maybe a picture, and for tutorials the pointing hand at a
// control the player must press (a copy of it on the story layer, above the mask).
//
// One per scene that plays stories (the level map, the game screen), each with its own list of
// stories; the scene's parts reach it as StoryManager::Instance(). A start runs at the end of the
// frame with the game input locked; a tap moves a tap message on, except within 0.1 s of the
// message's start; the end unlocks the input, clears the layer and runs the story's end action.
//
// States: idle; starting (IsInStory, no current story) until the end of the frame; playing
// message i, guarded for 0.1 s, then open. Back, EndStory and the end of the last message go back
// to idle.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/singleton.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "progression/story/story.h"

class BaseScreen;

namespace pf {
class ControlCopy;
class RectTransform;
}  // namespace pf

namespace PellmoraKit {

class MessageDialogView;
class TutorialIndicator;

class StoryManager : public Singleton<StoryManager> {
 public:
  static constexpr float kTapGuardSeconds = 0.1f;
  static constexpr float kLateInputLockSeconds = 0.1f;

  // The layer everything of a story shows on; hidden while no story plays.
  pf::Ref<pf::GameObject> storyCanvasObj;
  // Full-screen blocker on the layer: no touch reaches the screen below; the copies stay pressable.
  pf::Ref<pf::GameObject> maskObj;
  pf::Ref<TutorialIndicator> tutorialIndicator;
  pf::Ref<MessageDialogView> messageDialogView;
  // Parents of the messages' pictures and of the copies of controls the player may press.
  pf::Ref<pf::GameObject> illustrationHolder;
  pf::Ref<pf::GameObject> tempButtonsHolder;
  // Set when a message starts; a step that places its own copy clears it, so the message's
  // default copy is not added as well.
  bool addTriggerButton = false;
  std::vector<Narrator> narrators;
  std::vector<Story> stories;
  // Hidden whenever a story starts.
  pf::Ref<pf::GameObject> nextStoryButtonObj;
  // The story named after the package that follows the given one; "" when none follows. The
  // package views set it; without it no package follows.
  std::function<std::string(const std::string& packageName)> nextPackageName;

  void Awake() override;
  // The tap: a release of the pointer moves a tap message on while the guard is open.
  void Update() override;

  void AddStory(Story story) { stories.push_back(std::move(story)); }
  bool HasStory(const std::string& storyName) const { return FindStory(storyName) != nullptr; }

  // Once-only start: false when the scene has no such story, its flag is set, or it is already
  // waiting to start; otherwise the story starts (the flag is set when its first message shows)
  // and onFinished runs when it ends.
  bool CheckStartIntroductionStory(const std::string& storyName, std::function<void()> onFinished);
  // Runs the action once, when the named story's first message shows (a story without messages:
  // when it starts); dropped when another story starts first or the start is cancelled.
  void WhenShown(const std::string& storyName, std::function<void()> action);
  // Starts the story at the end of the frame, whatever its flag; replaces a story that plays
  // without running that one's end action. A name the list lacks ends at once with the end action.
  void StartStory(const std::string& storyName, std::function<void()> onFinished = {});
  // Set from the start request until the story ends.
  bool IsInStory() const { return isInStory; }
  // The next message, or the end after the last; nothing when no story is current.
  void NextMessage();
  // Ends the current story at once (a game ends; a view closes during a story).
  void EndStory() { End(); }
  void Back() { End(); }
  // Ends the current story and starts the one of the next package; without one, closes the top
  // view.
  void NextStory();
  void Pause(bool paused) { isPaused = paused; }
  // Closes the tap path now and opens it again after the given time.
  void LockMessage(float seconds);
  void SetUnlockTilNextStory(bool value) { unlockTilNextStory = value; }
  // Shows or hides the mask without a story (the box stays hidden); touches neither IsInStory nor
  // the current story.
  void BlockInputs(bool block);
  // Null when no story is current or the index is past its end.
  Message* GetCurrentMessage();
  const std::optional<Story>& CurrentStory() const { return currStory; }
  int MessageIndex() const { return messageIdx; }
  bool IsTransitionReady() const { return currStory.has_value(); }
  void UnlockPackageHierarchy(const std::string& packageName);
  bool IsTapGuarded() const { return isClickedTriggered; }
  bool IsPaused() const { return isPaused; }

  // A copy of the control on the story layer, at the control's place: pressing it runs the
  // control's own click handlers, then moves the story on. Null (with a log line) for no control.
  pf::ControlCopy* AddTriggerButton(pf::GameObject* control);
  // The rectangle of the current message's trigger control; null when there is none.
  pf::RectTransform* GetTriggerButtonRectTransform();
  // The first narrator of that name; null when the list has none.
  const Narrator* FindNarrator(NarratorName name) const;

 private:
  const Story* FindStory(const std::string& storyName) const;
  void BeginStory(const std::string& storyName, std::function<void()> onFinished, bool onceOnly);
  pf::Routine StartAtEndOfFrame(std::string storyName, std::function<void()> onFinished, bool onceOnly);
  void PlayMessage(int index);
  void End();
  // Stops every pending routine of the player (guard releases, delays, a start not yet run).
  void StopRoutines();
  pf::Routine ReleaseGuardAfter(float seconds);
  pf::Routine LockInputLater();
  void LockGameInput();
  void UnlockGameInput();
  // A UI control with some of its rectangle on the screen.
  static bool IsPressable(const pf::GameObject& control);
  static void DestroyChildren(pf::GameObject* holder);

  std::optional<Story> currStory;
  int messageIdx = 0;
  std::function<void()> callback;
  bool isInStory = false;
  bool isClickedTriggered = false;
  bool isPaused = false;
  bool unlockTilNextStory = false;
  pf::Ref<BaseScreen> screen;
  // Once-only starts waiting for the end of the frame.
  std::set<std::string> pendingOnce;
  // Actions waiting for a story's first message, by story name.
  std::vector<std::pair<std::string, std::function<void()>>> whenShown;
  // Counts message starts, so that a message whose own steps moved the story on stops there.
  unsigned playCount = 0;
};

}  // namespace PellmoraKit
