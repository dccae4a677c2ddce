#include "platform/random/Random.h"

#include <random>

#include "platform/random/Draw.h"

namespace eng {
namespace {

std::mt19937_64& Engine() {
    static std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

}  // namespace

void Random::InitState(uint64_t seed) { Engine().seed(seed); }

float Random::value() {
    // 24 random bits over 2^24 - 1, so that both 0 and 1 can come out.
    const uint64_t bits = Engine()() >> 40;
    return static_cast<float>(static_cast<double>(bits) / 16777215.0);
}

float Random::Range(float a, float b) { return a + (b - a) * value(); }

int Random::Range(int a, int b) {
    if (b <= a) return a;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(draw::Below(Engine(), span)));
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        // One draw per statement: the order of a call's arguments is the compiler's choice
        // (GCC goes right to left, clang left to right). z, y, x is the order the game has
        // always drawn in.
        const float z = Range(-1.f, 1.f);
        const float y = Range(-1.f, 1.f);
        const float x = Range(-1.f, 1.f);
        const Vec3 p(x, y, z);
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

}  // namespace eng
