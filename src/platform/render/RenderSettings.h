#pragma once
// The look of the world around the scene: one directional light, ambient light, the sky
// gradient, the ground plane and distance fog. Content sets it; the renderer only reads it.
#include "platform/math/Math.h"

namespace eng {

struct RenderSettings {
    // The direction the light travels (from the sun towards the ground), world space.
    Vec3 lightDirection = glm::normalize(Vec3(0.35f, -1.f, 0.55f));
    Color lightColor{1.f, 0.97f, 0.9f, 1.f};
    float lightIntensity = 0.75f;
    Color ambient{0.42f, 0.44f, 0.5f, 1.f};

    Color skyTop{0.33f, 0.56f, 0.86f, 1.f};
    Color skyHorizon{0.82f, 0.88f, 0.94f, 1.f};

    bool drawGround = true;
    float groundHeight = 0.f;
    float groundSize = 600.f;
    Color groundColor{0.56f, 0.5f, 0.4f, 1.f};

    // Linear fog towards the horizon colour, in metres from the camera; fogEnd <= fogStart is off.
    float fogStart = 60.f;
    float fogEnd = 250.f;

    // The sun's shadows (high quality): one shadow map fitted to the main view up to this far,
    // of this many texels a side. In low quality, and within reach of the ground in both, the
    // renderer darkens the ground under what stands on it (contact and blob shadows).
    bool shadows = true;
    float shadowDistance = 40.f;
    int shadowMapSize = 2048;

    // Without the sky, the camera's background colour (or this one, without a camera) shows.
    bool drawSky = true;
    Color background{0.2f, 0.2f, 0.25f, 1.f};

    // Lighting factor of a face, for tests and tools that reason about the lit colour.
    float Diffuse(Vec3 normal) const {
        const float d = glm::dot(glm::normalize(normal), -glm::normalize(lightDirection));
        return d > 0.f ? d : 0.f;
    }
};

}  // namespace eng
