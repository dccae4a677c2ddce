#pragma once
// The font files as the atlas reads them: a face's outlines and metrics through stb_truetype (the
// built-in fonts) or FreeType (fonts from outside), and the rasterising and packing of glyphs,
// which are stb_truetype's whichever reader parsed the file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include "platform/render/Font.h"

namespace eng::fontfaces {

// One face as the atlas reads it: glyph outlines in font units and the metrics a packer needs.
// The atlas rasterises the outlines itself (stb_truetype's rasteriser), so the glyphs come out
// the same whichever reader parsed the file.
class Face {
public:
    virtual ~Face() = default;
    virtual int GlyphIndex(uint32_t codepoint) const = 0;
    // The glyph's box in font units; false for a glyph without an outline (a space).
    virtual bool Box(int glyph, int& x0, int& y0, int& x1, int& y1) const = 0;
    virtual int Advance(int glyph) const = 0;
    virtual std::vector<stbtt_vertex> Shape(int glyph) const = 0;

    int ascent = 0, descent = 0, lineGap = 0;
    float ScaleForPixelHeight(float pixels) const { return pixels / static_cast<float>(ascent - descent); }
};

// Opens a face with the reader asked for; null with `problem` set when the file is refused.
std::unique_ptr<Face> OpenFace(std::vector<unsigned char> data, FontAtlas::Reader reader, std::string& problem);
// The pixel box of a glyph at `scale`, as stb_truetype computes it.
void BitmapBox(const Face& face, int glyph, float scale, int& ix0, int& iy0, int& ix1, int& iy1);
// Draws the glyph into a w x h block of the atlas (stb_truetype's rasteriser, its flatness).
void RenderGlyph(const Face& face, int glyph, float scale, unsigned char* out, int w, int h, int stride);
// The glyphs of [kFirstChar, kFirstChar + kCharCount) at `pixels`, packed into the atlas as
// stb_truetype's range packer packs them (one pixel of padding, no oversampling).
bool PackFace(stbtt_pack_context& pc, const Face& face, float pixels, stbtt_packedchar* packed);

}  // namespace eng::fontfaces
