#pragma once
// The covers of eng::Pause, drawn over everything (the interface and the ads): a dark screen,
// the cover's words, and for "another tab" a PLAY HERE button. Laid out in a portrait column in
// the middle of the screen, in the interface's own scale, so the words keep their size on any
// shape.
#include "platform/math/Math.h"
#include "platform/overlay/OverlayPainter.h"

namespace content {

struct CoverRect {
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    bool Contains(eng::Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

struct CoverLayout {
    CoverRect title;                          // the words
    CoverRect button;                         // PLAY HERE (another tab only)
    float titleSize = 0.f, buttonSize = 0.f;  // label heights, pixels
};

// Where the cover's parts stand on a screen of width x height pixels.
CoverLayout LayPauseCover(float width, float height);
// Draws the cover that eng::Pause shows now, if any.
void DrawPauseCover(eng::OverlayPainter& painter, float width, float height);
// Tells eng::Pause where PLAY HERE stands (on the present screen).
void RegisterPauseCover();

}  // namespace content
