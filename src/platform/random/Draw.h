#pragma once
// Draws from the standard engines, computed the same way on every standard library. The
// engines (Mersenne Twister) are fully specified by the standard, but the distributions are
// not: GCC's libstdc++ and LLVM's libc++ turn the same engine output into different numbers.
// These follow libstdc++'s algorithms (the desktop build's), so that desktop runs keep their
// numbers and the WebAssembly build (libc++) draws the very same ones.
#include <cstdint>
#include <random>

namespace eng::draw {

// An integer in [0, n), n >= 1: std::uniform_int_distribution's draw (Lemire's multiply and
// reject over the engine's full 64 or 32 bits).
uint64_t Below(std::mt19937_64& engine, uint64_t n);
uint32_t Below(std::mt19937& engine, uint32_t n);

// A float in [0, 1): std::uniform_real_distribution<float>(0, 1)'s draw (one engine output
// over 2^32, kept below 1).
float Unit(std::mt19937& engine);

// A float of a normal distribution: a fresh std::normal_distribution<float>(mean, stddev)'s
// first draw (the polar method; the pair's second value is dropped with the distribution).
float Normal(std::mt19937& engine, float mean, float stddev);

}  // namespace eng::draw
