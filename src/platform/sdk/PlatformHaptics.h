#pragma once
// What the build's platform offers for haptics. Each platform links exactly one definition:
// the desktop's (SDL rumble, DesktopHaptics.cpp) or the web page's (WebHaptics.cpp).
#include <memory>

#include "platform/sdk/Haptics.h"

namespace eng::sdk {

// The haptics service a build uses unless one is installed (Services::SetHaptics).
std::unique_ptr<HapticsService> MakePlatformHaptics();

}  // namespace eng::sdk
