/*
 * Holds one push subscriber and hands it tokens and messages through callbacks posted to the
 * engine. Subscribe replaces the previous subscriber and then queues the run's token for the new
 * one. Deliveries made with no subscriber or no engine are dropped, not stored.
 */
#include "platform/core/push.h"

#include <memory>
#include <mutex>
#include <random>

#include "platform/core/engine.h"

namespace pf {

namespace {

struct Subscriber {
  PushMessaging::TokenFn onToken;
  PushMessaging::MessageFn onMessage;
};

// Guards the pointer in Current(), which must be read and replaced under this lock.
std::mutex g_mutex;
std::shared_ptr<Subscriber>& Current() {
  static std::shared_ptr<Subscriber> current;
  return current;
}

// Runs fn with the subscriber of now on the next frame, unless it was replaced meanwhile.
void Later(std::function<void(Subscriber&)> fn) {
  std::shared_ptr<Subscriber> target;
  {
    std::lock_guard lock(g_mutex);
    target = Current();
  }
  Engine* engine = Engine::Current();
  if (!target || !engine) return;
  std::weak_ptr<Subscriber> weak = target;
  engine->Post([weak, fn] {
    std::shared_ptr<Subscriber> s = weak.lock();
    bool current = false;
    {
      std::lock_guard lock(g_mutex);
      current = s && s == Current();
    }
    // Called with the lock released, so a callback may subscribe or unsubscribe without
    // deadlocking on the mutex.
    if (current) fn(*s);
  });
}

// Built once and then reused for the life of the process: "local-" plus 32 random hex digits.
std::string RunToken() {
  static const std::string token = [] {
    std::random_device device;
    std::string out = "local-";
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) out += digits[device() % 16];
    return out;
  }();
  return token;
}

}  // namespace

void PushMessaging::Subscribe(TokenFn onToken, MessageFn onMessage) {
  {
    std::lock_guard lock(g_mutex);
    Current() = std::make_shared<Subscriber>(Subscriber{std::move(onToken), std::move(onMessage)});
  }
  DeliverToken(RunToken());
}

void PushMessaging::Unsubscribe() {
  std::lock_guard lock(g_mutex);
  Current().reset();
}

void PushMessaging::DeliverToken(const std::string& token) {
  Later([token](Subscriber& s) {
    if (s.onToken) s.onToken(token);
  });
}

void PushMessaging::DeliverMessage(const std::string& from) {
  Later([from](Subscriber& s) {
    if (s.onMessage) s.onMessage(from);
  });
}

}  // namespace pf
