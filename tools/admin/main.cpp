// pellmora-admin: compensation mails through the back-end's admin path.
//   pellmora-admin send  --server URL --region NAME [--release] [--coin] [--campaign NAME] FILE
//   pellmora-admin check --server URL --region NAME [--release] FILE
// The admin token comes from PELLMORA_ADMIN_TOKEN or the first line of --token-file PATH, never
// from the command line. --release writes into the live players' collection (<region>_users),
// otherwise the test one (<region>_temp_users). Each player gets one mail per campaign (by
// default the list file's name), however often the file is sent.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "server/http/http_client.h"
#include "tools/admin/compensation.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: pellmora-admin send  --server URL --region NAME [--release] [--coin] [--campaign NAME] FILE\n"
               "       pellmora-admin check --server URL --region NAME [--release] FILE\n"
               "the admin token: PELLMORA_ADMIN_TOKEN or --token-file PATH\n");
  return 2;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// "http://host:port" (the port 80 when absent).
bool ParseServer(std::string url, std::string& host, int& port) {
  const std::string scheme = "http://";
  if (url.rfind(scheme, 0) != 0) return false;
  url = url.substr(scheme.size());
  if (!url.empty() && url.back() == '/') url.pop_back();
  size_t colon = url.rfind(':');
  host = url.substr(0, colon);
  port = 80;
  if (colon != std::string::npos) {
    try {
      size_t used = 0;
      port = std::stoi(url.substr(colon + 1), &used);
      if (used != url.size() - colon - 1) return false;
    } catch (const std::exception&) {
      return false;
    }
  }
  return !host.empty() && port > 0 && port < 65536;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command != "send" && command != "check") return Usage();
  std::string server, region, campaign, token_file, file;
  admin::Settings settings;
  bool release = false;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--server")
      ok = next(server);
    else if (arg == "--region")
      ok = next(region);
    else if (arg == "--campaign")
      ok = next(campaign);
    else if (arg == "--token-file")
      ok = next(token_file);
    else if (arg == "--release")
      release = true;
    else if (arg == "--coin")
      settings.diamond = false;
    else if (arg.rfind("--", 0) != 0 && file.empty())
      file = arg;
    else
      ok = false;
    if (!ok) return Usage();
  }
  if (server.empty() || region.empty() || file.empty()) return Usage();
  std::string host;
  int port = 0;
  if (!ParseServer(server, host, port)) {
    std::fprintf(stderr, "pellmora-admin: --server takes http://HOST:PORT\n");
    return 2;
  }
  if (!token_file.empty()) {
    if (!ReadFile(token_file, settings.token)) {
      std::fprintf(stderr, "pellmora-admin: cannot read the token file %s\n", token_file.c_str());
      return 2;
    }
    settings.token = settings.token.substr(0, settings.token.find_first_of("\r\n"));
  } else if (const char* env = std::getenv("PELLMORA_ADMIN_TOKEN")) {
    settings.token = env;
  }
  if (settings.token.empty()) {
    std::fprintf(stderr, "pellmora-admin: no admin token (PELLMORA_ADMIN_TOKEN or --token-file)\n");
    return 2;
  }
  std::string text;
  if (!ReadFile(file, text)) {
    std::fprintf(stderr, "pellmora-admin: cannot read %s\n", file.c_str());
    return 2;
  }
  settings.collection = admin::UsersCollection(region, release);
  settings.campaign = campaign.empty() ? std::filesystem::path(file).filename().string() : campaign;

  admin::LogFn log = [](const std::string& line) { std::cout << line << std::endl; };
  admin::CompensationList list = admin::ReadCompensationList(text);
  for (auto& warning : list.warnings) log(warning);
  srv::HttpClient client(host, port);
  admin::Transport send = [&](const srv::Request& r) { return client.Send(r); };
  return command == "send" ? admin::SendCompensationMails(send, settings, list, log)
                           : admin::CheckCompensationMails(send, settings, list, log);
}
