#pragma once
// Push messages: a registration token and incoming messages, handed to the one subscriber on the
// main thread. There is no push service on this platform: a subscriber gets a token made for this
// run on the next frame, and messages come only from DeliverMessage (tools and tests). Tokens are
// never logged.
#include <functional>
#include <string>

namespace pf {

class PushMessaging {
 public:
  using TokenFn = std::function<void(const std::string& token)>;
  using MessageFn = std::function<void(const std::string& from)>;

  // Replaces the subscriber; its token arrives on a later frame.
  static void Subscribe(TokenFn onToken, MessageFn onMessage);
  static void Unsubscribe();
  // Passes a token or a message to the subscriber on the next frame (nothing without one).
  static void DeliverToken(const std::string& token);
  static void DeliverMessage(const std::string& from);
};

}  // namespace pf
