#include "platform/render/draw_passes.h"

#include <algorithm>
#include <map>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"

namespace pf {
namespace {

struct Entry {
  DrawPassId id;
  int order;
  std::string name;
  DrawPasses::Pass pass;
};

struct Registry {
  std::vector<Entry> passes;
  DrawPassId next = 0;
  Color clear{0.10f, 0.12f, 0.20f, 1};
  std::map<Engine*, std::pair<HookId, HookId>> attached;  // draw hook, shutdown hook
  bool drawing = false;

  Registry() { Insert(DrawPasses::kWorld, "World", [](Renderer& r) { SpriteRenderer::DrawWorld(r); }); }

  DrawPassId Insert(int order, std::string name, DrawPasses::Pass pass) {
    Entry e{++next, order, std::move(name), std::move(pass)};
    auto at = std::upper_bound(passes.begin(), passes.end(), order,
                               [](int o, const Entry& x) { return o < x.order; });
    passes.insert(at, std::move(e));
    return next;
  }
};

Registry& R() {
  static Registry registry;
  return registry;
}

}  // namespace

DrawPassId DrawPasses::Add(int order, std::string name, Pass pass) {
  return R().Insert(order, std::move(name), std::move(pass));
}

void DrawPasses::Remove(DrawPassId id) {
  std::erase_if(R().passes, [id](const Entry& e) { return e.id == id; });
}

std::vector<std::string> DrawPasses::Names() {
  std::vector<std::string> out;
  for (auto& e : R().passes) out.push_back(e.name);
  return out;
}

void DrawPasses::DrawFrame(Renderer& renderer) {
  Registry& reg = R();
  if (reg.drawing) {
    Log::Error("render: a frame was started from inside a draw pass");
    return;
  }
  reg.drawing = true;
  Camera* camera = Camera::main();
  renderer.BeginFrame(camera ? camera->backgroundColor() : reg.clear);
  // Passes added or removed by a pass take effect from the next frame.
  std::vector<std::pair<DrawPassId, Pass>> snapshot;
  for (auto& e : reg.passes) snapshot.emplace_back(e.id, e.pass);
  for (auto& [id, pass] : snapshot) {
    bool still = std::any_of(reg.passes.begin(), reg.passes.end(), [id = id](const Entry& e) { return e.id == id; });
    if (still && pass) pass(renderer);
  }
  renderer.EndFrame();
  reg.drawing = false;
}

void DrawPasses::Attach(Engine& engine) {
  Registry& reg = R();
  if (reg.attached.count(&engine)) return;
  HookId draw = engine.AddHook(Phase::Draw, [] {
    if (Renderer* r = CurrentRenderer()) DrawFrame(*r);
  });
  Engine* key = &engine;
  HookId shutdown = engine.AddHook(Phase::Shutdown, [key] { R().attached.erase(key); });
  reg.attached[&engine] = {draw, shutdown};
}

void DrawPasses::Detach(Engine& engine) {
  Registry& reg = R();
  auto it = reg.attached.find(&engine);
  if (it == reg.attached.end()) return;
  engine.RemoveHook(it->second.first);
  engine.RemoveHook(it->second.second);
  reg.attached.erase(it);
}

bool DrawPasses::IsAttached(Engine& engine) { return R().attached.count(&engine) > 0; }

Color DrawPasses::clearColor() { return R().clear; }
void DrawPasses::SetClearColor(Color color) { R().clear = color; }

}  // namespace pf
