#pragma once
// The screen the game draws on: its size in pixels, what the display hides (a cutout) and what
// the platform's own overlays take (the ad banner's strip), and the safe area left between them.
// The window back end sets the size; the ads set the reserved strip; input, the interface, the
// cameras and the renderer read it. Readers compare with what they last laid out, at the start
// of each frame, so a resize reaches everyone in the same frame without a notification.
#include <algorithm>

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

}  // namespace eng
