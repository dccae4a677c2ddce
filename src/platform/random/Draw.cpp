/*
 * Turns raw Mersenne Twister output into bounded integers, unit floats and normal floats. Normal
 * builds on Unit; how many outputs a call consumes can vary, because Below and Normal reject some
 * draws and repeat.
 */
#include "platform/random/Draw.h"

#include <cmath>

namespace eng::draw {

uint64_t Below(std::mt19937_64& engine, uint64_t n) {
    using Wide = unsigned __int128;
    Wide product = Wide(uint64_t(engine())) * Wide(n);
    uint64_t low = uint64_t(product);
    if (low < n) {
        // This is 2^64 mod n, computed in unsigned wraparound; redrawing below it removes the
        // bias.
        const uint64_t threshold = (0 - n) % n;
        while (low < threshold) {
            product = Wide(uint64_t(engine())) * Wide(n);
            low = uint64_t(product);
        }
    }
    return uint64_t(product >> 64);
}

uint32_t Below(std::mt19937& engine, uint32_t n) {
    uint64_t product = uint64_t(uint32_t(engine())) * uint64_t(n);
    uint32_t low = uint32_t(product);
    if (low < n) {
        // For n = 10 this is 2^32 mod 10 = 6, so low halves 0 to 5 are redrawn.
        const uint32_t threshold = (0u - n) % n;
        while (low < threshold) {
            product = uint64_t(uint32_t(engine())) * uint64_t(n);
            low = uint32_t(product);
        }
    }
    return uint32_t(product >> 32);
}

float Unit(std::mt19937& engine) {
    const float r = float(uint32_t(engine())) / 4294967296.f;
    // The largest outputs round up to 2^32 as floats, which would give exactly 1.
    return r >= 1.f ? std::nextafter(1.f, 0.f) : r;
}

float Normal(std::mt19937& engine, float mean, float stddev) {
    float x = 0.f, y = 0.f, r2 = 0.f;
    do {
        x = 2.f * Unit(engine) - 1.f;
        y = 2.f * Unit(engine) - 1.f;
        // Zero is refused because the logarithm and division below need r2 > 0.
        r2 = x * x + y * y;
    } while (r2 > 1.f || r2 == 0.f);
    const float mult = std::sqrt(-2.f * std::log(r2) / r2);
    return y * mult * stddev + mean;
}

}  // namespace eng::draw
