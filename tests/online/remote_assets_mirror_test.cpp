// The back-end's remote asset store: pellmora-server serves a store folder under
// "/remote_assets/", the game copies it whole into its data folder and reads the copy from the
// next start on; a back-end that serves none, or a bundle that does not match its catalog, leaves
// the store in use as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/remote_asset_system.h"
#include "online/remote_assets_mirror.h"
#include "online/resource_manager.h"
#include "platform/cloud/cloud.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/core/sha256.h"
#include "platform/storage/prefs.h"
#include "support/cloud_test.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class RemoteAssetsMirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // The shipped store with one announcement more, as the back-end serves it.
    const fs::path shipped = pf::Resources::PathOf("Remote");
    fs::copy(shipped, store, fs::copy_options::recursive);
    pf::Json bundle = pf::Json::parse(Read(store / "bundles/announcement_popups.bundle"));
    bundle["assets"]["Announcements/BackendNotice"] = {
        {"name", "BackendNotice"}, {"data", {{"announcementName", "BackendNotice"}, {"titleToken", "WelcomeNoticeTitle"}}}};
    catalog = pf::Json::parse(Read(store / "manifest.json"));
    catalog["assets"].push_back({{"primaryKey", "Announcements/BackendNotice"},
                                 {"type", "GameObject"},
                                 {"bundle", "announcement_popups"},
                                 {"labels", {"announcements"}}});
    SetBundle(bundle.dump(2));
  }
  void TearDown() override { Orvik::RemoteAssets::Configure({}); }

  // Serves the announcement bundle with these bytes, the catalog naming them.
  void SetBundle(const std::string& bytes, bool catalogFollows = true) {
    Write(store / "bundles/announcement_popups.bundle", bytes);
    if (!catalogFollows) return;
    for (auto& b : catalog["bundles"])
      if (b["name"] == "announcement_popups") {
        b["size"] = bytes.size();
        b["sha256"] = pf::Sha256Hex(bytes);
        b["hash"] = Orvik::RemoteAssets::ContentHash(bytes);
      }
    Write(store / "manifest.json", catalog.dump(2));
  }
  bool Serve(ServerProcess& server, bool withStore) {
    std::vector<std::string> more;
    if (withStore) more = {"--remote-assets", store.string()};
    return server.Start(dir / ("data" + std::to_string(servers++)), dir / "server.log", "", more);
  }
  std::optional<bool> Sync(ServerProcess& server) {
    pf::cloud::Cloud cloud(pf::cloud::MakeRemoteTransport("http://127.0.0.1:" + std::to_string(server.port())));
    std::optional<bool> result;
    RemoteAssetsMirror::Sync(cloud, [&](bool ok) { result = ok; });
    EXPECT_TRUE(StepUntilReal(runner, [&] { return result.has_value(); }));
    return result;
  }
  pf::cloud::Reply Get(ServerProcess& server, const std::string& path) {
    pf::cloud::Cloud cloud(pf::cloud::MakeRemoteTransport("http://127.0.0.1:" + std::to_string(server.port())));
    std::optional<pf::cloud::Reply> reply;
    pf::cloud::Request request;
    request.method = "GET";
    request.path = path;
    cloud.Send(request, [&](const pf::cloud::Reply& r) { reply = r; });
    EXPECT_TRUE(StepUntilReal(runner, [&] { return reply.has_value(); }));
    return reply.value_or(pf::cloud::Reply{});
  }

  TempDir dir;
  fs::path store = dir / "store";
  pf::Json catalog;
  int servers = 0;
  pf::HeadlessRunner runner;
};

TEST_F(RemoteAssetsMirrorTest, TheServedStoreIsCopiedAndItsAnnouncementsLoadFromTheCopy) {
  ServerProcess server;
  ASSERT_TRUE(Serve(server, true));
  EXPECT_EQ(RemoteAssetsMirror::StoreAtStart(), "");
  ASSERT_EQ(Sync(server), true);
  ASSERT_EQ(RemoteAssetsMirror::StoreAtStart(), RemoteAssetsMirror::Folder());
  EXPECT_EQ(Read(fs::path(RemoteAssetsMirror::Folder()) / "manifest.json"), Read(store / "manifest.json"));

  // The next start reads the copy: the back-end's announcement is among the templates.
  Orvik::RemoteAssetSettings settings;
  settings.storeRoot = RemoteAssetsMirror::StoreAtStart();
  settings.cacheFolder = dir / "cache";
  Orvik::RemoteAssets::Configure(settings);
  auto* manager = pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  auto loaded = manager->LoadRemoteTemplates();
  ASSERT_TRUE(StepUntilReal(runner, [&] { return loaded.IsDone(); }));
  ASSERT_TRUE(loaded.Succeeded()) << loaded.Error();
  std::vector<std::string> names;
  for (const auto& t : loaded.Result()) names.push_back(t ? t->Name() : "<none>");
  EXPECT_EQ(names, (std::vector<std::string>{"WelcomeNotice", "SpringFestivalNotice", "BackendNotice"}));
}

// A bundle that does not match the catalog, a back-end that serves no store: the copy made
// before stays whole, and the shipped store is read when there is none.
TEST_F(RemoteAssetsMirrorTest, ABadBundleOrNoServedStoreLeavesTheStoreInUse) {
  ServerProcess none;
  ASSERT_TRUE(Serve(none, false));
  EXPECT_EQ(Sync(none), false);
  EXPECT_EQ(RemoteAssetsMirror::StoreAtStart(), "");
  EXPECT_FALSE(fs::exists(RemoteAssetsMirror::Folder()));

  ServerProcess server;
  ASSERT_TRUE(Serve(server, true));
  ASSERT_EQ(Sync(server), true);
  const std::string copied = Read(fs::path(RemoteAssetsMirror::Folder()) / "manifest.json");
  SetBundle("{\"bundle\": \"announcement_popups\", \"assets\": {}}", false);  // the catalog still names the old bytes
  pf::Log::ClearCaptured();
  EXPECT_EQ(Sync(server), false);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "is not copied"));
  EXPECT_EQ(Read(fs::path(RemoteAssetsMirror::Folder()) / "manifest.json"), copied);
  EXPECT_EQ(RemoteAssetsMirror::StoreAtStart(), RemoteAssetsMirror::Folder());
}

// Only plain files of the store folder are served (a client may have folded the ".." parts away
// before sending; either way nothing outside the folder comes back).
TEST_F(RemoteAssetsMirrorTest, TheBackEndServesOnlyFilesOfItsStoreFolder) {
  Write(dir / "secret.txt", "not for the games");
  ServerProcess server;
  ASSERT_TRUE(Serve(server, true));
  EXPECT_EQ(Get(server, "/remote_assets/manifest.json").body, Read(store / "manifest.json"));
  for (const char* path : {"/remote_assets/../secret.txt", "/remote_assets/bundles/../../secret.txt",
                           "/remote_assets/.hidden", "/remote_assets/", "/remote_assets/missing.bundle",
                           "/remote_assets//etc/passwd"}) {
    SCOPED_TRACE(path);
    const pf::cloud::Reply reply = Get(server, path);
    EXPECT_TRUE(reply.status == 404 || reply.status == 405) << reply.status;
    EXPECT_EQ(reply.body.find("not for the games"), std::string::npos);
  }
}

}  // namespace
