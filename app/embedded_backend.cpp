/*
 * Lets the cloud client talk to a back-end in the same process. A transport copies each request
 * into the server's own type, calls Handle directly and copies the answer back. Transports hold
 * the back-end strongly while the map by folder holds it weakly, so it lives as long as its last
 * user.
 */
#include "app/embedded_backend.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/core/log.h"
#include "server/core/service.h"

namespace app {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

class EmbeddedTransport : public pf::cloud::Transport {
 public:
  EmbeddedTransport(std::shared_ptr<srv::Backend> backend, std::string folder)
      : backend_(std::move(backend)), folder_(std::move(folder)) {}

  // Header names are lowered in both directions, so either side can look them up in one spelling.
  // Repeated headers stay separate entries in their order.
  pf::cloud::Reply Exchange(const pf::cloud::Request& request) override {
    srv::Request r;
    r.method = request.method;
    r.path = request.path;
    r.query = request.query;
    for (auto& [k, v] : request.headers) r.headers.emplace_back(Lower(k), v);
    r.body = request.body;
    srv::Reply answer = backend_->Handle(r);
    pf::cloud::Reply reply;
    reply.status = answer.status;
    for (auto& [k, v] : answer.headers) reply.headers.emplace_back(Lower(k), v);
    // The server keeps the content type apart from its headers, so it is added here as one.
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

// The live back-end of each folder: clients over one folder share its storage.
std::mutex g_backends_mutex;
std::map<std::string, std::weak_ptr<srv::Backend>>& Backends() {
  static std::map<std::string, std::weak_ptr<srv::Backend>> backends;
  return backends;
}

}  // namespace

std::shared_ptr<pf::cloud::Transport> MakeEmbeddedBackend(const std::string& folder) {
  // Held while the back-end opens, so two callers cannot both open the same folder.
  std::lock_guard lock(g_backends_mutex);
  // The key is the folder's text as given, so callers that want to share must spell it alike.
  auto& slot = Backends()[folder];
  std::shared_ptr<srv::Backend> backend = slot.lock();
  if (!backend) {
    try {
      backend = srv::Backend::Open(folder, "cloud.db", srv::ServerConfig{},
                                   [](std::string_view line) { pf::Log::Warning(line); });
    } catch (const std::exception& e) {
      // The slot stays empty after a failure, so a later call tries to open again.
      pf::Log::Error("cloud: the embedded back-end in " + folder + " could not be opened: " + e.what());
      return nullptr;
    }
    // The back-end keeps password and token hashes: for the owner's eyes only.
    for (const char* suffix : {"", "-wal", "-shm"})
      ::chmod((std::filesystem::path(folder) / ("cloud.db" + std::string(suffix))).c_str(), 0600);
    slot = backend;
  }
  return std::make_shared<EmbeddedTransport>(backend, folder);
}

void RegisterEmbeddedBackend() { pf::cloud::SetEmbeddedTransportFactory(MakeEmbeddedBackend); }

}  // namespace app
