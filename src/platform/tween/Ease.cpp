/*
 * Maps a progress t from 0 to 1 onto a curve that also starts at 0 and ends at 1; t is not
 * clamped, so keeping it in range is up to the caller.
 */
#include "platform/tween/Ease.h"

#include <cmath>

namespace eng {

float Evaluate(Ease ease, float t) {
    constexpr float kPi = 3.14159265358979f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return -t * (t - 2.f);
        // Both halves give 0.5 at t = 0.5, so the curve has no jump there.
        case Ease::InOutQuad: return t < 0.5f ? 2.f * t * t : -1.f + (4.f - 2.f * t) * t;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float u = t - 1.f;
            return u * u * u + 1.f;
        }
        case Ease::InOutCubic: return t < 0.5f ? 4.f * t * t * t : 1.f + 4.f * (t - 1.f) * (t - 1.f) * (t - 1.f);
        case Ease::InSine: return 1.f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine: return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1.f);
        // Rises past 1 before settling: t = 0.5 gives about 1.088.
        case Ease::OutBack: {
            constexpr float s = 1.70158f;
            const float u = t - 1.f;
            return u * u * ((s + 1.f) * u + s) + 1.f;
        }
    }
    return t;
}

}  // namespace eng
