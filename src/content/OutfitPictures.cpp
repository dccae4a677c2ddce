// An outfit's picture: 4 x 4 cells of its surfaces (cloth in its pattern, leather, metal, skin,
// hair, the eyes' white and dark...), each cell filled whole so the mipmaps keep to their cell.
#include <algorithm>
#include <cmath>

#include "content/Noise.h"
#include "content/Outfits.h"

namespace content {

namespace {

using eng::Color;
using noise::Fbm;
using noise::Unit;

// Opaque colour from three channels. The alpha of 1 never reaches the picture, since OutfitPixels
// writes the gloss there.
constexpr Color C(float r, float g, float b) { return Color(r, g, b, 1.f); }

}  // namespace

namespace {

constexpr int kSize = 256, kCellPx = 64;

// Sets alpha to 1 and clamps nothing, so a factor above 1 may push a channel past 1 until
// OutfitPixels clamps it on writing.
Color Shade(Color c, float k) { return Color(c.r * k, c.g * k, c.b * k, 1.f); }

// The cloth of a cell: a woven grain, then the pattern in the outfit's two colours.
Color Cloth(Color a, Color b, Pattern p, int x, int y, uint32_t seed) {
    Color c = a;
    switch (p) {
        case Pattern::Plain: break;
        // Bands of 6 pixels: x from 0 to 5 takes the first colour, 6 to 11 the second, and 12
        // starts over.
        case Pattern::Stripes: c = (x / 6) % 2 == 0 ? a : b; break;
        case Pattern::Checks: {
            const bool u = (x / 8) % 2 == 0, v = (y / 8) % 2 == 0;
            // Crossing bands of 8 pixels give three tones: (0, 0) takes b, (8, 0) the mean of
            // both, (8, 8) takes a. The pattern repeats every 16 pixels, so four repeats fill a
            // 64-pixel cell.
            c = u && v ? b : (u || v ? Color((a.r + b.r) * 0.5f, (a.g + b.g) * 0.5f, (a.b + b.b) * 0.5f, 1.f) : a);
            if (x % 8 == 3 || y % 8 == 3) c = Shade(c, 1.12f);  // the thread lines of a plaid
            break;
        }
    }
    const float weave = (x + y) % 2 == 0 ? 1.03f : 0.97f;
    const float fold = 0.9f + 0.16f * Fbm(static_cast<float>(x) / kCellPx, static_cast<float>(y) / kCellPx, 2, 3, seed);
    return Shade(c, weave * fold);
}

}  // namespace

// Visits each pixel once, finds the cell it lies in and lets that cell's case choose colour and
// gloss. It keeps no state between calls.
std::vector<uint8_t> OutfitPixels(const Outfit& o, uint32_t seed) {
    std::vector<uint8_t> px(static_cast<std::size_t>(kSize) * kSize * 4, 255);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Pixel (130, 70) gives 1 * 4 + 2 = 6, the kOver cell, at cx 2 and cy 6 inside it.
            const int cellIndex = (y / kCellPx) * 4 + x / kCellPx;
            const int cx = x % kCellPx, cy = y % kCellPx;
            const float u = static_cast<float>(cx) / kCellPx, v = static_cast<float>(cy) / kCellPx;
            const float grain = Unit(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed);
            Color c = Color::White();
            float gloss = 0.f;  // alpha: 0 matt, 0.5 the material's sheen, 1 metal
            switch (cellIndex) {
                // The materials that use Fbm add their own offsets to the seed; with one seed for
                // both, shirt and overgarment would show the same folds.
                case cell::kShirt: c = Cloth(o.shirt, o.shirt2, o.shirtPattern, cx, cy, seed + 1); break;
                case cell::kPants:
                    c = Shade(o.pants, 0.9f + 0.14f * Fbm(u, v * 4.f, 2, 3, seed + 2) + 0.04f * grain);  // denim's twill
                    break;
                case cell::kSkin:
                case cell::kCheek: {
                    // Skin and cheek share this noise and its seed, so the cheek differs by its
                    // tint alone.
                    c = Shade(o.skin, 0.97f + 0.05f * Fbm(u, v, 4, 2, seed + 3));
                    if (cellIndex == cell::kCheek) c = Color(c.r * 1.02f, c.g * 0.86f, c.b * 0.84f, 1.f);
                    gloss = 0.22f;
                    break;
                }
                case cell::kHat: c = Shade(o.hat, 0.88f + 0.18f * Fbm(u, v, 4, 3, seed + 4)); break;
                case cell::kHatBand: c = o.hatBand; break;
                case cell::kLeather: {
                    const float crease = Fbm(u, v, 5, 4, seed + 5);
                    c = Shade(o.leather, 0.78f + 0.35f * crease);
                    // Noise values close to 0.5 lie along thin winding lines, which are darkened
                    // by a quarter to look like creases.
                    if (std::abs(crease - 0.5f) < 0.015f) c = Shade(c, 0.75f);
                    gloss = 0.5f;
                    break;
                }
                case cell::kMetal:
                    c = Shade(o.metal, 0.9f + 0.15f * Fbm(u, v * 3.f, 3, 2, seed + 6));
                    gloss = 1.f;
                    break;
                case cell::kOver: c = Cloth(o.overColour, o.over2, o.overPattern, cx, cy, seed + 7); break;
                case cell::kOver2: c = o.over2; break;
                case cell::kScarf: {
                    c = o.scarfColour;
                    // White polka dots, as a neckerchief has.
                    const int dx = cx % 12 - 6, dy = (cy + (cx / 12) % 2 * 6) % 12 - 6;
                    // A dot is the 13 pixels within two steps of its centre. Odd columns of 12
                    // pixels shift by 6, so the dots are staggered.
                    if (dx * dx + dy * dy < 5) c = C(0.95f, 0.93f, 0.88f);
                    break;
                }
                case cell::kEyeWhite:
                    c = C(0.97f, 0.96f, 0.93f);
                    gloss = 0.5f;
                    break;
                case cell::kEyeDark:
                    c = C(0.1f, 0.07f, 0.06f);
                    gloss = 0.5f;
                    break;
                case cell::kHair:
                    c = Shade(o.hair, 0.85f + 0.25f * Fbm(u * 4.f, v, 2, 2, seed + 8));
                    gloss = 0.3f;
                    break;
                case cell::kLips: c = C(0.55f, 0.24f, 0.2f); break;
                case cell::kSole: c = C(0.16f, 0.12f, 0.1f); break;
                default: break;
            }
            uint8_t* p = &px[(static_cast<std::size_t>(y) * kSize + x) * 4];
            // The clamp must come before the cast: 1.03 would round to 263 and wrap to 7, a dark
            // speck in a bright cloth.
            p[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.f, 1.f) * 255.f));
            p[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.f, 1.f) * 255.f));
            p[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.f, 1.f) * 255.f));
            p[3] = static_cast<uint8_t>(std::lround(gloss * 255.f));
        }
    return px;
}

}  // namespace content
