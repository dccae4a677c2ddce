#include "platform/sdk/WebHaptics.h"

#include <memory>

#include "platform/app/Application.h"
#include "platform/log/Log.h"
#include "platform/sdk/PlatformHaptics.h"

namespace eng::sdk {

void WebHaptics::Pulse(HapticKind) {
    // As on the desktop, until the page reaches the browser's vibration call.
    if (pulses_++ == 0) Log::Info("Haptics: no haptics device on this machine; pulses are silent");
}

void WebHaptics::Vibrate() { Device::Vibrate(); }

std::unique_ptr<HapticsService> MakePlatformHaptics() { return std::make_unique<WebHaptics>(); }

void PlatformVibrate() {
    static bool logged = false;
    if (logged) return;
    logged = true;
    Log::Info("Vibration (web, no vibration yet)");
}

}  // namespace eng::sdk
