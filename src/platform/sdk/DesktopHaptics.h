#pragma once
// Haptics on a desktop. A computer has no haptic engine of the kind the pulses are made for,
// and a pulse must not fall back to anything else (a game controller's rumble, the plain
// vibration): here a pulse does nothing, and what the player feels of a shot or a hit is what
// the screen shows. The first pulse says so once in the log. The plain vibration is the device
// vibration of the application layer.
#include "platform/sdk/Haptics.h"

namespace eng::sdk {

class DesktopHaptics : public HapticsService {
public:
    void Pulse(HapticKind kind) override;
    void Vibrate() override;

    // Pulses asked for so far.
    int pulses() const { return pulses_; }

private:
    int pulses_ = 0;
};

}  // namespace eng::sdk
