#pragma once
// Haptics in the web build: pulses and the plain vibration go to the browser's vibration call
// where the device has one; elsewhere (a desktop browser, node) a pulse does nothing and the
// first says so in the desktop's words, and the plain vibration is logged once.
#include "platform/sdk/Haptics.h"

namespace eng::sdk {

class WebHaptics : public HapticsService {
public:
    void Pulse(HapticKind kind) override;
    void Vibrate() override;

    // Pulses asked for so far.
    int pulses() const { return pulses_; }

private:
    int pulses_ = 0;
};

}  // namespace eng::sdk
