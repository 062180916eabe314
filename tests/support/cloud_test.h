#pragma once
// Doubles and helpers for tests of the cloud client: a transport that records what passes and can
// answer for the back-end, and frame stepping that waits for worker threads in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/embedded_backend.h"
#include "platform/cloud/cloud.h"
#include "platform/cloud/transport.h"
#include "platform/core/runner.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

// Records every request; answers with `script` when it gives an answer, else passes the request
// on to the inner transport (a 200 "{}" without one).
class RecordingTransport : public pf::cloud::Transport {
 public:
  using Script = std::function<std::optional<pf::cloud::Reply>(const pf::cloud::Request&)>;
  explicit RecordingTransport(std::shared_ptr<pf::cloud::Transport> inner = nullptr) : inner_(std::move(inner)) {}

  pf::cloud::Reply Exchange(const pf::cloud::Request& request) override {
    Script script;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      script = script_;
    }
    if (script)
      if (auto answer = script(request)) return *answer;
    if (inner_) {
      pf::cloud::Reply reply = inner_->Exchange(request);
      std::lock_guard lock(mutex_);
      replies_.push_back({request.path, reply});
      return reply;
    }
    pf::cloud::Reply reply;
    reply.status = 200;
    reply.body = "{}";
    return reply;
  }
  std::string Describe() const override { return "recording"; }
  int ListenWaitMs() const override { return inner_ ? inner_->ListenWaitMs() : 250; }
  void Interrupt() override {
    if (inner_) inner_->Interrupt();
  }

  void SetScript(Script script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
  }
  std::vector<pf::cloud::Request> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // The requests whose path ends with `suffix`.
  std::vector<pf::cloud::Request> To(const std::string& suffix) {
    std::vector<pf::cloud::Request> out;
    for (auto& r : Requests())
      if (r.path.size() >= suffix.size() && r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back(r);
    return out;
  }
  // The inner transport's replies, with the path they answered.
  std::vector<std::pair<std::string, pf::cloud::Reply>> Replies() {
    std::lock_guard lock(mutex_);
    return replies_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    replies_.clear();
  }

 private:
  std::shared_ptr<pf::cloud::Transport> inner_;
  std::mutex mutex_;
  Script script_;
  std::vector<pf::cloud::Request> requests_;
  std::vector<std::pair<std::string, pf::cloud::Reply>> replies_;
};

// For one test, a program without a back-end of its own: the cloud client has no embedded way
// until the test main's one is given back.
struct WithoutEmbeddedBackend {
  WithoutEmbeddedBackend() { pf::cloud::SetEmbeddedTransportFactory(nullptr); }
  ~WithoutEmbeddedBackend() { app::RegisterEmbeddedBackend(); }
};

// Steps frames, sleeping a little between them, until the condition holds; false after `seconds`.
inline bool StepUntilReal(pf::HeadlessRunner& runner, const std::function<bool()>& condition, double seconds = 20) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    runner.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Steps frames for a while in real time (to show that nothing arrives).
inline void StepFor(pf::HeadlessRunner& runner, double seconds) {
  StepUntilReal(
      runner, [] { return false; }, seconds);
}

inline pf::cloud::Reply Answer(int status, const std::string& body, pf::cloud::Fields headers = {}) {
  pf::cloud::Reply reply;
  reply.status = status;
  reply.body = body;
  reply.headers = std::move(headers);
  return reply;
}

// The two ways to the back-end, for tests that run on both.
enum class Way { Embedded, Remote };
inline std::string WayName(const ::testing::TestParamInfo<Way>& info) {
  return info.param == Way::Embedded ? "Embedded" : "Remote";
}

// pellmora-server on a free loopback port, for a whole test suite.
struct SuiteServer {
  TempDir dir;
  ServerProcess process;
  bool started = process.Start(dir / "data", dir / "server.log");

  // A transport of the way: the back-end in process over `folder`, or this server.
  std::shared_ptr<pf::cloud::Transport> Transport(Way way, const std::string& folder) {
    if (way == Way::Embedded) return pf::cloud::MakeEmbeddedTransport(folder);
    return pf::cloud::MakeRemoteTransport("http://127.0.0.1:" + std::to_string(process.port()));
  }
};

// A test run on both ways, with one pellmora-server for its whole suite.
class BothWaysTest : public ::testing::TestWithParam<Way> {
 protected:
  static void SetUpTestSuite() { suiteServer = new SuiteServer; }
  static void TearDownTestSuite() {
    delete suiteServer;
    suiteServer = nullptr;
  }
  static inline SuiteServer* suiteServer = nullptr;
};

// A client over `transport` signed in as a newly registered player; its id goes to `uid`.
inline std::shared_ptr<pf::cloud::Cloud> SignedInCloud(pf::HeadlessRunner& runner,
                                                       std::shared_ptr<pf::cloud::Transport> transport,
                                                       std::string* uid = nullptr) {
  auto cloud = std::make_shared<pf::cloud::Cloud>(std::move(transport));
  pf::cloud::Request r;
  r.path = "/jp/user/register_v4";
  r.body = pf::cloud::EncodeForm({{"package_name", "com.pellmora.jp"}, {"version", "7"}});
  r.headers = {{"content-type", "application/x-www-form-urlencoded"}};
  std::optional<pf::cloud::Reply> reply;
  cloud->Send(r, [&](const pf::cloud::Reply& rep) { reply = rep; });
  EXPECT_TRUE(StepUntilReal(runner, [&] { return reply.has_value(); }));
  std::string cookie = reply && reply->Ok() ? pf::cloud::CookieValue(reply->Header("set-cookie"), "uid") : "";
  EXPECT_FALSE(cookie.empty());
  cloud->SetSession("uid=" + cookie);
  if (uid) *uid = cookie.substr(0, cookie.find(':'));
  return cloud;
}
