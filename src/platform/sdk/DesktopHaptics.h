#pragma once
// Haptics on a desktop: pulses rumble the first haptic device the system offers (windowed runs
// only), else nothing; the plain vibration is the device vibration of the application layer.
#include "platform/sdk/Haptics.h"

struct _SDL_Haptic;

namespace eng::sdk {

class DesktopHaptics : public HapticsService {
public:
    DesktopHaptics() = default;
    ~DesktopHaptics() override;
    DesktopHaptics(const DesktopHaptics&) = delete;
    DesktopHaptics& operator=(const DesktopHaptics&) = delete;

    void Pulse(HapticKind kind) override;
    void Vibrate() override;

private:
    // Opens the device on first use; false when there is none.
    bool Open();
    void Rumble(float strength, unsigned milliseconds);

    bool tried_ = false;
    bool subsystemStarted_ = false;
    _SDL_Haptic* device_ = nullptr;
};

}  // namespace eng::sdk
