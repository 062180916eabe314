#pragma once
// The thin layer through which the game asks the remote asset system about labels: download size,
// locations, instances, downloads and clearing the cache. Labels are compared exactly:
// "announcements" (announcement popups, measured by the start gate) and "Announcements" are two
// labels; "Events" holds the monthly event material.
//
// Every task completes on the main thread. Functions that fill a caller's list take an optional
// owner: once the owner is destroyed the list is no longer touched.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/remote_asset_system.h"
#include "foundation/remote_task.h"
#include "platform/core/object.h"

namespace Orvik {

class AddressableUtils {
 public:
  AddressableUtils() = delete;

  // Kilobytes (bytes / 1024) still to download for the label; fails when the request fails.
  static RemoteTask<float> GetDownloadSize(const std::string& label);

  // Appends the label's locations to the list, in catalog order (what the list held stays). A failed
  // request logs "load resource locations" and "Exception : " + the error and adds nothing.
  static RemoteTask<> GetAllLocationsFromLabel(const std::string& label, std::vector<ResourceLocation>& list,
                                               const pf::Object* owner = nullptr);
  // Appends the locations of several labels combined by the merge mode.
  static RemoteTask<> GetAllLocationsFromLabels(const std::vector<std::string>& labels,
                                                std::vector<ResourceLocation>& list, MergeMode mode,
                                                const pf::Object* owner = nullptr);

  // An instance of the location's asset at the root of the active scene, as a T (pf::GameObject
  // or a component type on the instance's root). Nothing when it is not a T; such an instance is
  // released again at once.
  template <class T>
  static RemoteTask<pf::Ref<T>> InstantiateObjectByLoadedAddress(const ResourceLocation& location) {
    RemoteTask<pf::Ref<T>> task;
    RemoteAssets::Instantiate(location).Then([task](const RemoteTask<pf::Ref<pf::GameObject>>& made) {
      if (!made.Succeeded()) return task.Fail(made.Error());
      pf::GameObject* object = made.Result().Get();
      if constexpr (std::is_same_v<T, pf::GameObject>) {
        task.Complete(pf::Ref<T>(object));
      } else {
        T* as_t = object ? object->GetComponent<T>() : nullptr;
        if (object && !as_t) RemoteAssets::ReleaseInstance(object);
        task.Complete(pf::Ref<T>(as_t));
      }
    });
    return task;
  }

  // Instantiates the locations one after another, appending each instance (or an empty entry) to
  // the list. A failed instantiation ends the run as a failure.
  template <class T>
  static RemoteTask<> InstantiateObjectsByLoadedAddress(const std::vector<ResourceLocation>& locations,
                                                        std::vector<pf::Ref<T>>& list,
                                                        const pf::Object* owner = nullptr) {
    RemoteTask<> task;
    auto run = std::make_shared<Sequence<T>>(Sequence<T>{locations, &list, Guard(owner), task, 0});
    Sequence<T>::Next(run);
    return task;
  }

  // Fetches the label's bundles that are not cached yet (all of them with replaceCached), with
  // progress; the label's cached bundles are replaced only after every fetch succeeded, so a failed
  // download leaves the cache as it was.
  static RemoteTask<> DownloadDependencies(const std::string& label, bool replaceCached = false);
  // The data of a downloaded (or fetched now) asset.
  static RemoteTask<pf::Json> LoadAssetData(const ResourceLocation& location);
  // Gives an instance back to the remote asset system, which destroys it.
  static bool ReleaseInstance(pf::GameObject* instance);

  // Unloads every bundle and clears the label's cached dependencies, logging the outcome.
  static RemoteTask<> ClearCache(const std::string& label);
  // Unloads every bundle, clears the whole cache and logs "clear result : True" (or "False").
  static void ForceClear();

 private:
  template <class T>
  static pf::GameObject* RootOf(T* object) {
    if constexpr (std::is_same_v<T, pf::GameObject>) {
      return object;
    } else {
      return object->gameObject();
    }
  }

  // Alive while the owner is (always, without one).
  struct Guard {
    bool has_owner = false;
    std::shared_ptr<pf::detail::Life> life;
    explicit Guard(const pf::Object* owner) : has_owner(owner != nullptr) {
      if (owner) life = owner->LifeToken();
    }
    bool Alive() const { return !has_owner || (life && life->alive); }
  };

  template <class T>
  struct Sequence {
    std::vector<ResourceLocation> locations;
    std::vector<pf::Ref<T>>* list;
    Guard guard;
    RemoteTask<> task;
    size_t index;

    static void Next(const std::shared_ptr<Sequence>& run) {
      if (!run->guard.Alive()) return run->task.Fail("the owner of the list is gone");
      if (run->index >= run->locations.size()) return run->task.Complete();
      InstantiateObjectByLoadedAddress<T>(run->locations[run->index]).Then([run](const RemoteTask<pf::Ref<T>>& made) {
        if (!made.Succeeded()) return run->task.Fail(made.Error());
        if (!run->guard.Alive()) {
          if (made.Result()) RemoteAssets::ReleaseInstance(RootOf(made.Result().Get()));
          return run->task.Fail("the owner of the list is gone");
        }
        run->list->push_back(made.Result());
        ++run->index;
        Next(run);
      });
    }
  };
};

}  // namespace Orvik
