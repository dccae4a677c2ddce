// The portable draws must give what this (the desktop's) standard library's distributions give
// for the same engine state, so that desktop runs keep their numbers; and no draw's order may be
// left to the compiler.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "platform/math/Math.h"
#include "platform/random/Draw.h"
#include "platform/random/Random.h"

namespace {

TEST(DrawTest, BelowOfTheSixtyFourBitEngineIsUniformIntDistribution) {
    for (uint64_t seed = 0; seed < 50; ++seed) {
        std::mt19937_64 a(seed), b(seed);
        for (int i = 0; i < 5000; ++i) {
            const int lo = (i % 7) - 3;
            const int hi = lo + 1 + (i % 1000) * (i % 3 == 0 ? 2000000 : 1);
            const int expected = std::uniform_int_distribution<int>(lo, hi - 1)(a);
            const int got = lo + static_cast<int>(eng::draw::Below(b, static_cast<uint64_t>(int64_t(hi) - lo)));
            ASSERT_EQ(got, expected) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(DrawTest, BelowAndUnitOfTheThirtyTwoBitEngineAreTheStandardDistributions) {
    for (uint64_t seed = 0; seed < 50; ++seed) {
        std::mt19937 a(static_cast<uint32_t>(seed)), b(static_cast<uint32_t>(seed));
        for (int i = 0; i < 5000; ++i) {
            const std::size_t n = 1 + i % 13 + (i % 5 == 0 ? (1u << 31) : 0u);
            ASSERT_EQ(eng::draw::Below(b, static_cast<uint32_t>(n)), std::uniform_int_distribution<std::size_t>(0, n - 1)(a));
            ASSERT_EQ(eng::draw::Unit(b), std::uniform_real_distribution<float>(0.f, 1.f)(a));
        }
    }
}

TEST(DrawTest, NormalIsAFreshNormalDistributionsFirstDraw) {
    for (uint32_t seed = 0; seed < 50; ++seed) {
        std::mt19937 a(seed), b(seed);
        for (int i = 0; i < 2000; ++i) {
            const float mean = 0.05f * static_cast<float>(i % 9), spread = 0.01f + 0.02f * static_cast<float>(i % 4);
            ASSERT_EQ(eng::draw::Normal(b, mean, spread), std::normal_distribution<float>(mean, spread)(a))
                << "seed " << seed << " draw " << i;
        }
        ASSERT_EQ(a(), b()) << "the same engine outputs used, seed " << seed;
    }
}

TEST(DrawTest, UnitStaysBelowOne) {
    std::mt19937 rng(3);
    for (int i = 0; i < 100000; ++i) {
        const float u = eng::draw::Unit(rng);
        ASSERT_GE(u, 0.f);
        ASSERT_LT(u, 1.f);
    }
}

// A point's three draws come in one order on every compiler (z, then y, then x), not in the
// compiler's order of a call's arguments.
TEST(RandomTest, InsideUnitSphereDrawsZThenYThenX) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        eng::Random::InitState(seed);
        const eng::Vec3 p = eng::Random::insideUnitSphere();
        eng::Random::InitState(seed);
        for (;;) {
            const float z = eng::Random::Range(-1.f, 1.f);
            const float y = eng::Random::Range(-1.f, 1.f);
            const float x = eng::Random::Range(-1.f, 1.f);
            if (glm::dot(eng::Vec3(x, y, z), eng::Vec3(x, y, z)) <= 1.f) {
                EXPECT_EQ(p, eng::Vec3(x, y, z)) << "seed " << seed;
                break;
            }
        }
    }
}

}  // namespace
