#pragma once
// Haptic pulses of the haptics library, and the device's plain vibration.
namespace eng::sdk {

enum class HapticKind {
    Selection,
    Success,
    Warning,
    Failure,
    LightImpact,
    MediumImpact,
    HeavyImpact,
};

const char* ToString(HapticKind kind);

class HapticsService {
public:
    virtual ~HapticsService() = default;
    // One short pulse of the given kind; no fallback to the plain vibration.
    virtual void Pulse(HapticKind kind) = 0;
    // The device's plain vibration.
    virtual void Vibrate() = 0;
};

}  // namespace eng::sdk
