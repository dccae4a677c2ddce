#pragma once
// Text glyphs baked from a TrueType font into one shared atlas (regular and bold faces), for
// the interface renderer. The atlas also holds a white block so plain rectangles and text draw
// with the same texture, in one batch.
//
// Besides the glyphs baked at kBakeSize, the atlas keeps a cache of glyphs rasterised at the
// exact pixel size a label is drawn at (a scaled canvas draws its text larger or smaller): they
// are made on first use in the free rows below the baked ones, and the rows changed since the
// last upload are reported for the texture. A full cache starts again.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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

    // How a font file is read. Checked: by FreeType, which is made for untrusted files; a file
    // it refuses, or with a glyph of the atlas it cannot load, is passed over for the next
    // folder's copy (logged). Trusted: by stb_truetype, which trusts the file's tables; for
    // the fonts built into the game only (the web page has no others, and no FreeType).
    // Either way the glyphs are drawn by the same rasteriser, so a good font looks the same.
    enum class Reader { Checked, Trusted };

    // Bakes both faces; logs an error naming the missing file and returns false on failure.
    bool Build(int atlasSize = 4096, Reader reader = Reader::Checked);
    bool built() const { return built_; }

    int size() const { return atlasSize_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }  // one byte per texel
    // Texture coordinates of the centre of the white block.
    Vec2 whiteUV() const { return whiteUV_; }

    // Glyph of a code point (unknown ones map to '?').
    const GlyphQuad& Glyph(uint32_t codepoint, bool bold) const;
    // The glyph rasterised at `pixelSize` (whole pixels; offsets and advance at that size).
    const GlyphQuad& SizedGlyph(uint32_t codepoint, bool bold, int pixelSize);
    // Rows of pixels() changed since the last call ([y0, y1), false when none).
    bool TakeChangedRows(int& y0, int& y1);
    // Glyphs of exact sizes held now.
    std::size_t sizedGlyphCount() const { return sized_.size(); }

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

    // The exact-size cache: a shelf packer over rows [cacheTop_, cacheBottom_).
    struct Faces;
    std::shared_ptr<Faces> faces_;
    std::unordered_map<uint64_t, GlyphQuad> sized_;
    int cacheTop_ = 0, cacheBottom_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    int changedY0_ = 0, changedY1_ = 0;
};

// Decodes one UTF-8 code point at text[i] and moves i past it (a bad byte decodes as '?').
uint32_t NextCodepoint(std::string_view text, std::size_t& i);

}  // namespace eng
