#pragma once
// The aim marker. It wanders by itself from one aim point to the next, and the player's tap
// fires wherever it is. Targets start among the first rows and, target after target, are held
// to rows further down the list. Lives on a screen-overlay image: its position is a screen
// position in pixels, z the depth of the aim point in front of the camera. When the screen
// changes shape (a turned phone, a resized window) those pixels mean other places: the marker
// and its target are carried over through the world points they stood for.
#include <cstdint>

#include "account/ShootSpots.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/object/Ref.h"
#include "platform/sequence/Sequence.h"
#include "platform/ui/Image.h"

namespace eng {
class Camera;
}

namespace game {

class Crosshair : public eng::Component {
public:
    static constexpr float kSpeed = 350.f;

    // Screen pixels per second of scaled time; 0 while paused.
    float Speed = kSpeed;
    eng::Ref<eng::Image> CrosshairImage;
    eng::Vec3 NewPosition{0.f};
    bool Started = false;
    // Lowest row the next target may come from.
    int32_t Positions = 0;
    ShootSpots CurrentShootSpots;

    void SetShootSpots(const ShootSpots& spots);
    // Brings the crosshair up over its first target and starts it wandering.
    void Show();
    // Freezes the crosshair for 0.1 s of scaled time.
    void PauseCrosshair();
    void SetCrosshairColor(eng::Color color);

    // The crosshair's screen position (x, y in pixels, z depth).
    eng::Vec3 position() const;

    void Awake() override;
    void Update() override;

private:
    void SetStartPosition();
    void SetNewPosition();
    eng::Sequence Pause();
    // Screen point of aim point `index` of row `row`; false if the scene has no such point.
    bool ScreenPointOf(int row, int index, eng::Vec3& out) const;
    // The camera's picture of the world changed since the last frame (screen size or field of view).
    bool ViewChanged(const eng::Camera& camera) const;
    void RememberView(const eng::Camera& camera, const eng::Vec3& screenPoint);

    // What the marker and its target stood over at the end of the last frame, and the view
    // that mapped them.
    bool remembered_ = false;
    int viewW_ = 0, viewH_ = 0;
    float viewFov_ = 0.f;
    eng::Vec3 markerWorld_{0.f}, targetWorld_{0.f};
};

}  // namespace game
