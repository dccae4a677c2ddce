/*
 * Bends a two-segment arm towards a target and checks where the hand ends up, both through direct
 * Solve calls and through engine frames. The tests load an empty scene, let BuildArm add an arm to
 * it and then place the target. Solve returns the distance left between hand and target, or -1 if
 * the chain cannot be used. Both segments are one unit long, so the reach is 2.
 */
#include <gtest/gtest.h>

#include "platform/anim/IKChain.h"
#include "platform/engine/Engine.h"
#include "platform/scene/SceneManager.h"

using namespace eng;

namespace {

// An arm along +X: shoulder at the origin, elbow at 1, hand at 2 (under a rotated body so that
// world and local rotations differ).
struct Arm {
    // Carries the chain component and the rotation, but is not one of the bones, so solving should
    // leave it alone.
    Transform* body;
    Transform* shoulder;
    Transform* elbow;
    Transform* hand;
    Transform* target;
    IKChain* chain;
};

// May be called repeatedly on one scene: the reach test builds a new arm for each goal, so no goal
// starts from an earlier pose.
Arm BuildArm(Scene& s) {
    Arm a{};
    auto& body = s.CreateGameObject("Body");
    body.transform().SetRotation(EulerDegrees(0, 30, 0));
    auto& shoulder = s.CreateGameObject("Shoulder", &body.transform());
    auto& elbow = s.CreateGameObject("Elbow", &shoulder.transform());
    elbow.transform().SetLocalPosition({1, 0, 0});
    auto& hand = s.CreateGameObject("Hand", &elbow.transform());
    hand.transform().SetLocalPosition({1, 0, 0});
    auto& target = s.CreateGameObject("Target");
    a.body = &body.transform();
    a.shoulder = &shoulder.transform();
    a.elbow = &elbow.transform();
    a.hand = &hand.transform();
    a.target = &target.transform();
    a.chain = &body.AddComponent<IKChain>();
    // Ordered from the root to the tip; the last bone is the one that has to meet the target.
    a.chain->Bones = {a.shoulder, a.elbow, a.hand};
    a.chain->Target = a.target;
    a.chain->Iterations = 16;
    return a;
}

struct IKChainTest : ::testing::Test {
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
    Scene& Load() {
        // The scene callback creates nothing, as the tests add their arms after loading.
        SceneManager::RegisterScene("IK", [](Scene&) {});
        SceneManager::LoadScene("IK");
        return *SceneManager::ActiveScene();
    }
};

TEST_F(IKChainTest, ReachesTargetsWithinReachAndKeepsBoneLengths) {
    Scene& s = Load();
    // The goals lie between about 1.33 and 1.9 units from the shoulder, all within the reach of 2,
    // the last figure being close to full stretch.
    const Vec3 goals[] = {{0.5f, 1.2f, 0.3f}, {-1.f, 0.f, 1.f}, {0.f, -1.5f, 0.f}, {1.9f, 0.f, 0.f}, {-1.2f, 0.5f, -0.8f}};
    for (const Vec3& goal : goals) {
        Arm a = BuildArm(s);
        a.target->SetPosition(goal);
        // Tighter than the 1e-3 demanded below and with more passes than BuildArm allows, so that
        // the solver has room to converge.
        a.chain->Tolerance = 1e-4f;
        a.chain->Iterations = 64;
        const float err = a.chain->Solve();
        EXPECT_LT(err, 1e-3f) << goal.x << "," << goal.y << "," << goal.z;
        // The returned error has to be the real distance, measured here independently from the
        // hand's position.
        EXPECT_NEAR(glm::length(a.hand->position() - goal), err, 1e-5f);
        // Turning only: the segments keep their lengths and the root stays where it is.
        EXPECT_NEAR(glm::length(a.elbow->position() - a.shoulder->position()), 1.f, 1e-4f);
        EXPECT_NEAR(glm::length(a.hand->position() - a.elbow->position()), 1.f, 1e-4f);
        EXPECT_NEAR(glm::length(a.shoulder->position()), 0.f, 1e-6f);
    }
}

TEST_F(IKChainTest, OutOfReachStretchesTowardsTheTarget) {
    Scene& s = Load();
    Arm a = BuildArm(s);
    a.target->SetPosition({0.f, 10.f, 0.f});
    const float err = a.chain->Solve();
    // The target is 10 away and the straight arm covers 2, which leaves 8.
    EXPECT_NEAR(err, 8.f, 1e-2f);
    EXPECT_NEAR(a.hand->position().y, 2.f, 1e-2f);
}

TEST_F(IKChainTest, RunsAfterUpdateOnlyWhileEnabledAndMatchesRotationWhenAsked) {
    Scene& s = Load();
    Arm a = BuildArm(s);
    a.target->SetPosition({0.f, 1.f, 1.f});
    // Frames must leave a disabled chain untouched, although this target, about 1.41 away, is
    // within reach.
    a.chain->SetEnabled(false);
    const Vec3 before = a.hand->position();
    Engine::RunFrames(3);
    EXPECT_NEAR(glm::length(a.hand->position() - before), 0.f, 1e-6f);

    a.chain->SetEnabled(true);
    a.chain->MatchTargetRotation = true;
    a.target->SetRotation(EulerDegrees(10, 20, 30));
    Engine::RunFrames(1);
    EXPECT_LT(a.chain->Error(), 1e-2f);
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(a.hand->rotation(), a.target->rotation())), 1.f, 1e-4f);
}

TEST_F(IKChainTest, UnusableChainsDoNothing) {
    Scene& s = Load();
    Arm a = BuildArm(s);
    a.target->SetPosition({0.f, 1.f, 1.f});
    a.chain->Target = nullptr;
    EXPECT_EQ(a.chain->Solve(), -1.f);
    // The target is put back so that the next two results depend on the bones alone: first a
    // single bone, then a gap in the middle.
    a.chain->Target = a.target;
    a.chain->Bones = {a.hand};
    EXPECT_EQ(a.chain->Solve(), -1.f);
    a.chain->Bones = {a.shoulder, nullptr, a.hand};
    EXPECT_EQ(a.chain->Solve(), -1.f);
    // The target is at height 1, so a hand still at 0 shows that none of the three calls moved the
    // arm.
    EXPECT_NEAR(a.hand->position().y, 0.f, 1e-6f);
}

}  // namespace
