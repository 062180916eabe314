// What a hostile or careless client can do to pellmora-server over plain sockets: bodies and
// headers beyond the limits, and connections that sit idle or wait on a long poll while others
// need an answer.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "server/backend_client.h"
#include "server/http/http_client.h"
#include "server/http/raw_socket.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace {

// One server process serves the whole suite. A test that brought it down would spoil the following
// ones, so each test ends with ExpectServing.
class ServerLimits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    process_ = new ServerProcess;
    ASSERT_TRUE(process_->Start(*dir_ / "data", *dir_ / "server.log")) << "pellmora-server did not start";
  }
  static void TearDownTestSuite() {
    // The process is stopped before its folder is deleted, because its data and log live there.
    // Exit code 0 shows that it survived the abuse.
    EXPECT_EQ(process_->Stop(), 0);
    delete process_;
    delete dir_;
  }
  static int port() { return process_->port(); }
  static Transport Http() {
    // A new client for each request, so no connection is carried over from one request to the
    // next.
    return [](const srv::Request& r) { return srv::HttpClient("127.0.0.1", port(), 10).Send(r); };
  }
  // The server's peak resident memory so far, in bytes.
  static long long PeakMemory() {
    // Linux reports the peak in the VmHWM line in kB, hence the factor 1024; the offset 6 skips
    // the label. The result is -1 when the line is missing.
    std::ifstream in("/proc/" + std::to_string(process_->pid()) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    return -1;
  }
  // The server still answers a plain request.
  static void ExpectServing() {
    srv::Request r;
    r.method = "GET";
    r.path = "/time";
    EXPECT_EQ(Http()(r).status, 200) << "a plain request after the abuse";
  }

  static TempDir* dir_;
  static ServerProcess* process_;
};
TempDir* ServerLimits::dir_ = nullptr;
ServerProcess* ServerLimits::process_ = nullptr;

TEST_F(ServerLimits, OversizedBodiesAreRefusedEarlyWithoutGrowingMemory) {
  // 128 MiB, sent in blocks of 64 KiB: at most 2048 rounds of the loop below.
  constexpr size_t kTotal = 128u << 20;
  const std::string block(64 << 10, '[');
  enum Kind { kChunked, kLength, kExtension };
  struct Case {
    const char* name;
    Kind kind;
    int status;
  };
  for (const Case& c : {Case{"chunked", kChunked, 413}, Case{"content-length", kLength, 413},
                        Case{"a chunk extension without end", kExtension, 400}}) {
    SCOPED_TRACE(c.name);
    // The peak never falls, so each case measures its own growth from here.
    long long before = PeakMemory();
    ASSERT_GT(before, 0);
    RawSocket s(port());
    ASSERT_TRUE(s.open());
    std::string head = "POST /analytics/log HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    // The length case announces all 128 MiB up front, so it can be refused from the header alone;
    // a chunked body shows its size only as it arrives.
    head += c.kind == kLength ? "Content-Length: " + std::to_string(kTotal) + "\r\n\r\n"
                              : "Transfer-Encoding: chunked\r\n\r\n";
    // Starts a chunk-size line whose extension never ends, as the blocks that follow contain no
    // line break.
    if (c.kind == kExtension) head += "10;name=";
    ASSERT_TRUE(s.Send(head));
    size_t sent = 0;
    char size_line[32];
    // Chunk sizes are hexadecimal: 65536 bytes give the line "10000".
    std::snprintf(size_line, sizeof size_line, "%zx\r\n", block.size());
    // Sending stops as soon as the server answers or closes. Only blocks sent in full count
    // towards the total.
    while (sent < kTotal && !s.Readable()) {
      bool ok = c.kind == kChunked ? s.Send(size_line) && s.Send(block) && s.Send("\r\n") : s.Send(block);
      if (!ok) break;
      sent += block.size();
    }
    // Ends the body properly when all of it was accepted, so such a server can reply and the check
    // on the total reports it.
    if (sent == kTotal && c.kind == kChunked) s.Send("0\r\n\r\n");
    int status = s.ReadReply();
    // The refusal may be lost to the reset of a connection closed with bytes still unread.
    EXPECT_TRUE(status == c.status || status == 0) << status;
    EXPECT_LT(sent, kTotal) << "the whole body was taken in";
    // The growth allowed is 32 MiB, a quarter of the body, so a server that buffered it all would
    // fail.
    EXPECT_LT(PeakMemory() - before, 32 << 20);
  }
  ExpectServing();
}

TEST_F(ServerLimits, RequestsWithTooManyOrTooLongHeadersAreRefused) {
  auto headers = [](int count, size_t length) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "X-Filler-" + std::to_string(i) + ": " + std::string(length, 'v') + "\r\n";
    return lines;
  };
  struct Case {
    const char* name;
    std::string extra;
    bool refused;
  };
  // The first case is about the count: a thousand lines of at most 20 bytes make under 20 kB. The
  // third has only 40 lines, but 60,000 bytes of values. The last is the control that must pass.
  for (const Case& c : {Case{"a thousand headers", headers(1000, 4), true},
                        Case{"one header of 64 KiB", headers(1, 64 << 10), true},
                        Case{"headers of 60 KiB in all", headers(40, 1500), true},
                        Case{"thirty ordinary headers", headers(30, 20), false}}) {
    SCOPED_TRACE(c.name);
    RawSocket s(port());
    // The result of the send is ignored, since the server may close before it has read every
    // header.
    s.Send(PostBytes("/time", "{}", c.extra));
    int status = s.ReadReply();
    if (c.refused)
      EXPECT_TRUE(status == 431 || status == 0) << status;
    else
      EXPECT_EQ(status, 200);
  }
  ExpectServing();
}

// Many connections that send nothing, or long polls that wait for a change, leave the server
// free to answer a plain request; the polls are still answered when their document changes.
TEST_F(ServerLimits, IdleConnectionsAndLongPollsDoNotHoldUpOtherRequests) {
  constexpr int kHeld = 150;
  Transport t = Http();
  Player me = Register(t);
  ASSERT_FALSE(me.uid.empty());
  std::string doc = "jp_users/" + me.uid;
  // The first commit creates the document and yields the sequence number from which the polls
  // start.
  srv::Json written = BodyOf(PostJson(t, "/store/commit", {{"writes", {SetWrite(doc, {{"Name", Str("a")}})}}}, me.cookie));
  ASSERT_TRUE(written.contains("seq")) << written;
  long long seq = written["seq"];

  for (bool polls : {false, true}) {
    SCOPED_TRACE(polls ? "long polls" : "idle connections");
    // Declared inside the loop, so the idle connections close before the long polls open.
    std::vector<RawSocket> held;
    // Starting at the last commit leaves a poll nothing to report, so it has to wait, for up to 20
    // seconds.
    std::string listen = srv::Json{{"targets", {{{"doc", doc}}}}, {"since", seq}, {"wait_ms", 20000}}.dump();
    for (int i = 0; i < kHeld; ++i) {
      held.emplace_back(port());
      ASSERT_TRUE(held.back().open());
      if (polls) {
        ASSERT_TRUE(held.back().Send(PostBytes("/store/listen", listen, "Cookie: " + me.cookie + "\r\n")));
      }
    }
    // Sent while all 150 connections are held; a server with one thread for each would need that
    // many to get here.
    srv::Reply plain = PostJson(t, "/store/get", {{"path", doc}}, me.cookie);
    EXPECT_EQ(plain.status, 200) << plain.body;
    if (!polls) continue;
    for (auto& s : held) ASSERT_FALSE(s.Readable()) << "a long poll answered before any change";
    // One change to the watched document must release every poll.
    srv::Json next = BodyOf(PostJson(t, "/store/commit", {{"writes", {SetWrite(doc, {{"Name", Str("b")}})}}}, me.cookie));
    seq = next.value("seq", 0LL);
    int woken = 0;
    for (auto& s : held) {
      std::string body;
      // A poll counts as woken only with status 200 and exactly one change; an empty reply at the
      // end of its wait does not.
      if (s.ReadReply(&body) == 200 && srv::Json::parse(body, nullptr, false)["changes"].size() == 1) ++woken;
    }
    EXPECT_EQ(woken, kHeld);
  }
  ExpectServing();
}

}  // namespace
