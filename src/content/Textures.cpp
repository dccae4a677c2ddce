/*
 * Paints the street's surfaces and the bottles pixel by pixel, and wraps the pictures in
 * materials. SurfaceMaterial asks SurfaceTexture for its picture, which has SurfacePixels run the
 * surface's painter on a fresh Canvas and keeps the finished texture for later calls; the bottles
 * follow the same path with a cache of their own. The painters compute each pixel from its
 * position and the seed, with different offsets to the seed for separate noise layers. Colour goes
 * into RGB, while alpha carries the gloss mask that works with the roughness and metalness set in
 * the material. With no window open the materials still get their numbers but no texture.
 */
#include "content/Textures.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "content/Noise.h"
#include "platform/render/Texture.h"
#include "platform/window/Window.h"

namespace content {

namespace {

using eng::Color;
using noise::Fbm;
using noise::Unit;

constexpr float kPi = 3.14159265f;

// A square RGBA8 picture stored row by row, white and opaque until painted. At n = 128 the pixel
// (3, 2) starts at byte (2 * 128 + 3) * 4 = 1036. Put does no range check, so x and y must lie in
// 0 to n - 1.
struct Canvas {
    int n;
    std::vector<uint8_t> px;
    explicit Canvas(int size) : n(size), px(static_cast<std::size_t>(size) * size * 4, 255) {}
    void Put(int x, int y, Color c, float alpha = 1.f) {
        uint8_t* p = &px[(static_cast<std::size_t>(y) * n + x) * 4];
        // The clamp matters because Shade can push a channel past 1: a value of 1.2 would become
        // 306 and wrap round to 50, a dark speck in a bright place.
        p[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.f, 1.f) * 255.f));
        p[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.f, 1.f) * 255.f));
        p[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.f, 1.f) * 255.f));
        p[3] = static_cast<uint8_t>(std::lround(std::clamp(alpha, 0.f, 1.f) * 255.f));
    }
};

Color Mix(Color a, Color b, float t) { return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.f); }
// The result's alpha is fixed at 1 and plays no part in the picture; the mask is passed to Put
// separately.
Color Shade(Color c, float k) { return Color(c.r * k, c.g * k, c.b * k, 1.f); }

void Sand(Canvas& c, uint32_t seed) {
    const Color base(0.86f, 0.7f, 0.5f), dark(0.72f, 0.55f, 0.38f), light(0.95f, 0.82f, 0.62f);
    for (int y = 0; y < c.n; ++y)
        for (int x = 0; x < c.n; ++x) {
            const float u = static_cast<float>(x) / c.n, v = static_cast<float>(y) / c.n;
            // Wind ripples: bands across the street, bent by a slow noise.
            const float bend = Fbm(u, v, 3, 3, seed) * 2.f;
            // The sine makes 9 whole turns down and 2 across, so it returns to the same phase at
            // the opposite edge. A fractional count would show as a seam when the picture repeats.
            const float ripple = 0.5f + 0.5f * std::sin((v * 9.f + u * 2.f + bend) * 2.f * kPi);
            const float patches = Fbm(u, v, 4, 4, seed + 7);
            Color col = Mix(dark, base, 0.35f + 0.65f * patches);
            // Cubing narrows the light to the crests: half way up a ripple the mix is about 0.04,
            // at the crest 0.35.
            col = Mix(col, light, std::pow(ripple, 3.f) * 0.35f);
            col = Shade(col, 0.9f + 0.2f * Unit(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + 3));  // grain
            // Halving the coordinates gives a block of 2 x 2 pixels one hash, so the dark specks
            // are small grits rather than single pixels.
            if (Unit(static_cast<uint32_t>(x / 2), static_cast<uint32_t>(y / 2), seed + 9) > 0.995f) col = Shade(col, 0.7f);
            c.Put(x, y, col, 0.f);
        }
}

// Boards across the picture (8 rows), grain along them, a dark gap between, two nails at each end.
void Planks(Canvas& c, uint32_t seed, Color wood, bool nails) {
    // The board's height is a whole number of pixels, 16 at size 128. A canvas under 8 pixels
    // would make it zero and the divisions below would fail.
    const int rows = 8, h = c.n / rows;
    for (int y = 0; y < c.n; ++y) {
        const int row = y / h, in = y % h;
        const float tone = 0.82f + 0.3f * Unit(static_cast<uint32_t>(row), 0u, seed);
        // Each board has one end joint, at a hashed column, so the joints do not line up from row
        // to row.
        const int seam = static_cast<int>(Unit(static_cast<uint32_t>(row), 1u, seed) * static_cast<float>(c.n));
        for (int x = 0; x < c.n; ++x) {
            const float u = static_cast<float>(x) / c.n, v = static_cast<float>(y) / c.n;
            // Stretching v squeezes the noise across the board and leaves it long along the grain.
            // The offset by row gives each board its own pattern; the jump between boards falls
            // under the dark gap lines.
            const float grain = Fbm(u, v * 4.f + static_cast<float>(row) * 0.37f, 2, 4, seed + 11);
            const float rings = 0.5f + 0.5f * std::sin((v * 40.f + grain * 6.f) * kPi);
            Color col = Shade(wood, tone * (0.86f + 0.2f * rings));
            // Distance to the right of the joint, wrapped round the picture. With the joint at 100
            // of 128, the nails fall at x = 103 (dx 3) and x = 96 (dx 124), one column on either
            // side of it.
            const int dx = noise::Wrap(x - seam, c.n);
            if (in == 0 || in == h - 1 || dx == 0)
                col = Shade(wood, 0.35f);  // the gaps
            else if (in == 1)
                col = Shade(col, 0.8f);
            if (nails && (dx == 3 || dx == c.n - 4) && (in == h / 3 || in == h - h / 3)) col = Color(0.2f, 0.19f, 0.18f);
            c.Put(x, y, col, 0.5f);
        }
    }
}

void Paint(Canvas& c, uint32_t seed, Color paint) {
    // The boards go down first because the loop below reads them back to decide where paint can
    // lie.
    Planks(c, seed, Color(0.55f, 0.4f, 0.27f), true);
    for (int y = 0; y < c.n; ++y)
        for (int x = 0; x < c.n; ++x) {
            const float u = static_cast<float>(x) / c.n, v = static_cast<float>(y) / c.n;
            const float wear = Fbm(u, v, 6, 4, seed + 21);
            uint8_t* p = &c.px[(static_cast<std::size_t>(y) * c.n + x) * 4];
            // Gaps come out with a red of about 49 and nails at 51, while the darkest bare board
            // stays near 79, so 60 parts them. A change to the wood's colour or to the shades in
            // Planks must keep that margin.
            if (p[0] < 60) continue;     // gaps and nails stay dark
            if (wear > 0.62f) continue;  // chipped: the bare board shows
            const float fade = 0.88f + 0.14f * Fbm(u, v * 3.f, 3, 3, seed + 5);
            // Wear between 0.57 and 0.62 darkens the paint, which draws a worn rim round each
            // chipped patch.
            Color col = Shade(paint, fade * (wear > 0.57f ? 0.82f : 1.f));
            c.Put(x, y, col, 0.45f);
        }
}

// Rows of rough stones of random widths, mortar between.
void Stone(Canvas& c, uint32_t seed) {
    const int rows = 4, h = c.n / rows;
    for (int y = 0; y < c.n; ++y) {
        const int row = y / h, in = y % h;
        for (int x = 0; x < c.n; ++x) {
            // Joints of this row at hashed places (four stones a row), the row shifted by half.
            const int shift = (row % 2) * c.n / 8;
            // Joints stand at even quarters of the width, moved by half a stone in odd rows; the
            // hash sets only the tone. Wrapping keeps a stone that crosses the picture's edge
            // whole: in row 1 at size 128, x = 120 and x = 0 both land in stone 0 and share its
            // tone.
            const int xs = noise::Wrap(x + shift, c.n);
            const int stone = xs / (c.n / 4);
            const int inx = xs % (c.n / 4);
            const float u = static_cast<float>(x) / c.n, v = static_cast<float>(y) / c.n;
            const float tone = 0.75f + 0.3f * Unit(static_cast<uint32_t>(stone), static_cast<uint32_t>(row), seed);
            const float rough = Fbm(u, v, 8, 4, seed + 31);
            Color col = Shade(Color(0.66f, 0.6f, 0.54f), tone * (0.8f + 0.35f * rough));
            // Pixels to the nearest side of the stone. The outer two are mortar, so a joint
            // between two stones is four pixels wide, and the next two are a shaded rim.
            const int edge = std::min({in, h - 1 - in, inx, c.n / 4 - 1 - inx});
            if (edge < 2)
                col = Color(0.45f, 0.4f, 0.35f);
            else if (edge < 4)
                col = Shade(col, 0.85f);
            c.Put(x, y, col, 0.f);
        }
    }
}

void Plaster(Canvas& c, uint32_t seed) {
    for (int y = 0; y < c.n; ++y)
        for (int x = 0; x < c.n; ++x) {
            const float u = static_cast<float>(x) / c.n, v = static_cast<float>(y) / c.n;
            const float blot = Fbm(u, v, 4, 5, seed);
            Color col = Shade(Color(0.92f, 0.78f, 0.6f), 0.82f + 0.26f * blot);
            // Cracks follow the line where the noise crosses one half, which gives thin wandering
            // curves instead of spots: 0.505 is on a crack, 0.52 is not.
            const float crack = std::abs(Fbm(u, v, 5, 3, seed + 4) - 0.5f);
            if (crack < 0.008f) col = Shade(col, 0.7f);
            col = Shade(col, 0.95f + 0.08f * Unit(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + 2));
            c.Put(x, y, col, 0.f);
        }
}

void Shingles(Canvas& c, uint32_t seed) {
    const int rows = 8, h = c.n / rows, w = c.n / 8;
    for (int y = 0; y < c.n; ++y) {
        const int row = y / h, in = y % h;
        for (int x = 0; x < c.n; ++x) {
            // Odd rows move by half a shingle, 8 pixels at size 128. The row count is even, so the
            // alternation also holds where the picture repeats downwards.
            const int xs = noise::Wrap(x + (row % 2) * w / 2, c.n);
            const int tile = xs / w;
            const float tone = 0.75f + 0.35f * Unit(static_cast<uint32_t>(tile), static_cast<uint32_t>(row), seed);
            // Each shingle darker at its top, where the one above overlaps it.
            Color col = Shade(Color(0.5f, 0.3f, 0.2f), tone * (0.65f + 0.45f * static_cast<float>(in) / static_cast<float>(h)));
            if (xs % w == 0) col = Shade(col, 0.6f);
            c.Put(x, y, col, 0.2f);
        }
    }
}

void Metal(Canvas& c, uint32_t seed) {
    for (int y = 0; y < c.n; ++y)
        for (int x = 0; x < c.n; ++x) {
            const float u = static_cast<float>(x) / c.n, v = static_cast<float>(y) / c.n;
            const float brushed = Fbm(u, v * 4.f, 2, 3, seed);
            const float wear = Fbm(u, v, 4, 4, seed + 6);
            Color col = Shade(Color(0.62f, 0.63f, 0.66f), (0.65f + 0.6f * brushed) * (wear > 0.66f ? 0.82f : 1.f));
            c.Put(x, y, col, wear > 0.66f ? 0.5f : 1.f);  // worn spots lose their shine
        }
}

// Vertical staves in red paint, two dark iron hoops.
void Barrel(Canvas& c, uint32_t seed) {
    for (int y = 0; y < c.n; ++y)
        for (int x = 0; x < c.n; ++x) {
            const float u = static_cast<float>(x) / c.n, v = static_cast<float>(y) / c.n;
            const int stave = x / (c.n / 12);
            const float tone = 0.85f + 0.2f * Unit(static_cast<uint32_t>(stave), 0u, seed);
            const float wear = Fbm(u, v, 6, 4, seed + 3);
            Color col = Shade(Color(0.78f, 0.14f, 0.1f), tone);
            if (wear > 0.64f) col = Shade(Color(0.5f, 0.34f, 0.2f), tone);
            if (x % (c.n / 12) == 0) col = Shade(col, 0.55f);
            // Distance to the nearer hoop's centre line; the one at 0.2 covers v from 0.155 to
            // 0.245. Hoop pixels take full alpha and leave the loop early, so neither paint nor
            // wear is drawn over them.
            const float hoop = std::min(std::abs(v - 0.2f), std::abs(v - 0.8f));
            if (hoop < 0.045f) {
                c.Put(x, y, Shade(Color(0.28f, 0.27f, 0.26f), 0.85f + 0.3f * Fbm(u, v, 8, 2, seed + 9)), 1.f);
                continue;
            }
            // A yellow warning band in the middle.
            if (std::abs(v - 0.5f) < 0.06f && wear < 0.64f) col = Shade(Color(0.98f, 0.78f, 0.18f), tone);
            c.Put(x, y, col, 0.5f);
        }
}

void Cactus(Canvas& c, uint32_t seed) {
    for (int y = 0; y < c.n; ++y)
        for (int x = 0; x < c.n; ++x) {
            const float u = static_cast<float>(x) / c.n, v = static_cast<float>(y) / c.n;
            // The cosine runs through eight whole turns across the width, giving eight ribs, with
            // a crest at both edges so they meet when wrapped round a limb.
            const float rib = 0.5f + 0.5f * std::cos(u * 16.f * kPi);
            Color col = Shade(Color(0.3f, 0.56f, 0.28f), 0.7f + 0.35f * rib + 0.1f * Fbm(u, v, 4, 3, seed));
            // Spines sit on the crests in every sixth row, and the hash lets only some of those
            // places have one.
            if (rib > 0.97f && Unit(static_cast<uint32_t>(x), static_cast<uint32_t>(y / 6), seed) > 0.7f && y % 6 == 0)
                col = Color(0.95f, 0.92f, 0.75f);  // spines along the ribs
            c.Put(x, y, col, 0.3f);
        }
}

// Layered red rock of the mesas: bands of sandstone.
void Rock(Canvas& c, uint32_t seed) {
    for (int y = 0; y < c.n; ++y)
        for (int x = 0; x < c.n; ++x) {
            const float u = static_cast<float>(x) / c.n, v = static_cast<float>(y) / c.n;
            // Ten whole turns down the picture make the bands, and the noise bends them so that
            // they do not run dead level.
            const float layer = 0.5f + 0.5f * std::sin((v * 10.f + Fbm(u, v, 3, 3, seed) * 1.5f) * 2.f * kPi);
            Color col = Mix(Color(0.7f, 0.38f, 0.24f), Color(0.88f, 0.58f, 0.38f), layer);
            col = Shade(col, 0.85f + 0.25f * Fbm(u, v, 8, 3, seed + 2));
            c.Put(x, y, col, 0.f);
        }
}

// Both sizes divide evenly by 8, so the rows of boards and shingles fill the picture with no strip
// left over.
int SizeOf(Surface s) { return s == Surface::Sand ? 256 : 128; }

}  // namespace

std::vector<uint8_t> SurfacePixels(Surface s, uint32_t seed, int size) {
    // A request below 8 is raised to 8, so the buffer returned can be larger than size x size x 4.
    // The floor keeps the rows in Planks and Shingles at least one pixel high.
    Canvas c(std::max(size, 8));
    switch (s) {
        case Surface::Sand: Sand(c, seed); break;
        case Surface::Planks: Planks(c, seed, Color(0.6f, 0.43f, 0.28f), true); break;
        case Surface::PaintRed: Paint(c, seed, Color(0.7f, 0.2f, 0.15f)); break;
        case Surface::PaintTeal: Paint(c, seed, Color(0.22f, 0.55f, 0.55f)); break;
        case Surface::PaintCream: Paint(c, seed, Color(0.93f, 0.86f, 0.7f)); break;
        case Surface::PaintOchre: Paint(c, seed, Color(0.86f, 0.6f, 0.22f)); break;
        case Surface::Stone: Stone(c, seed); break;
        case Surface::Plaster: Plaster(c, seed); break;
        case Surface::Shingles: Shingles(c, seed); break;
        case Surface::Wood: Planks(c, seed, Color(0.56f, 0.38f, 0.22f), false); break;
        case Surface::Metal: Metal(c, seed); break;
        case Surface::Barrel: Barrel(c, seed); break;
        case Surface::Cactus: Cactus(c, seed); break;
        case Surface::Rock: Rock(c, seed); break;
        case Surface::Count: break;
    }
    // The move hands the buffer over; returning a member of a local by name would copy the whole
    // picture.
    return std::move(c.px);
}

std::shared_ptr<const eng::Texture> SurfaceTexture(Surface s) {
    static std::array<std::shared_ptr<const eng::Texture>, static_cast<std::size_t>(Surface::Count)> made;
    const auto i = static_cast<std::size_t>(s);
    // Count is refused here as it has no slot. The missing window is tested on each call and the
    // null is not stored, so a call made after the window opens still gets its texture.
    if (i >= made.size() || !eng::Window::IsOpen()) return nullptr;
    if (!made[i]) {
        const int size = SizeOf(s);
        // The seed comes from the place in the enum, 1000 for Sand and 1009 for Wood, so
        // reordering Surface changes how the pictures look.
        made[i] = eng::Texture::Make(size, size, SurfacePixels(s, 1000u + static_cast<uint32_t>(i), size));
    }
    return made[i];
}

eng::Material SurfaceMaterial(Surface s, float perMetre, eng::Color tint) {
    eng::Material m;
    m.color = tint;
    m.albedo = SurfaceTexture(s);
    m.tiling = perMetre;
    switch (s) {
        case Surface::Metal: m.roughness = 0.3f, m.metalness = 1.f; break;
        // Metalness is set for the whole barrel and the alpha mask tells its parts apart: 1 on the
        // iron hoops, 0.5 on the staves.
        case Surface::Barrel: m.roughness = 0.45f, m.metalness = 1.f; break;
        case Surface::Planks:
        case Surface::Wood: m.roughness = 0.55f; break;
        case Surface::PaintRed:
        case Surface::PaintTeal:
        case Surface::PaintCream:
        case Surface::PaintOchre: m.roughness = 0.5f; break;
        case Surface::Cactus: m.roughness = 0.6f; break;
        default: m.roughness = 0.95f; break;
    }
    return m;
}

eng::Color BottleGlass(int kind) {
    static const Color glass[] = {Color(0.2f, 0.62f, 0.3f, 1.f), Color(0.55f, 0.3f, 0.12f, 1.f), Color(0.3f, 0.55f, 0.9f, 1.f)};
    return glass[std::clamp(kind, 0, 2)];
}

static std::vector<uint8_t> BottlePixels(int kind) {
    Canvas c(64);
    const Color glass = BottleGlass(kind), paper(0.95f, 0.9f, 0.76f), ink(0.75f, 0.15f, 0.12f);
    for (int y = 0; y < c.n; ++y)
        for (int x = 0; x < c.n; ++x) {
            const float v = static_cast<float>(y) / c.n;
            // The label's place on the lathe: its v runs down the profile, the belly about 0.5-0.72.
            if (v > 0.5f && v < 0.72f) {
                const bool stripe = (v > 0.54f && v < 0.57f) || (v > 0.65f && v < 0.68f);
                c.Put(x, y, stripe ? ink : paper, 0.f);
            } else {
                // Brighter towards the shoulders, as thick glass is.
                c.Put(x, y, Shade(glass, 0.85f + 0.25f * std::abs(std::sin(v * 6.f))), 0.5f);
            }
        }
    return std::move(c.px);
}

eng::Material BottleMaterial(int kind) {
    static std::array<std::shared_ptr<const eng::Texture>, 3> made;
    const int k = std::clamp(kind, 0, 2);
    eng::Material m;
    m.roughness = 0.08f;
    // White lets the picture's own colours through unchanged. With no window there is no picture,
    // so the glass's colour is set directly instead.
    m.color = eng::Window::IsOpen() ? Color::White() : BottleGlass(k);
    if (eng::Window::IsOpen()) {
        if (!made[static_cast<std::size_t>(k)]) made[static_cast<std::size_t>(k)] = eng::Texture::Make(64, 64, BottlePixels(k));
        m.albedo = made[static_cast<std::size_t>(k)];
    }
    return m;
}

}  // namespace content
