#include "platform/core/random.h"

#include <random>

#include "platform/core/engine.h"

namespace pf {
namespace {
// Each engine has its own sequence; with none running, the process's.
struct Generator {
  std::mt19937_64 gen{1};
};
std::mt19937_64& Gen() { return EngineState<Generator>().gen; }
}  // namespace

void Random::Seed(uint64_t seed) { Gen().seed(seed); }

int Random::Range(int min_inclusive, int max_exclusive) {
  if (max_exclusive <= min_inclusive) return min_inclusive;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max_exclusive) - min_inclusive);
  return static_cast<int>(min_inclusive + static_cast<int64_t>(Gen()() % span));
}

float Random::Range(float min_inclusive, float max_inclusive) {
  if (max_inclusive <= min_inclusive) return min_inclusive;
  return min_inclusive + (max_inclusive - min_inclusive) * Value();
}

float Random::Value() {
  // 24 bits: every value exactly representable, 1.0 included.
  return static_cast<float>(Gen()() >> 40) / static_cast<float>((1u << 24) - 1);
}

}  // namespace pf
