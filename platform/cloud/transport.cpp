/*
 * Sends one Request to a back-end and hands back one Reply, over libcurl or through a factory the
 * program registers. MakeEmbeddedTransport and MakeRemoteTransport check their setting first and
 * give null plus a reason when it fails; once a transport exists, a failed exchange is told
 * through Reply::error with status 0 instead. FaultyTransport stands in front of another transport
 * and can swallow, hold or garble its exchanges. The registered factory is shared state under
 * g_embedded_mutex, and Interrupt may come from another thread while Exchange is blocked. The
 * form, URL and cookie helpers work on plain text and keep no state.
 */
#include "platform/cloud/transport.h"

#include <curl/curl.h>

#include <cctype>

#include "platform/core/log.h"

namespace pf::cloud {

namespace {

// The size test comes first so that one index serves both texts. The casts matter because
// std::tolower is undefined for a negative char.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Narrows the half-open range [a, b) from both ends; text that is all white space ends with a == b
// and gives "".
std::string Trim(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  return std::string(text.substr(a, b - a));
}

// ---- Embedded ----

std::mutex g_embedded_mutex;
// A function-local static exists from its first use, so a factory can be registered even during
// static initialization. Callers hold g_embedded_mutex while they touch the reference.
EmbeddedTransportFactory& EmbeddedFactory() {
  static EmbeddedTransportFactory factory;
  return factory;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes UrlEncode: "a%2Fb+c" gives "a/b c", since 2 * 16 + 15 = 47 is '/'. A broken escape such
// as "%4" or "%zz" is kept as it stands instead of failing.
std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      // Steps over the two digits; the loop's own ++i steps over the '%'.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// ---- Remote ----

bool IsLoopbackHost(const std::string& host) {
  // The names are compared exactly, so the caller passes the host in lower case.
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 written as four decimal parts.
  int parts = 0, value = -1, first = -1;
  // Runs one step past the end so that the last part is closed by the same branch as a dot.
  for (size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      // A value of -1 means no digit was seen since the last dot, which refuses "127..0.1" and an
      // empty host.
      if (value < 0 || value > 255) return false;
      if (parts == 0) first = value;
      ++parts;
      value = -1;
    } else if (std::isdigit(static_cast<unsigned char>(host[i]))) {
      value = (value < 0 ? 0 : value * 10) + (host[i] - '0');
      // Checking after each digit also keeps a long run of digits from overflowing the int.
      if (value > 255) return false;
    } else {
      return false;
    }
  }
  return parts == 4 && first == 127;
}

// Built once through the static in RemoteTransport's constructor, so libcurl is set up before the
// first handle and two threads cannot run the set-up together.
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Each Exchange makes its own curl handle, so exchanges on several threads share just base_ and
// the atomic stopped_.
class RemoteTransport : public Transport {
 public:
  explicit RemoteTransport(std::string base) : base_(std::move(base)) { static CurlGlobal global; }

  Reply Exchange(const Request& request) override {
    Reply reply;
    if (stopped_) {
      reply.error = "the client is shutting down";
      return reply;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
      reply.error = "no HTTP client";
      return reply;
    }
    std::string url = base_ + request.path + (request.query.empty() ? "" : "?" + request.query);
    curl_slist* headers = nullptr;
    // curl_slist_append copies the text, so the temporary string may die at the end of the
    // statement.
    for (auto& [k, v] : request.headers) headers = curl_slist_append(headers, (k + ": " + v).c_str());
    // An empty "Expect:" stops libcurl from adding that header itself and then waiting for a 100
    // Continue before it sends a larger body.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its time-outs, which does not work in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed: a 302 comes back as an answer with that status, and ErrorText
    // gives "HTTP 302".
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    if (request.method == "GET") {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
      // Every method other than GET goes out as POST. libcurl keeps a pointer to the body instead
      // of a copy, so request must outlive curl_easy_perform; the explicit size lets the body
      // contain zero bytes.
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    // Without a time-out the whole exchange has no limit, as a long poll needs; making the
    // connection is still limited below.
    if (request.timeout_seconds > 0)
      curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(request.timeout_seconds));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &RemoteTransport::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &RemoteTransport::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    // libcurl calls the progress function just when NOPROGRESS is 0, and that call is how
    // Interrupt reaches a running transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &RemoteTransport::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    CURLcode rc = curl_easy_perform(curl);
    // A transfer can break off halfway, so what had arrived is dropped and a failed reply carries
    // no partial headers or body.
    if (rc != CURLE_OK) {
      reply.error = curl_easy_strerror(rc);
      reply.headers.clear();
      reply.body.clear();
    } else {
      // libcurl writes a long through this pointer, so an int must not be passed here.
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      reply.status = static_cast<int>(status);
    }
    // The list is freed after the transfer because the handle refers to it without a copy.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
  }
  // Sets the flag and returns without waiting; a running Exchange ends at its next OnProgress
  // call, and a later one fails at its first check.
  void Interrupt() override { stopped_ = true; }
  std::string Describe() const override { return base_; }

 private:
  // libcurl takes any return value other than the size it handed over as a failed write and ends
  // the transfer. The data has no terminating zero.
  static size_t OnBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  }
  static size_t OnHeader(char* data, size_t size, size_t count, void* out) {
    // Called with one whole header line at a time. The split is at the first colon, so
    // "Set-Cookie: a=b:c" gives "set-cookie" and "a=b:c"; Trim also takes off the line end.
    std::string_view line(data, size * count);
    auto colon = line.find(':');
    auto* headers = static_cast<Fields*>(out);
    // A new status line (after a redirect or a 100 Continue) starts the headers afresh.
    if (line.rfind("HTTP/", 0) == 0) headers->clear();
    if (colon != std::string_view::npos)
      headers->emplace_back(Lower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)));
    return size * count;
  }
  // A nonzero result makes curl_easy_perform return an error, which Exchange turns into
  // reply.error.
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<RemoteTransport*>(self)->stopped_ ? 1 : 0;
  }

  std::string base_;
  std::atomic<bool> stopped_{false};
};

class FailingTransport : public Transport {
 public:
  explicit FailingTransport(std::string why) : why_(std::move(why)) {}
  Reply Exchange(const Request&) override {
    Reply reply;
    reply.error = why_;
    return reply;
  }
  std::string Describe() const override { return "refused (" + why_ + ")"; }

 private:
  std::string why_;
};

}  // namespace

// An absent header and one with an empty value both give "".
std::string Request::Header(std::string_view name) const {
  for (auto& [k, v] : headers)
    if (SameName(k, name)) return v;
  return {};
}

std::string Reply::Header(std::string_view name) const {
  for (auto& [k, v] : headers)
    if (SameName(k, name)) return v;
  return {};
}

std::vector<std::string> Reply::HeaderLines(std::string_view name) const {
  std::vector<std::string> lines;
  for (auto& [k, v] : headers)
    if (SameName(k, name)) lines.push_back(v);
  return lines;
}

// The error goes first because a failed exchange has status 0 and would otherwise read "HTTP 0".
std::string Reply::ErrorText() const {
  if (!error.empty()) return error;
  if (status < 200 || status >= 300) return "HTTP " + std::to_string(status);
  return {};
}

std::string UrlEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127: 0xC3 gives "%C3".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Separators inside names and values are escaped, so {"a", "1 2"}, {"b", "x&y"} becomes
// "a=1+2&b=x%26y" and ParseForm can split it again.
std::string EncodeForm(const Fields& fields) {
  std::string out;
  for (auto& [k, v] : fields) {
    if (!out.empty()) out += '&';
    out += UrlEncode(k);
    out += '=';
    out += UrlEncode(v);
  }
  return out;
}

// Splits before it decodes, so an escaped '&' or '=' stays inside its value. Order and duplicates
// are kept: "a=1&&b" gives {"a", "1"} and {"b", ""}.
Fields ParseForm(std::string_view body) {
  Fields out;
  while (!body.empty()) {
    auto amp = body.find('&');
    auto pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    if (eq == std::string_view::npos)
      out.emplace_back(UrlDecode(pair), "");
    else
      out.emplace_back(UrlDecode(pair.substr(0, eq)), UrlDecode(pair.substr(eq + 1)));
  }
  return out;
}

std::string CookieValue(std::string_view header, std::string_view name) {
  size_t pos = 0;
  while (pos < header.size()) {
    while (pos < header.size() && (header[pos] == ' ' || header[pos] == ';' || header[pos] == ',')) ++pos;
    auto end = header.find(';', pos);
    auto item = header.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    // The '=' right after the name rules out longer names: "uid2=5" does not match "uid". The size
    // test also keeps that index in range.
    if (item.size() > name.size() && item.substr(0, name.size()) == name && item[name.size()] == '=')
      return std::string(item.substr(name.size() + 1));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return {};
}

void SetEmbeddedTransportFactory(EmbeddedTransportFactory factory) {
  std::lock_guard lock(g_embedded_mutex);
  EmbeddedFactory() = std::move(factory);
}

std::shared_ptr<Transport> MakeEmbeddedTransport(const std::string& folder, std::string* why) {
  EmbeddedTransportFactory factory;
  {
    std::lock_guard lock(g_embedded_mutex);
    // Copied under the lock and called after it is released, so a slow start does not hold up
    // other users of the factory.
    factory = EmbeddedFactory();
  }
  auto refuse = [&](const std::string& reason) -> std::shared_ptr<Transport> {
    Log::Error("cloud: the embedded back-end is refused: " + reason);
    if (why) *why = reason;
    return nullptr;
  };
  if (!factory)
    return refuse("this program has no back-end of its own; set PELLMORA_SERVER (or --server) to a pellmora-server");
  auto transport = factory(folder);
  // Does not go through refuse, since the factory writes its own log line.
  if (!transport) {
    if (why) *why = "the embedded back-end could not start";
    return nullptr;
  }
  return transport;
}

std::shared_ptr<Transport> MakeRemoteTransport(const std::string& base_url, std::string* why) {
  auto refuse = [&](const std::string& reason) -> std::shared_ptr<Transport> {
    if (why) *why = reason;
    return nullptr;
  };
  std::string url = Trim(base_url);
  std::string scheme;
  if (url.rfind("http://", 0) == 0) {
    scheme = "http";
  } else if (url.rfind("https://", 0) == 0) {
    scheme = "https";
  } else {
    return refuse("the server address must start with http:// or https://");
  }
  std::string rest = url.substr(scheme.size() + 3);
  std::string authority = rest.substr(0, rest.find('/'));
  if (authority.empty() || authority.find('@') != std::string::npos) return refuse("the server address has no host");
  std::string host = authority;
  // A bracketed IPv6 host has colons of its own, so it is cut after the ']': "[::1]:8080" gives
  // "[::1]".
  if (host.front() == '[') {
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (scheme == "http" && !IsLoopbackHost(Lower(host)))
    return refuse("plain http is only for a server on this machine (127.0.0.1); use https");
  while (!url.empty() && url.back() == '/') url.pop_back();
  return std::make_shared<RemoteTransport>(url);
}

std::shared_ptr<Transport> MakeFailingTransport(std::string why) {
  return std::make_shared<FailingTransport>(std::move(why));
}

// ---- Faults ----

void FaultyTransport::Release() {
  std::lock_guard lock(mutex_);
  // A count instead of a flag: an exchange waits for the number to differ from the one it saw, so
  // one Release frees those held now and not those that come later.
  ++release_count_;
  released_.notify_all();
}

void FaultyTransport::Interrupt() {
  Release();
  if (inner_) inner_->Interrupt();
}

// The fault is read once on entry; SetFault does not free an exchange that is already held.
Reply FaultyTransport::Exchange(const Request& request) {
  Reply reply;
  switch (fault_.load()) {
    case Fault::None: return inner_ ? inner_->Exchange(request) : reply;
    case Fault::Offline: reply.error = "Couldn't resolve host name"; return reply;
    case Fault::Refused: reply.error = "Couldn't connect to server"; return reply;
    case Fault::NoAnswer:
      if (request.timeout_seconds <= 0) {
        std::unique_lock lock(mutex_);
        long long seen = release_count_;
        // Raised under the mutex that Release needs, so a test that sees held() rise and then
        // calls Release cannot slip in before the wait begins.
        ++held_;
        released_.wait(lock, [&] { return release_count_ != seen; });
        --held_;
      }
      reply.error = "Timeout was reached";
      return reply;
    case Fault::Malformed: {
      // The inner back-end still carries out the request; just the answer is spoiled. A body of 10
      // characters comes back as "<html>" and its first 5.
      reply = inner_ ? inner_->Exchange(request) : Reply{};
      reply.error.clear();
      reply.status = 200;
      reply.body = "<html>" + reply.body.substr(0, reply.body.size() / 2);
      return reply;
    }
  }
  return reply;
}

}  // namespace pf::cloud
