#pragma once
// The seedable uniform random source every part of the game draws from.
#include <cstdint>

namespace pf {

class Random {
 public:
  static void Seed(uint64_t seed);
  // Integer in [min, max) like the engine's integer range; min when max <= min.
  static int Range(int min_inclusive, int max_exclusive);
  // Float in [min, max].
  static float Range(float min_inclusive, float max_inclusive);
  // Float in [0, 1].
  static float Value();
};

}  // namespace pf
