// The JavaScript inside EM_JS and EM_ASM would be laid out as C++ and break, so this file keeps
// its own layout.
// clang-format off
#include "platform/sdk/WebHaptics.h"

#include <emscripten/emscripten.h>

#include <memory>

#include "platform/app/Application.h"
#include "platform/app/PlatformVibration.h"
#include "platform/log/Log.h"
#include "platform/sdk/PlatformHaptics.h"

// The browser's vibration call, where the device has one (phones; not under node). True if
// it was there.
EM_JS(int, duel_web_vibrate, (int ms), {
    if (typeof navigator === 'undefined' || typeof navigator.vibrate !== 'function') return 0;
    try { navigator.vibrate(ms); } catch (e) {}
    return 1;
});

namespace eng::sdk {

namespace {

// A pulse is short; the heavier the kind, the longer.
int PulseMs(HapticKind kind) {
    switch (kind) {
        case HapticKind::Selection: return 10;
        case HapticKind::LightImpact: return 15;
        case HapticKind::MediumImpact: return 25;
        case HapticKind::HeavyImpact: return 40;
        case HapticKind::Success: return 30;
        case HapticKind::Warning: return 45;
        case HapticKind::Failure: return 60;
    }
    return 20;
}

constexpr int kVibrateMs = 400;

}  // namespace

void WebHaptics::Pulse(HapticKind kind) {
    const bool vibrated = duel_web_vibrate(PulseMs(kind)) != 0;
    if (pulses_++ != 0) return;
    if (vibrated) {
        Log::Info("Haptics: pulses through the browser's vibration call (web, no rumble device)");
    } else {
        // As on the desktop: nothing to pulse with.
        Log::Info("Haptics: no haptics device on this machine; pulses are silent");
    }
}

void WebHaptics::Vibrate() { Device::Vibrate(); }

std::unique_ptr<HapticsService> MakePlatformHaptics() { return std::make_unique<WebHaptics>(); }

}  // namespace eng::sdk

namespace eng {

void PlatformVibrate() {
    if (duel_web_vibrate(sdk::kVibrateMs) != 0) return;
    static bool logged = false;
    if (logged) return;
    logged = true;
    Log::Info("Vibration (web, no vibration call in this browser)");
}

}  // namespace eng
// clang-format on
