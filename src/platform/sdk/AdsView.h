#pragma once
// How the ads look on screen: the banner in its strip and the full-screen ad with its title,
// countdown and close control, drawn over everything through the renderer's overlay.
//
//     renderer.SetOverlay(eng::sdk::DrawLiveAds);
#include "platform/overlay/OverlayPainter.h"

namespace eng::sdk {

class AdMediationService;

// Draws a service's banner, then its full-screen ad when one is up, on a width x height screen.
void DrawAds(const AdMediationService& ads, OverlayPainter& painter, float width, float height);
// The same for the live service (Ads::Service()); make the service before the first frame.
void DrawLiveAds(OverlayPainter& painter, float width, float height);

}  // namespace eng::sdk
