/*
 * Keeps one process-wide, ordered list of draw passes and runs it for each frame against a
 * FrameRecorder instead of the renderer itself. When the recorded commands match the last played
 * frame nothing is played; otherwise they go to the renderer. While the passes run the list stays
 * fixed: additions wait in a side list and removals are only flagged, until Settle applies both.
 * An attached engine starts all this from its Draw phase.
 */
#include "platform/render/draw_passes.h"

#include <algorithm>
#include <map>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/frame_recorder.h"
#include "platform/render/sprite.h"

namespace pf {
namespace {

struct Entry {
  DrawPassId id;
  int order;
  std::string name;
  DrawPasses::Pass pass;
  bool removed = false;
};

struct Registry {
  std::vector<Entry> passes;
  std::vector<Entry> added_while_drawing;  // join after the frame
  bool removed_while_drawing = false;
  DrawPassId next = 0;
  Color clear{0.10f, 0.12f, 0.20f, 1};
  std::map<Engine*, std::pair<HookId, HookId>> attached;  // draw hook, shutdown hook
  bool drawing = false;
  FrameRecorder recorder;
  uint64_t drawn = 0, skipped = 0;
  bool last_drawn = false;

  // Calls Insert directly, as DrawPasses::Add would go through R() while its static is still being
  // built.
  Registry() { Insert(DrawPasses::kWorld, "World", [](Renderer& r) { SpriteRenderer::DrawWorld(r); }); }

  DrawPassId Insert(int order, std::string name, DrawPasses::Pass pass) {
    // Ids start at 1, so the 0 that a DrawPassComponent begins with matches no pass.
    Entry e{++next, order, std::move(name), std::move(pass)};
    if (drawing) {
      added_while_drawing.push_back(std::move(e));
    } else {
      Place(std::move(e));
    }
    // Called from inside a pass, this makes the frame in progress be drawn in full.
    recorder.Forget();
    return next;
  }

  void Place(Entry e) {
    // Finds the slot after all equal orders: with -100, 0, 0, 100 in the list, a new 0 goes in at
    // index 3.
    auto at = std::upper_bound(passes.begin(), passes.end(), e.order,
                               [](int o, const Entry& x) { return o < x.order; });
    passes.insert(at, std::move(e));
  }

  // Passes added or removed by a pass take effect from the next frame.
  void Settle() {
    if (removed_while_drawing) std::erase_if(passes, [](const Entry& e) { return e.removed; });
    removed_while_drawing = false;
    for (auto& e : added_while_drawing) Place(std::move(e));
    added_while_drawing.clear();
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
  Registry& reg = R();
  reg.recorder.Forget();
  // A pass both added and removed during one frame never joins the list.
  std::erase_if(reg.added_while_drawing, [id](const Entry& e) { return e.id == id; });
  if (!reg.drawing) {
    std::erase_if(reg.passes, [id](const Entry& e) { return e.id == id; });
    return;
  }
  for (auto& e : reg.passes)
    if (e.id == id) {
      // Erasing here would shift entries under DrawFrame's loop and could destroy the function now
      // running. A pass flagged before its turn is already skipped in this frame.
      e.removed = true;
      reg.removed_while_drawing = true;
    }
}

std::vector<std::string> DrawPasses::Names() {
  std::vector<std::string> out;
  for (auto& e : R().passes)
    if (!e.removed) out.push_back(e.name);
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
  FrameRecorder& rec = reg.recorder;
  rec.Begin(renderer, camera ? camera->backgroundColor() : reg.clear);
  // The list does not change while it is drawn (see Settle).
  for (auto& e : reg.passes)
    if (!e.removed && e.pass) e.pass(rec);
  reg.last_drawn = !rec.SameAsPlayed();
  if (reg.last_drawn) {
    rec.Play();
    ++reg.drawn;
  } else {
    ++reg.skipped;
  }
  reg.drawing = false;
  reg.Settle();
}

bool DrawPasses::lastFrameDrawn() { return R().last_drawn; }
uint64_t DrawPasses::framesDrawn() { return R().drawn; }
uint64_t DrawPasses::framesSkipped() { return R().skipped; }
void DrawPasses::Redraw() { R().recorder.Forget(); }

void DrawPasses::Attach(Engine& engine) {
  Registry& reg = R();
  if (reg.attached.count(&engine)) return;
  HookId draw = engine.AddHook(Phase::Draw, [] {
    if (Renderer* r = CurrentRenderer()) DrawFrame(*r);
  });
  Engine* key = &engine;
  // Drops the record at shutdown, so a later engine at the same address can attach again.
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
// No Forget is needed: the clear colour is part of what the recorder compares.
void DrawPasses::SetClearColor(Color color) { R().clear = color; }

}  // namespace pf
