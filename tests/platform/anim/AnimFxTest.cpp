// Animator states, particles, the line renderer and the post-processing volume's data.
#include <gtest/gtest.h>

#include <memory>

#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/fx/LineRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/random/Random.h"
#include "platform/render/Volume.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"

namespace {

using eng::Vec3;

// Gives each test an empty active scene to build its own objects in, on a freshly reset engine.
struct AnimFxTest : ::testing::Test {
    void SetUp() override {
        eng::Engine::Reset();
        eng::SceneManager::RegisterScene("S", [](eng::Scene&) {});
        eng::SceneManager::LoadScene("S");
    }
    void TearDown() override { eng::Engine::Reset(); }
    eng::Scene& scene() { return *eng::SceneManager::ActiveScene(); }
};

// A rig with an arm bone "Arm/Hand"; "Idle" holds the hand at y 0, "Shoot" raises it to y 1
// over 0.5 s and then goes back to "Idle".
eng::Animator& MakeRig(eng::Scene& s) {
    auto& root = s.CreateGameObject("Rig");
    auto& arm = s.CreateGameObject("Arm", &root.transform());
    s.CreateGameObject("Hand", &arm.transform());
    auto& anim = root.AddComponent<eng::Animator>();
    // A single key at time 0 holds its value for the whole clip. The empty fields carry no
    // rotation or scale, so those are not driven.
    anim.AddState("Idle", eng::AnimationClip::Make("Idle", 1.f, true, {{"Arm/Hand", {{0.f, Vec3(0, 0, 0), {}, {}}}}}));
    // The keys are given latest first and one track names a bone the rig lacks: the clip must
    // still play in time order and the other track must still move the hand. The last argument
    // names the state that follows.
    anim.AddState(
        "Shoot",
        eng::AnimationClip::Make("Shoot", 0.5f, false,
                                 {{"Arm/Hand", {{0.5f, Vec3(0, 1, 0), {}, Vec3(2.f)}, {0.f, Vec3(0, 0, 0), {}, Vec3(1.f)}}},
                                  {"Missing/Bone", {{0.f, Vec3(9.f), {}, {}}}}}),
        "Idle");
    return anim;
}

TEST_F(AnimFxTest, AnimatorPlaysStatesAndMovesOn) {
    eng::Animator& anim = MakeRig(scene());
    eng::Transform* hand = anim.transform().Find("Arm/Hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(anim.currentStateName(), "Idle");  // the first state is the default

    anim.Play("Shoot");
    EXPECT_TRUE(anim.IsInState("Shoot"));
    eng::Engine::RunFrames(15);  // 0.25 s: half way
    // Half way between the keys: y runs from 0 to 1 and the scale from 1 to 2, which gives 0.5 and
    // 1.5.
    EXPECT_NEAR(hand->localPosition().y, 0.5f, 1e-4f);
    EXPECT_NEAR(hand->localScale().x, 1.5f, 1e-4f);
    EXPECT_NEAR(anim.normalizedTime(), 0.5f, 1e-4f);

    eng::Engine::RunFrames(15);
    EXPECT_NEAR(hand->localPosition().y, 1.f, 1e-5f);  // the last pose is shown ...
    EXPECT_EQ(anim.currentStateName(), "Idle");        // ... then it moves on
    // The frame that ended the clip still showed its last pose, so Idle's y of 0 appears one frame
    // later.
    eng::Engine::Step();
    EXPECT_FLOAT_EQ(hand->localPosition().y, 0.f);

    eng::LogCapture log;
    // An unknown state name keeps the current state and puts the name in the log.
    anim.Play("Nope");
    EXPECT_EQ(anim.currentStateName(), "Idle");
    EXPECT_TRUE(log.ContainsSubstring("Nope"));
}

TEST_F(AnimFxTest, SwitchedOffAnimatorLeavesTheBonesAlone) {
    eng::Animator& anim = MakeRig(scene());
    eng::Transform* hand = anim.transform().Find("Arm/Hand");
    anim.Play("Shoot");
    // Six frames are 0.1 s of a 0.5 s clip. The 30 frames after the switch-off would carry a
    // running animator past the end and into Idle, so staying in Shoot shows that its clock has
    // stopped too.
    eng::Engine::RunFrames(6);
    anim.SetEnabled(false);
    hand->SetLocalPosition(Vec3(5, 5, 5));  // a ragdoll would move it now
    eng::Engine::RunFrames(30);
    EXPECT_EQ(hand->localPosition(), Vec3(5, 5, 5));
    EXPECT_EQ(anim.currentStateName(), "Shoot");
}

TEST_F(AnimFxTest, RotationsInterpolateOnTheShortArc) {
    // The path is empty because the track is sampled directly, with no rig. Its keys hold
    // rotations and no positions, so a position sample has no value.
    eng::BoneTrack track{"", {{0.f, {}, eng::EulerDegrees(0, 0, 0), {}}, {1.f, {}, eng::EulerDegrees(0, 90, 0), {}}}};
    const eng::Quat mid = *track.SampleRotation(0.5f);
    EXPECT_NEAR(eng::ToEulerDegrees(mid).y, 45.f, 1e-3f);
    EXPECT_FALSE(track.SamplePosition(0.5f).has_value());
    // Held beyond the ends.
    EXPECT_NEAR(eng::ToEulerDegrees(*track.SampleRotation(3.f)).y, 90.f, 1e-3f);
}

TEST_F(AnimFxTest, ParticlesPlayWhenShownAdvanceOnScaledTimeAndDie) {
    // The object is hidden before the component is added, so nothing plays until it is shown.
    auto& go = scene().CreateGameObject("Flash");
    go.SetActive(false);
    auto& ps = go.AddComponent<eng::ParticleSystem>();
    ps.burstCount = 8;
    ps.duration = 0.1f;
    ps.startLifetime = 0.5f;
    ps.startColor = eng::Color(1, 0.5f, 0, 1);
    // Equal bounds fix the speed, so the distance travelled can be worked out whatever the
    // direction.
    ps.startSpeedMin = ps.startSpeedMax = 2.f;
    go.transform().SetPosition(Vec3(1, 2, 3));
    EXPECT_FALSE(ps.isPlaying());

    // Takes the first value for seed 99, seeds again and shows the effect: if the burst drew from
    // this source, the next value would be a different one.
    eng::Random::InitState(99);
    const float before = eng::Random::value();
    eng::Random::InitState(99);
    go.SetActive(true);  // play on show, like a pooled effect
    EXPECT_EQ(eng::Random::value(), before) << "effects must not draw from the game's random source";
    ASSERT_EQ(ps.particleCount(), 8);
    EXPECT_EQ(ps.particles()[0].position, Vec3(1, 2, 3));

    eng::Time::timeScale = 0.25f;
    eng::Engine::RunFrames(60);  // 1 s real, 0.25 s game time: half their life
    ASSERT_EQ(ps.particleCount(), 8);
    const auto& p = ps.particles()[0];
    // At 2 units per second, 0.25 s of game time covers 0.5 units. Half of the 0.5 s lifetime has
    // gone, so the alpha has faded from 1 to 0.5 while the green stays at its start value.
    EXPECT_NEAR(glm::length(p.position - Vec3(1, 2, 3)), 0.5f, 1e-3f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(p.color.g, 0.5f);
    EXPECT_GT(p.size, 0.f);

    eng::Time::timeScale = 1.f;
    // The particles have 0.25 s left, and 40 frames at full speed are about 0.67 s.
    eng::Engine::RunFrames(40);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());

    // A looping effect would not end by itself; Stop(true) has to end it at once, with no frame in
    // between.
    ps.loop = true;
    ps.Play();
    ps.Stop(true);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(AnimFxTest, LineRendererPointsAndVisibility) {
    auto& go = scene().CreateGameObject("Laser");
    auto& line = go.AddComponent<eng::LineRenderer>();
    EXPECT_FALSE(line.IsDrawn());  // no points yet
    // The count sets which indices exist: with 2, the indices 0 and 1 are valid and 2 is dropped.
    line.SetPositionCount(2);
    line.SetPosition(0, Vec3(0, 0, 0));
    line.SetPosition(1, Vec3(0, 0, 10));
    line.SetPosition(2, Vec3(1.f));  // out of range: ignored
    EXPECT_TRUE(line.IsDrawn());
    EXPECT_EQ(line.GetPosition(1), Vec3(0, 0, 10));

    line.useWorldSpace = false;
    go.transform().SetPosition(Vec3(1, 0, 0));
    // With world space off, points are relative to the object: (0, 0, 10) moved by (1, 0, 0) gives
    // (1, 0, 10).
    EXPECT_EQ(line.WorldPositions()[1], Vec3(1, 0, 10));

    line.SetEnabled(false);
    EXPECT_FALSE(line.IsDrawn());
    // The component's switch and the object's activity count separately, so the line is switched
    // on again before the object is hidden.
    line.SetEnabled(true);
    go.SetActive(false);
    EXPECT_FALSE(line.IsDrawn());
}

TEST_F(AnimFxTest, VolumeProfileOverrides) {
    eng::VolumeProfile profile;
    eng::ColorCurves other;
    // Starts out non-null so that the check can tell a pointer that was cleared from one left
    // untouched.
    eng::ColorCurves* none = &other;
    EXPECT_FALSE(profile.TryGet(none));
    EXPECT_EQ(none, nullptr);  // a missing override reads as null
    auto& curves = profile.Add<eng::ColorCurves>();
    // Saturation is 0 at both ends of the hue range, so the curve stays at 0 in between as well.
    curves.hueVsSat.keys = {{0.f, 0.f}, {1.f, 0.f}};
    auto& adjust = profile.Add<eng::ColorAdjustments>();
    EXPECT_EQ(adjust.colorFilter, eng::Color::White());

    eng::ColorCurves* c = nullptr;
    eng::ColorAdjustments* a = nullptr;
    ASSERT_TRUE(profile.TryGet(c));
    ASSERT_TRUE(profile.TryGet(a));
    // The pointers must be the objects that Add returned, so adding the second override must not
    // have moved the first.
    EXPECT_EQ(c, &curves);
    EXPECT_EQ(a, &adjust);

    // The game's greyscale curves: no saturation left, brightness kept.
    const eng::Color grey = curves.Apply(eng::Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(grey.r, grey.g);
    EXPECT_FLOAT_EQ(grey.g, grey.b);
    // Pure red is reduced to its luminance: 0.2126 is the Rec. 709 weight of red.
    EXPECT_NEAR(grey.r, 0.2126f, 1e-5f);
    // Empty curves change nothing.
    eng::ColorCurves identity;
    EXPECT_EQ(identity.Apply(eng::Color(0.3f, 0.6f, 0.9f, 1)), eng::Color(0.3f, 0.6f, 0.9f, 1));
}

}  // namespace
