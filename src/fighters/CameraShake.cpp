/*
 * Shakes a transform by drifting it toward random points around a remembered rest position, and
 * sets it back once the time has run out. ShakeCamera arms the shake and Update carries it out.
 */
#include "fighters/CameraShake.h"

#include "platform/random/Random.h"
#include "platform/time/Time.h"

namespace game {

void CameraShake::Awake() { camTransform = &transform(); }

void CameraShake::OnEnable() { originalPos = camTransform->localPosition(); }

void CameraShake::ShakeCamera(float _shakeDuration, float _shakeAmount) {
    originalPos = camTransform->localPosition();
    shaketrue = true;
    shakeDuration = _shakeDuration;
    shakeAmount = _shakeAmount;
}

void CameraShake::Update() {
    if (!shaketrue) return;
    // Scaled time: slower in slow motion, frozen at time scale 0.
    const float dt = eng::Time::deltaTime;
    if (shakeDuration > 0.f) {
        const eng::Vec3 target = originalPos + eng::Random::insideUnitSphere() * shakeAmount;
        // Moves only part of the way each frame: a dt of 0.02 s covers 6% of the distance. The
        // clamp stops a long frame from overshooting.
        camTransform->SetLocalPosition(eng::Lerp(camTransform->localPosition(), target, eng::Clamp01(dt * 3.0f)));
        shakeDuration -= dt * decreaseFactor;
    } else {
        camTransform->SetLocalPosition(originalPos);
        shaketrue = false;
    }
}

}  // namespace game
