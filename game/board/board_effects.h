#pragma once
// Sounds and animation triggers of the board, by name. The board and the rules name what should
// play; the game decides how, through its board links (BoardLinks::playSound and ::animate,
// filled by app/; tests record the sounds, benchmarks silence them). Unfilled, both do nothing.
#include <functional>
#include <string>

namespace pf {
class GameObject;
}

class BoardSound {
 public:
  using Sink = std::function<void(const std::string& name)>;
  // Plays a named sound effect ("Explode", "Bubble", ...).
  static void Play(const std::string& name);
  // Where the sounds of the running game go (its board link); an empty sink plays none.
  static void SetSink(Sink sink);
  static void Silence();
};

class BoardAnimation {
 public:
  enum class Kind { Trigger, State };
  // Answers true when the target has an animator on an active object and it took the request.
  using Sink = std::function<bool(pf::GameObject* target, Kind kind, const std::string& name)>;
  // Sets an animator trigger ("Explode", "Blink", ...) on the first animator of the target and
  // its children; false when there is none (nothing happens then).
  static bool Trigger(pf::GameObject* target, const std::string& trigger);
  // Plays a named animation state ("Shake") the same way.
  static bool Play(pf::GameObject* target, const std::string& state);
  // Where the requests of the running game go (its board link).
  static void SetSink(Sink sink);
};
