/*
 * Holds the one implementation of each outside service and creates a default on first request.
 * Setters and Reset only change the stored owners, so a default is built again when a getter next
 * finds its slot empty.
 */
#include "platform/sdk/Services.h"

#include "platform/sdk/DesktopAttribution.h"
#include "platform/sdk/DesktopSocial.h"
#include "platform/sdk/PlatformHaptics.h"

namespace eng::sdk {
namespace {

struct Installed {
    std::unique_ptr<SocialService> social;
    std::unique_ptr<AttributionService> attribution;
    std::unique_ptr<HapticsService> haptics;
};

// A function-local static is built on first use, so other static initializers can call in safely.
Installed& S() {
    static Installed s;
    return s;
}

}  // namespace

SocialService& Services::Social() {
    auto& p = S().social;
    if (!p) p = std::make_unique<DesktopSocial>();
    return *p;
}

AttributionService& Services::Attribution() {
    auto& p = S().attribution;
    if (!p) p = std::make_unique<DesktopAttribution>();
    return *p;
}

HapticsService& Services::Haptics() {
    auto& p = S().haptics;
    if (!p) p = MakePlatformHaptics();
    return *p;
}

// The previous service is destroyed here, so references obtained earlier from the getter must not
// be used afterwards.
void Services::SetSocial(std::unique_ptr<SocialService> service) { S().social = std::move(service); }
void Services::SetAttribution(std::unique_ptr<AttributionService> service) { S().attribution = std::move(service); }
void Services::SetHaptics(std::unique_ptr<HapticsService> service) { S().haptics = std::move(service); }

void Services::Reset() { S() = Installed{}; }

}  // namespace eng::sdk
