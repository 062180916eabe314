#pragma once
// The engine: runs frames in a fixed order and owns scenes, time, routines and timers.
//
// Frame order: posted completions -> input -> Start of new components -> physics steps
// (FixedUpdate, then the FixedStep hooks) -> Update, Update hooks -> routines and timers -> LateUpdate,
// LateUpdate hooks -> Animation hooks (tweens, animators) -> end of frame (routines waiting for it, destroys, scene
// loads) -> Draw hooks.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace pf {

enum class Phase { Input, FixedStep, Update, LateUpdate, Animation, EndOfFrame, Draw, Shutdown };

class PrefStore;

using HookId = uint64_t;

// What the program hangs on an engine: one object, owned by the engine, released after its
// scenes are torn down and before it stops being current.
class EngineContext {
 public:
  virtual ~EngineContext() = default;
  // Drops what the context owns while the engine still runs (called once, at teardown).
  virtual void Release() {}
};

// The running engine's T (see Engine::PlatformState); with no engine running, the process's.
template <class T>
T& EngineState();

// The context used while no engine runs (plain unit tests); dropped with ResetDetachedContext.
std::unique_ptr<EngineContext>& DetachedContext();
void ResetDetachedContext();

struct EngineOptions {
  Clock* clock = nullptr;         // not owned; a SystemClock when null
  // This engine's own data folder (preferences, data files); empty: the process's folder.
  std::string data_folder;
  uint64_t random_seed = 1;
  float fixed_delta_time = 0.02f;
  int max_fixed_steps_per_frame = 8;
  float maximum_delta_time = 0.3333f;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;

  // The engine of this process; null when none runs.
  static Engine* Current();
  // Makes this engine the running one (two engines side by side take turns).
  void MakeCurrent();

  // The program's context on this engine; null until set.
  EngineContext* context() const { return context_.get(); }
  void SetContext(std::unique_ptr<EngineContext> context);
  // This engine's data folder; empty when it uses the process's.
  const std::string& dataFolder() const { return options_.data_folder; }
  // Preferences of this engine's data folder (made on first use); null without a folder.
  PrefStore* prefStore();
  // One object of type T per engine for the platform's own services (input, random numbers,
  // physics, cameras, tweens, the UI), made empty on first use and dropped with the engine.
  template <class T>
  T& PlatformState() {
    auto& slot = platform_state_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  // Runs one frame that lasted dt real seconds.
  void Frame(double real_dt);
  bool InFrame() const { return in_frame_; }

  Clock& clock() { return *clock_; }
  void SetClock(Clock* clock);

  // Work from other threads: run on the main thread at the start of the next frame. An exception
  // out of one is logged and the next ones run.
  void Post(std::function<void()> fn);
  // Runs work on a platform worker thread, then done on the main thread. An exception out of work
  // is logged on its thread, and done runs all the same.
  void RunInBackground(std::function<void()> work, std::function<void()> done = {});
  // Waits for background work to finish (tests, shutdown).
  void WaitForBackgroundWork();

  HookId AddHook(Phase phase, std::function<void()> fn);
  void RemoveHook(HookId id);

  // Timers on scaled time (or real time), cancellable.
  TimerId Invoke(std::function<void()> fn, float delay, bool realtime = false, Component* owner = nullptr);
  TimerId InvokeRepeating(std::function<void()> fn, float delay, float period, bool realtime = false,
                          Component* owner = nullptr);
  void CancelTimer(TimerId id);
  bool IsTimerActive(TimerId id) const;

  RoutineScheduler& routines() { return routines_; }

  // Scenes.
  Scene& activeScene() { return *active_scene_; }
  Scene& keptScene() { return *kept_scene_; }
  void RegisterScene(const std::string& name, SceneManager::Builder builder);
  bool HasScene(const std::string& name) const { return scene_builders_.count(name) > 0; }
  std::vector<std::string> SceneNames() const;
  bool LoadScene(const std::string& name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  // Loads now, whatever the phase; tests and the boot code use it.
  bool LoadSceneNow(const std::string& name);
  Event<const std::string&>& sceneLoaded() { return scene_loaded_; }

  // Application events, sent to every component.
  void SetPaused(bool paused);
  void SetFocused(bool focused);
  void Quit();
  bool quitRequested() const { return quit_requested_; }
  bool paused() const { return paused_; }

  // Time state (read through pf::Time).
  struct TimeState {
    float delta = 0, unscaled_delta = 0, fixed_delta = 0.02f, scale = 1;
    double time = 0, unscaled_time = 0, fixed_accumulator = 0;
    long long frame = 0;
    int target_frame_rate = -1;
    bool in_fixed_step = false;
  };
  TimeState& timeState() { return time_; }

  // Object management (used by GameObject and Destroy).
  void QueueDestroy(Object* object);
  void DestroyNow(Object* object);
  void Keep(GameObject* root);
  std::array<Scene*, 2> LoadedScenes();

 private:
  struct Hook {
    HookId id;
    Phase phase;
    std::function<void()> fn;
    bool removed = false;
  };
  struct Timer {
    TimerId id;
    double due;
    float period;  // <= 0: once
    bool realtime;
    Ref<Component> owner;
    bool has_owner;
    std::function<void()> fn;
  };

  void RunHooks(Phase phase);
  void RunPosted();
  void RunStarts();
  void RunFixedSteps();
  void RunComponents(void (Component::*method)());
  void RunTimers();
  void RunDestroys();
  void RunPendingLoad();
  void ActivateScene(const std::string& name);
  void DestroyTree(std::unique_ptr<GameObject> root);
  void FreeObject(Object* object);
  // Runs the destroys queued during a teardown once it is over, when nothing else waits for them.
  void EndTeardown();
  void TearDownObject(GameObject* object);
  // Stops a component's routines and timers and sends OnDisable and OnDestroy.
  void EndComponent(Component* comp);
  using ComponentList = std::vector<Ref<Component>>;
  // Active, enabled components in hierarchy order; rebuilt only when the hierarchy changed.
  std::shared_ptr<const ComponentList> SnapshotActiveComponents();
  std::shared_ptr<const ComponentList> snapshot_;
  uint64_t snapshot_version_ = 0;

  EngineOptions options_;
  std::unique_ptr<EngineContext> context_;
  std::unique_ptr<PrefStore> prefs_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> platform_state_;
  std::unique_ptr<Clock> own_clock_;
  Clock* clock_;
  TimeState time_;
  bool in_frame_ = false;
  bool paused_ = false;
  bool quit_requested_ = false;

  std::mutex posted_mutex_;
  std::vector<std::function<void()>> posted_;
  std::mutex workers_mutex_;
  std::vector<std::shared_ptr<struct BackgroundJob>> jobs_;

  std::vector<std::shared_ptr<Hook>> hooks_;
  std::vector<std::shared_ptr<Hook>> hook_scratch_;  // reused by RunHooks
  HookId next_hook_ = 0;
  std::vector<Timer> timers_;
  TimerId next_timer_ = 0;
  RoutineScheduler routines_;

  std::map<std::string, SceneManager::Builder> scene_builders_;
  std::unique_ptr<Scene> active_scene_;
  std::unique_ptr<Scene> kept_scene_;
  std::string pending_load_;
  std::shared_ptr<AsyncOperation> pending_async_;
  // Loads replaced by a later one; they finish when that one does.
  std::vector<std::shared_ptr<AsyncOperation>> superseded_async_;
  std::string pending_async_name_;
  int pending_async_frames_ = 0;
  Event<const std::string&> scene_loaded_;

  std::vector<Ref<Object>> destroy_queue_;
  // Depth of teardowns in progress; destroys asked for inside one are queued until it ends.
  int teardown_depth_ = 0;
};

template <class T>
T& EngineState() {
  if (Engine* engine = Engine::Current()) return engine->PlatformState<T>();
  static T process;
  return process;
}

}  // namespace pf
