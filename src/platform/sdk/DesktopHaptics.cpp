#include "platform/sdk/DesktopHaptics.h"

#include <SDL.h>

#include <string>

#include "platform/app/Application.h"
#include "platform/log/Log.h"

namespace eng::sdk {

DesktopHaptics::~DesktopHaptics() {
    if (device_ != nullptr) SDL_HapticClose(device_);
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

bool DesktopHaptics::Open() {
    if (tried_) return device_ != nullptr;
    tried_ = true;
    // Only where the window code brought SDL up: headless runs never touch devices.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    if (SDL_WasInit(SDL_INIT_HAPTIC) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return false;
        subsystemStarted_ = true;
    }
    if (SDL_NumHaptics() <= 0) return false;
    SDL_Haptic* haptic = SDL_HapticOpen(0);
    if (haptic == nullptr) return false;
    if (SDL_HapticRumbleSupported(haptic) != SDL_TRUE || SDL_HapticRumbleInit(haptic) != 0) {
        SDL_HapticClose(haptic);
        return false;
    }
    device_ = haptic;
    Log::Info(std::string("Haptics: rumble on ") + (SDL_HapticName(0) != nullptr ? SDL_HapticName(0) : "device 0"));
    return true;
}

void DesktopHaptics::Rumble(float strength, unsigned milliseconds) {
    if (Open()) SDL_HapticRumblePlay(device_, strength, milliseconds);
}

void DesktopHaptics::Pulse(HapticKind kind) {
    switch (kind) {
        case HapticKind::Selection: Rumble(0.2f, 10); break;
        case HapticKind::LightImpact: Rumble(0.3f, 20); break;
        case HapticKind::MediumImpact:
        case HapticKind::Success: Rumble(0.5f, 30); break;
        case HapticKind::Warning: Rumble(0.6f, 40); break;
        case HapticKind::HeavyImpact: Rumble(0.8f, 40); break;
        case HapticKind::Failure: Rumble(0.8f, 60); break;
    }
}

void DesktopHaptics::Vibrate() { Device::Vibrate(); }

}  // namespace eng::sdk
