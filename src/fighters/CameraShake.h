#pragma once
// Jolts the camera it sits on for a short while (the player being hit), then puts it back
// exactly where the shake started.
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/object/Ref.h"
#include "platform/object/Transform.h"

namespace game {

class CameraShake : public eng::Component {
public:
    bool shaketrue = false;  // a shake is running; may be set in the scene

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    // Starts or restarts a shake around the camera's current local position.
    void ShakeCamera(float _shakeDuration, float _shakeAmount);

    float shakeDurationLeft() const { return shakeDuration; }
    const eng::Vec3& restPosition() const { return originalPos; }

private:
    eng::Ref<eng::Transform> camTransform;
    float shakeDuration = 0.f;
    float shakeAmount = 0.7f;
    float decreaseFactor = 1.0f;
    eng::Vec3 originalPos{0.f};
};

}  // namespace game
