#include "platform/cloud/transport.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <map>

#include "platform/core/log.h"
#include "server/core/service.h"

namespace pf::cloud {

namespace {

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

std::string Trim(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  return std::string(text.substr(a, b - a));
}

// ---- Embedded ----

class EmbeddedTransport : public Transport {
 public:
  EmbeddedTransport(std::shared_ptr<srv::Backend> backend, std::string folder)
      : backend_(std::move(backend)), folder_(std::move(folder)) {}

  Reply Exchange(const Request& request) override {
    srv::Request r;
    r.method = request.method;
    r.path = request.path;
    r.query = request.query;
    for (auto& [k, v] : request.headers) r.headers.emplace_back(Lower(k), v);
    r.body = request.body;
    srv::Reply answer = backend_->Handle(r);
    Reply reply;
    reply.status = answer.status;
    for (auto& [k, v] : answer.headers) reply.headers.emplace_back(Lower(k), v);
    if (!answer.content_type.empty()) reply.headers.emplace_back("content-type", answer.content_type);
    reply.body = std::move(answer.body);
    return reply;
  }
  std::string Describe() const override { return "embedded " + folder_; }
  // In process a poll costs nothing, and a short one lets the client stop at once.
  int ListenWaitMs() const override { return 250; }

 private:
  std::shared_ptr<srv::Backend> backend_;
  std::string folder_;
};

std::mutex g_backends_mutex;
std::map<std::string, std::weak_ptr<srv::Backend>>& Backends() {
  static std::map<std::string, std::weak_ptr<srv::Backend>> backends;
  return backends;
}

// ---- Remote ----

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 written as four decimal parts.
  int parts = 0, value = -1, first = -1;
  for (size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      if (value < 0 || value > 255) return false;
      if (parts == 0) first = value;
      ++parts;
      value = -1;
    } else if (std::isdigit(static_cast<unsigned char>(host[i]))) {
      value = (value < 0 ? 0 : value * 10) + (host[i] - '0');
      if (value > 255) return false;
    } else {
      return false;
    }
  }
  return parts == 4 && first == 127;
}

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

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
    for (auto& [k, v] : request.headers) headers = curl_slist_append(headers, (k + ": " + v).c_str());
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    if (request.method == "GET") {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    if (request.timeout_seconds > 0)
      curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(request.timeout_seconds));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &RemoteTransport::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &RemoteTransport::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &RemoteTransport::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK) {
      reply.error = curl_easy_strerror(rc);
      reply.headers.clear();
      reply.body.clear();
    } else {
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      reply.status = static_cast<int>(status);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
  }
  void Interrupt() override { stopped_ = true; }
  std::string Describe() const override { return base_; }

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  }
  static size_t OnHeader(char* data, size_t size, size_t count, void* out) {
    std::string_view line(data, size * count);
    auto colon = line.find(':');
    auto* headers = static_cast<Fields*>(out);
    // A new status line (after a redirect or a 100 Continue) starts the headers afresh.
    if (line.rfind("HTTP/", 0) == 0) headers->clear();
    if (colon != std::string_view::npos)
      headers->emplace_back(Lower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)));
    return size * count;
  }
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

std::string Reply::ErrorText() const {
  if (!error.empty()) return error;
  if (status < 200 || status >= 300) return "HTTP " + std::to_string(status);
  return {};
}

std::string EncodeForm(const Fields& fields) { return srv::EncodeForm(fields); }
Fields ParseForm(std::string_view body) { return srv::ParseForm(body); }
std::string UrlEncode(std::string_view text) { return srv::UrlEncode(text); }
std::string CookieValue(std::string_view header, std::string_view name) { return srv::CookieValue(header, name); }

std::shared_ptr<Transport> MakeEmbeddedTransport(const std::string& folder) {
  std::lock_guard lock(g_backends_mutex);
  auto& slot = Backends()[folder];
  std::shared_ptr<srv::Backend> backend = slot.lock();
  if (!backend) {
    try {
      backend = srv::Backend::Open(folder, "cloud.db", srv::ServerConfig{},
                                   [](std::string_view line) { Log::Warning(line); });
    } catch (const std::exception& e) {
      Log::Error("cloud: the embedded back-end in " + folder + " could not be opened: " + e.what());
      return nullptr;
    }
    // The back-end keeps password and token hashes: for the owner's eyes only.
    for (const char* suffix : {"", "-wal", "-shm"})
      ::chmod((std::filesystem::path(folder) / ("cloud.db" + std::string(suffix))).c_str(), 0600);
    slot = backend;
  }
  return std::make_shared<EmbeddedTransport>(backend, folder);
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
  ++release_count_;
  released_.notify_all();
}

void FaultyTransport::Interrupt() {
  Release();
  if (inner_) inner_->Interrupt();
}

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
        ++held_;
        released_.wait(lock, [&] { return release_count_ != seen; });
        --held_;
      }
      reply.error = "Timeout was reached";
      return reply;
    case Fault::Malformed: {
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
