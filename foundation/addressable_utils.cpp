/*
 * Adapts RemoteAssets results for callers: sizes are scaled, found locations are appended to a
 * list the caller supplies, and cache clearing is logged. Where a result needs such work, the
 * method returns a task of its own, which a Then callback completes or fails once the inner
 * request has finished. Location lookups write to the caller's list at that later moment, so the
 * list must outlive the request or be covered by an owner.
 */
#include "foundation/addressable_utils.h"

#include "platform/core/log.h"

namespace Orvik {

namespace {

RemoteTask<> AppendLocations(RemoteTask<std::vector<ResourceLocation>> request, std::vector<ResourceLocation>& list,
                             const pf::Object* owner, bool log_failure) {
  RemoteTask<> task;
  // The life token is taken now because the owner pointer may dangle by the time the callback
  // runs, while the shared token can still be read.
  std::shared_ptr<pf::detail::Life> life = owner ? owner->LifeToken() : nullptr;
  // The list is captured by address, not copied. has_owner separates "no owner given", where the
  // caller alone keeps the list alive, from "owner gone".
  request.Then([task, list = &list, life, has_owner = owner != nullptr,
                log_failure](const RemoteTask<std::vector<ResourceLocation>>& found) {
    if (!found.Succeeded()) {
      if (log_failure) {
        pf::Log::Error("load resource locations");
        pf::Log::Error("Exception : " + found.Error());
      }
      return task.Fail(found.Error());
    }
    // Must come before the insert: once the owner is gone, its list may be gone too. A failed
    // request is reported above with its own error, whatever the owner's state.
    if (has_owner && !(life && life->alive)) return task.Fail("the owner of the list is gone");
    // Adds behind what the list already holds; nothing is cleared and duplicates stay, so repeated
    // calls accumulate.
    list->insert(list->end(), found.Result().begin(), found.Result().end());
    task.Complete();
  });
  return task;
}

}  // namespace

RemoteTask<float> AddressableUtils::GetDownloadSize(const std::string& label) {
  RemoteTask<float> task;
  RemoteAssets::GetDownloadSize(label).Then([task](const RemoteTask<int64_t>& size) {
    if (!size.Succeeded()) return task.Fail(size.Error());
    // The factor is 1/1024, so a size of 2048 gives 2.0. Scaling happens in double, which leaves
    // the rounding to float for the last step.
    task.Complete(static_cast<float>(static_cast<double>(size.Result()) * 0.0009765625));
  });
  return task;
}

RemoteTask<> AddressableUtils::GetAllLocationsFromLabel(const std::string& label, std::vector<ResourceLocation>& list,
                                                        const pf::Object* owner) {
  return AppendLocations(RemoteAssets::LoadResourceLocations({label}, MergeMode::None), list, owner, true);
}

RemoteTask<> AddressableUtils::GetAllLocationsFromLabels(const std::vector<std::string>& labels,
                                                         std::vector<ResourceLocation>& list, MergeMode mode,
                                                         const pf::Object* owner) {
  return AppendLocations(RemoteAssets::LoadResourceLocations(labels, mode), list, owner, true);
}

RemoteTask<> AddressableUtils::DownloadDependencies(const std::string& label, bool replaceCached) {
  return RemoteAssets::DownloadDependencies(label, replaceCached);
}

RemoteTask<pf::Json> AddressableUtils::LoadAssetData(const ResourceLocation& location) {
  return RemoteAssets::LoadAssetData(location);
}

bool AddressableUtils::ReleaseInstance(pf::GameObject* instance) { return RemoteAssets::ReleaseInstance(instance); }

RemoteTask<> AddressableUtils::ClearCache(const std::string& label) {
  // Unloads every bundle, not only those of the label, before the label's cache is cleared.
  RemoteAssets::UnloadAllBundles();
  RemoteTask<> task;
  RemoteAssets::ClearDependencyCache(label).Then([task](const RemoteTask<>& cleared) {
    if (cleared.Succeeded()) {
      pf::Log::Info("clear cache and dependencies successfully");
    } else {
      pf::Log::Error("clear cache failure");
      pf::Log::Error("Error : " + cleared.Error());
    }
    pf::Log::Info("Clear cache finished and released");
    // The task is settled after the log lines, so they are written before the caller's
    // continuation can run.
    if (cleared.Succeeded()) {
      task.Complete();
    } else {
      task.Fail(cleared.Error());
    }
  });
  return task;
}

// Clears the cache for all labels and returns no task; the outcome goes only to the log.
void AddressableUtils::ForceClear() {
  RemoteAssets::UnloadAllBundles();
  bool cleared = RemoteAssets::ClearAllCache();
  pf::Log::Info(std::string("clear result : ") + (cleared ? "True" : "False"));
}

}  // namespace Orvik
