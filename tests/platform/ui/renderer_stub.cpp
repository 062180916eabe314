// Stands in for the renderer back-end's globals until that back-end is part of the build.
#include "platform/render/renderer.h"

namespace pf {
namespace {
Renderer* g_renderer = nullptr;
}
Renderer* CurrentRenderer() { return g_renderer; }
void SetCurrentRenderer(Renderer* renderer) { g_renderer = renderer; }
}  // namespace pf
