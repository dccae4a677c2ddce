#include "platform/sdk/DesktopHaptics.h"

#include <SDL.h>

#include <memory>

#include "platform/app/Application.h"
#include "platform/app/PlatformVibration.h"
#include "platform/log/Log.h"
#include "platform/sdk/PlatformHaptics.h"

namespace eng::sdk {

void DesktopHaptics::Pulse(HapticKind) {
    if (pulses_++ == 0) Log::Info("Haptics: no haptics device on this machine; pulses are silent");
}

void DesktopHaptics::Vibrate() { Device::Vibrate(); }

std::unique_ptr<HapticsService> MakePlatformHaptics() { return std::make_unique<DesktopHaptics>(); }

}  // namespace eng::sdk

namespace eng {

void PlatformVibrate() {
    // Only where the window code brought up controllers; headless runs never touch devices.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    // The controller stays open: closing it would cut the rumble short.
    static SDL_GameController* pad = nullptr;
    if (pad != nullptr && SDL_GameControllerGetAttached(pad) == SDL_FALSE) {
        SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    for (int i = 0; pad == nullptr && i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i)) pad = SDL_GameControllerOpen(i);
    }
    if (pad != nullptr) SDL_GameControllerRumble(pad, 0xFFFF, 0xFFFF, 400);
}

}  // namespace eng
