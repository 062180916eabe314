#include "platform/core/input.h"

#include <array>
#include <deque>

#include "platform/core/engine.h"

namespace pf {
namespace {
enum class EvKind { Down, Move, Up, KeyDown, KeyUp, Text, Scroll };
struct Ev {
  EvKind kind;
  Vec2 pos;
  int button = 0;
  KeyCode key = KeyCode::None;
  std::string text;
};

constexpr int kButtons = 3;
constexpr int kKeys = static_cast<int>(KeyCode::Count);

struct State {
  std::deque<Ev> queue;
  std::array<bool, kButtons> held{}, down{}, up{};
  std::array<bool, kKeys> key_held{}, key_down{}, key_up{};
  Vec2 mouse, prev_mouse, scroll;
  std::string text;
  // Taps and key presses that must release on the following frame.
  std::vector<Ev> next_frame;
};
// Each engine has its own input; with none running, the process's.
State& S() { return EngineState<State>(); }
int K(KeyCode k) { return static_cast<int>(k); }
}  // namespace

bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kButtons && S().down[b]; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < kButtons && S().held[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kButtons && S().up[b]; }
Vec2 Input::mousePosition() { return S().mouse; }

int Input::touchCount() { return (S().held[0] || S().up[0]) ? 1 : 0; }

Touch Input::GetTouch(int index) {
  Touch t;
  if (index != 0 || touchCount() == 0) return t;
  const State& s = S();
  t.position = s.mouse;
  t.deltaPosition = s.mouse - s.prev_mouse;
  if (s.down[0]) t.phase = TouchPhase::Began;
  else if (s.up[0]) t.phase = TouchPhase::Ended;
  else if (t.deltaPosition.SqrLength() > 0) t.phase = TouchPhase::Moved;
  else t.phase = TouchPhase::Stationary;
  return t;
}

bool Input::GetKeyDown(KeyCode k) { return S().key_down[K(k)]; }
bool Input::GetKey(KeyCode k) { return S().key_held[K(k)]; }
bool Input::GetKeyUp(KeyCode k) { return S().key_up[K(k)]; }
const std::string& Input::inputString() { return S().text; }
Vec2 Input::mouseScrollDelta() { return S().scroll; }

void Input::InjectPointerDown(Vec2 p, int button) { S().queue.push_back({EvKind::Down, p, button}); }
void Input::InjectPointerMove(Vec2 p) { S().queue.push_back({EvKind::Move, p}); }
void Input::InjectPointerUp(Vec2 p, int button) { S().queue.push_back({EvKind::Up, p, button}); }
void Input::InjectKeyDown(KeyCode k) { S().queue.push_back({EvKind::KeyDown, {}, 0, k}); }
void Input::InjectKeyUp(KeyCode k) { S().queue.push_back({EvKind::KeyUp, {}, 0, k}); }
void Input::InjectText(const std::string& text) { S().queue.push_back({EvKind::Text, {}, 0, KeyCode::None, text}); }
void Input::InjectScroll(Vec2 delta) { S().queue.push_back({EvKind::Scroll, delta}); }
void Input::InjectTap(Vec2 p) {
  InjectPointerDown(p);
  InjectPointerUp(p);
}

void Input::BeginFrame() {
  State& s = S();
  s.down.fill(false);
  s.up.fill(false);
  s.key_down.fill(false);
  s.key_up.fill(false);
  s.text.clear();
  s.scroll = {};
  s.prev_mouse = s.mouse;
  // Apply queued events in order; an event that would undo one of this frame (an up after a down
  // of the same button) waits for the next frame so both are seen. So does a move after a press or
  // a release of this frame: the frame sees the pointer where it went down or up, not where it went
  // on to before the frame began.
  bool pressed_or_released = false;
  while (!s.queue.empty()) {
    Ev& e = s.queue.front();
    bool conflict = false;
    switch (e.kind) {
      case EvKind::Down: conflict = e.button < kButtons && (s.up[e.button] || s.down[e.button]); break;
      case EvKind::Up: conflict = e.button < kButtons && s.down[e.button]; break;
      case EvKind::Move: conflict = pressed_or_released; break;
      case EvKind::KeyDown: conflict = s.key_up[K(e.key)] || s.key_down[K(e.key)]; break;
      case EvKind::KeyUp: conflict = s.key_down[K(e.key)]; break;
      default: break;
    }
    if (conflict) break;
    switch (e.kind) {
      case EvKind::Down:
        s.mouse = e.pos;
        pressed_or_released = true;
        if (e.button < kButtons && !s.held[e.button]) {
          s.down[e.button] = true;
          s.held[e.button] = true;
        }
        break;
      case EvKind::Move: s.mouse = e.pos; break;
      case EvKind::Up:
        s.mouse = e.pos;
        pressed_or_released = true;
        if (e.button < kButtons && s.held[e.button]) {
          s.up[e.button] = true;
          s.held[e.button] = false;
        }
        break;
      case EvKind::KeyDown:
        if (!s.key_held[K(e.key)]) {
          s.key_down[K(e.key)] = true;
          s.key_held[K(e.key)] = true;
        }
        break;
      case EvKind::KeyUp:
        if (s.key_held[K(e.key)]) {
          s.key_up[K(e.key)] = true;
          s.key_held[K(e.key)] = false;
        }
        break;
      case EvKind::Text: s.text += e.text; break;
      case EvKind::Scroll: s.scroll += e.pos; break;
    }
    s.queue.pop_front();
  }
}

void Input::Reset() { S() = State{}; }

}  // namespace pf
