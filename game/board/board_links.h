#pragma once
// What the board tells the rules engine and the game screen above it. GameLogic implements
// LandingLink, the game screen InputLockLink (or keeps its default lock); the scene that owns them hands them to the board's
// objects (bubbles, the ceiling, the scroll). BoardLinks is what the board asks of the game it
// runs in, filled by app/.
#include <cstddef>
#include <string>

#include "foundation/links.h"
#include "game/board/board_effects.h"
#include "game/board/input_lock.h"
#include "platform/core/object.h"

class Bubble;

namespace PellmoraKit {

// The board's link table.
struct BoardLinks : LinkTable {
  BoardLinks() : LinkTable("BoardLinks") {}
  // Plays a named sound effect of the board ("Explode", "Bubble", ...).
  Link<void(const std::string&)> playSound{*this, "playSound"};
  // An animation trigger or state for the target and its children; true when an animator took it.
  Link<bool(pf::GameObject*, BoardAnimation::Kind, const std::string&)> animate{*this, "animate"};
  // A flag of the remote configuration, as the level data reads it ("regions_with_star_conditions").
  Link<bool(const std::string&)> remoteFlag{*this, "remoteFlag"};
  static BoardLinks& Get() { return GameContext::Current().Links<BoardLinks>(); }
};

// What a shot bubble reports on its way.
class LandingLink {
 public:
  virtual ~LandingLink() = default;
  // Collider radius of a bubble while it flies.
  virtual float ShotBeamWidth() const = 0;
  // The flying bubble turned at a side edge.
  virtual void OnShotBounced() = 0;
  // The flying bubble stopped on a board bubble.
  virtual void HandleMatches(Bubble* shotColorBubble, Bubble* touchedBubble) = 0;
  // The flying bubble reached the ceiling.
  virtual void HandleTopRowMatches(Bubble* bubble) = 0;
};

// The game screen's input lock, held for reasons (InputLock): input is free only when no reason
// holds it. The scroll holds it for InputLockReason::Scroll while it moves the board.
class InputLockLink {
 public:
  virtual ~InputLockLink() = default;
  virtual void LockInput(InputLockReason reason) { inputLock.Lock(reason); }
  virtual void UnlockInput(InputLockReason reason) { inputLock.Unlock(reason); }
  virtual bool IsInputLocked() const { return inputLock.IsLocked(); }
  const InputLock& Lock() const { return inputLock; }

 protected:
  InputLock inputLock;
};

// A link implemented by a scene object: reads as empty once that object is destroyed.
template <class Link>
class SceneLink {
 public:
  SceneLink() = default;
  SceneLink(std::nullptr_t) {}
  template <class T>
  SceneLink(T* object) : owner(object), link(object) {}
  template <class T>
  SceneLink(const pf::Ref<T>& object) : SceneLink(object.Get()) {}

  Link* Get() const { return owner ? link : nullptr; }
  Link* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  pf::Ref<pf::Object> owner;
  Link* link = nullptr;
};

}  // namespace PellmoraKit
