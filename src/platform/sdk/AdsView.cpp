/*
 * Paints the ad state that a service reports and keeps none of its own, so each call reads the
 * banner and the overlay afresh. The opaque full-screen backdrop comes after the banner and covers
 * it; panel, title, countdown and close control then go on top in that order.
 */
#include "platform/sdk/AdsView.h"

#include <algorithm>
#include <string>

#include "platform/sdk/Ads.h"

namespace eng::sdk {

void DrawAds(const AdMediationService& ads, OverlayPainter& painter, float W, float H) {
    if (auto banner = ads.Banner()) {
        const auto& r = banner->rect;
        painter.FillRect(r.x, r.y, r.x + r.width, r.y + r.height, banner->background);
        // Weighted brightness picks a readable ink: a pure green strip gives 0.59 and dark text, a
        // pure blue one 0.11 and white text.
        const float lum = banner->background.r * 0.3f + banner->background.g * 0.59f + banner->background.b * 0.11f;
        const Color ink = lum > 0.5f ? Color(0.1f, 0.1f, 0.1f, 1.f) : Color::White();
        // The text follows the strip's height but stays at 10 or more: height 50 gives 22.5,
        // height 20 would give 9 and is raised to 10.
        painter.Label("Ad", r.x, r.y, r.width, r.height, std::max(10.f, r.height * 0.45f), ink);
    }
    if (const AdOverlayView* o = ads.Overlay()) {
        painter.FillRect(0.f, 0.f, W, H, Color(0.07f, 0.08f, 0.11f, 1.f));
        painter.FillRect(W * 0.08f, H * 0.3f, W * 0.92f, H * 0.7f, Color(0.18f, 0.2f, 0.27f, 1.f));
        const std::string_view title = o->title.empty() ? std::string_view("Advertisement") : std::string_view(o->title);
        painter.Label(title, W * 0.1f, H * 0.45f, W * 0.8f, H * 0.2f, 34.f, Color::White());
        if (o->countdown > 0) {
            // A few digits: no allocation.
            const std::string countdown = std::to_string(o->countdown);
            painter.Label(countdown, W - 90.f, H - 80.f, 70.f, 60.f, 30.f, Color(0.85f, 0.85f, 0.85f, 1.f));
        }
        // Independent of the countdown: the service alone decides when the control shows.
        if (o->closeVisible) {
            const auto& b = o->closeButton;
            painter.FillRect(b.x, b.y, b.x + b.width, b.y + b.height, Color(0.85f, 0.85f, 0.88f, 1.f));
            painter.Label("X", b.x, b.y, b.width, b.height, std::max(12.f, b.height * 0.6f), Color(0.1f, 0.1f, 0.12f, 1.f));
        }
    }
}

void DrawLiveAds(OverlayPainter& painter, float width, float height) { DrawAds(Ads::Service(), painter, width, height); }

}  // namespace eng::sdk
