/*
 * Plays stories message by message. BeginStory waits for the end of the frame, StartAtEndOfFrame
 * raises the layer and copies the story, and PlayMessage shows a message until NextMessage finds
 * none left and calls End. A tap, a press on a copied control or a direct call moves the story on.
 * isClickedTriggered holds taps back at the start of each message until a timer frees it, so
 * NextMessage and End stop the running routines. End is also the way out for an unknown or empty
 * story, and it runs the end action last.
 */
#include "progression/story/story_manager.h"

#include "foundation/values.h"
#include "game/screen/game_screen.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/control_copy.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "progression/progression_saves.h"
#include "progression/story/message_dialog_view.h"
#include "progression/story/tutorial_indicator.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/view_manager.h"

namespace PellmoraKit {

std::string NarratorNameToken(NarratorName name) { return name == NarratorName::Bear ? "Bear" : "Fox"; }

void StoryManager::Awake() { screen = BaseScreen::Current(); }

void StoryManager::Update() {
  // A tap counts on release and only once the guard is down, so the tap that passed one message
  // cannot pass the next.
  if (!pf::Input::GetMouseButtonUp(0) || isClickedTriggered || isPaused) return;
  const Message* message = GetCurrentMessage();
  if (message && message->triggerType == Message::TriggerType::ClickAnywhere) NextMessage();
}

const Story* StoryManager::FindStory(const std::string& storyName) const {
  for (const Story& story : stories)
    if (story.storyName == storyName) return &story;
  return nullptr;
}

const Narrator* StoryManager::FindNarrator(NarratorName name) const {
  for (const Narrator& narrator : narrators)
    if (narrator.narratorName == name) return &narrator;
  return nullptr;
}

bool StoryManager::CheckStartIntroductionStory(const std::string& storyName, std::function<void()> onFinished) {
  if (!HasStory(storyName)) return false;
  // pendingOnce covers the gap until the end of the frame, when the story is saved as seen;
  // without it two calls in one frame would start it twice. A refusal does not run onFinished.
  if (ProgressionSaves::StoryFinished(storyName).Get() > 0 || pendingOnce.count(storyName)) return false;
  pendingOnce.insert(storyName);
  BeginStory(storyName, std::move(onFinished), true);
  return true;
}

void StoryManager::StartStory(const std::string& storyName, std::function<void()> onFinished) {
  BeginStory(storyName, std::move(onFinished), false);
}

void StoryManager::WhenShown(const std::string& storyName, std::function<void()> action) {
  if (action) whenShown.emplace_back(storyName, std::move(action));
}

void StoryManager::BeginStory(const std::string& storyName, std::function<void()> onFinished, bool onceOnly) {
  isInStory = true;
  screen = BaseScreen::Current();
  StartCoroutine(StartAtEndOfFrame(storyName, std::move(onFinished), onceOnly));
}

// The arguments are taken by value because the coroutine outlives the call that starts it;
// references could dangle after the first co_await.
pf::Routine StoryManager::StartAtEndOfFrame(std::string storyName, std::function<void()> onFinished, bool onceOnly) {
  co_await pf::WaitForEndOfFrame{};
  if (onceOnly) pendingOnce.erase(storyName);
  if (unlockTilNextStory) {
    // The flag works for one story, whose lock then comes kLateInputLockSeconds after the start
    // instead of at once.
    unlockTilNextStory = false;
    StartCoroutine(LockInputLater());
  } else {
    LockGameInput();
  }
  isClickedTriggered = true;
  isPaused = false;
  if (pf::GameObject* button = nextStoryButtonObj.Get()) button->SetActive(false);
  if (pf::GameObject* mask = maskObj.Get()) mask->SetActive(true);
  if (pf::GameObject* layer = storyCanvasObj.Get()) layer->SetActive(true);
  // Stored before the lookup, so that End runs it for an unknown or empty story too.
  callback = std::move(onFinished);
  const Story* story = FindStory(storyName);
  if (!story) {
    pf::Log::Error("story is not found with name : " + storyName);
    End();
    co_return;
  }
  // Saved at the start, not at the end, so CheckStartIntroductionStory does not play a story again
  // that was left halfway. StartStory does not look at this mark.
  if (onceOnly) ProgressionSaves::StoryFinished(storyName).Set(1);
  // The matching actions are moved out and the list is emptied before the first one runs, since an
  // action may call WhenShown and change the list. Actions waiting for other stories are dropped.
  std::vector<std::function<void()>> shown;
  for (auto& [name, action] : whenShown)
    if (name == storyName) shown.push_back(std::move(action));
  whenShown.clear();
  for (auto& action : shown) action();
  if (story->messages.empty()) {
    pf::Log::Warning("story " + storyName + " has no message: it ends at once");
    End();
    co_return;
  }
  // A copy, so a control that a step writes into the message does not change the scene's list.
  currStory = *story;
  messageIdx = 0;
  if (MessageDialogView* dialog = messageDialogView.Get()) dialog->gameObject()->SetActive(true);
  PlayMessage(0);
}

void StoryManager::PlayMessage(int index) {
  // Tells whether this call is still the latest once the steps have run. Say message 0 is play 1
  // and its step calls NextMessage: message 1 becomes play 2, and back here 1 != 2, so message 0
  // adds no picture or control on top.
  const unsigned play = ++playCount;
  addTriggerButton = true;
  DestroyChildren(tempButtonsHolder.Get());
  if (TutorialIndicator* hand = tutorialIndicator.Get()) hand->StopIndication();
  // A copy: the message's steps may start another story, which replaces currStory.
  const Message message = currStory->messages[static_cast<size_t>(index)];
  const Narrator* narrator = FindNarrator(message.narratorName);
  pf::SpritePtr portrait = narrator ? narrator->sprite : nullptr;
  if (!portrait && !message.noDialog)
    pf::Log::Warning("no portrait of the narrator " + NarratorNameToken(message.narratorName) +
                     " in the story player: the message shows none");
  if (MessageDialogView* dialog = messageDialogView.Get()) dialog->SetMessage(message, portrait);
  else
    for (const auto& step : message.eventsBeforeStart)
      if (step) step();
  // The message's own steps moved the story on or ended it.
  if (play != playCount || !currStory) return;
  if (message.illustrationTemplate)
    if (pf::GameObject* holder = illustrationHolder.Get())
      if (pf::GameObject* picture = message.illustrationTemplate(holder))
        picture->transform().SetPosition(holder->transform().position());
  if (addTriggerButton && message.triggerType == Message::TriggerType::ButtonClick) {
    // The message's steps may have named its control.
    const Message* current = GetCurrentMessage();
    // Read from currStory again, because the local copy was made before the steps and lacks a
    // control that they set.
    pf::GameObject* control = current ? current->triggerButtonObj.Get() : nullptr;
    const bool missing = !control || !control->activeInHierarchy();
    if (missing) pf::Log::Error("Try add null buttonObj!");
    const bool offScreen = !missing && !IsPressable(*control);
    if (offScreen) pf::Log::Error("the control " + control->Name() + " is not on the screen");
    // Nothing to press: the player is never left behind the mask.
    if (missing || offScreen) {
      pf::Log::Error("story " + currStory->storyName + " ends: message " + std::to_string(index) +
                     " has no control to press");
      End();
      return;
    }
    AddTriggerButton(control);
  }
  StartCoroutine(ReleaseGuardAfter(kTapGuardSeconds));
}

void StoryManager::NextMessage() {
  if (!currStory) return;
  // Stops the last message's guard timer, which would otherwise free taps too early in the next
  // one.
  StopRoutines();
  isClickedTriggered = true;
  ++messageIdx;
  if (messageIdx < static_cast<int>(currStory->messages.size())) {
    PlayMessage(messageIdx);
    return;
  }
  isInStory = false;
  End();
}

void StoryManager::End() {
  isInStory = false;
  UnlockGameInput();
  // Must come before the end action, or it would stop the story which that action starts.
  StopRoutines();
  currStory.reset();
  pf::Log::Info("back in story manager");
  if (pf::GameObject* mask = maskObj.Get()) mask->SetActive(false);
  if (MessageDialogView* dialog = messageDialogView.Get()) dialog->Back();
  if (TutorialIndicator* hand = tutorialIndicator.Get()) hand->StopIndication();
  DestroyChildren(illustrationHolder.Get());
  DestroyChildren(tempButtonsHolder.Get());
  if (pf::GameObject* layer = storyCanvasObj.Get()) layer->SetActive(false);
  // The end action may start the next story, which keeps its own end action.
  if (std::function<void()> done = std::move(callback)) {
    // A moved-from std::function may still hold something, so it is emptied by hand before the
    // action runs.
    callback = nullptr;
    done();
  }
}

void StoryManager::NextStory() {
  // The name is copied before End, which resets currStory.
  const std::string current = currStory ? currStory->storyName : "";
  pf::Log::Warning("curr story name : " + current);
  const std::string next = nextPackageName ? nextPackageName(current) : "";
  isInStory = false;
  End();
  if (next.empty()) {
    if (Orvik::View::ViewManager* views = Orvik::View::ViewManager::Instance()) views->CloseView();
    return;
  }
  pf::Log::Warning("next story name is called : " + next);
  StartStory(next);
}

void StoryManager::LockMessage(float seconds) {
  isClickedTriggered = true;
  StartCoroutine(ReleaseGuardAfter(seconds));
}

void StoryManager::BlockInputs(bool block) {
  if (block) {
    if (pf::GameObject* layer = storyCanvasObj.Get()) layer->SetActive(true);
    if (MessageDialogView* dialog = messageDialogView.Get()) dialog->Back();
    if (pf::GameObject* mask = maskObj.Get()) mask->SetActive(true);
    return;
  }
  if (pf::GameObject* layer = storyCanvasObj.Get()) layer->SetActive(false);
  if (pf::GameObject* mask = maskObj.Get()) mask->SetActive(false);
}

// The pointer leads into currStory, so it is good only until the story ends or another replaces
// it.
Message* StoryManager::GetCurrentMessage() {
  if (!currStory || messageIdx < 0 || messageIdx >= static_cast<int>(currStory->messages.size())) return nullptr;
  return &currStory->messages[static_cast<size_t>(messageIdx)];
}

void StoryManager::UnlockPackageHierarchy(const std::string& packageName) { Values::SetTriggered(packageName); }

pf::ControlCopy* StoryManager::AddTriggerButton(pf::GameObject* control) {
  if (!control) {
    pf::Log::Error("Try add null buttonObj!");
    return nullptr;
  }
  pf::GameObject* holder = tempButtonsHolder.Get();
  if (!holder) {
    pf::Log::Error("the story player has no holder for the copy of " + control->Name());
    return nullptr;
  }
  pf::Canvas::ForceUpdateCanvases();
  auto* copy = pf::CreateUIObject(control->Name(), holder)->AddComponent<pf::ControlCopy>();
  copy->SetSource(control);
  // Without a button the press still moves the story on, so the player is never held behind the mask.
  if (!copy->ClickTarget()) pf::Log::Error("No available buttons on gameObject : " + control->Name());
  // The listener holds a Ref, so a press does nothing once the manager is gone.
  copy->onClick.Add([ref = pf::Ref<StoryManager>(this)] {
    pf::Log::Info("one time triggeredListener is called");
    if (StoryManager* stories = ref.Get()) stories->NextMessage();
  });
  return copy;
}

pf::RectTransform* StoryManager::GetTriggerButtonRectTransform() {
  Message* message = GetCurrentMessage();
  pf::GameObject* control = message ? message->triggerButtonObj.Get() : nullptr;
  if (!control) return nullptr;
  pf::Log::Warning(control->Name());
  return control->GetComponent<pf::RectTransform>();
}

void StoryManager::StopRoutines() {
  StopAllCoroutines();
  // The stopped coroutines include starts still waiting for the end of the frame. Their names must
  // leave pendingOnce, or CheckStartIntroductionStory would go on refusing those stories.
  pendingOnce.clear();
  whenShown.clear();
}

pf::Routine StoryManager::ReleaseGuardAfter(float seconds) {
  co_await pf::WaitForSeconds{seconds};
  isClickedTriggered = false;
}

pf::Routine StoryManager::LockInputLater() {
  co_await pf::WaitForSeconds{kLateInputLockSeconds};
  LockGameInput();
}

void StoryManager::LockGameInput() {
  // On a screen that is not a GameScreen the cast gives null and no lock is taken.
  if (auto* game = dynamic_cast<GameScreen*>(screen.Get())) game->LockInput(InputLockReason::Story);
}

void StoryManager::UnlockGameInput() {
  if (auto* game = dynamic_cast<GameScreen*>(screen.Get())) game->UnlockInput(InputLockReason::Story);
}

bool StoryManager::IsPressable(const pf::GameObject& control) {
  const auto* rect = control.GetComponent<pf::RectTransform>();
  if (!rect) return false;
  pf::Canvas::ForceUpdateCanvases();
  const pf::Rect on = rect->screenRect();
  const pf::Vec2 screen = pf::UiSystem::ScreenSize();
  // Any overlap with the screen is enough: at x = -50 a control 100 wide still ends at 50 and
  // passes, while one 40 wide ends at -10 and fails.
  return on.width > 0 && on.height > 0 && on.x < screen.x && on.y < screen.y && on.x + on.width > 0 &&
         on.y + on.height > 0;
}

void StoryManager::DestroyChildren(pf::GameObject* holder) {
  if (!holder) return;
  for (pf::GameObject* child : holder->Children()) pf::Destroy(child);
}

}  // namespace PellmoraKit
