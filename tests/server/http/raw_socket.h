#pragma once
// A bare loopback socket for the HTTP tests: requests byte by byte as a hostile or slow client
// would send them, and the status of what comes back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

class RawSocket {
 public:
  // Connects to 127.0.0.1:port; replies are awaited at most `timeout_ms`.
  explicit RawSocket(int port, int timeout_ms = 10000) : timeout_ms_(timeout_ms) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) Close();
  }
  ~RawSocket() { Close(); }
  RawSocket(RawSocket&& o) noexcept : fd_(o.fd_), timeout_ms_(o.timeout_ms_) { o.fd_ = -1; }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool open() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // False when the peer closed or reset the connection, or nothing could be sent for
  // `timeout_ms`.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, timeout_ms_) <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // True when a reply (or the close) is already waiting to be read.
  bool Readable(int wait_ms = 0) {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, wait_ms) > 0;
  }

  // Reads one reply; its status, or 0 when the connection ended or nothing came in time.
  int ReadReply(std::string* body = nullptr) {
    size_t end;
    while ((end = in_.find("\r\n\r\n")) == std::string::npos)
      if (!Fill()) return 0;
    std::string head = in_.substr(0, end + 4);
    size_t length = 0;
    for (std::string_view name : {"content-length:", "Content-Length:"}) {
      size_t at = head.find(name);
      if (at != std::string::npos) length = std::strtoul(head.c_str() + at + name.size(), nullptr, 10);
    }
    while (in_.size() < end + 4 + length)
      if (!Fill()) return 0;
    if (body) *body = in_.substr(end + 4, length);
    in_.erase(0, end + 4 + length);
    if (head.rfind("HTTP/1.", 0) != 0 || head.size() < 12) return 0;
    return std::atoi(head.c_str() + 9);
  }

 private:
  bool Fill() {
    if (!Readable(timeout_ms_)) return false;
    char buf[16384];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    in_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  int timeout_ms_;
  std::string in_;
};

// A POST of `body` with the given extra header lines (each ending in "\r\n").
inline std::string PostBytes(const std::string& path, const std::string& body, const std::string& headers = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
