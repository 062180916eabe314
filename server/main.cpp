// pellmora-server: the game's back-end over HTTP.
//   pellmora-server [--port N] [--data DIR] [--config FILE] [--host ADDRESS]
// --port 0 picks a free port; the first line on standard output names the address it serves.
// --storage postgresql://... keeps the data in PostgreSQL, shared by every server on it, instead
// of DIR/server.db. --remote-assets DIR serves that remote asset store (a manifest.json and its
// bundles) to the games under /remote_assets/.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "server/core/service.h"
#include "server/http/http_server.h"

namespace {

void Usage() {
  std::fprintf(stderr, "usage: pellmora-server [--port N] [--data DIR] [--config FILE] [--host ADDRESS] [--storage URL]\n"
               "                      [--remote-assets DIR]\n");
}

}  // namespace

int main(int argc, char** argv) {
  int port = 8080;
  std::string data = "pellmora-server-data";
  std::string config_file;
  std::string host = "127.0.0.1";
  std::string storage;
  std::string remote_assets;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        Usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--port") {
      try {
        port = std::stoi(next());
      } catch (const std::exception&) {
        port = -1;
      }
      if (port < 0 || port > 65535) {
        std::fprintf(stderr, "pellmora-server: --port takes 0 to 65535\n");
        return 2;
      }
    } else if (arg == "--data") {
      data = next();
    } else if (arg == "--config") {
      config_file = next();
    } else if (arg == "--host") {
      host = next();
    } else if (arg == "--storage") {
      storage = next();
    } else if (arg == "--remote-assets") {
      remote_assets = next();
    } else {
      Usage();
      return 2;
    }
  }

  std::mutex log_mutex;
  srv::LogFn log = [&](std::string_view line) {
    std::lock_guard lock(log_mutex);
    std::cerr << srv::IsoTime(srv::SystemClockMs()) << " " << line << "\n";
  };

  // The signal thread asks the server to stop; every other thread ignores the signals.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<srv::Backend> backend;
  try {
    srv::ServerConfig config = config_file.empty() ? srv::ServerConfig{} : srv::LoadConfig(config_file, log);
    if (!remote_assets.empty()) config.remote_assets_dir = remote_assets;
    backend = storage.empty() ? srv::Backend::Open(data, "server.db", std::move(config), log)
                              : std::make_unique<srv::Backend>(srv::OpenStorage(storage), std::move(config),
                                                               srv::SystemClockMs, log);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pellmora-server: %s\n", e.what());
    return 1;
  }
  srv::HttpServer server(*backend, log);
  int bound = server.Bind(host, port);
  if (bound < 0) {
    std::fprintf(stderr, "pellmora-server: cannot listen on %s:%d\n", host.c_str(), port);
    return 1;
  }
  std::printf("pellmora-server listening on http://%s:%d\n", host.c_str(), bound);
  std::fflush(stdout);

  std::atomic<bool> stopping{false};
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    if (stopping.exchange(true)) return;  // woken by main after the server ended by itself
    log("stopping on signal " + std::to_string(sig));
    server.Stop();
  });
  bool ok = server.Run();
  // Run also ends when serving fails; then wake the waiter.
  if (!stopping.exchange(true)) pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return ok ? 0 : 1;
}
