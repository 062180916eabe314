/*
 * Acts on whatever the current screen, its top popup or the shooter is at the moment a story
 * message runs a step. The targets are looked up at each call and not kept, so a step that finds a
 * different screen, or none, ends without touching anything stale. Work that has to wait becomes a
 * coroutine on the StoryManager and stops when that object's routines stop. Indicating a control
 * runs in a fixed order: the copy is made, then sized, and then the hand is sent to the copy's
 * rectangle.
 */
#include "progression/story/story_steps.h"

#include <cxxabi.h>

#include <cstdlib>
#include <deque>
#include <memory>

#include "economy/economy_saves.h"
#include "economy/item_manager.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "game/screen/game_screen.h"
#include "game/shooting/player_bubbles.h"
#include "game/shooting/shooter.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/ui/control_copy.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "progression/story/story_manager.h"
#include "progression/story/tutorial_indicator.h"
#include "ui/widgets/animated_button.h"

namespace PellmoraKit {

namespace {

// Both parameters are taken by value, so the coroutine's frame keeps the action alive after the
// caller has returned; a reference would dangle across the wait.
pf::Routine RunAfter(float seconds, std::function<void()> action) {
  co_await pf::WaitForSeconds{seconds};
  if (action) action();
}

// Until a popup has just opened (or a second has passed), then 0.26 s more.
pf::Routine WaitForPopupThen(std::function<void()> then) {
  float waited = 0;
  for (;;) {
    // Looked up anew in every pass, since the screen can change or be absent while the routine
    // sleeps. The time limit also counts without a screen, so the loop ends in that case too.
    BaseScreen* screen = BaseScreen::Current();
    if ((screen && screen->newPopupOpenSignal) || waited >= StorySteps::kIndicateCloseWaitSeconds) break;
    co_await pf::NextFrame{};
    waited += pf::Time::deltaTime();
  }
  co_await pf::WaitForSeconds{StorySteps::kAfterPopupOpenedSeconds};
  if (then) then();
}

// Null when there is no screen as well as when the current one is of another type, as dynamic_cast
// passes a null pointer through.
GameScreen* CurrentGameScreen() { return dynamic_cast<GameScreen*>(BaseScreen::Current()); }

// Aims the shooter at the hand's picture every frame. It lives under the story's copies, so the
// next message or the story's end removes it.
class ShootIndicationFollower : public pf::Component {
 public:
  pf::Ref<Shooter> shooter;
  pf::Ref<TutorialIndicator> hand;

  void Update() override {
    Shooter* s = shooter.Get();
    TutorialIndicator* h = hand.Get();
    pf::GameObject* picture = h ? h->indicatorT.Get() : nullptr;
    if (!s || !picture) return;
    const auto* rect = picture->GetComponent<pf::RectTransform>();
    if (!rect) return;
    const pf::Vec2 onScreen = TutorialIndicator::RectTransformToScreenSpace(*rect).Center();
    // The shooter's own camera comes first, then the main one. With neither, the screen
    // coordinates are used as world coordinates unchanged.
    pf::Camera* camera = s->mainCamera ? s->mainCamera.Get() : pf::Camera::main();
    const pf::Vec3 world = camera ? camera->ScreenToWorld({onScreen.x, onScreen.y, 0})
                                  : pf::Vec3{onScreen.x, onScreen.y, 0};
    s->AimAt({world.x, world.y, 0});
  }
};

}  // namespace

// __cxa_demangle returns a buffer from malloc, hence std::free as the deleter. When it fails
// (status not 0) the raw type name is returned instead.
std::string StorySteps::TypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                    &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

void StorySteps::After(float seconds, std::function<void()> action) {
  StoryManager* stories = StoryManager::Instance();
  if (!stories) {
    pf::Log::Error("no story player to wait on");
    return;
  }
  stories->StartCoroutine(RunAfter(seconds, std::move(action)));
}

pf::ControlCopy* StorySteps::IndicateButton(pf::GameObject* control) {
  StoryManager* stories = StoryManager::Instance();
  if (!stories) {
    pf::Log::Error("no story player to indicate with");
    return nullptr;
  }
  // Cleared before the copy is tried, so the message's default copy stays away even when this
  // control yields no copy.
  stories->addTriggerButton = false;
  pf::ControlCopy* copy = stories->AddTriggerButton(control);
  if (!copy) return nullptr;
  pf::Transform* parent = control->transform().parent();
  if (auto* grid = parent ? parent->gameObject()->GetComponent<pf::GridLayoutGroup>() : nullptr) {
    pf::Log::Warning("Non null grid layout group parent is presented");
    pf::Log::Warning("size delta : " + std::to_string(grid->cellSize.x) + ", " + std::to_string(grid->cellSize.y));
    // The copy hangs on the story layer and not in the grid, so it must be given the cell size
    // explicitly.
    if (auto* rect = copy->GetComponent<pf::RectTransform>()) rect->SetSizeDelta(grid->cellSize);
  }
  if (TutorialIndicator* hand = stories->tutorialIndicator.Get()) {
    // The direction has to be set first: the placement at the end of the frame reads it to choose
    // both the spot and the angle.
    hand->SetIndicationDirection("Down");
    hand->StartBackAndForthIndication(copy->GetComponent<pf::RectTransform>());
  }
  return copy;
}

void StorySteps::EnableCloseButton(bool enabled) {
  BaseScreen* screen = BaseScreen::Current();
  pf::GameObject* close = screen ? screen->GetCloseButtonOfTopPopup() : nullptr;
  if (!close) {
    pf::Log::Error("No close button");
    return;
  }
  auto* button = close->GetComponent<AnimatedButton>();
  if (!button) {
    pf::Log::Error("no animated button as component on close button");
    return;
  }
  button->Interactable = enabled;
}

void StorySteps::IndicateCloseButton(bool waitForPopup) {
  StoryManager* stories = StoryManager::Instance();
  if (!stories) return;
  // Cleared at once and not in the delayed part, because with waiting the message may have added
  // its default copy long before IndicateButton runs.
  stories->addTriggerButton = false;
  // Captures nothing and finds the screen when it runs, so after a wait it sees the popup that
  // opened meanwhile.
  auto indicate = [] {
    BaseScreen* screen = BaseScreen::Current();
    pf::GameObject* close = screen ? screen->GetCloseButtonOfTopPopup() : nullptr;
    if (!close) {
      pf::Log::Error("No close button is found!!!");
      return;
    }
    pf::Log::Info("close button is not null with name " + close->Name());
    IndicateButton(close);
  };
  if (!waitForPopup) {
    indicate();
    return;
  }
  stories->StartCoroutine(WaitForPopupThen(indicate));
}

// Story "Shop" at message 2 gives "guidedCoinsShop_2", so two messages of one story are paid
// separately.
std::string StorySteps::GuidedCoinsKey() {
  StoryManager* stories = StoryManager::Instance();
  if (!stories || !stories->CurrentStory()) return "";
  return "guidedCoins" + stories->CurrentStory()->storyName + "_" + std::to_string(stories->MessageIndex());
}

bool StorySteps::GrantGuidedCoins(int coins) {
  const std::string key = GuidedCoinsKey();
  if (key.empty()) {
    pf::Log::Error("guided coins outside a story: nothing granted");
    return false;
  }
  if (Values::IsTriggered(key)) {
    pf::Log::Info("guided coins of " + key + " were paid before");
    return false;
  }
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("no item manager to grant the guided coins");
    return false;
  }
  EconomyChange change;
  // The coins are an addition and the flag a fixed value under the very key checked above; a
  // failed Commit comes back to the caller as false.
  change.prefAdds = {{EconomySaves::Coins().key(), coins}};
  change.prefSets = {{key, 1}};
  return items->Commit(change);
}

void StorySteps::CheckMatchLevelProgress(int levelNumber) {
  if (ProgressSaves::NextLevel().Get() == levelNumber) return;
  if (StoryManager* stories = StoryManager::Instance()) stories->Back();
}

void StorySteps::ShowShootIndication() {
  StoryManager* stories = StoryManager::Instance();
  TutorialIndicator* hand = stories ? stories->tutorialIndicator.Get() : nullptr;
  if (!hand) {
    pf::Log::Error("no hand to show the shot with");
    return;
  }
  // The picture moves from -270 to 270 in 1.5 s, relative to the hand. The hand itself is not
  // placed here, so the sweep runs around its present position.
  hand->StartIndication({-kShootSweepHalfWidth, 0}, {kShootSweepHalfWidth, 0}, kShootSweepSeconds);
  GameScreen* game = CurrentGameScreen();
  Shooter* shooter = game ? game->Shooter.Get() : nullptr;
  if (!shooter) {
    pf::Log::Error("No shooter is found");
    return;
  }
  shooter->ShowDots();
  pf::GameObject* holder = stories->tempButtonsHolder.Get();
  // Without a holder the hand still sweeps and the dots still show, but the shooter does not
  // follow.
  if (!holder) return;
  auto* follower = pf::GameObject::Create("ShootIndication", holder)->AddComponent<ShootIndicationFollower>();
  follower->shooter = shooter;
  follower->hand = hand;
}

void StorySteps::StopShootIndication() {
  GameScreen* game = CurrentGameScreen();
  if (Shooter* shooter = game ? game->Shooter.Get() : nullptr) shooter->HideDots();
}

void StorySteps::SetSwitchBubbleSequence() {
  GameScreen* game = CurrentGameScreen();
  if (PlayerBubbles* bubbles = game ? game->PlayerBubbles.Get() : nullptr)
    bubbles->SetRandomBubbleSequence(std::deque<int>{2, 0, 1, 1, 0});
}

void StorySteps::DelayCheckLockInput() {
  // The game screen is looked up when the delay ends; if another screen is current by then,
  // nothing is locked.
  After(kLateLockSeconds, [] {
    if (GameScreen* game = CurrentGameScreen()) game->LockInput(InputLockReason::Story);
  });
}

}  // namespace PellmoraKit
