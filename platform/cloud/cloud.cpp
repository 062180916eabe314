/*
 * Runs exchanges with a back-end away from the main thread and brings the results back to the
 * engine that asked. Send queues a job, a worker passes it to the transport, and ToMainThread
 * posts the completion; PostJson and ServerTime put their reading of the reply on top of that.
 * Long-running loops get threads of their own through Spawn, so they do not occupy the workers.
 * One mutex covers a client's queue, session and stopping flag, another the default client and the
 * server setting.
 */
#include "platform/cloud/cloud.h"

#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"

namespace pf::cloud {

namespace {

// Where completions go: the engine that asked, while it runs. Each engine has one; its shutdown
// hook closes it, so a worker that finishes later drops its completion instead of reaching a
// destroyed engine, and two engines side by side each get their own replies.
struct MainOutlet {
  std::mutex mutex;
  Engine* engine = nullptr;
};

std::shared_ptr<MainOutlet> CurrentOutlet() {
  Engine* current = Engine::Current();
  if (!current) return nullptr;
  auto& outlet = current->PlatformState<std::shared_ptr<MainOutlet>>();
  if (!outlet) {
    outlet = std::make_shared<MainOutlet>();
    outlet->engine = current;
    // The hook holds only a weak pointer, so it does not keep the outlet alive by itself.
    current->AddHook(Phase::Shutdown, [weak = std::weak_ptr<MainOutlet>(outlet)] {
      if (auto o = weak.lock()) {
        std::lock_guard lock(o->mutex);
        o->engine = nullptr;
      }
    });
  }
  return outlet;
}

// The outlet of the request or listener this worker thread serves.
thread_local std::shared_ptr<MainOutlet> t_outlet;

std::mutex g_default_mutex;
// Callers hold g_default_mutex while they use this slot.
std::shared_ptr<Cloud>& DefaultSlot() {
  static std::shared_ptr<Cloud> cloud;
  return cloud;
}
std::string& ServerOption() {
  static std::string option;
  return option;
}
bool& HasServerOption() {
  static bool has = false;
  return has;
}
// Under g_default_mutex.
std::string ServerSettingLocked() {
  // A separate flag tells that the option was set, so even an empty one goes before the
  // environment.
  if (HasServerOption()) return ServerOption();
  if (const char* env = std::getenv("PELLMORA_SERVER")) return env;
  return {};
}

}  // namespace

Cloud::Cloud(std::shared_ptr<Transport> transport, int workers) : transport_(std::move(transport)) {
  if (!transport_) transport_ = MakeFailingTransport("no back-end");
  for (int i = 0; i < std::max(1, workers); ++i) workers_.emplace_back([this] { Work(); });
}

// Requests still queued are dropped without calling their completions. The transport is
// interrupted before the joins, so that a thread held in an exchange can come back, and the lock
// is released by then because workers and loops take it to see the flag.
Cloud::~Cloud() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  transport_->Interrupt();
  for (auto& t : workers_) t.join();
  for (auto& l : loops_) l.thread.join();
}

Cloud& Cloud::Default() {
  std::lock_guard lock(g_default_mutex);
  auto& slot = DefaultSlot();
  // Built on first use, so a server option set later does not change a client that already exists.
  if (!slot) slot = FromSetting(ServerSettingLocked(), PlayerPrefs::DataFolder());
  return *slot;
}

std::string Cloud::ServerSetting() {
  std::lock_guard lock(g_default_mutex);
  return ServerSettingLocked();
}

void Cloud::UseDefault(std::shared_ptr<Cloud> cloud) {
  // Declared outside the locked block: the old client may be destroyed here, which joins its
  // threads, and one of those might be waiting for the same mutex. After a null client, the next
  // Default() builds a new one.
  std::shared_ptr<Cloud> old;
  {
    std::lock_guard lock(g_default_mutex);
    old = std::move(DefaultSlot());
    DefaultSlot() = std::move(cloud);
  }
}

void Cloud::SetServerOption(const std::string& setting) {
  std::lock_guard lock(g_default_mutex);
  ServerOption() = setting;
  HasServerOption() = true;
}

// Does not return null: when no transport can be made, the client's calls fail with the reason
// instead.
std::shared_ptr<Cloud> Cloud::FromSetting(const std::string& setting, const std::string& data_folder) {
  if (setting.empty() || setting == "embedded") {
    std::string why;
    auto embedded = MakeEmbeddedTransport(data_folder, &why);
    if (!embedded) return std::make_shared<Cloud>(MakeFailingTransport(why));
    Log::Info("cloud: embedded back-end in " + data_folder);
    return std::make_shared<Cloud>(std::move(embedded));
  }
  std::string why;
  auto remote = MakeRemoteTransport(setting, &why);
  if (!remote) {
    Log::Error("cloud: the server setting is refused: " + why);
    return std::make_shared<Cloud>(MakeFailingTransport(why));
  }
  Log::Info("cloud: server " + remote->Describe());
  // Listeners each hold a long poll; the pool serves the other calls.
  return std::make_shared<Cloud>(std::move(remote), 8);
}

void Cloud::Send(Request request, Done done) {
  std::shared_ptr<Transport> transport = transport_;
  // The outlet is looked up on the calling thread, since a worker cannot tell by itself which
  // engine asked.
  auto job = [transport, outlet = CurrentOutlet(), request = std::move(request), done = std::move(done)]() mutable {
    t_outlet = outlet;
    Reply reply;
    // An exception becomes a failed reply, so the caller still hears about its request.
    try {
      reply = transport->Exchange(request);
    } catch (const std::exception& e) {
      reply = Reply{};
      reply.error = std::string("the exchange failed: ") + e.what();
      Log::Error("cloud: the exchange of " + request.path + " failed: " + e.what());
    }
    if (!done) return;
    ToMainThread([done = std::move(done), reply = std::move(reply), path = request.path] {
      // What the caller does with the reply stays in the call: nothing escapes into the frame.
      try {
        done(reply);
      } catch (const std::exception& e) {
        Log::Error("cloud: the completion of " + path + " failed: " + e.what());
      }
    });
  };
  {
    std::lock_guard lock(mutex_);
    // A request sent during shutdown is dropped, and its completion is not called.
    if (stopping_) return;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void Cloud::PostJson(const std::string& path, const Json& body, JsonDone done) {
  Request request;
  request.path = path;
  request.body = body.dump();
  request.headers.emplace_back("content-type", "application/json");
  std::string cookie = Session();
  if (!cookie.empty()) request.headers.emplace_back("cookie", cookie);
  Send(std::move(request), [done = std::move(done)](const Reply& reply) {
    if (!done) return;
    std::string parse_error;
    // Parsed before the status is looked at, because a failed reply may carry a "message" to add
    // to the error text.
    auto read = TryParseJson(reply.body, parse_error);
    // The discarded value marks an unreadable body and keeps it apart from a valid JSON null.
    Json parsed = read ? std::move(*read) : Json(Json::value_t::discarded);
    if (!reply.Ok()) {
      std::string error = reply.ErrorText();
      if (parsed.is_object() && parsed.contains("message") && parsed["message"].is_string())
        error += ": " + parsed["message"].get<std::string>();
      done(nullptr, error);
    } else if (parsed.is_discarded()) {
      done(nullptr, "the reply is not JSON");
    } else {
      // The pointer leads to a local value, so a receiver that needs it longer has to copy it.
      done(&parsed, "");
    }
  });
}

void Cloud::ServerTime(TimeDone done, int timeoutSeconds) {
  Request request;
  request.path = "/time";
  request.body = "{}";
  request.headers.emplace_back("content-type", "application/json");
  request.timeout_seconds = timeoutSeconds;
  Send(std::move(request), [done = std::move(done)](const Reply& reply) {
    if (!done) return;
    if (!reply.Ok()) {
      done(std::nullopt, reply.ErrorText());
      return;
    }
    std::string parse_error;
    auto body = TryParseJson(reply.body, parse_error);
    // The type is tested before the number is read, and zero or less counts as no time.
    if (!body || !body->is_object() || !body->contains("now_ms") || !(*body)["now_ms"].is_number_integer() ||
        (*body)["now_ms"].get<int64_t>() <= 0) {
      done(std::nullopt, "the reply has no time");
      return;
    }
    done((*body)["now_ms"].get<int64_t>(), "");
  });
}

void Cloud::SetSession(const std::string& cookie) {
  std::lock_guard lock(mutex_);
  // Requests already queued keep the cookie they were built with.
  session_ = cookie;
}

std::string Cloud::Session() const {
  std::lock_guard lock(mutex_);
  return session_;
}

void Cloud::Spawn(std::function<void(const std::function<bool()>& stopping)> loop) {
  auto outlet = CurrentOutlet();
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  // Loops that ended (their listener was removed) are joined here.
  for (auto it = loops_.begin(); it != loops_.end();) {
    // The flag is set as the thread's last step, after its final use of mutex_, so joining under
    // the lock is brief and cannot deadlock.
    if (*it->finished) {
      it->thread.join();
      it = loops_.erase(it);
    } else {
      ++it;
    }
  }
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, finished, outlet, loop = std::move(loop)] {
    t_outlet = outlet;
    try {
      // The test takes mutex_, so a loop must not call it from code that already holds that lock.
      loop([this] {
        std::lock_guard inner(mutex_);
        return stopping_;
      });
    } catch (const std::exception& e) {
      // An exception that left the thread would end the whole program; caught here, it ends just
      // this loop, which is still marked as finished.
      Log::Error(std::string("cloud: a listener stopped: ") + e.what());
    }
    *finished = true;
  });
  loops_.push_back({std::move(thread), finished});
}

void Cloud::ToMainThread(std::function<void()> fn) {
  // On a worker or loop thread the outlet of its own task goes first; elsewhere the current
  // engine's is used.
  std::shared_ptr<MainOutlet> outlet = t_outlet ? t_outlet : CurrentOutlet();
  if (!outlet) return;
  // Held across Post, so that the shutdown hook cannot clear the engine between the test and the
  // call.
  std::lock_guard lock(outlet->mutex);
  if (outlet->engine) outlet->engine->Post(std::move(fn));
}

void Cloud::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping goes before any jobs that are left.
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      // Runs with mutex_ released, so other threads can queue and take jobs during a slow
      // exchange.
      job();
    } catch (const std::exception& e) {
      Log::Error(std::string("cloud: a worker's job failed: ") + e.what());
    }
  }
}

}  // namespace pf::cloud
