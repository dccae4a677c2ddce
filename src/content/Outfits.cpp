/*
 * Holds two fixed tables of eight outfits, one for the enemies and one for the player, and paints
 * an outfit into a 256 x 256 RGBA picture. The tables carry shapes and flags as well as colours,
 * but the painter reads just the colours and the two cloth patterns. OutfitPixels walks the
 * pixels, finds the cell under each and picks its colour, through Shade or Cloth where the surface
 * has a texture. Colour goes into the first three bytes and gloss into the fourth, so alpha here
 * is not opacity. Painting keeps nothing between calls: outfit and seed decide the result.
 */
#include "content/Outfits.h"

#include <algorithm>
#include <cmath>

#include "content/Noise.h"

namespace content {

namespace {

using eng::Color;
using noise::Fbm;
using noise::Unit;

// Fills in the alpha the tables leave out. Being constexpr, it can build the shared tones below at
// compile time.
constexpr Color C(float r, float g, float b) { return Color(r, g, b, 1.f); }

// Skin tones, hair and leather shared by several outfits.
constexpr Color kFair = C(0.96f, 0.78f, 0.64f), kTan = C(0.86f, 0.62f, 0.45f), kBrown = C(0.62f, 0.42f, 0.28f),
                kDeep = C(0.44f, 0.29f, 0.2f), kPale = C(0.93f, 0.86f, 0.8f);
// Even the black keeps all its channels above 0, which matters because Shade multiplies: a channel
// at 0 would stay 0 and the strands would not show in it.
constexpr Color kBlackHair = C(0.1f, 0.08f, 0.07f), kBrownHair = C(0.35f, 0.2f, 0.1f), kGinger = C(0.75f, 0.36f, 0.14f),
                kGrey = C(0.72f, 0.7f, 0.68f), kBlond = C(0.92f, 0.76f, 0.4f);
// kGold already has red at 1, so where the metal's noise lifts the factor above 1, red stays at
// 255 while green and blue still brighten.
constexpr Color kSaddle = C(0.5f, 0.3f, 0.16f), kDarkLeather = C(0.2f, 0.13f, 0.09f), kGold = C(1.f, 0.8f, 0.3f),
                kSilver = C(0.85f, 0.87f, 0.9f);

}  // namespace

// name, shirt, shirt2, pattern, pants, skin, hair, hat, band, leather, metal, over, over colour, over2, over pattern,
// hat, whiskers, scarf, scarf colour, star, bandolier, gloves
const std::array<Outfit, 8>& EnemyOutfits() {
    // Entries are filled by position, in the order of Outfit's fields. Many neighbours share a
    // type, so two swapped colours or flags still compile and only the look goes wrong. Black
    // stands in where a part is absent: the scarf colour when scarf is false, the over colours
    // with Over::None, hat and band with a Headscarf. Those cells are painted all the same. No
    // enemy has the star.
    static const std::array<Outfit, 8> outfits = {{
        {"Outlaw",
         C(0.3f, 0.3f, 0.34f),
         C(0.2f, 0.2f, 0.24f),
         Pattern::Stripes,
         C(0.16f, 0.15f, 0.17f),
         kTan,
         kBlackHair,
         C(0.12f, 0.1f, 0.1f),
         C(0.5f, 0.1f, 0.08f),
         kDarkLeather,
         kSilver,
         Over::Vest,
         C(0.42f, 0.26f, 0.14f),
         C(0.3f, 0.18f, 0.1f),
         Pattern::Plain,
         Hat::FlatBrim,
         Whiskers::Mask,
         true,
         C(0.82f, 0.12f, 0.1f),
         false,
         false,
         true},
        {"Bandito",
         C(0.95f, 0.92f, 0.84f),
         C(0.9f, 0.86f, 0.76f),
         Pattern::Plain,
         C(0.36f, 0.24f, 0.16f),
         kBrown,
         kBlackHair,
         C(0.9f, 0.74f, 0.42f),
         C(0.7f, 0.16f, 0.12f),
         kSaddle,
         kSilver,
         Over::Poncho,
         C(0.86f, 0.2f, 0.14f),
         C(0.98f, 0.76f, 0.2f),
         Pattern::Stripes,
         Hat::Sombrero,
         Whiskers::BigMoustache,
         false,
         C(0.f, 0.f, 0.f),
         false,
         true,
         false},
        {"Gambler",
         C(0.95f, 0.95f, 0.95f),
         C(0.7f, 0.72f, 0.8f),
         Pattern::Stripes,
         C(0.22f, 0.22f, 0.26f),
         kFair,
         kBrownHair,
         C(0.1f, 0.1f, 0.12f),
         C(0.55f, 0.3f, 0.7f),
         kDarkLeather,
         kGold,
         Over::Vest,
         C(0.45f, 0.2f, 0.55f),
         C(0.3f, 0.12f, 0.38f),
         Pattern::Checks,
         Hat::FlatBrim,
         Whiskers::Moustache,
         false,
         C(0.f, 0.f, 0.f),
         false,
         false,
         false},
        {"Undertaker",
         C(0.42f, 0.42f, 0.44f),
         C(0.34f, 0.34f, 0.36f),
         Pattern::Plain,
         C(0.1f, 0.1f, 0.11f),
         kPale,
         kGrey,
         C(0.07f, 0.07f, 0.08f),
         C(0.25f, 0.25f, 0.27f),
         kDarkLeather,
         kSilver,
         Over::LongCoat,
         C(0.12f, 0.12f, 0.14f),
         C(0.06f, 0.06f, 0.07f),
         Pattern::Plain,
         Hat::TopHat,
         Whiskers::None,
         false,
         C(0.f, 0.f, 0.f),
         false,
         false,
         true},
        {"Desperado",
         C(0.6f, 0.2f, 0.16f),
         C(0.42f, 0.12f, 0.1f),
         Pattern::Checks,
         C(0.28f, 0.24f, 0.2f),
         kTan,
         kGinger,
         C(0.32f, 0.22f, 0.14f),
         C(0.12f, 0.1f, 0.08f),
         kSaddle,
         kSilver,
         Over::LongCoat,
         C(0.72f, 0.58f, 0.4f),
         C(0.6f, 0.46f, 0.3f),
         Pattern::Plain,
         Hat::Stetson,
         Whiskers::Beard,
         true,
         C(0.15f, 0.15f, 0.16f),
         false,
         true,
         true},
        {"Prospector",
         C(0.75f, 0.16f, 0.14f),
         C(0.2f, 0.1f, 0.1f),
         Pattern::Checks,
         C(0.28f, 0.36f, 0.55f),
         kFair,
         kGrey,
         C(0.45f, 0.34f, 0.22f),
         C(0.3f, 0.22f, 0.14f),
         kSaddle,
         kGold,
         Over::None,
         C(0.f, 0.f, 0.f),
         C(0.f, 0.f, 0.f),
         Pattern::Plain,
         Hat::Bowler,
         Whiskers::Beard,
         false,
         C(0.f, 0.f, 0.f),
         false,
         false,
         false},
        {"Rustler",
         C(0.3f, 0.5f, 0.75f),
         C(0.22f, 0.4f, 0.62f),
         Pattern::Plain,
         C(0.4f, 0.3f, 0.2f),
         kDeep,
         kBlackHair,
         C(0.f, 0.f, 0.f),
         C(0.f, 0.f, 0.f),
         kSaddle,
         kSilver,
         Over::Vest,
         C(0.35f, 0.22f, 0.12f),
         C(0.25f, 0.15f, 0.08f),
         Pattern::Plain,
         Hat::Headscarf,
         Whiskers::Moustache,
         true,
         C(0.95f, 0.45f, 0.12f),
         false,
         false,
         false},
        {"Bounty Hunter",
         C(0.55f, 0.5f, 0.36f),
         C(0.45f, 0.4f, 0.3f),
         Pattern::Plain,
         C(0.2f, 0.17f, 0.14f),
         kTan,
         kBrownHair,
         C(0.22f, 0.16f, 0.11f),
         C(0.6f, 0.55f, 0.45f),
         kDarkLeather,
         kSilver,
         Over::Poncho,
         C(0.36f, 0.3f, 0.22f),
         C(0.22f, 0.2f, 0.16f),
         Pattern::Checks,
         Hat::Cowboy,
         Whiskers::Beard,
         false,
         C(0.f, 0.f, 0.f),
         false,
         true,
         true},
    }};
    // The table is a local static, so the reference stays valid after the call and callers need no
    // copy. Reordering the entries changes which outfit an index gives.
    return outfits;
}

// The player's table follows the same field order and the same use of black as the enemies' one.
// Here the star belongs to the Sheriff and the Marshal, and no entry has the bandolier, which
// three enemies wear.
const std::array<Outfit, 8>& PlayerOutfits() {
    static const std::array<Outfit, 8> outfits = {{
        {"Ranger",
         C(0.2f, 0.45f, 0.85f),
         C(0.16f, 0.36f, 0.7f),
         Pattern::Plain,
         C(0.3f, 0.24f, 0.2f),
         kFair,
         kBrownHair,
         C(0.78f, 0.58f, 0.34f),
         C(0.36f, 0.2f, 0.1f),
         kSaddle,
         kSilver,
         Over::None,
         C(0.f, 0.f, 0.f),
         C(0.f, 0.f, 0.f),
         Pattern::Plain,
         Hat::Cowboy,
         Whiskers::None,
         true,
         C(1.f, 0.78f, 0.16f),
         false,
         false,
         false},
        {"Sheriff",
         C(0.94f, 0.9f, 0.8f),
         C(0.78f, 0.7f, 0.56f),
         Pattern::Stripes,
         C(0.24f, 0.22f, 0.26f),
         kTan,
         kBrownHair,
         C(0.95f, 0.93f, 0.88f),
         C(0.2f, 0.16f, 0.14f),
         kSaddle,
         kGold,
         Over::Vest,
         C(0.16f, 0.14f, 0.14f),
         C(0.1f, 0.08f, 0.08f),
         Pattern::Plain,
         Hat::Cowboy,
         Whiskers::Moustache,
         false,
         C(0.f, 0.f, 0.f),
         true,
         false,
         false},
        {"Marshal",
         C(0.85f, 0.85f, 0.88f),
         C(0.7f, 0.7f, 0.74f),
         Pattern::Plain,
         C(0.18f, 0.18f, 0.22f),
         kBrown,
         kBlackHair,
         C(0.1f, 0.1f, 0.12f),
         C(0.75f, 0.6f, 0.3f),
         kDarkLeather,
         kSilver,
         Over::LongCoat,
         C(0.14f, 0.2f, 0.38f),
         C(0.1f, 0.14f, 0.28f),
         Pattern::Plain,
         Hat::Stetson,
         Whiskers::Beard,
         false,
         C(0.f, 0.f, 0.f),
         true,
         false,
         true},
        {"Cavalry",
         C(0.9f, 0.88f, 0.8f),
         C(0.8f, 0.78f, 0.7f),
         Pattern::Plain,
         C(0.3f, 0.42f, 0.66f),
         kFair,
         kBlond,
         C(0.12f, 0.18f, 0.4f),
         C(0.98f, 0.8f, 0.2f),
         kDarkLeather,
         kGold,
         Over::Jacket,
         C(0.14f, 0.22f, 0.5f),
         C(0.98f, 0.8f, 0.2f),
         Pattern::Plain,
         Hat::Cap,
         Whiskers::Moustache,
         true,
         C(1.f, 0.82f, 0.2f),
         false,
         false,
         true},
        {"Vaquero",
         C(0.98f, 0.97f, 0.94f),
         C(0.9f, 0.88f, 0.84f),
         Pattern::Plain,
         C(0.12f, 0.12f, 0.14f),
         kBrown,
         kBlackHair,
         C(0.14f, 0.12f, 0.12f),
         C(0.85f, 0.87f, 0.9f),
         kDarkLeather,
         kSilver,
         Over::Jacket,
         C(0.78f, 0.12f, 0.16f),
         C(0.85f, 0.87f, 0.9f),
         Pattern::Plain,
         Hat::Sombrero,
         Whiskers::Moustache,
         false,
         C(0.f, 0.f, 0.f),
         false,
         false,
         false},
        {"Drifter",
         C(0.85f, 0.8f, 0.68f),
         C(0.7f, 0.64f, 0.5f),
         Pattern::Plain,
         C(0.3f, 0.26f, 0.22f),
         kTan,
         kGinger,
         C(0.4f, 0.26f, 0.16f),
         C(0.2f, 0.14f, 0.1f),
         kSaddle,
         kSilver,
         Over::Poncho,
         C(0.22f, 0.55f, 0.4f),
         C(0.95f, 0.88f, 0.7f),
         Pattern::Stripes,
         Hat::FlatBrim,
         Whiskers::Beard,
         false,
         C(0.f, 0.f, 0.f),
         false,
         false,
         false},
        {"Dandy",
         C(0.96f, 0.96f, 0.98f),
         C(0.55f, 0.75f, 0.9f),
         Pattern::Stripes,
         C(0.5f, 0.5f, 0.56f),
         kFair,
         kBlond,
         C(0.55f, 0.55f, 0.6f),
         C(0.12f, 0.12f, 0.14f),
         kDarkLeather,
         kGold,
         Over::Vest,
         C(0.1f, 0.55f, 0.55f),
         C(0.06f, 0.36f, 0.38f),
         Pattern::Checks,
         Hat::TopHat,
         Whiskers::BigMoustache,
         false,
         C(0.f, 0.f, 0.f),
         false,
         false,
         true},
        {"Kid",
         C(1.f, 0.8f, 0.16f),
         C(0.95f, 0.95f, 0.92f),
         Pattern::Stripes,
         C(0.26f, 0.34f, 0.56f),
         kDeep,
         kBlackHair,
         C(0.f, 0.f, 0.f),
         C(0.f, 0.f, 0.f),
         kSaddle,
         kSilver,
         Over::None,
         C(0.f, 0.f, 0.f),
         C(0.f, 0.f, 0.f),
         Pattern::Plain,
         Hat::Headscarf,
         Whiskers::None,
         true,
         C(0.85f, 0.14f, 0.16f),
         false,
         false,
         false},
    }};
    return outfits;
}

namespace {

// The cell size must stay a quarter of the picture's: the index below counts four cells to a row,
// and 256 / 64 = 4. A cell of 32 would give column numbers up to 7 and mix up the rows.
constexpr int kSize = 256, kCellPx = 64;

// Scales brightness and keeps the hue. The result may exceed 1, as with 0.98 * 1.12 = 1.098 on a
// white cloth's thread line, and is cut back when the bytes are written.
Color Shade(Color c, float k) { return Color(c.r * k, c.g * k, c.b * k, 1.f); }

// The cloth of a cell: a woven grain, then the pattern in the outfit's two colours.
Color Cloth(Color a, Color b, Pattern p, int x, int y, uint32_t seed) {
    // Plain cloth stays with this colour, so the second colour matters to the cloth just for
    // stripes and checks.
    Color c = a;
    switch (p) {
        case Pattern::Plain: break;
        // The cell is not a whole number of stripe pairs wide (64 is 5 * 12 + 4), so its last
        // stripe, x from 60 to 63, is 4 pixels of the first colour.
        case Pattern::Stripes: c = (x / 6) % 2 == 0 ? a : b; break;
        case Pattern::Checks: {
            const bool u = (x / 8) % 2 == 0, v = (y / 8) % 2 == 0;
            // Both bands even gives b, one even gives the average, none gives a, as where two dyed
            // threads cross in woven cloth. For example (3, 3) is b, (11, 3) the average and (11,
            // 11) a.
            c = u && v ? b : (u || v ? Color((a.r + b.r) * 0.5f, (a.g + b.g) * 0.5f, (a.b + b.b) * 0.5f, 1.f) : a);
            // Lines fall on 3, 11, 19 and so on, inside the bands and not on their borders. A
            // crossing is brightened once, not twice, as one test covers both directions.
            if (x % 8 == 3 || y % 8 == 3) c = Shade(c, 1.12f);  // the thread lines of a plaid
            break;
        }
    }
    // Neighbouring pixels alternate 3 percent lighter and darker. The two factors average 1, so
    // the grain fades in smaller mipmaps without changing the cloth's brightness.
    const float weave = (x + y) % 2 == 0 ? 1.03f : 0.97f;
    // Broad, soft light and dark. A noise value of 0.5 gives 0.9 + 0.08 = 0.98, which the weave
    // turns into about 1.01 or 0.95.
    const float fold = 0.9f + 0.16f * Fbm(static_cast<float>(x) / kCellPx, static_cast<float>(y) / kCellPx, 2, 3, seed);
    return Shade(c, weave * fold);
}

}  // namespace

// Takes the cells in plain row order, y outside and x inside, and computes each pixel from its own
// position and the seed. The order of the loops therefore has no effect on the picture.
std::vector<uint8_t> OutfitPixels(const Outfit& o, uint32_t seed) {
    // 256 * 256 * 4 = 262,144 bytes. The loops overwrite them all, alpha included.
    std::vector<uint8_t> px(static_cast<std::size_t>(kSize) * kSize * 4, 255);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Cells count from left to right, then by rows, so the constants in namespace cell are
            // places in the picture. Pixel (200, 10) gives 0 * 4 + 3 = 3, the hat; changing a
            // constant moves that surface, and meshes that point at the old cell would show
            // another one.
            const int cellIndex = (y / kCellPx) * 4 + x / kCellPx;
            const int cx = x % kCellPx, cy = y % kCellPx;
            // Position inside the cell, from 0 to 63/64. It restarts in each cell, so a surface
            // looks the same wherever its cell stands.
            const float u = static_cast<float>(cx) / kCellPx, v = static_cast<float>(cy) / kCellPx;
            // Uses the position in the whole picture, not in the cell, and gives one value per
            // pixel. The trousers alone add it to their shade.
            const float grain = Unit(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed);
            Color c = Color::White();
            float gloss = 0.f;  // alpha: 0 matt, 0.5 the material's sheen, 1 metal
            switch (cellIndex) {
                case cell::kShirt: c = Cloth(o.shirt, o.shirt2, o.shirtPattern, cx, cy, seed + 1); break;
                case cell::kPants:
                    // The fourfold v makes the noise change faster down than across, which gives
                    // short streaks lying along u. With noise and grain both at 0.5 the factor is
                    // 0.9 + 0.07 + 0.02 = 0.99.
                    c = Shade(o.pants, 0.9f + 0.14f * Fbm(u, v * 4.f, 2, 3, seed + 2) + 0.04f * grain);  // denim's twill
                    break;
                case cell::kSkin:
                case cell::kCheek: {
                    c = Shade(o.skin, 0.97f + 0.05f * Fbm(u, v, 4, 2, seed + 3));
                    // Reddens by holding back green and blue more than by raising red. Before the
                    // noise, kFair goes from 0.96, 0.78, 0.64 to about 0.98, 0.67, 0.54, so the
                    // blush follows the outfit's own skin tone.
                    if (cellIndex == cell::kCheek) c = Color(c.r * 1.02f, c.g * 0.86f, c.b * 0.84f, 1.f);
                    gloss = 0.22f;
                    break;
                }
                case cell::kHat: c = Shade(o.hat, 0.88f + 0.18f * Fbm(u, v, 4, 3, seed + 4)); break;
                case cell::kHatBand: c = o.hatBand; break;
                case cell::kLeather: {
                    const float crease = Fbm(u, v, 5, 4, seed + 5);
                    c = Shade(o.leather, 0.78f + 0.35f * crease);
                    // The band is narrow, 0.485 to 0.515, and widening it thickens the lines. At
                    // 0.5 the factor falls from 0.955 to about 0.72.
                    if (std::abs(crease - 0.5f) < 0.015f) c = Shade(c, 0.75f);
                    gloss = 0.5f;
                    break;
                }
                case cell::kMetal:
                    c = Shade(o.metal, 0.9f + 0.15f * Fbm(u, v * 3.f, 3, 2, seed + 6));
                    gloss = 1.f;
                    break;
                case cell::kOver: c = Cloth(o.overColour, o.over2, o.overPattern, cx, cy, seed + 7); break;
                // This cell shows the second colour flat, whatever the pattern. So over2 counts
                // even for a Plain garment: the Cavalry jacket is blue and its yellow appears here
                // alone.
                case cell::kOver2: c = o.over2; break;
                case cell::kScarf: {
                    c = o.scarfColour;
                    // White polka dots, as a neckerchief has.
                    const int dx = cx % 12 - 6, dy = (cy + (cx / 12) % 2 * 6) % 12 - 6;
                    // The squared distance is at most 4, a radius of 2 pixels. The first column
                    // has its centres at cy 6, 18 and so on, the next one at 0, 12 and so on.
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
                    // Stretching u and not v makes the noise change faster across than down, so it
                    // reads as strands running along v.
                    c = Shade(o.hair, 0.85f + 0.25f * Fbm(u * 4.f, v, 2, 2, seed + 8));
                    gloss = 0.3f;
                    break;
                case cell::kLips: c = C(0.55f, 0.24f, 0.2f); break;
                case cell::kSole: c = C(0.16f, 0.12f, 0.1f); break;
                default: break;
            }
            uint8_t* p = &px[(static_cast<std::size_t>(y) * kSize + x) * 4];
            p[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.f, 1.f) * 255.f));
            p[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.f, 1.f) * 255.f));
            p[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.f, 1.f) * 255.f));
            // Gloss needs no clamp, as the cases set it between 0 and 1. The sheen of 0.5 is
            // stored as 128 and the skin's 0.22 as 56; cloth stays at 0.
            p[3] = static_cast<uint8_t>(std::lround(gloss * 255.f));
        }
    return px;
}

}  // namespace content
