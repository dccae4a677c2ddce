#pragma once
// The street's surfaces, painted by code at start-up: sand with ripples and grain, planks with
// grain and nails (bare and under weathered paint), stone, plaster, roof shingles, wood, metal,
// the barrel's staves and hoops, the cactus's ribs. Each picture repeats without a seam and is
// the same, byte for byte, for the same seed. Only a viewer makes them: without a window there
// is no texture at all (the headless game draws nothing).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/MeshRenderer.h"

namespace eng {
class Texture;
}

namespace content {

enum class Surface {
    Sand,
    Planks,
    PaintRed,
    PaintTeal,
    PaintCream,
    PaintOchre,
    Stone,
    Plaster,
    Shingles,
    Wood,
    Metal,
    Barrel,
    Cactus,
    Rock,
    Count
};

// A surface's picture: size x size RGBA8, rows from the top; alpha masks the material's gloss
// and metal (see eng::Material).
std::vector<uint8_t> SurfacePixels(Surface s, uint32_t seed, int size);

// The surface's texture, made once on first use while a window is open; null without one.
std::shared_ptr<const eng::Texture> SurfaceTexture(Surface s);

// A material of the surface: its texture `perMetre` times a metre, its roughness and metal, a tint.
eng::Material SurfaceMaterial(Surface s, float perMetre = 1.f, eng::Color tint = eng::Color::White());

// The bonus level's bottles (0 green, 1 brown, 2 blue): the glass's colour, and a material of
// glossy glass with a matt paper label round its belly.
eng::Color BottleGlass(int kind);
eng::Material BottleMaterial(int kind);

}  // namespace content
