#pragma once
// Which implementation of each outside service the game talks to. The desktop ones are used
// unless the app or a test installs another.
#include <memory>

#include "platform/sdk/Attribution.h"
#include "platform/sdk/Haptics.h"
#include "platform/sdk/Social.h"

namespace eng::sdk {

class Services {
public:
    static SocialService& Social();
    static AttributionService& Attribution();
    static HapticsService& Haptics();

    // Replaces the implementation; null goes back to the desktop one.
    static void SetSocial(std::unique_ptr<SocialService> service);
    static void SetAttribution(std::unique_ptr<AttributionService> service);
    static void SetHaptics(std::unique_ptr<HapticsService> service);

    // Drops every installed implementation.
    static void Reset();
};

}  // namespace eng::sdk
