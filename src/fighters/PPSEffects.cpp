/*
 * Switches greyscale on the volume's profile and answers a hit with a colour flash and a camera
 * shake. Awake looks up the overrides that the other two methods change, so it has to run before
 * them. Each effect checks its own override, so a profile lacking one still gets the other.
 */
#include "fighters/PPSEffects.h"

#include "fighters/CameraShake.h"
#include "platform/camera/Camera.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/render/Volume.h"
#include "platform/tween/Tween.h"

namespace game {

void PPSEffects::Awake() {
    Volume = gameObject().GetComponent<eng::Volume>();
    if (Volume == nullptr || !Volume->profile) {
        eng::Log::Error("PPSEffects: no post-processing volume with a profile on its object");
        return;
    }
    profile_ = Volume->profile;
    profile_->TryGet(GreyScale);
    profile_->TryGet(ColorAdjust);
    if (GreyScale == nullptr || ColorAdjust == nullptr) {
        eng::Log::Error("PPSEffects: the volume's profile lacks its colour curves or colour adjustments");
    }
}

void PPSEffects::ToggleGreyscale(bool toggle) {
    if (GreyScale != nullptr) GreyScale->active = toggle;
}

void PPSEffects::PlayerHitEffect(eng::Camera* camera) {
    if (ColorAdjust != nullptr) {
        ColorAdjust->colorFilter = RedColor;
        // Each flash tweens its own colour. Only the newest one writes the filter, which is
        // what running them in the order they began gives, whatever order the tween slots are in.
        const uint32_t flash = ++flashes_;
        eng::ColorAdjustments* filter = ColorAdjust;
        eng::Tween::Colour(
            this, [start = RedColor] { return start; },
            [this, flash, filter](eng::Color c) {
                // After a second hit 0.1 s into the first flash, flashes_ is 2. The first tween
                // still holds 1 and stops writing, while the second fades from red over its full
                // time.
                if (flash == flashes_) filter->colorFilter = c;
            },
            eng::Color::White(), kFlashSeconds);
    }
    // Looked up apart from the colour override, so the camera still shakes when the flash cannot
    // be shown.
    CameraShake* shake = camera != nullptr ? camera->gameObject().GetComponent<CameraShake>() : nullptr;
    if (shake == nullptr) {
        eng::Log::Error("PPSEffects: the main camera has no CameraShake");
        return;
    }
    shake->ShakeCamera(kShakeSeconds, kShakeAmount);
}

}  // namespace game
