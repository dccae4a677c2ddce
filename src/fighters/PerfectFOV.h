#pragma once
// Fits the main camera's vertical field of view to the screen, so that a phone taller than the
// design shape still shows the full width of the duel; fits again when the screen's shape
// changes (a resized window, a turned device).
#include "platform/object/Component.h"

namespace game {

class PerfectFOV : public eng::Component {
public:
    float targetAspectRatio = 0.5625f;        // width over height the scene is designed for
    float targetVerticalFieldOfView = 30.0f;  // degrees, at that shape

    void Start() override { UpdateFOV(); }
    void Update() override;

    // Single precision throughout, with the single-precision degree/radian factors.
    static float VerticalFOVtoHorizontalFOV(float verticalFOV, float aspectRatio);
    static float HorizontalFOVtoVerticalFOV(float horizontalFOV, float aspectRatio);

    float targetHorizontalFieldOfView() const { return targetHorizontalFieldOfView_; }

private:
    void UpdateFOV();
    float targetHorizontalFieldOfView_ = 0.f;
    int fittedW_ = -1, fittedH_ = -1;
};

}  // namespace game
