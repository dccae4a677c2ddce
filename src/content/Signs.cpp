/*
 * Paints the words of SignWords into one pixel picture, a row for each, and tells callers which
 * part of it a word fills. SignPixels draws boards and letters from the Glyph patterns,
 * SignMaterial turns the result into a texture on first need, and SignRect and SignAspect give a
 * row's place and shape. These agree only because they share the constants below and work out a
 * board's width by the same sum, so a change to that sum belongs in both SignAspect and
 * SignPixels.
 */
#include "content/Signs.h"

#include <algorithm>
#include <cmath>

#include "content/Noise.h"
#include "platform/render/Texture.h"
#include "platform/window/Window.h"

namespace content {

namespace {

// Sizes in pixels. An advance is five dots of letter and one of gap: 36. A word of 13 characters
// takes 13 * 36 + 2 * 14 = 496 of the 512 across; a 14th would make 532 and be cut off at the
// picture's edge.
constexpr int kSize = 512, kRow = kSize / kSignRows, kDot = 6, kAdvance = 6 * kDot, kMargin = 14;

// 5 x 7 letters, rows from the top.
const char* Glyph(char c) {
    switch (c) {
        case 'A': return " ### #   ##   #######   ##   ##   #";
        case 'B': return "#### #   ##   ##### #   ##   ##### ";
        case 'C': return " ### #   ##    #    #    #   # ### ";
        case 'D': return "#### #   ##   ##   ##   ##   ##### ";
        case 'E': return "######    #    #### #    #    #####";
        case 'F': return "######    #    #### #    #    #    ";
        case 'G': return " ### #   ##    # ####   ##   # ####";
        case 'H': return "#   ##   ##   #######   ##   ##   #";
        case 'I': return " ###   #    #    #    #    #   ### ";
        case 'K': return "#   ##  # # #  ##   # #  #  # #   #";
        case 'L': return "#    #    #    #    #    #    #####";
        case 'M': return "#   ### ### # ##   ##   ##   ##   #";
        case 'N': return "#   ###  ## # ##  ###   ##   ##   #";
        case 'O': return " ### #   ##   ##   ##   ##   # ### ";
        case 'P': return "#### #   ##   ##### #    #    #    ";
        case 'R': return "#### #   ##   ##### # #  #  # #   #";
        case 'S': return " ####    #     ###     #    #####  ";
        case 'T': return "#####  #    #    #    #    #    #  ";
        case 'U': return "#   ##   ##   ##   ##   ##   # ### ";
        case 'W': return "#   ##   ##   ##   ## # ### ###   #";
        case 'Y': return "#   ##   # # #   #    #    #    #  ";
        // A character without a pattern (J, a digit, lower case) is left blank like a space, yet
        // still takes its full advance.
        default: return "                                   ";
    }
}

struct Palette {
    eng::Color board, ink;
};

}  // namespace

const std::vector<std::string>& SignWords() {
    // At least kSignRows entries are needed, since rows are used as indices unchecked beyond that
    // count.
    static const std::vector<std::string> words = {"SALOON",  "BANK",     "HOTEL",  "GENERAL STORE",
                                                   "SHERIFF", "GUNSMITH", "BARBER", "POST OFFICE"};
    return words;
}

// Out-of-range rows take the nearest end row. SALOON gives (6 * 36 + 28) / 64 = 3.8125.
float SignAspect(int row) {
    const auto n = static_cast<float>(SignWords()[static_cast<std::size_t>(std::clamp(row, 0, kSignRows - 1))].size());
    return (n * kAdvance + 2.f * kMargin) / static_cast<float>(kRow);
}

eng::Vec4 SignRect(int row) {
    const int r = std::clamp(row, 0, kSignRows - 1);
    const float w = SignAspect(r) * kRow / kSize;
    // Drawn in about two pixels on each side, so that smoothed sampling doesn't pick up the next
    // row or the unpainted pixels right of the board.
    return eng::Vec4(0.004f, (static_cast<float>(r) * kRow + 2.f) / kSize, w - 0.004f,
                     (static_cast<float>(r + 1) * kRow - 2.f) / kSize);
}

std::vector<uint8_t> SignPixels(uint32_t seed) {
    static const Palette palettes[] = {{{0.35f, 0.2f, 0.12f, 1.f}, {0.98f, 0.85f, 0.4f, 1.f}},
                                       {{0.9f, 0.86f, 0.74f, 1.f}, {0.12f, 0.1f, 0.1f, 1.f}},
                                       {{0.12f, 0.22f, 0.3f, 1.f}, {0.95f, 0.95f, 0.9f, 1.f}},
                                       {{0.6f, 0.14f, 0.1f, 1.f}, {0.98f, 0.93f, 0.8f, 1.f}}};
    std::vector<uint8_t> px(static_cast<std::size_t>(kSize) * kSize * 4, 0);
    for (int r = 0; r < kSignRows; ++r) {
        // Four colourings for eight rows: SALOON and SHERIFF, four rows apart, share one.
        const Palette& pal = palettes[r % 4];
        const std::string& word = SignWords()[static_cast<std::size_t>(r)];
        const int width = static_cast<int>(word.size()) * kAdvance + 2 * kMargin;
        const int textTop = (kRow - 7 * kDot) / 2;
        for (int y = 0; y < kRow; ++y)
            for (int x = 0; x < std::min(width, kSize); ++x) {
                const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y + r * kRow) / kSize;
                // Boards with grain, weathered; a dark frame round the edge.
                const float grain = noise::Fbm(u, v * 6.f, 8, 3, seed + static_cast<uint32_t>(r));
                eng::Color c = pal.board;
                float k = 0.82f + 0.3f * grain;
                if (y < 4 || y >= kRow - 4 || x < 4 || x >= width - 4) k *= 0.5f;
                const int gx = x - kMargin, gy = y - textTop;
                // The signs of gx and gy are tested before dividing, because -3 / 36 is 0 and
                // would pass for the first letter.
                if (gx >= 0 && gy >= 0 && gy < 7 * kDot && gx < static_cast<int>(word.size()) * kAdvance) {
                    // On SALOON, x = 56 and y = 30 give gx = 42 and gy = 19: letter 1, column 1,
                    // dot row 3, so character 16 of A's pattern, which is inked. Column 5 is the
                    // gap.
                    const int letter = gx / kAdvance, lx = (gx % kAdvance) / kDot, ly = gy / kDot;
                    if (lx < 5 && Glyph(word[static_cast<std::size_t>(letter)])[ly * 5 + lx] == '#') {
                        // Ink replaces the grain's shade as well as the board's colour. Flakes are
                        // 3 x 3 pixel blocks placed by x and y within the row, so they fall alike
                        // on every sign.
                        c = pal.ink;
                        // Paint flaking off the letters here and there.
                        k = noise::Unit(static_cast<uint32_t>(x / 3), static_cast<uint32_t>(y / 3), seed + 5u) > 0.9f ? 0.7f
                                                                                                                      : 1.f;
                    }
                }
                uint8_t* p = &px[(static_cast<std::size_t>(r * kRow + y) * kSize + x) * 4];
                // The clamp matters where grain lifts k above 1: 0.9 * 1.12 would round to 257 and
                // wrap to 1 as a byte.
                p[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r * k, 0.f, 1.f) * 255.f));
                p[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g * k, 0.f, 1.f) * 255.f));
                p[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b * k, 0.f, 1.f) * 255.f));
                p[3] = 128;
            }
    }
    return px;
}

eng::Material SignMaterial() {
    static std::shared_ptr<const eng::Texture> picture;
    eng::Material m;
    m.roughness = 0.6f;
    if (eng::Window::IsOpen()) {
        // Painted once and shared by later calls. A call without a window leaves it unmade, so a
        // later one with a window can still make it.
        if (!picture) picture = eng::Texture::Make(kSize, kSize, SignPixels(41u));
        m.albedo = picture;
    }
    return m;
}

}  // namespace content
