/*
 * Drives the game loop and owns the objects, scenes, timers, hooks and worker threads it runs.
 * Frame advances time first and then calls each stage in a fixed order; component stages walk a
 * cached snapshot that is rebuilt when the hierarchy version changes. Destroys and scene loads
 * asked for inside a frame are held until its end, so callbacks don't lose objects under them.
 * Other threads hand work over through Post, whose queue has its own mutex; the rest of the state
 * has no lock and belongs to the main thread.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <thread>

#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/storage/prefs.h"

#include <filesystem>

namespace pf {

namespace {
Engine* g_current = nullptr;
}

struct BackgroundJob {
  std::thread thread;
};

Engine* Engine::Current() { return g_current; }

void Engine::MakeCurrent() { g_current = this; }

std::unique_ptr<EngineContext>& DetachedContext() {
  static std::unique_ptr<EngineContext> detached;
  return detached;
}

void ResetDetachedContext() {
  auto& detached = DetachedContext();
  if (detached) detached->Release();
  detached.reset();
}

// Release runs while context_ still points at the old context, so code it reaches can still ask
// for it; the old object is freed by the assignment after that.
void Engine::SetContext(std::unique_ptr<EngineContext> context) {
  if (context_) context_->Release();
  context_ = std::move(context);
}

// The folder is created with an error code, so a failure there does not throw; the store is then
// opened on the path anyway.
PrefStore* Engine::prefStore() {
  if (options_.data_folder.empty()) return nullptr;
  if (!prefs_) {
    std::error_code ec;
    std::filesystem::create_directories(options_.data_folder, ec);
    prefs_ = std::make_unique<PrefStore>((std::filesystem::path(options_.data_folder) / "prefs.sqlite").string());
  }
  return prefs_.get();
}

Engine::Engine(EngineOptions options) : options_(options) {
  if (g_current) Log::Warning("a second engine replaces the running one");
  if (options_.clock) {
    clock_ = options_.clock;
  } else {
    own_clock_ = std::make_unique<SystemClock>();
    clock_ = own_clock_.get();
  }
  time_.fixed_delta = options_.fixed_delta_time;
  // Set before seeding and the input reset: EngineState finds per-engine state through Current(),
  // so state reached that way during setup belongs to this engine.
  g_current = this;
  Random::Seed(options_.random_seed);
  active_scene_ = std::make_unique<Scene>("Untitled");
  kept_scene_ = std::make_unique<Scene>("DontDestroyOnLoad");
  Input::Reset();
  // What was kept of the last engine's hierarchy is not this one's.
  detail::BumpHierarchy();
}

Engine::~Engine() {
  // The teardown runs as the running engine: what its objects and hooks reach is its own.
  Engine* previous = g_current;
  g_current = this;
  RunHooks(Phase::Shutdown);
  // The worker threads hold this pointer and may still call Post, so they must be joined before
  // any member goes. Completions they post now are dropped with the queue, as no frame follows.
  WaitForBackgroundWork();
  // Objects first, while the engine still answers their OnDestroy.
  auto roots = std::move(active_scene_->roots_);
  // The roots are taken out of the scene first, so an OnDestroy that adds a root does not change
  // the list being walked.
  active_scene_->roots_.clear();
  for (auto& r : roots) DestroyTree(std::move(r));
  auto kept = std::move(kept_scene_->roots_);
  kept_scene_->roots_.clear();
  for (auto& r : kept) DestroyTree(std::move(r));
  routines_.Clear();
  timers_.clear();
  hooks_.clear();
  // The context goes after the objects (their OnDestroy may still ask it).
  if (context_) context_->Release();
  context_.reset();
  platform_state_.clear();
  // Another engine that was current before this teardown becomes current again; if it was this
  // one, Current() returns null from here on.
  g_current = previous == this ? nullptr : previous;
}

// A clock passed in stays the caller's and must outlive its use here; null goes back to a system
// clock, made once and kept.
void Engine::SetClock(Clock* clock) {
  if (clock) {
    clock_ = clock;
  } else {
    if (!own_clock_) own_clock_ = std::make_unique<SystemClock>();
    clock_ = own_clock_.get();
  }
}

// ---- Frame ----

void Engine::Frame(double real_dt) {
  if (real_dt < 0) real_dt = 0;
  // While this is set, QueueDestroy and LoadScene only record the request, and the end of the
  // frame carries it out.
  in_frame_ = true;
  time_.frame++;
  time_.unscaled_delta = static_cast<float>(real_dt);
  // The cap applies before the scale and leaves unscaled time alone: a real second with a cap of
  // 0.3333 and scale 2 gives a delta of 0.6666, while unscaled time advances by 1.
  time_.delta = static_cast<float>(std::min<double>(real_dt, options_.maximum_delta_time)) * time_.scale;
  time_.time += time_.delta;
  time_.unscaled_time += real_dt;

  RunPosted();
  Input::BeginFrame();
  RunHooks(Phase::Input);
  RunStarts();
  RunFixedSteps();
  RunComponents(&Component::Update);
  RunHooks(Phase::Update);
  routines_.RunFramePass();
  RunTimers();
  RunComponents(&Component::LateUpdate);
  RunHooks(Phase::LateUpdate);
  RunHooks(Phase::Animation);
  routines_.RunEndOfFrame();
  RunHooks(Phase::EndOfFrame);
  // This pass frees what the frame destroyed before a load replaces the scene; the second pass
  // frees what was destroyed during the load, since in_frame_ still holds those requests back.
  RunDestroys();
  RunPendingLoad();
  RunDestroys();
  // Cleared before the Draw hooks, so a destroy or a LoadScene asked for by one of them takes
  // effect at once.
  in_frame_ = false;
  RunHooks(Phase::Draw);
}

// The queue is swapped out under the lock and run without it, so a completion may call Post
// itself; what it posts waits for the next frame.
void Engine::RunPosted() {
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard lock(posted_mutex_);
    posted.swap(posted_);
  }
  // One completion that throws is logged and dropped; the others and the frame go on.
  for (auto& fn : posted) {
    try {
      fn();
    } catch (const std::exception& e) {
      Log::Error(std::string("a posted completion failed: ") + e.what());
    } catch (...) {
      Log::Error("a posted completion failed");
    }
  }
}

std::shared_ptr<const Engine::ComponentList> Engine::SnapshotActiveComponents() {
  if (snapshot_ && snapshot_version_ == detail::HierarchyVersion()) return snapshot_;
  auto list = std::make_shared<ComponentList>();
  ComponentList& out = *list;
  for (Scene* scene : LoadedScenes()) {
    // Walks depth first with parents before children. Pushing in reverse makes siblings pop in
    // order: roots A (child A1) and B give A, A1, B. An inactive object is skipped together with
    // its whole subtree.
    std::vector<GameObject*> stack;
    for (auto it = scene->roots_.rbegin(); it != scene->roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (!o->active_self_ || o->IsDestroyPending()) continue;
      for (auto& c : o->components_)
        if (c->enabled_ && !c->IsDestroyPending()) out.emplace_back(c.get());
      for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
  }
  // The list is replaced, not edited, so a caller holding the shared pointer can go on walking the
  // old one when a callback causes a rebuild.
  snapshot_ = std::move(list);
  snapshot_version_ = detail::HierarchyVersion();
  return snapshot_;
}

// started_ is set before the call, so Start runs once even if it leads back here. A component
// created inside a Start is not in this snapshot; it waits for the next frame and gets no Update
// until then.
void Engine::RunStarts() {
  auto snapshot = SnapshotActiveComponents();
  for (auto& ref : *snapshot) {
    Component* c = ref.Get();
    if (c && !c->started_ && c->isActiveAndEnabled()) {
      c->started_ = true;
      c->Start();
    }
  }
}

void Engine::RunComponents(void (Component::*method)()) {
  auto snapshot = SnapshotActiveComponents();
  // Copied because a callback may cause a rebuild that changes snapshot_version_; the comparison
  // must be with the version this list was built for.
  const uint64_t version = snapshot_version_;
  for (auto& ref : *snapshot) {
    // While nothing changed since the snapshot, every entry is still alive, active and enabled.
    if (detail::HierarchyVersion() == version) {
      Component* c = ref.Get();
      if (c->started_) (c->*method)();
      continue;
    }
    Component* c = ref.Get();
    if (c && c->started_ && c->isActiveAndEnabled()) (c->*method)();
  }
}

// Turns a varying frame time into whole steps and carries the rest over: with a step of 0.02, a
// delta of 0.05 runs two steps and leaves 0.01. The small tolerance keeps rounding from delaying a
// step that is due.
void Engine::RunFixedSteps() {
  time_.fixed_accumulator += time_.delta;
  int steps = 0;
  while (time_.fixed_accumulator >= time_.fixed_delta - 1e-7 && steps < options_.max_fixed_steps_per_frame) {
    time_.in_fixed_step = true;
    RunComponents(&Component::FixedUpdate);
    RunHooks(Phase::FixedStep);
    routines_.RunFixedStep();
    time_.in_fixed_step = false;
    time_.fixed_accumulator -= time_.fixed_delta;
    ++steps;
  }
  // At the step limit the backlog is cut to one step, so a slow frame doesn't burden the following
  // ones: 0.3333 seconds with 8 steps of 0.02 leaves 0.1733, which becomes 0.02.
  if (steps == options_.max_fixed_steps_per_frame)
    time_.fixed_accumulator = std::min<double>(time_.fixed_accumulator, time_.fixed_delta);
}

// ---- Hooks ----

HookId Engine::AddHook(Phase phase, std::function<void()> fn) {
  // Hooks of a phase run in the order they were added. Ids start at 1, so 0 never names a hook.
  hooks_.push_back(std::make_shared<Hook>(Hook{++next_hook_, phase, std::move(fn)}));
  return next_hook_;
}

// The flag is needed besides the erase: a running RunHooks holds its own pointers to the hooks and
// would still call one that is gone from hooks_.
void Engine::RemoveHook(HookId id) {
  std::erase_if(hooks_, [id](const std::shared_ptr<Hook>& h) {
    if (h->id != id) return false;
    h->removed = true;
    return true;
  });
}

void Engine::RunHooks(Phase phase) {
  // Hooks added while these run wait for the next time; removed ones don't run any more.
  std::vector<std::shared_ptr<Hook>> snapshot = std::move(hook_scratch_);
  snapshot.clear();
  for (auto& h : hooks_)
    if (h->phase == phase) snapshot.push_back(h);
  for (auto& h : snapshot)
    if (!h->removed) h->fn();
  snapshot.clear();
  // A hook that leads to another RunHooks found the scratch empty and used a buffer of its own;
  // whichever buffer is larger is kept for reuse.
  if (snapshot.capacity() >= hook_scratch_.capacity()) hook_scratch_ = std::move(snapshot);
}

// ---- Threads ----

void Engine::Post(std::function<void()> fn) {
  std::lock_guard lock(posted_mutex_);
  posted_.push_back(std::move(fn));
}

void Engine::RunInBackground(std::function<void()> work, std::function<void()> done) {
  auto job = std::make_shared<BackgroundJob>();
  job->thread = std::thread([this, work = std::move(work), done = std::move(done)] {
    // Nothing leaves the thread: a failed work is logged, and its completion still runs.
    try {
      if (work) work();
    } catch (const std::exception& e) {
      Log::Error(std::string("background work failed: ") + e.what());
    } catch (...) {
      Log::Error("background work failed");
    }
    // Only queued here: done runs in a later frame's RunPosted, so it may not have run yet when
    // WaitForBackgroundWork returns.
    if (done) Post(done);
  });
  std::lock_guard lock(workers_mutex_);
  jobs_.push_back(job);
}

// Joins outside the lock, so work that is still running can call RunInBackground without blocking
// on workers_mutex_.
void Engine::WaitForBackgroundWork() {
  std::vector<std::shared_ptr<BackgroundJob>> jobs;
  {
    std::lock_guard lock(workers_mutex_);
    jobs.swap(jobs_);
  }
  for (auto& j : jobs)
    if (j->thread.joinable()) j->thread.join();
}

// ---- Timers ----

TimerId Engine::Invoke(std::function<void()> fn, float delay, bool realtime, Component* owner) {
  double now = realtime ? time_.unscaled_time : time_.time;
  // A negative delay counts as zero. has_owner records that an owner was given, which lets
  // RunTimers tell a timer whose owner is gone from one that never had any.
  timers_.push_back({++next_timer_, now + std::max(0.f, delay), 0, realtime, Ref<Component>(owner), owner != nullptr,
                     std::move(fn)});
  return next_timer_;
}

TimerId Engine::InvokeRepeating(std::function<void()> fn, float delay, float period, bool realtime,
                                Component* owner) {
  TimerId id = Invoke(std::move(fn), delay, realtime, owner);
  // Relies on Invoke having just appended the timer at the back. A period of zero or less becomes
  // 0.0001, because zero would mark it as firing once.
  timers_.back().period = period > 0 ? period : 0.0001f;
  return id;
}

void Engine::CancelTimer(TimerId id) {
  std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

bool Engine::IsTimerActive(TimerId id) const {
  return std::any_of(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
}

void Engine::RunTimers() {
  // Due timers fire in order of due time; a repeating one may fire several times in a long frame.
  for (int guard = 0; guard < 100000; ++guard) {
    // The search starts over after each call, since the callback may add or cancel timers. With a
    // period of 0.1 first due at 0.1, a jump to 0.35 fires it three times, for 0.1, 0.2 and 0.3;
    // equal due times fire in the order added.
    int best = -1;
    for (size_t i = 0; i < timers_.size(); ++i) {
      const Timer& t = timers_[i];
      double now = t.realtime ? time_.unscaled_time : time_.time;
      if (t.due <= now + 1e-6 && (best < 0 || t.due < timers_[best].due)) best = static_cast<int>(i);
    }
    if (best < 0) return;
    Timer& t = timers_[best];
    if (t.has_owner && !t.owner) {
      timers_.erase(timers_.begin() + best);
      continue;
    }
    // The function is copied and the timer rescheduled or erased before the call: the callback may
    // change timers_, which would invalidate t, and may cancel its own repeating timer.
    auto fn = t.fn;
    if (t.period > 0) {
      t.due += t.period;
    } else {
      timers_.erase(timers_.begin() + best);
    }
    fn();
  }
}

// ---- Objects ----

void Engine::QueueDestroy(Object* object) {
  // A repeated request for the same object is ignored through the pending flag. Outside a frame, a
  // creation callback and a teardown the destroy happens before this returns, so the caller must
  // not use the object afterwards.
  if (!object || object->destroy_pending_) return;
  object->destroy_pending_ = true;
  detail::SceneChanged();
  detail::BumpHierarchy();
  destroy_queue_.emplace_back(object);
  if (!in_frame_ && detail::CreationCallbackDepth() == 0 && teardown_depth_ == 0) RunDestroys();
}

void Engine::EndTeardown() {
  --teardown_depth_;
  if (teardown_depth_ == 0 && !in_frame_ && detail::CreationCallbackDepth() == 0 && !destroy_queue_.empty())
    RunDestroys();
}

void Engine::RunDestroys() {
  // Each round takes the whole queue, and destroys asked for by its callbacks form the next one.
  // After 64 rounds the rest stays queued for a later call. The queue holds references, so an
  // object already freed with its parent is skipped.
  for (int round = 0; round < 64 && !destroy_queue_.empty(); ++round) {
    auto queue = std::move(destroy_queue_);
    destroy_queue_.clear();
    for (auto& ref : queue)
      if (Object* o = ref.Get()) DestroyNow(o);
  }
}

void Engine::EndComponent(Component* comp) {
  comp->destroy_pending_ = true;
  // Routines and timers stop before the callbacks. OnDisable is sent only when enabled_called_ is
  // set, which is cleared first so that it can't be sent twice.
  routines_.StopAll(comp);
  for (TimerId id : comp->timers_) CancelTimer(id);
  if (comp->enabled_called_) {
    comp->enabled_called_ = false;
    comp->OnDisable();
  }
  comp->OnDestroy();
}

// Sends the callbacks for the object and then its children, and frees nothing. The alive flags
// drop only after the children are done, so a child's OnDestroy can still reach its parent's
// components.
void Engine::TearDownObject(GameObject* object) {
  detail::BumpHierarchy();
  object->destroy_pending_ = true;
  // By index: an OnDestroy may add components.
  for (size_t i = 0; i < object->components_.size(); ++i) {
    Component* comp = object->components_[i].get();
    if (comp->IsAlive()) EndComponent(comp);
  }
  for (size_t i = 0; i < object->children_.size(); ++i) TearDownObject(object->children_[i].get());
  for (auto& c : object->components_) c->life_->alive = false;
  object->life_->alive = false;
}

void Engine::DestroyTree(std::unique_ptr<GameObject> root) {
  if (!root) return;
  // The depth stays raised while the tree is freed too, so destroys asked for by callbacks or
  // destructors wait for EndTeardown.
  ++teardown_depth_;
  if (root->IsAlive()) TearDownObject(root.get());
  root.reset();
  EndTeardown();
}

void Engine::DestroyNow(Object* object) {
  // Callbacks of an object being torn down may destroy others, even its parent: those wait until
  // the teardown is over, so nothing is freed under it.
  if (teardown_depth_ > 0) {
    QueueDestroy(object);
    return;
  }
  ++teardown_depth_;
  FreeObject(object);
  EndTeardown();
}

void Engine::FreeObject(Object* object) {
  detail::SceneChanged();
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    if (!go->IsAlive()) return;
    TearDownObject(go);
    // The list that owns the object: its parent's children, or the scene's roots when it has no
    // parent.
    std::vector<std::unique_ptr<GameObject>>* list =
        go->parent_ ? &go->parent_->children_ : (go->scene_ ? &go->scene_->roots_ : nullptr);
    if (list) {
      for (auto it = list->begin(); it != list->end(); ++it)
        if (it->get() == go) {
          // The entry leaves the list before the object is freed, so destructors don't meet a
          // half-removed entry.
          auto owned = std::move(*it);
          list->erase(it);
          owned.reset();
          return;
        }
    }
    return;
  }
  if (auto* comp = dynamic_cast<Component*>(object)) {
    if (!comp->IsAlive()) return;
    GameObject* owner = comp->owner_;
    detail::BumpHierarchy();
    EndComponent(comp);
    comp->life_->alive = false;
    if (owner) {
      for (auto it = owner->components_.begin(); it != owner->components_.end(); ++it)
        if (it->get() == comp) {
          auto owned = std::move(*it);
          owner->components_.erase(it);
          return;
        }
    }
  }
}

// Moves ownership between the root lists while the object keeps its address. The search covers
// roots only, so passing a child changes nothing.
void Engine::Keep(GameObject* root) {
  if (root->scene_ == kept_scene_.get()) return;
  detail::BumpHierarchy();
  Scene* from = root->scene_;
  if (!from) return;
  for (auto it = from->roots_.begin(); it != from->roots_.end(); ++it)
    if (it->get() == root) {
      auto owned = std::move(*it);
      from->roots_.erase(it);
      root->scene_ = kept_scene_.get();
      kept_scene_->roots_.push_back(std::move(owned));
      return;
    }
}

// The kept scene comes first, so its components run before those of the active scene in every
// stage that uses the snapshot.
std::array<Scene*, 2> Engine::LoadedScenes() { return {kept_scene_.get(), active_scene_.get()}; }

// ---- Scenes ----

void Engine::RegisterScene(const std::string& name, SceneManager::Builder builder) {
  scene_builders_[name] = std::move(builder);
}

std::vector<std::string> Engine::SceneNames() const {
  std::vector<std::string> names;
  for (auto& [n, b] : scene_builders_) names.push_back(n);
  return names;
}

bool Engine::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
    return false;
  }
  if (!in_frame_) return LoadSceneNow(name);
  // Inside a frame true means only that the load is scheduled; a later call in the same frame
  // replaces the name.
  pending_load_ = name;
  return true;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  if (!HasScene(name)) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
    op->isDone = true;
    op->progress = 1;
    return op;
  }
  // The earlier operation is never loaded, but it is kept so that code waiting on it is released
  // when the newer load finishes.
  if (pending_async_) superseded_async_.push_back(std::move(pending_async_));
  pending_async_ = op;
  pending_async_name_ = name;
  pending_async_frames_ = 0;
  return op;
}

bool Engine::LoadSceneNow(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
    return false;
  }
  ActivateScene(name);
  return true;
}

void Engine::ActivateScene(const std::string& asked) {
  // A copy: the name may live in an object of the scene torn down below.
  const std::string name = asked;
  detail::BumpHierarchy();
  // Objects made by the OnDestroy calls of the unloading scene go with it.
  for (int round = 0; round < 64 && !active_scene_->roots_.empty(); ++round) {
    auto roots = std::move(active_scene_->roots_);
    active_scene_->roots_.clear();
    for (auto& r : roots) DestroyTree(std::move(r));
  }
  // Replaced before the builder runs, so activeScene() already returns the new scene there;
  // sceneLoaded fires once the builder is done.
  active_scene_ = std::make_unique<Scene>(name);
  auto builder = scene_builders_[name];
  if (builder) builder(*active_scene_);
  scene_loaded_.Invoke(name);
}

void Engine::RunPendingLoad() {
  if (pending_async_) {
    auto op = pending_async_;
    ++pending_async_frames_;
    // Progress reads 0.3, 0.6 and 0.9 on the first three calls. It stays at 0.9 until
    // allowSceneActivation is true, and reaches 1 after the scene has been built.
    op->progress = std::min(0.9f, 0.3f * pending_async_frames_);
    if (pending_async_frames_ >= 3 && op->allowSceneActivation) {
      std::string name = pending_async_name_;
      // Cleared before activation, so an async load requested by the builder becomes a new pending
      // one and is not wiped afterwards.
      pending_async_.reset();
      ActivateScene(name);
      auto superseded = std::move(superseded_async_);
      superseded_async_.clear();
      for (auto& earlier : superseded) {
        earlier->progress = 1;
        earlier->isDone = true;
      }
      op->progress = 1;
      op->isDone = true;
    }
  }
  // When both kinds are pending, this load runs second and its scene is the one that stays. The
  // name is cleared first, so a LoadScene made while building is kept for the next frame.
  if (!pending_load_.empty()) {
    std::string name = std::move(pending_load_);
    pending_load_.clear();
    ActivateScene(name);
  }
}

// ---- Application events ----

void Engine::SetPaused(bool paused) {
  paused_ = paused;
  // Reaches active and enabled components only; one that an earlier callback destroyed is skipped.
  for (auto& ref : *SnapshotActiveComponents())
    if (Component* c = ref.Get()) c->OnApplicationPause(paused);
}

void Engine::SetFocused(bool focused) {
  for (auto& ref : *SnapshotActiveComponents())
    if (Component* c = ref.Get()) c->OnApplicationFocus(focused);
}

void Engine::Quit() {
  if (quit_requested_) return;
  // Set before the callbacks, so a Quit called from OnApplicationQuit returns at once and the
  // event is sent a single time.
  quit_requested_ = true;
  for (auto& ref : *SnapshotActiveComponents())
    if (Component* c = ref.Get()) c->OnApplicationQuit();
}

// ---- SceneManager ----

void SceneManager::Register(const std::string& name, Builder builder) {
  // With no engine running the builder is dropped; the queries below then answer false or an empty
  // list.
  if (Engine* e = Engine::Current()) e->RegisterScene(name, std::move(builder));
}
bool SceneManager::Has(const std::string& name) {
  Engine* e = Engine::Current();
  return e && e->HasScene(name);
}
std::vector<std::string> SceneManager::Names() {
  Engine* e = Engine::Current();
  return e ? e->SceneNames() : std::vector<std::string>{};
}
bool SceneManager::LoadScene(const std::string& name) {
  Engine* e = Engine::Current();
  return e && e->LoadScene(name);
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  Engine* e = Engine::Current();
  // With no engine the caller gets an operation that is already finished, so waiting on it ends.
  if (!e) return std::make_shared<AsyncOperation>(AsyncOperation{1, true, true});
  return e->LoadSceneAsync(name);
}
// Needs a running engine, unlike the calls above, because it has no scene to return without one.
Scene& SceneManager::GetActiveScene() { return Engine::Current()->activeScene(); }

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  for (auto& r : roots_)
    if (!r->IsDestroyPending()) out.push_back(r.get());
  return out;
}

}  // namespace pf
