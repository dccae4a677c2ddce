/*
 * Checks that the camera's conversions between world and screen agree with each other, with the
 * matrices and with known points, and how the main camera is chosen. The fixture loads a scene
 * with one tagged camera on a 1080 by 1920 screen, and the tests change its placement, field of
 * view or switches. Screen points carry pixels in x and y, counted from the bottom left, and the
 * depth along the view direction in z, which is what makes the way back to the world possible.
 */
#include <gtest/gtest.h>

#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Screen.h"

using namespace eng;

namespace {

struct CameraTest : ::testing::Test {
    void SetUp() override {
        Engine::Reset();
        Screen::SetSize(1080, 1920);
        SceneManager::RegisterScene("Cam", [this](Scene& s) {
            GameObject& go = s.CreateGameObject("Main Camera");
            go.SetTag("MainCamera");
            // The builder runs inside LoadScene, so cam is set when SetUp returns.
            cam = &go.AddComponent<Camera>();
        });
        SceneManager::LoadScene("Cam");
    }
    void TearDown() override { Engine::Reset(); }
    Camera* cam = nullptr;
};

void ExpectNear(const Vec3& a, const Vec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraTest, LooksAlongPlusZWithPlusXToTheRightAndPlusYUp) {
    cam->fieldOfView = 60.f;
    const float depth = 10.f;
    // The field of view is the full vertical angle, so half of it, 30 degrees, reaches the top
    // edge: 10 x tan 30 = 5.77 units. The width follows from the aspect, 5.77 x 1080 / 1920 =
    // 3.25.
    const float halfH = depth * std::tan(glm::radians(30.f));
    const float halfW = halfH * 1080.f / 1920.f;
    ExpectNear(cam->WorldToScreenPoint({0, 0, depth}), {540, 960, depth}, 1e-2f);
    ExpectNear(cam->WorldToScreenPoint({0, halfH, depth}), {540, 1920, depth}, 1e-2f);  // top edge
    ExpectNear(cam->WorldToScreenPoint({halfW, 0, depth}), {1080, 960, depth}, 1e-2f);  // right edge
    ExpectNear(cam->WorldToScreenPoint({-halfW, -halfH, depth}), {0, 0, depth}, 1e-2f);
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0.f);  // behind the camera
}

// One camera setup for the round trip: position, Euler angles in degrees, vertical field of view
// in degrees and screen size in pixels.
struct Placement {
    Vec3 position;
    Vec3 euler;
    float fov;
    int width, height;
};

TEST_F(CameraTest, WorldToScreenAndBackAtThatDepthRoundTrips) {
    const Placement placements[] = {
        {{0, 0, 0}, {0, 0, 0}, 60.f, 1080, 1920},
        {{0, 1.6f, -4}, {10, 0, 0}, 30.f, 1080, 2340},
        {{3, 2, 1}, {-20, 135, 5}, 37.04f, 1536, 2048},
        {{-1, 0.5f, 8}, {0, 180, 0}, 90.f, 540, 960},
    };
    const Vec3 points[] = {{0, 1, 5}, {2, -1, 12}, {-3, 4, 20}, {0.5f, 1.7f, 0.9f}};
    for (const Placement& p : placements) {
        Screen::SetSize(p.width, p.height);
        cam->transform().SetPosition(p.position);
        cam->transform().SetEulerAngles(p.euler);
        cam->fieldOfView = p.fov;
        for (const Vec3& w : points) {
            const Vec3 screen = cam->WorldToScreenPoint(w);
            // Points that do not lie beyond the near plane are skipped for that placement, as the
            // camera does not see them.
            if (screen.z <= cam->nearClipPlane) continue;
            SCOPED_TRACE(testing::Message() << "fov " << p.fov << " point " << w.x << "," << w.y << "," << w.z);
            ExpectNear(cam->ScreenToWorldPoint(screen), w, 1e-3f);
            // The ray through that screen point passes through the world point.
            const Ray ray = cam->ScreenPointToRay(screen);
            // The dot product is the distance along the ray at which it passes closest to w; if
            // the point there is w itself, the ray goes through it. This needs a direction of unit
            // length.
            const Vec3 along = ray.GetPoint(glm::dot(w - ray.origin, ray.direction));
            ExpectNear(along, w, 1e-3f);
            // The ray starts on the near plane, not at the camera's position.
            EXPECT_NEAR(cam->WorldToScreenPoint(ray.origin).z, cam->nearClipPlane, 1e-4f);
        }
    }
}

TEST_F(CameraTest, MatricesForTheRendererAgreeWithTheConversions) {
    cam->transform().SetPosition({1, 2, -3});
    cam->transform().SetEulerAngles({15, -30, 0});
    cam->fieldOfView = 45.f;
    const Vec3 w(0.5f, 1.f, 6.f);
    const Vec4 clip = cam->projectionMatrix() * cam->worldToCameraMatrix() * Vec4(w, 1.f);
    const Vec3 screen = cam->WorldToScreenPoint(w);
    // Dividing by w gives -1 to 1 across the screen; adding 1, halving and multiplying by the size
    // turns that into pixels.
    EXPECT_NEAR((clip.x / clip.w + 1.f) * 0.5f * 1080.f, screen.x, 1e-2f);
    EXPECT_NEAR((clip.y / clip.w + 1.f) * 0.5f * 1920.f, screen.y, 1e-2f);
    EXPECT_NEAR(clip.w, screen.z, 1e-4f);  // depth along the view direction
    // Near and far planes map to -1 and 1.
    const Vec3 f = cam->transform().forward();
    // A point straight ahead at the near distance: after the division its depth must be -1.
    const Vec4 n =
        cam->projectionMatrix() * cam->worldToCameraMatrix() * Vec4(cam->transform().position() + f * cam->nearClipPlane, 1.f);
    EXPECT_NEAR(n.z / n.w, -1.f, 1e-4f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCameraAndNoOtherOne) {
    Scene& s = *SceneManager::ActiveScene();
    // An untagged camera beside the tagged one.
    Camera& other = s.CreateGameObject("Other").AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr) << "an untagged camera never stands in";
    cam->SetEnabled(true);
    cam->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    // The first camera's object is still hidden here, so a newly made tagged camera takes over.
    Camera& second = s.CreateGameObject("Second").AddComponent<Camera>();
    second.gameObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), &second);
    // Now the tagged cameras are hidden or switched off while the untagged one is on, and the
    // answer must still be null.
    second.SetEnabled(false);
    other.SetEnabled(true);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
