#pragma once
// Text glyphs baked from a TrueType font into one shared atlas (regular and bold faces), for
// the interface renderer. The atlas also holds a white block so plain rectangles and text draw
// with the same texture, in one batch.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace eng {

struct GlyphQuad {
    // Offsets from the pen position in atlas pixels at the bake size; y grows downward.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float advance = 0;
    bool valid = false;
};

class FontAtlas {
public:
    static constexpr int kFirstChar = 32;
    static constexpr int kCharCount = 224;  // up to U+00FF
    static constexpr float kBakeSize = 64.f;

    // Where the fonts are looked for: $DUEL_FONT_DIR, then the usual system font folders.
    static std::vector<std::string> SearchPaths();
    // The full path of a font file, or empty if it is nowhere.
    static std::string FindFont(std::string_view fileName);

    // Bakes both faces; logs an error naming the missing file and returns false on failure.
    bool Build(int atlasSize = 2048);
    bool built() const { return built_; }

    int size() const { return atlasSize_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }  // one byte per texel
    // Texture coordinates of the centre of the white block.
    Vec2 whiteUV() const { return whiteUV_; }

    // Glyph of a code point (unknown ones map to '?').
    const GlyphQuad& Glyph(uint32_t codepoint, bool bold) const;
    // Line metrics at the bake size.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative
    float lineGap() const { return lineGap_; }

private:
    bool built_ = false;
    int atlasSize_ = 0;
    std::vector<uint8_t> pixels_;
    std::array<std::array<GlyphQuad, kCharCount>, 2> glyphs_{};
    Vec2 whiteUV_{0.f};
    float ascent_ = 0.f, descent_ = 0.f, lineGap_ = 0.f;
};

// Decodes one UTF-8 code point at text[i] and moves i past it (a bad byte decodes as '?').
uint32_t NextCodepoint(std::string_view text, std::size_t& i);

}  // namespace eng
