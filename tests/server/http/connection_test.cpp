// The HTTP server in process, with limits small enough to reach: the connections one address
// may hold, the deadline of a request that arrives too slowly, and reads that do not queue
// behind writes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "server/http/http_server.h"
#include "server/http/raw_socket.h"
#include "support/temp_dir.h"

namespace {

// A storage whose writes wait while it is shut; reads pass.
class GatedStorage final : public srv::Storage {
 public:
  explicit GatedStorage(std::unique_ptr<srv::Storage> inner) : inner_(std::move(inner)) {}
  // A write checks in and waits here before it reaches the inner storage. The lock ends with the
  // inner block, so the real transaction runs without it and Shut, Open and WriteWaits stay usable
  // meanwhile.
  bool Transact(const std::function<bool(srv::StorageTxn&)>& work) override {
    {
      std::unique_lock lock(mutex_);
      // Counted before the wait and announced at once, so WriteWaits can see a write that is stuck
      // at the gate.
      ++waiting_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return open_; });
      --waiting_;
    }
    return inner_->Transact(work);
  }
  // Reads never touch the mutex, so a shut gate cannot delay them.
  bool Read(const std::function<bool(srv::StorageTxn&)>& work) override { return inner_->Read(work); }
  bool ReadsWithoutWaiting() const override { return inner_->ReadsWithoutWaiting(); }
  void Shut() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits up to ten seconds for a write to arrive at the gate; false when none came.
  bool WriteWaits() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ > 0; });
  }

 private:
  std::unique_ptr<srv::Storage> inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int waiting_ = 0;
};

class InProcessServer : public ::testing::Test {
 protected:
  // Builds storage, back-end and server in that order, then serves on a thread of its own. Without
  // a storage the back-end opens a database in the temporary folder.
  void Start(srv::HttpLimits limits, std::unique_ptr<srv::Storage> storage = nullptr) {
    if (storage)
      backend_ = std::make_unique<srv::Backend>(std::move(storage), srv::ServerConfig{});
    else
      backend_ = srv::Backend::Open(dir_ / "data", "server.db", srv::ServerConfig{});
    server_ = std::make_unique<srv::HttpServer>(
        *backend_,
        [this](std::string_view line) {
          // The server logs from its own threads while the test reads through Log, so both take
          // the mutex.
          std::lock_guard lock(mutex_);
          log_ += std::string(line) + "\n";
        },
        limits);
    // Port 0 lets the system pick a free one. Binding before the thread starts means the port is
    // known by the time Start returns.
    port_ = server_->Bind("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
    serving_ = std::thread([this] { server_->Run(); });
  }
  void TearDown() override {
    // Run must return before the thread can be joined, so Stop comes first. Both checks matter
    // when a test ended before Start had finished.
    if (server_) server_->Stop();
    if (serving_.joinable()) serving_.join();
  }
  std::string Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }

  static constexpr const char* kTime = "GET /time HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  TempDir dir_;
  // Declared before the server, which refers to it, so it is destroyed after the server.
  std::unique_ptr<srv::Backend> backend_;
  std::unique_ptr<srv::HttpServer> server_;
  std::thread serving_;
  int port_ = 0;
  std::mutex mutex_;
  std::string log_;
};

TEST_F(InProcessServer, ReadsAreAnsweredWhileEveryHandlerWaitsOnAWrite) {
  auto owned = std::make_unique<GatedStorage>(srv::OpenSqliteStorage(dir_ / "server.db"));
  // The back-end takes the ownership; this reference keeps the gate within reach.
  GatedStorage& storage = *owned;
  srv::HttpLimits limits;
  // With one worker, a single stuck write occupies every handler.
  limits.workers = 1;
  Start(limits, std::move(owned));
  RawSocket account(port_);
  std::string body;
  ASSERT_TRUE(account.Send("POST /user/register_v4 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 38\r\n\r\n"
                           "package_name=com.pellmora.jp&version=1"));
  ASSERT_EQ(account.ReadReply(&body), 200);
  srv::Json me = srv::Json::parse(body);
  const std::string cookie = "Cookie: " + me["cookie"].get<std::string>() + "\r\n";
  const std::string doc = "jp_users/" + std::to_string(me["uid"].get<long long>());

  // Shut only after the registration was answered, so the commit below is the write that gets
  // stuck.
  storage.Shut();
  RawSocket writer(port_);
  ASSERT_TRUE(writer.Send(PostBytes(
      "/store/commit",
      srv::Json{{"writes", {{{"op", "set"}, {"path", doc}, {"fields", {{"Name", {{"string", "a"}}}}}}}}}.dump(),
      cookie)));
  // Without this wait the reads could be served before the write had taken the worker, and the
  // test would prove nothing.
  ASSERT_TRUE(storage.WriteWaits()) << "the write holds the only handler";
  // Three seconds, so a read that does queue fails as status 0 instead of holding the test for
  // ten.
  RawSocket reader(port_, 3000);
  ASSERT_TRUE(reader.Send(kTime));
  EXPECT_EQ(reader.ReadReply(), 200) << "the clock behind a waiting write";
  ASSERT_TRUE(reader.Send(PostBytes("/store/get", srv::Json{{"path", doc}}.dump(), cookie)));
  EXPECT_EQ(reader.ReadReply(&body), 200) << "a document get behind a waiting write";
  // The document is still absent, which shows that the commit has not passed the gate.
  EXPECT_NE(body.find("\"exists\":false"), std::string::npos) << body;
  storage.Open();
  // The commit's reply is read before the next get, so that get must find the document.
  EXPECT_EQ(writer.ReadReply(), 200);
  ASSERT_TRUE(reader.Send(PostBytes("/store/get", srv::Json{{"path", doc}}.dump(), cookie)));
  EXPECT_EQ(reader.ReadReply(&body), 200);
  EXPECT_NE(body.find("\"exists\":true"), std::string::npos) << body;
}

TEST_F(InProcessServer, AnAddressHoldsAtMostItsCapOfConnections) {
  srv::HttpLimits limits;
  limits.per_address = 3;
  Start(limits);
  std::vector<RawSocket> held;
  for (int i = 0; i < 3; ++i) {
    held.emplace_back(port_);
    // A full exchange on each connection makes sure the server has taken it in before the next one
    // opens.
    ASSERT_TRUE(held.back().Send(kTime));
    ASSERT_EQ(held.back().ReadReply(), 200);
  }
  RawSocket extra(port_);
  // Nothing was sent on this socket: the refusal comes on connecting, not in answer to a request.
  EXPECT_EQ(extra.ReadReply(), 503) << "a fourth connection from the same address";
  EXPECT_NE(Log().find("refused a connection from 127.0.0.1"), std::string::npos) << Log();
  // The held ones still serve; one closed makes room for another.
  ASSERT_TRUE(held[0].Send(kTime));
  EXPECT_EQ(held[0].ReadReply(), 200);
  held.pop_back();
  int status = 0;
  // The server notices the closed socket in its own time, so this tries up to 100 times with
  // pauses of 20 ms, about two seconds of pauses in all.
  for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
    RawSocket again(port_);
    again.Send(kTime);
    status = again.ReadReply();
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(status, 200);
}

TEST_F(InProcessServer, ARequestNotReadWithinItsDeadlineEndsTheConnection) {
  srv::HttpLimits limits;
  limits.read_deadline = std::chrono::milliseconds(300);
  Start(limits);
  // A request line and half a header, then nothing: the connection ends with no reply.
  RawSocket slow(port_);
  ASSERT_TRUE(slow.Send("POST /time HTTP/1.1\r\nHost: 127.0"));
  EXPECT_EQ(slow.ReadReply(), 0);
  // ReadReply gives 0 for a timeout as well as for a close. A closed socket polls as readable at
  // once, which tells the two apart.
  EXPECT_TRUE(slow.Readable()) << "the connection is still open";
  // One that sends its request in time is answered, and a kept-alive idle one is closed as well.
  RawSocket quick(port_);
  ASSERT_TRUE(quick.Send(kTime));
  EXPECT_EQ(quick.ReadReply(), 200);
  EXPECT_EQ(quick.ReadReply(), 0);
}

}  // namespace
