#include "platform/sdk/DesktopHaptics.h"

#include "platform/app/Application.h"
#include "platform/log/Log.h"

namespace eng::sdk {

void DesktopHaptics::Pulse(HapticKind) {
    if (pulses_++ == 0) Log::Info("Haptics: no haptics device on this machine; pulses are silent");
}

void DesktopHaptics::Vibrate() { Device::Vibrate(); }

}  // namespace eng::sdk
