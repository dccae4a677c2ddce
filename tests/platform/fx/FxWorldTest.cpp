// The viewer's effect world: particles fall and leave marks or settle on the ground, a delay
// holds a particle back, a full world refuses more instead of growing, and the camera's punch
// peaks where asked and comes back to rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/fx/FxWorld.h"

using eng::FxLook;
using eng::FxParticle;
using eng::FxWorld;
using eng::Vec3;

namespace {

// Steps the one shared effect world by hand and reads back its particles and its two kick angles.
// Particle tests fill in what Add returns, run time forward and look through the particle list;
// kick tests call Punch or GunKick and follow the angle back to rest. Get hands each test the same
// world, so the fixture clears it before and after. Simulate takes two time steps, and the kicks
// move on the second even while the first is zero.
struct FxWorldTest : ::testing::Test {
    FxWorld& fx = FxWorld::Get();
    void SetUp() override { fx.Clear(); }
    void TearDown() override { fx.Clear(); }
    void Run(float seconds) {
        for (float t = 0.f; t < seconds; t += 1.f / 60.f) fx.Simulate(1.f / 60.f, 1.f / 60.f);
    }
};

TEST_F(FxWorldTest, ADropLeavesAMarkOnTheGroundAndAChunkSettlesOnIt) {
    FxParticle* drop = fx.Add();
    drop->position = Vec3(1.f, 1.f, 5.f);
    drop->colour = drop->endColour = eng::Color(0.5f, 0.f, 0.f, 1.f);
    drop->gravity = 9.8f;
    drop->lifetime = 3.f;
    drop->marksGround = true;
    FxParticle* chunk = fx.Add();
    chunk->look = FxLook::Chunk;
    chunk->position = Vec3(-1.f, 1.f, 5.f);
    chunk->velocity = Vec3(1.f, 2.f, 0.f);
    chunk->gravity = 9.8f;
    chunk->lifetime = 3.f;
    chunk->bounces = true;
    // A free fall of 1.5 s covers about 11 m, ample from a height of 1, and neither 3 s lifetime
    // has run out. Two particles must remain, so the mark takes the drop's place.
    Run(1.5f);
    ASSERT_EQ(fx.particleCount(), 2);
    bool marked = false, settled = false;
    for (int i = 0; i < fx.particleCount(); ++i) {
        const FxParticle& p = fx.particles()[i];
        if (p.look == FxLook::Mark) {
            marked = std::abs(p.position.x - 1.f) < 1e-3f && std::abs(p.position.y - FxWorld::kGroundY) < 0.01f;
            EXPECT_GT(p.colour.r, p.colour.g);
        }
        // Settled means a speed of exactly zero, not merely a slow one, and no sinking below the
        // ground.
        if (p.look == FxLook::Chunk) settled = p.position.y >= FxWorld::kGroundY && glm::length(p.velocity) == 0.f;
    }
    EXPECT_TRUE(marked) << "the drop is a mark where it fell";
    EXPECT_TRUE(settled) << "the chunk lies still on the ground";
}

TEST_F(FxWorldTest, ADelayedParticleWaitsAndAFullWorldRefusesMore) {
    FxParticle* late = fx.Add();
    late->position = Vec3(0.f, 2.f, 0.f);
    late->velocity = Vec3(0.f, 0.f, 1.f);
    late->lifetime = 1.f;
    // A negative age is the delay: about -0.1 after 0.4 s, so still waiting, and about 0.2 after
    // 0.3 s more, when it has moved along z.
    late->age = -0.5f;
    Run(0.4f);
    EXPECT_LT(fx.particles()[0].age, 0.f);
    EXPECT_EQ(fx.particles()[0].position, Vec3(0.f, 2.f, 0.f)) << "not moved before its time";
    Run(0.3f);
    EXPECT_GT(fx.particles()[0].position.z, 0.f);
    // Ends only because Add returns null once the world is full.
    while (fx.Add() != nullptr) {
    }
    EXPECT_EQ(fx.particleCount(), FxWorld::kMaxParticles);
    Run(2.f);
    EXPECT_EQ(fx.particleCount(), 0) << "all lived out";
}

// The camera's punch eases in (no jump in its first milliseconds) and peaks about 50 ms after
// the shot; the drawn gun's kick starts at once and peaks at about 45 ms; both settle without
// swinging past rest, and two punches close together add up.
TEST_F(FxWorldTest, ThePunchEasesInAndTheGunKicksAtOnceBothSettleWithoutAWobble) {
    struct Case {
        const char* name;
        bool gun;
        float peakSeconds, earlyShareMin, earlyShareMax;
    };
    const Case cases[] = {{"punch", false, 0.05f, 0.f, 0.1f}, {"gun kick", true, 0.045f, 0.2f, 1.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.Clear();
        if (c.gun) {
            fx.GunKick(9.f, 0.04f);
        } else {
            fx.Punch(2.f);
        }
        // The camera's kick is negative when tipped up and the gun's is positive; turning the
        // first round lets the same checks serve both.
        auto value = [&] { return c.gun ? fx.gunPitch() : -fx.kickPitch(); };
        float peak = 0.f, peakAt = 0.f, early = 0.f, below = 0.f;
        const float want = c.gun ? 9.f : 2.f;
        for (int ms = 1; ms <= 1000; ++ms) {
            fx.Simulate(0.f, 0.001f);
            const float v = value();
            // At 5 ms the punch may show at most 0.2 of its 2 degrees, while the gun must already
            // show 1.8 of its 9.
            if (ms == 5) early = v / want;
            if (v > peak) peak = v, peakAt = static_cast<float>(ms) * 0.001f;
            below = std::min(below, v);
        }
        EXPECT_NEAR(peak, want, want * 0.05f) << "peaks at the size asked";
        EXPECT_NEAR(peakAt, c.peakSeconds, 0.003f);
        EXPECT_GE(early, c.earlyShareMin) << "share of the peak 5 ms in";
        EXPECT_LE(early, c.earlyShareMax) << "share of the peak 5 ms in";
        EXPECT_GT(below, -0.01f * want) << "no swing past rest";
        EXPECT_NEAR(value(), 0.f, 0.01f * want) << "at rest after a second";
    }
    fx.Clear();
    fx.Punch(1.f);
    fx.Simulate(0.f, 0.02f);
    const float one = fx.kickPitch();
    fx.Clear();
    fx.Punch(1.f);
    fx.Punch(1.f);
    // Both readings are taken 20 ms in, while the kick is still rising, so twice the angle means
    // the punches add rather than replace each other.
    fx.Simulate(0.f, 0.02f);
    EXPECT_NEAR(fx.kickPitch(), 2.f * one, 1e-4f) << "punches add up";
}

TEST_F(FxWorldTest, APunchPeaksAtItsAngleAndSpringsBackWithoutAWobble) {
    fx.Punch(2.f);
    float peak = 0.f, overshoot = 0.f;
    for (int i = 0; i < 60; ++i) {
        fx.Simulate(1.f / 60.f, 1.f / 60.f);
        // Up is negative here, so the minimum is the peak, and the maximum, starting from zero,
        // catches only a swing past rest.
        peak = std::min(peak, fx.kickPitch());
        overshoot = std::max(overshoot, fx.kickPitch());
    }
    EXPECT_NEAR(peak, -2.f, 0.25f) << "tipped up by about the degrees asked";
    EXPECT_LT(overshoot, 0.05f) << "no swing past rest";
    EXPECT_NEAR(fx.kickPitch(), 0.f, 0.05f) << "at rest after a second";
}

}  // namespace
