// The viewer's effect world: particles fall and leave marks or settle on the ground, a delay
// holds a particle back, a full world refuses more instead of growing, and the camera's punch
// peaks where asked and comes back to rest.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/fx/FxWorld.h"

using eng::FxLook;
using eng::FxParticle;
using eng::FxWorld;
using eng::Vec3;

namespace {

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
    Run(1.5f);
    ASSERT_EQ(fx.particleCount(), 2);
    bool marked = false, settled = false;
    for (int i = 0; i < fx.particleCount(); ++i) {
        const FxParticle& p = fx.particles()[i];
        if (p.look == FxLook::Mark) {
            marked = std::abs(p.position.x - 1.f) < 1e-3f && std::abs(p.position.y - FxWorld::kGroundY) < 0.01f;
            EXPECT_GT(p.colour.r, p.colour.g);
        }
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
    late->age = -0.5f;
    Run(0.4f);
    EXPECT_LT(fx.particles()[0].age, 0.f);
    EXPECT_EQ(fx.particles()[0].position, Vec3(0.f, 2.f, 0.f)) << "not moved before its time";
    Run(0.3f);
    EXPECT_GT(fx.particles()[0].position.z, 0.f);
    while (fx.Add() != nullptr) {
    }
    EXPECT_EQ(fx.particleCount(), FxWorld::kMaxParticles);
    Run(2.f);
    EXPECT_EQ(fx.particleCount(), 0) << "all lived out";
}

TEST_F(FxWorldTest, APunchPeaksAtItsAngleAndSpringsBackWithoutAWobble) {
    fx.Punch(2.f);
    float peak = 0.f, overshoot = 0.f;
    for (int i = 0; i < 60; ++i) {
        fx.Simulate(1.f / 60.f, 1.f / 60.f);
        peak = std::min(peak, fx.kickPitch());
        overshoot = std::max(overshoot, fx.kickPitch());
    }
    EXPECT_NEAR(peak, -2.f, 0.25f) << "tipped up by about the degrees asked";
    EXPECT_LT(overshoot, 0.05f) << "no swing past rest";
    EXPECT_NEAR(fx.kickPitch(), 0.f, 0.05f) << "at rest after a second";
}

}  // namespace
