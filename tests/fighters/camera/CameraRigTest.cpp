/*
 * Checks the two scripts on the main camera: one fits the field of view to the screen's shape, the
 * other jitters the camera for a set time and then puts it back. Build loads a scene with both on
 * one camera under a raised parent, and the tests step the engine frame by frame and read the
 * camera's lens and local position. A test that depends on the screen size sets it before Build.
 */
#include <gtest/gtest.h>

#include "fighters/CameraShake.h"
#include "fighters/PerfectFOV.h"
#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Screen.h"
#include "platform/time/Time.h"

using namespace eng;
using game::CameraShake;
using game::PerfectFOV;

namespace {

// Seeds the generator so that the jitter repeats, and sets the screen size back afterwards so that
// one test's shape does not reach the next.
struct RigTest : ::testing::Test {
    void SetUp() override {
        Engine::Reset();
        Random::InitState(1234);
    }
    void TearDown() override {
        Engine::Reset();
        Screen::SetSize(540, 960);
    }
    void Build() {
        SceneManager::RegisterScene("Rig", [this](Scene& s) {
            GameObject& rig = s.CreateGameObject("Rig");
            rig.transform().SetPosition({0, 10, 0});
            GameObject& go = s.CreateGameObject("Main Camera", &rig.transform());
            go.SetTag("MainCamera");
            // The parent's offset makes the world position (1, 12, 3) differ from the local one,
            // so a shake that mixed up the two spaces would show.
            go.transform().SetLocalPosition({1, 2, 3});
            cam = &go.AddComponent<Camera>();
            shake = &go.AddComponent<CameraShake>();
            fov = &go.AddComponent<PerfectFOV>();
        });
        SceneManager::LoadScene("Rig");
    }
    Camera* cam = nullptr;
    CameraShake* shake = nullptr;
    PerfectFOV* fov = nullptr;
};

struct FovCase {
    int width, height;
    float vertical;
};

// At 1080 x 1920 a vertical 30 degrees gives 2 * atan(tan(15) * 0.5625) = 17.14 across. Keeping
// that width at 1080 x 2340, where the ratio is 0.4615, needs 36.17 vertically. A wider screen
// keeps 30.
TEST_F(RigTest, FieldOfViewFitsTallerScreensAtStartAndAgainWhenTheShapeChanges) {
    const FovCase cases[] = {
        {1080, 1920, 30.f},    // the design shape
        {1080, 2340, 36.17f},  // taller: the width stays in view
        {1080, 2400, 37.04f},
        {1536, 2048, 30.f},  // wider than designed
    };
    for (const FovCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Engine::Reset();
        Screen::SetSize(c.width, c.height);
        Build();
        Engine::Step();
        EXPECT_NEAR(cam->fieldOfView, c.vertical, 0.005f);
        if (c.vertical != 30.f) {
            EXPECT_NEAR(fov->targetHorizontalFieldOfView(), 17.14f, 0.005f);
        }
        // A resize to the design shape fits again, and back.
        Screen::SetSize(1080, 1920);
        Engine::Step();
        EXPECT_NEAR(cam->fieldOfView, 30.f, 0.005f);
        Screen::SetSize(c.width, c.height);
        Engine::Step();
        EXPECT_NEAR(cam->fieldOfView, c.vertical, 0.005f);
    }
}

TEST_F(RigTest, FieldOfViewConversionsInvertEachOther) {
    for (float v : {10.f, 30.f, 60.f, 90.f}) {
        for (float r : {0.4615f, 0.5625f, 1.f, 1.7778f}) {
            const float h = PerfectFOV::VerticalFOVtoHorizontalFOV(v, r);
            // At a ratio of exactly 1 both sides must be false, so rounding may not push the
            // horizontal angle below the vertical one.
            EXPECT_EQ(h < v, r < 1.f);
            EXPECT_NEAR(PerfectFOV::HorizontalFOVtoVerticalFOV(h, r), v, 1e-3f);
        }
    }
}

TEST_F(RigTest, AShakeJitsAroundItsStartAndSnapsBackWhenItsTimeRunsOut) {
    Screen::SetSize(1080, 1920);
    Build();
    Engine::Step();
    const Vec3 rest(1, 2, 3);
    shake->ShakeCamera(0.35f, 0.35f);
    bool moved = false;
    for (int i = 0; i < 20; ++i) {  // a third of a second
        Engine::Step();
        const Vec3 p = cam->transform().localPosition();
        moved = moved || p != rest;
        EXPECT_LE(glm::length(p - rest), 0.35f + 1e-5f);
        EXPECT_TRUE(shake->shaketrue);
    }
    EXPECT_TRUE(moved);
    // 20 frames are 0.333 s and 23 are 0.383 s, one on each side of 0.35. The exact comparison
    // below needs the stored start to be put back, not the offsets subtracted again.
    Engine::RunFrames(3);  // 0.35 s have passed: back exactly where it started
    EXPECT_FALSE(shake->shaketrue);
    EXPECT_EQ(cam->transform().localPosition(), rest);
}

TEST_F(RigTest, ARestartedShakeRestsWhereTheCameraWasWhenItRestarted) {
    Build();
    Engine::Step();
    shake->ShakeCamera(0.35f, 0.35f);
    Engine::RunFrames(10);
    const Vec3 displaced = cam->transform().localPosition();
    ASSERT_NE(displaced, Vec3(1, 2, 3));
    // A call during a shake takes the displaced position as the new resting place, so the original
    // (1, 2, 3) is not restored.
    shake->ShakeCamera(0.35f, 0.35f);
    Engine::RunFrames(30);
    EXPECT_FALSE(shake->shaketrue);
    EXPECT_EQ(cam->transform().localPosition(), displaced);
}

TEST_F(RigTest, AShakeRunsOnScaledTime) {
    Build();
    Engine::Step();
    Time::timeScale = 0.f;
    shake->ShakeCamera(0.35f, 0.35f);
    Engine::RunFrames(60);
    EXPECT_EQ(cam->transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(shake->shakeDurationLeft(), 0.35f);
    Time::timeScale = 0.25f;  // slow motion: four times as many frames
    // 80 frames at quarter speed are 0.333 s of game time, still inside the shake; 12 more make
    // 0.383 s and end it.
    Engine::RunFrames(80);
    EXPECT_TRUE(shake->shaketrue);
    Engine::RunFrames(12);
    EXPECT_FALSE(shake->shaketrue);
    EXPECT_EQ(cam->transform().localPosition(), Vec3(1, 2, 3));
}

}  // namespace
