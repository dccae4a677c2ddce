/*
 * Converts points between world, viewport and screen, and keeps a list of the live cameras. Going
 * out, a point passes through the view and projection matrices and is then scaled to pixels.
 * Coming back, no matrix is inverted: the point is rebuilt from the field of view, the aspect and
 * its depth. Both ways carry the view depth in z, so the result of one can be fed to the other.
 */
#include "platform/camera/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Screen.h"

namespace eng {

namespace {
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> all;
    return all;
}
}  // namespace

Camera::Camera() { Registry().push_back(this); }

Camera::~Camera() {
    auto& all = Registry();
    // Erasing shifts the later cameras down, which keeps the creation order.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<Camera*>& Camera::All() { return Registry(); }

float Camera::aspect() const {
    const int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.f;
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : Screen::width; }
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height() : Screen::height; }

Mat4 Camera::worldToCameraMatrix() const {
    // Scale plays no part in what the camera sees.
    const Transform& t = transform();
    const Mat4 world = glm::translate(Mat4(1.f), t.position()) * glm::mat4_cast(t.rotation());
    return glm::inverse(world);
}

Mat4 Camera::projectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Vec4 view = worldToCameraMatrix() * Vec4(world, 1.f);
    const Vec4 clip = projectionMatrix() * view;
    // The projection puts the view depth in w, so a point level with the camera would divide by
    // zero. Behind the camera w is negative and x and y come out mirrored; callers can tell by z.
    const float w = clip.w != 0.f ? clip.w : 1e-20f;
    return {(clip.x / w + 1.f) * 0.5f, (clip.y / w + 1.f) * 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Vec3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
    const float ahead = viewport.z;
    // Half the height seen at that depth: at 60 degrees and depth 10 it is about 5.77, so viewport
    // y 0.75 lies 2.89 above the axis.
    const float halfH = HalfFovTan() * ahead;
    const float halfW = halfH * aspect();
    const Vec3 local((viewport.x * 2.f - 1.f) * halfW, (viewport.y * 2.f - 1.f) * halfH, ahead);
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

float Camera::HalfFovTan() const {
    // The cached angle starts as NaN, so the first call computes the tangent.
    if (!SameBits(tanFor_, fieldOfView)) {
        tan_ = std::tan(glm::radians(fieldOfView) * 0.5f);
        tanFor_ = fieldOfView;
    }
    return tan_;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    const float w = static_cast<float>(pixelWidth() > 0 ? pixelWidth() : 1);
    const float h = static_cast<float>(pixelHeight() > 0 ? pixelHeight() : 1);
    return ViewportToWorldPoint(Vec3(screen.x / w, screen.y / h, screen.z));
}

Ray Camera::ScreenPointToRay(const Vec3& screen) const {
    const Vec3 nearPoint = ScreenToWorldPoint(Vec3(screen.x, screen.y, nearClipPlane));
    // One unit deeper on the same line of sight; the difference is longer than 1 away from the
    // picture's centre.
    const Vec3 farPoint = ScreenToWorldPoint(Vec3(screen.x, screen.y, nearClipPlane + 1.f));
    return Ray(nearPoint, farPoint - nearPoint);
}

Camera* Camera::main() {
    for (Camera* c : FindObjectsOfType<Camera>()) {
        if (c->enabled() && !c->targetTexture && c->gameObject().CompareTag("MainCamera")) return c;
    }
    return nullptr;
}

}  // namespace eng
