#pragma once
// The one global uniform random source. The game never seeds it; tests and tools may.
#include <cstdint>

#include "platform/math/Math.h"

namespace eng {

class Random {
public:
    static void InitState(uint64_t seed);
    // Uniform in [a, b]; either end may come out.
    static float Range(float a, float b);
    // Uniform integer from a up to b - 1 (a when b <= a).
    static int Range(int a, int b);
    // Uniform in [0, 1].
    static float value();
    // Uniform point inside the unit sphere.
    static Vec3 insideUnitSphere();
};

}  // namespace eng
