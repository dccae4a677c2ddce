#include "platform/random/Random.h"

#include <random>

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
    std::uniform_int_distribution<int> d(a, b - 1);
    return d(Engine());
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        const Vec3 p(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

}  // namespace eng
