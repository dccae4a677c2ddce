#pragma once
// The look of the world around the scene: the sun and the sky's light, the sky (gradient, sun
// disc, clouds), the ground plane, the haze and the shadows. Content sets it; the renderer only
// reads it.
#include <cmath>

#include "platform/math/Math.h"

namespace eng {

struct RenderSettings {
    // The light, in linear units (colours are authored as the screen shows them and lit in
    // linear light, then brought back through the tone curve): a warm sun, a hemisphere fill
    // from the cool sky above (`ambient`) to the warm bounce off the sand below, and a rim
    // where a surface turns away from the eye, which lifts the fighters off the street.
    // The direction the sunlight travels (from the sun towards the ground), world space.
    Vec3 lightDirection = glm::normalize(Vec3(0.35f, -1.f, 0.55f));
    Color lightColor{1.f, 0.85f, 0.66f, 1.f};
    float lightIntensity = 1.7f;
    Color ambient{0.34f, 0.42f, 0.58f, 1.f};
    Color groundBounce{0.46f, 0.34f, 0.22f, 1.f};
    Color rim{0.55f, 0.5f, 0.42f, 1.f};
    float exposure = 0.72f;
    // A few clouds in the sky.
    bool clouds = true;

    Color skyTop{0.33f, 0.56f, 0.86f, 1.f};
    Color skyHorizon{0.82f, 0.88f, 0.94f, 1.f};

    bool drawGround = true;
    float groundHeight = 0.f;
    float groundSize = 600.f;
    Color groundColor{0.56f, 0.5f, 0.4f, 1.f};

    // Haze towards the horizon colour, growing from fogStart to fogEnd metres from the camera;
    // fogEnd <= fogStart is off.
    float fogStart = 60.f;
    float fogEnd = 250.f;

    // The sun's shadows (high quality): one shadow map fitted to the main view up to this far,
    // of this many texels a side. In low quality, and within reach of the ground in both, the
    // renderer darkens the ground under what stands on it (contact and blob shadows).
    bool shadows = true;
    float shadowDistance = 40.f;
    int shadowMapSize = 1024;

    // Without the sky, the camera's background colour (or this one, without a camera) shows.
    bool drawSky = true;
    Color background{0.2f, 0.2f, 0.25f, 1.f};

    // What the haze fades a lit colour towards, in the linear light before the exposure (the
    // horizon's colour as the screen shows it, once through the tone curve).
    Color HazeLinear() const {
        const float k = 1.f / (exposure > 1e-3f ? exposure : 1e-3f);
        return {std::pow(skyHorizon.r, 2.2f) * k, std::pow(skyHorizon.g, 2.2f) * k, std::pow(skyHorizon.b, 2.2f) * k, 1.f};
    }

    // Lighting factor of a face, for tests and tools that reason about the lit colour.
    float Diffuse(Vec3 normal) const {
        const float d = glm::dot(glm::normalize(normal), -glm::normalize(lightDirection));
        return d > 0.f ? d : 0.f;
    }

    // The colour on screen of a lit surface of colour `albedo` facing `normal`, seen from
    // `toEye`, in the sun (`sun` = 1) or its shadow (0), before any haze and grading, with
    // `flash` the linear light the effects' short lights add there: what the mesh shader
    // computes, for tests and tools that reason about the picture. `low`: the low quality's
    // cheaper shader (gamma 2 in place of 2.2; no highlight in either here).
    Color Shade(const Color& albedo, Vec3 normal, Vec3 toEye, float sun = 1.f, Color flash = Color::Clear(),
                bool low = false) const {
        const Vec3 n = glm::normalize(normal);
        const float d = Diffuse(n) * sun;
        const float up = n.y * 0.5f + 0.5f;
        const float facing = glm::dot(n, glm::normalize(toEye));
        const float rimK = std::pow(1.f - (facing > 0.f ? facing : 0.f), 4.f);
        auto channel = [&](float a, float light, float sky, float ground, float rimC, float extra) {
            const float lit = std::pow(a > 0.f ? a : 0.f, low ? 2.f : 2.2f) *
                              (light * lightIntensity * d + ground + (sky - ground) * up + rimC * rimK + extra);
            return Display(lit * exposure, low);
        };
        return {channel(albedo.r, lightColor.r, ambient.r, groundBounce.r, rim.r, flash.r),
                channel(albedo.g, lightColor.g, ambient.g, groundBounce.g, rim.g, flash.g),
                channel(albedo.b, lightColor.b, ambient.b, groundBounce.b, rim.b, flash.b), albedo.a};
    }
    // The tone curve and sRGB (gamma 2 when `low`) of one linear channel.
    static float Display(float x, bool low = false) {
        x = x > 0.f ? x : 0.f;
        float y = (x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f);
        y = y < 0.f ? 0.f : (y > 1.f ? 1.f : y);
        return low ? std::sqrt(y) : std::pow(y, 1.f / 2.2f);
    }
};

}  // namespace eng
