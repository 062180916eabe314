/*
 * Keeps one cloud client per game context, made from the server setting over the data folder on
 * first use unless Use has supplied one.
 */
#include "foundation/backend_client.h"

#include "platform/storage/prefs.h"

pf::cloud::Cloud& BackendClient::Get() {
  BackendClient& holder = GameContext::Current().Own<BackendClient>();
  if (!holder.cloud)
    holder.cloud = pf::cloud::Cloud::FromSetting(pf::cloud::Cloud::ServerSetting(), pf::PlayerPrefs::DataFolder());
  return *holder.cloud;
}

void BackendClient::Use(GameContext& context, std::shared_ptr<pf::cloud::Cloud> cloud) {
  context.Own<BackendClient>().cloud = std::move(cloud);
}
