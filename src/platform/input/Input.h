#pragma once
// Pointer input: the primary pointer (mouse button 0 or the first touch) and the screen size.
// The window feeds real events; tests and bots script them. Events queued between frames take
// effect at the start of the next frame.
#include <algorithm>
#include <cstdint>

#include "platform/math/Math.h"

namespace eng {

// Strips along the screen's edges, in pixels.
struct ScreenInsets {
    float left = 0.f, right = 0.f, bottom = 0.f, top = 0.f;
    friend bool operator==(const ScreenInsets&, const ScreenInsets&) = default;
};

struct Screen {
    static inline int width = 540;
    static inline int height = 960;
    // What the display itself hides (a camera cutout, rounded corners), as the platform reports.
    static inline ScreenInsets cutout{};
    // What the platform's own overlays take while they are up (the ad banner's strip).
    static inline ScreenInsets reserved{};
    static void SetSize(int w, int h) {
        width = w;
        height = h;
    }
    // The screen less the cutout and the reserved strips: x0, y0, x1, y1 from the bottom left.
    static void SafeArea(float& x0, float& y0, float& x1, float& y1) {
        x0 = std::max(cutout.left, reserved.left);
        y0 = std::max(cutout.bottom, reserved.bottom);
        x1 = std::max(x0, static_cast<float>(width) - std::max(cutout.right, reserved.right));
        y1 = std::max(y0, static_cast<float>(height) - std::max(cutout.top, reserved.top));
    }
};

class Input {
public:
    // True only in the frame in which the pointer went down.
    static bool GetMouseButtonDown(int button = 0);
    static bool GetMouseButton(int button = 0);
    static bool GetMouseButtonUp(int button = 0);
    // Pixels from the bottom left of the screen.
    static Vec3 mousePosition();

    // Event feed (window or script), applied at the next frame start.
    static void PushPointerDown(float x, float y);
    static void PushPointerUp(float x, float y);
    static void PushPointerMove(float x, float y);
    // A full tap: down in the next frame, up in the one after.
    static void ScriptTap(float x, float y);
    // A tap planned ahead for bots and tests: down in frame `frame` (Time::frameCount, after
    // events queued before it), up in the frame after.
    static void ScriptTapAtFrame(uint64_t frame, float x, float y);
    // Planned or queued events not yet applied.
    static bool HasPendingEvents();

    // Engine side.
    static void BeginFrame();
    static void Reset();
};

}  // namespace eng
