/*
 * Places and paints the pause cover and answers whether a point hits its button. Painting and hit
 * test both go through LayPauseCover, so the button is pressed where it is seen as long as both
 * get the same screen size.
 */
#include "content/PauseCover.h"

#include <algorithm>

#include "platform/app/Pause.h"
#include "platform/screen/Screen.h"
#include "platform/ui/CanvasScaler.h"

namespace content {

namespace {

const eng::Vec2 kReference{540.f, 960.f};

}  // namespace

// With k = 1 on 540 x 960, the title spans y 490 to 592 and the button x 130 to 410, y 370 to 450.
// The lower limits keep text and button usable on small screens: the button stays 44 pixels high
// once k falls below 0.55.
CoverLayout LayPauseCover(float w, float h) {
    // The interface's own factor (the column keeps 540 units of width where the screen is wider).
    const float k = eng::CanvasScaler::ScaleFactor(w, h, kReference, eng::CanvasScaler::ScreenMatchMode::Expand, 0.f);
    const float column = std::min(w, kReference.x * k);
    const float cx = w * 0.5f, cy = h * 0.5f;
    CoverLayout l;
    l.titleSize = std::max(20.f, 34.f * k);
    l.buttonSize = std::max(18.f, 30.f * k);
    const float titleW = column * 0.86f;
    l.title = {cx - titleW * 0.5f, cy + 10.f * k, cx + titleW * 0.5f, cy + 10.f * k + l.titleSize * 3.f};
    const eng::Vec2 button{std::min(column * 0.6f, 280.f * k), std::max(44.f, 80.f * k)};
    l.button = {cx - button.x * 0.5f, cy - 30.f * k - button.y, cx + button.x * 0.5f, cy - 30.f * k};
    return l;
}

void DrawPauseCover(eng::OverlayPainter& painter, float w, float h) {
    const eng::PauseCover cover = eng::Pause::Cover();
    if (cover == eng::PauseCover::None) return;
    const CoverLayout l = LayPauseCover(w, h);
    // Opaque enough to say the game stands still, light enough to show where it stands.
    painter.FillRect(0.f, 0.f, w, h, eng::Color(0.03f, 0.04f, 0.07f, 0.82f));
    const eng::Color gold(1.f, 0.82f, 0.2f, 1.f);
    const eng::Color ink = cover == eng::PauseCover::OtherTab ? eng::Color::White() : gold;
    const CoverRect& t = l.title;
    // Label takes a corner and a size, where FillRect takes two corners.
    painter.Label(eng::Pause::Title(cover), t.x0, t.y0, t.x1 - t.x0, t.y1 - t.y0, l.titleSize, ink);
    if (cover == eng::PauseCover::OtherTab) {
        const CoverRect& b = l.button;
        painter.FillRect(b.x0, b.y0, b.x1, b.y1, gold);
        painter.Label(eng::Pause::kPlayHere, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0, l.buttonSize,
                      eng::Color(0.1f, 0.08f, 0.05f, 1.f));
    }
}

void RegisterPauseCover() {
    // Lays the cover out afresh at each call, so a resized screen needs no new registration.
    eng::Pause::SetPlayHereButton([](eng::Vec2 p) {
        return LayPauseCover(static_cast<float>(eng::Screen::width), static_cast<float>(eng::Screen::height)).button.Contains(p);
    });
}

}  // namespace content
