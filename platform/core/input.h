#pragma once
// Touches, mouse buttons and keys as the game reads them each frame. Events come from the window
// or are injected by tests; they take effect at the input phase of the next frame.
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace pf {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;  // screen pixels, origin at the lower-left corner
  Vec2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode {
  None, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Backspace, Tab, LeftArrow, RightArrow, UpArrow, DownArrow,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

class Input {
 public:
  // Pointer 0 is the mouse's left button or the first finger.
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  static Vec2 mousePosition();
  static int touchCount();
  static Touch GetTouch(int index);
  static bool GetKeyDown(KeyCode key);
  static bool GetKey(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static const std::string& inputString();  // text typed this frame
  static Vec2 mouseScrollDelta();            // wheel movement this frame; y > 0 scrolls up

  // Event sources (window back-end, tests).
  static void InjectPointerDown(Vec2 screen, int button = 0);
  static void InjectPointerMove(Vec2 screen);
  static void InjectPointerUp(Vec2 screen, int button = 0);
  static void InjectKeyDown(KeyCode key);
  static void InjectKeyUp(KeyCode key);
  static void InjectText(const std::string& text);
  static void InjectScroll(Vec2 delta);
  // A tap: down this frame, up the next.
  static void InjectTap(Vec2 screen);

  // Engine: applies queued events for the new frame.
  static void BeginFrame();
  static void Reset();
};

}  // namespace pf
