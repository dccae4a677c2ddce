#pragma once
// Noise for the generated pictures: integer hashing, so the same seed gives the same pixels on
// every run (decoration never draws from the game's random source), and value noise that wraps
// at its period, so a picture repeats without a seam.
#include <cmath>
#include <cstdint>

namespace content::noise {

inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// In [0, 1).
inline float Unit(uint32_t x, uint32_t y, uint32_t seed) { return static_cast<float>(Hash(x, y, seed) >> 8) / 16777216.f; }

inline int Wrap(int v, int period) { return ((v % period) + period) % period; }

// Smooth value noise in [0, 1) with `period` cells across the picture.
inline float Value(float x, float y, int period, uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const float sx = fx * fx * (3.f - 2.f * fx), sy = fy * fy * (3.f - 2.f * fy);
    auto at = [&](int i, int j) {
        return Unit(static_cast<uint32_t>(Wrap(i, period)), static_cast<uint32_t>(Wrap(j, period)), seed);
    };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Octaves of value noise over u, v in [0, 1) (the picture's span), from `cells` cells up.
inline float Fbm(float u, float v, int cells, int octaves, uint32_t seed) {
    float sum = 0.f, amp = 0.5f, norm = 0.f;
    for (int o = 0; o < octaves; ++o) {
        sum += amp *
               Value(u * static_cast<float>(cells), v * static_cast<float>(cells), cells, seed + static_cast<uint32_t>(o) * 101u);
        norm += amp;
        amp *= 0.5f;
        cells *= 2;
    }
    return sum / norm;
}

}  // namespace content::noise
