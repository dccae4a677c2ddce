#pragma once
// Drives the post-processing volume: the red flash (with a camera shake) when the player is
// hit, and the greyscale picture during slow motion.
#include <cstdint>
#include <memory>

#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/object/Ref.h"

namespace eng {
class Camera;
class Volume;
class VolumeProfile;
class ColorCurves;
class ColorAdjustments;
}  // namespace eng

namespace game {

class PPSEffects : public eng::Component {
public:
    // The volume on the same object and the two overrides of its profile; taken on waking.
    eng::Ref<eng::Volume> Volume;
    eng::ColorCurves* GreyScale = nullptr;
    eng::ColorAdjustments* ColorAdjust = nullptr;
    // The tint at the start of a flash (scene).
    eng::Color RedColor = eng::Color(1.f, 0.f, 0.f, 1.f);

    static constexpr float kFlashSeconds = 0.35f;
    static constexpr float kShakeSeconds = 0.35f;
    static constexpr float kShakeAmount = 0.35f;

    void Awake() override;

    void ToggleGreyscale(bool toggle);
    // Red at once, back to white over 0.35 s of game time (a new hit starts again from red),
    // and a shake of `camera` (the game manager's main camera), which carries the CameraShake.
    void PlayerHitEffect(eng::Camera* camera);

private:
    std::shared_ptr<eng::VolumeProfile> profile_;  // keeps the overrides alive
    uint32_t flashes_ = 0;
};

}  // namespace game
