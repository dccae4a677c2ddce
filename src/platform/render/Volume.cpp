/*
 * Evaluates colour curves on the processor. Apply passes each channel through one curve, then uses
 * the hue and saturation of the result to look up how far the colour moves towards or away from
 * its luma.
 */
#include "platform/render/Volume.h"

#include <algorithm>
#include <cmath>

namespace eng {

float Curve::Evaluate(float x, float fallback) const {
    if (keys.empty()) return fallback;
    if (x <= keys.front().x) return keys.front().y;
    if (x >= keys.back().x) return keys.back().y;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Vec2 a = keys[i - 1], b = keys[i];
        // Keys sharing an x would divide by zero, so the later key's y is taken.
        if (x <= b.x) return b.x > a.x ? Lerp(a.y, b.y, (x - a.x) / (b.x - a.x)) : b.y;
    }
    return keys.back().y;
}

namespace {

// Hue, saturation, value of an RGB colour (all 0..1).
Vec3 ToHsv(const Color& c) {
    const float mx = std::max({c.r, c.g, c.b});
    const float mn = std::min({c.r, c.g, c.b});
    const float d = mx - mn;
    float h = 0.f;
    if (d > 0.f) {
        // Adding 6 keeps reds that lean to blue positive: -0.5 becomes 5.5, a hue of about 0.92.
        if (mx == c.r)
            h = std::fmod((c.g - c.b) / d + 6.f, 6.f);
        else if (mx == c.g)
            h = (c.b - c.r) / d + 2.f;
        else
            h = (c.r - c.g) / d + 4.f;
        h /= 6.f;
    }
    return {h, mx > 0.f ? d / mx : 0.f, mx};
}

}  // namespace

Color ColorCurves::Apply(const Color& in) const {
    // Passing the input as fallback leaves a channel unchanged when the curve has no keys.
    Color c{master.Evaluate(in.r, in.r), master.Evaluate(in.g, in.g), master.Evaluate(in.b, in.b), in.a};
    const Vec3 hsv = ToHsv(c);
    const float factor = hueVsSat.Evaluate(hsv.x, 1.f) * satVsSat.Evaluate(hsv.y, 1.f);
    // Scale the distance from the colour's luma, which keeps brightness while changing saturation.
    const float luma = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    return {luma + (c.r - luma) * factor, luma + (c.g - luma) * factor, luma + (c.b - luma) * factor, c.a};
}

}  // namespace eng
