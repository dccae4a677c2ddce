#include "fighters/PerfectFOV.h"

#include <cmath>

#include "platform/camera/Camera.h"
#include "platform/log/Log.h"
#include "platform/screen/Screen.h"

namespace game {

namespace {
constexpr float kDeg2Rad = 0.017453292f;
constexpr float kRad2Deg = 57.29578f;
}  // namespace

float PerfectFOV::VerticalFOVtoHorizontalFOV(float verticalFOV, float aspectRatio) {
    return 2.f * std::atan(std::tan(verticalFOV * kDeg2Rad * 0.5f) * aspectRatio) * kRad2Deg;
}

float PerfectFOV::HorizontalFOVtoVerticalFOV(float horizontalFOV, float aspectRatio) {
    return 2.f * std::atan(std::tan(horizontalFOV * kDeg2Rad * 0.5f) / aspectRatio) * kRad2Deg;
}

void PerfectFOV::Update() {
    // Same size, same shape: nothing to fit.
    if (eng::Screen::width != fittedW_ || eng::Screen::height != fittedH_) UpdateFOV();
}

void PerfectFOV::UpdateFOV() {
    // Tried for this size, camera or not: a missing camera is told once, not every frame.
    fittedW_ = eng::Screen::width;
    fittedH_ = eng::Screen::height;
    eng::Camera* cam = eng::Camera::main();
    if (cam == nullptr) {
        eng::Log::Error("PerfectFOV: no camera of the scene is tagged \"MainCamera\"");
        return;
    }
    if (eng::Screen::height <= 0) return;
    const float a = static_cast<float>(eng::Screen::width) / static_cast<float>(eng::Screen::height);
    if (a < targetAspectRatio) {
        // Narrower than designed: keep the designed width in view.
        targetHorizontalFieldOfView_ = VerticalFOVtoHorizontalFOV(targetVerticalFieldOfView, targetAspectRatio);
        cam->fieldOfView = HorizontalFOVtoVerticalFOV(targetHorizontalFieldOfView_, a);
    } else {
        cam->fieldOfView = targetVerticalFieldOfView;
    }
}

}  // namespace game
