/*
 * Reads font files through two interchangeable readers and turns their glyphs into atlas pixels.
 * OpenFace picks the reader; both give boxes, advances and outlines in font units, the outlines as
 * stb_truetype vertices, so the code after them does not depend on which one is in use. BitmapBox
 * scales a glyph's box to whole pixels, RenderGlyph draws the outline into a block of that size,
 * and PackFace uses both to lay out and draw the whole baked range. The two macros compile the
 * bodies of the stb libraries here, so they have to come before the include, and no other source
 * of the program may define them.
 */
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include "platform/render/FontFaces.h"

#include <cmath>
#include <utility>

#if DUEL_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#endif

namespace eng::fontfaces {

namespace {

// The reader for the fonts the game ships with (the web page's, built in): stb_truetype trusts
// the file's tables, so it reads no font from outside.
class StbFace final : public Face {
public:
    static std::unique_ptr<Face> Open(std::vector<unsigned char> data, std::string& problem) {
        // The bytes move into the face before stb_truetype sees them: stbtt_fontinfo copies
        // nothing and keeps a pointer into data_, so the buffer has to live as long as the face.
        auto face = std::unique_ptr<StbFace>(new StbFace(std::move(data)));
        const int offset = stbtt_GetFontOffsetForIndex(face->data_.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&face->info_, face->data_.data(), offset)) {
            problem = "not a TrueType font";
            return nullptr;
        }
        stbtt_GetFontVMetrics(&face->info_, &face->ascent, &face->descent, &face->lineGap);
        return face;
    }
    int GlyphIndex(uint32_t cp) const override { return stbtt_FindGlyphIndex(&info_, static_cast<int>(cp)); }
    bool Box(int glyph, int& x0, int& y0, int& x1, int& y1) const override {
        return stbtt_GetGlyphBox(&info_, glyph, &x0, &y0, &x1, &y1) != 0;
    }
    int Advance(int glyph) const override {
        int advance = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info_, glyph, &advance, &lsb);
        return advance;
    }
    std::vector<stbtt_vertex> Shape(int glyph) const override {
        stbtt_vertex* v = nullptr;
        const int n = stbtt_GetGlyphShape(&info_, glyph, &v);
        // An empty glyph has a count of 0 and a null v, which gives an empty vector. The vertices
        // are copied so that the library's own allocation can be freed right here.
        std::vector<stbtt_vertex> out(v, v + std::max(n, 0));
        stbtt_FreeShape(&info_, v);
        return out;
    }

private:
    explicit StbFace(std::vector<unsigned char> data) : data_(std::move(data)) {}
    std::vector<unsigned char> data_;
    stbtt_fontinfo info_{};
};

#if DUEL_HAVE_FREETYPE
// The reader for fonts from outside (DUEL_FONT_DIR, the system's folders): FreeType, which is
// built to read untrusted fonts. A file it refuses, or any glyph of the atlas it cannot load,
// refuses the face.
class FreeTypeFace final : public Face {
public:
    static std::unique_ptr<Face> Open(std::vector<unsigned char> data, std::string& problem) {
        auto face = std::unique_ptr<FreeTypeFace>(new FreeTypeFace(std::move(data)));
        if (FT_Init_FreeType(&face->library_) != 0) {
            // Left null so that the destructor, which this return runs, does not release a library
            // that never started.
            face->library_ = nullptr;
            problem = "the font library did not start";
            return nullptr;
        }
        // FreeType reads data_ in place, so the buffer has to outlive face_.
        if (FT_New_Memory_Face(face->library_, face->data_.data(), static_cast<FT_Long>(face->data_.size()), 0, &face->face_) !=
            0) {
            face->face_ = nullptr;
            problem = "not a font FreeType can read";
            return nullptr;
        }
        // The line metrics come from the hhea table, which stb_truetype reads too, so both readers
        // give the same line height. A font without that table is refused.
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face->face_, FT_SFNT_HHEA));
        if (!FT_IS_SCALABLE(face->face_) || hhea == nullptr || hhea->Ascender - hhea->Descender <= 0) {
            problem = "no outlines or no line metrics";
            return nullptr;
        }
        face->ascent = hhea->Ascender;
        face->descent = hhea->Descender;
        face->lineGap = hhea->Line_Gap;
        // Every glyph the atlas bakes must load, and fit the rasteriser's 16-bit coordinates;
        // a font without outlines for the printable ASCII characters (no character map or no
        // glyph data, say) would draw boxes or nothing.
        if (face->face_->charmap == nullptr) {
            problem = "no Unicode character map";
            return nullptr;
        }
        // Only printable ASCII, 33 to 126, must have a glyph of its own with an outline. The
        // space, U+007F and the rest up to U+00FF may map to glyph 0, but that still has to load.
        for (uint32_t cp = FontAtlas::kFirstChar; cp < FontAtlas::kFirstChar + FontAtlas::kCharCount; ++cp) {
            const int glyph = face->GlyphIndex(cp);
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            if (glyph == 0 && cp > 32 && cp < 127) {
                problem = std::string("no glyph for ") + code;
                return nullptr;
            }
            if (!face->Load(glyph)) {
                problem = "glyph " + std::to_string(glyph) + " (" + code + ") cannot be read";
                return nullptr;
            }
            if (cp > 32 && cp < 127 && face->face_->glyph->outline.n_points == 0) {
                problem = std::string("the glyph for ") + code + " has no outline";
                return nullptr;
            }
        }
        return face;
    }
    // The face goes before the library that made it, and both go before data_, which is destroyed
    // after this body.
    ~FreeTypeFace() override {
        if (face_ != nullptr) FT_Done_Face(face_);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    int GlyphIndex(uint32_t cp) const override { return static_cast<int>(FT_Get_Char_Index(face_, cp)); }
    bool Box(int glyph, int& x0, int& y0, int& x1, int& y1) const override {
        if (!Load(glyph) || face_->glyph->outline.n_points == 0) return false;
        FT_BBox box;
        FT_Outline_Get_CBox(&face_->glyph->outline, &box);
        x0 = static_cast<int>(box.xMin);
        y0 = static_cast<int>(box.yMin);
        x1 = static_cast<int>(box.xMax);
        y1 = static_cast<int>(box.yMax);
        return true;
    }
    int Advance(int glyph) const override { return Load(glyph) ? static_cast<int>(face_->glyph->metrics.horiAdvance) : 0; }
    std::vector<stbtt_vertex> Shape(int glyph) const override {
        std::vector<stbtt_vertex> out;
        if (!Load(glyph)) return out;
        const FT_Outline& o = face_->glyph->outline;
        // One cubic point sends the whole outline through FreeType's walk, because Quadratic takes
        // every off-curve point for a quadratic control.
        for (int i = 0; i < o.n_points; ++i) {
            if (FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_CUBIC) return Decomposed(o);
        }
        return Quadratic(o);
    }

private:
    explicit FreeTypeFace(std::vector<unsigned char> data) : data_(std::move(data)) {}

    // The glyph's outline in font units, unhinted, into the face's slot.
    bool Load(int glyph) const {
        // Each call overwrites the face's single glyph slot, so an outline is good only until the
        // next Load. Without scaling, points and advances stay in font units, as stb_truetype has
        // them.
        if (FT_Load_Glyph(face_, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return false;
        const FT_GlyphSlot slot = face_->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
        for (int i = 0; i < slot->outline.n_points; ++i) {
            const FT_Vector& p = slot->outline.points[i];
            // Within these bounds even the difference of two coordinates fits a short: 16383 -
            // (-16384) = 32767.
            if (p.x < -16384 || p.x > 16383 || p.y < -16384 || p.y > 16383) return false;
        }
        return true;
    }

    static stbtt_vertex Vertex(unsigned char type, long x, long y, long cx, long cy) {
        stbtt_vertex v{};
        v.type = type;
        v.x = static_cast<short>(x);
        v.y = static_cast<short>(y);
        v.cx = static_cast<short>(cx);
        v.cy = static_cast<short>(cy);
        return v;
    }

    // TrueType's on- and off-curve points turned into moves, lines and curves exactly as
    // stb_truetype turns the same points, so that a font reads into the same vertices.
    static std::vector<stbtt_vertex> Quadratic(const FT_Outline& o) {
        std::vector<stbtt_vertex> out;
        const int n = o.n_points;
        out.reserve(static_cast<std::size_t>(n + 2 * o.n_contours));
        const auto on = [&](int i) { return (FT_CURVE_TAG(o.tags[i]) & FT_CURVE_TAG_ON) != 0; };
        long sx = 0, sy = 0, cx = 0, cy = 0, scx = 0, scy = 0;
        bool wasOff = false, startOff = false;
        int nextMove = 0, contour = 0;
        // Leads the contour back to its start (sx, sy). If it began off the curve, that first
        // point (scx, scy) has not been used as a control yet, so it shapes the last curve; a
        // control still pending before it first needs a curve to the midpoint of the two.
        const auto close = [&] {
            if (startOff) {
                if (wasOff) out.push_back(Vertex(STBTT_vcurve, (cx + scx) >> 1, (cy + scy) >> 1, cx, cy));
                out.push_back(Vertex(STBTT_vcurve, sx, sy, scx, scy));
            } else {
                out.push_back(wasOff ? Vertex(STBTT_vcurve, sx, sy, cx, cy) : Vertex(STBTT_vline, sx, sy, 0, 0));
            }
        };
        for (int i = 0; i < n; ++i) {
            const long x = o.points[i].x, y = o.points[i].y;
            if (nextMove == i) {
                if (i != 0) close();
                startOff = !on(i);
                if (startOff) {
                    scx = x;
                    scy = y;
                    const int next = i + 1 < n ? i + 1 : i;
                    if (!on(next)) {
                        // Two off-curve points in a row imply an on-curve one halfway, which
                        // becomes the start: (0, 0) and (10, 20) give (5, 10). The second point is
                        // not consumed here; the loop meets it next as a control.
                        sx = (x + o.points[next].x) >> 1;
                        sy = (y + o.points[next].y) >> 1;
                    } else {
                        sx = o.points[next].x;
                        sy = o.points[next].y;
                        ++i;
                    }
                } else {
                    sx = x;
                    sy = y;
                }
                out.push_back(Vertex(STBTT_vmove, sx, sy, 0, 0));
                wasOff = false;
                // contours holds the index of each contour's last point: ends of 3 and 7 make the
                // contours start at points 0 and 4.
                nextMove = contour < o.n_contours ? 1 + o.contours[contour] : n;
                ++contour;
            } else if (!on(i)) {
                // A control is held back until the next point tells where its curve ends; a second
                // control ends it at the midpoint.
                if (wasOff) out.push_back(Vertex(STBTT_vcurve, (cx + x) >> 1, (cy + y) >> 1, cx, cy));
                cx = x;
                cy = y;
                wasOff = true;
            } else {
                out.push_back(wasOff ? Vertex(STBTT_vcurve, x, y, cx, cy) : Vertex(STBTT_vline, x, y, 0, 0));
                wasOff = false;
            }
        }
        // The last contour has no following move that would close it.
        if (n > 0) close();
        return out;
    }

    // Outlines with cubic curves (CFF fonts), through FreeType's own walk.
    static std::vector<stbtt_vertex> Decomposed(const FT_Outline& o) {
        std::vector<stbtt_vertex> out;
        FT_Outline_Funcs f{};
        f.move_to = [](const FT_Vector* to, void* u) {
            static_cast<std::vector<stbtt_vertex>*>(u)->push_back(Vertex(STBTT_vmove, to->x, to->y, 0, 0));
            return 0;
        };
        f.line_to = [](const FT_Vector* to, void* u) {
            static_cast<std::vector<stbtt_vertex>*>(u)->push_back(Vertex(STBTT_vline, to->x, to->y, 0, 0));
            return 0;
        };
        f.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
            static_cast<std::vector<stbtt_vertex>*>(u)->push_back(Vertex(STBTT_vcurve, to->x, to->y, c->x, c->y));
            return 0;
        };
        f.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
            stbtt_vertex v = Vertex(STBTT_vcubic, to->x, to->y, c1->x, c1->y);
            v.cx1 = static_cast<short>(c2->x);
            v.cy1 = static_cast<short>(c2->y);
            static_cast<std::vector<stbtt_vertex>*>(u)->push_back(v);
            return 0;
        };
        FT_Outline copy = o;
        // A walk that fails half-way is dropped whole, so the glyph stays blank instead of being
        // drawn in part.
        if (FT_Outline_Decompose(&copy, &f, &out) != 0) out.clear();
        return out;
    }

    std::vector<unsigned char> data_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};
#endif

}  // namespace

std::unique_ptr<Face> OpenFace(std::vector<unsigned char> data, FontAtlas::Reader reader, std::string& problem) {
#if DUEL_HAVE_FREETYPE
    // A file refused here is not tried with the other reader: null goes back, and Build looks in
    // the next folder. A build without FreeType opens both kinds through StbFace.
    if (reader == FontAtlas::Reader::Checked) return FreeTypeFace::Open(std::move(data), problem);
#endif
    (void)reader;
    return StbFace::Open(std::move(data), problem);
}

// The pixel box of a glyph at `scale`, as stb_truetype computes it.
void BitmapBox(const Face& face, int glyph, float scale, int& ix0, int& iy0, int& ix1, int& iy1) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!face.Box(glyph, x0, y0, x1, y1)) {
        ix0 = iy0 = ix1 = iy1 = 0;
        return;
    }
    // Rounds outwards to keep partly covered pixels, and flips y, because font coordinates grow
    // upward and bitmap rows downward. At scale 0.25 a box of x 1 to 9 and y -3 to 15 becomes x 0
    // to 3 and y -4 to 1, which is 3 by 5 pixels.
    ix0 = static_cast<int>(std::floor(x0 * scale + 0.f));
    iy0 = static_cast<int>(std::floor(-y1 * scale + 0.f));
    ix1 = static_cast<int>(std::ceil(x1 * scale + 0.f));
    iy1 = static_cast<int>(std::ceil(-y0 * scale + 0.f));
}

// Draws the glyph into a w x h block of the atlas (stb_truetype's rasteriser, its flatness).
void RenderGlyph(const Face& face, int glyph, float scale, unsigned char* out, int w, int h, int stride) {
    std::vector<stbtt_vertex> shape = face.Shape(glyph);
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    // The corner (ix0, iy0) tells the rasteriser which pixel of the scaled outline lands on
    // out[0], so w and h have to come from the box of the same glyph and scale.
    BitmapBox(face, glyph, scale, ix0, iy0, ix1, iy1);
    stbtt__bitmap bitmap{w, h, stride, out};
    if (w > 0 && h > 0 && !shape.empty())
        stbtt_Rasterize(&bitmap, 0.35f, shape.data(), static_cast<int>(shape.size()), scale, scale, 0.f, 0.f, ix0, iy0, 1,
                        nullptr);
}

// The glyphs of [kFirstChar, kFirstChar + kCharCount) at `pixels`, packed into the atlas as
// stb_truetype's range packer packs them (one pixel of padding, no oversampling).
bool PackFace(stbtt_pack_context& pc, const Face& face, float pixels, stbtt_packedchar* packed) {
    constexpr int n = FontAtlas::kCharCount;
    std::vector<stbrp_rect> rects(n);
    const float scale = face.ScaleForPixelHeight(pixels);
    bool missingAdded = false;
    for (int j = 0; j < n; ++j) {
        const int glyph = face.GlyphIndex(static_cast<uint32_t>(FontAtlas::kFirstChar + j));
        rects[j] = stbrp_rect{};
        // Code points that the font lacks all map to glyph 0. The first one gets a rectangle; the
        // others keep an empty one and copy the first one's entry below, so the placeholder is
        // drawn once.
        if (glyph == 0 && missingAdded) continue;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        BitmapBox(face, glyph, scale, x0, y0, x1, y1);
        // The padding also sets the space apart: its empty box still asks for 1 x 1, so it is not
        // taken for a repeated missing glyph and keeps its own advance.
        rects[j].w = static_cast<stbrp_coord>(x1 - x0 + pc.padding);
        rects[j].h = static_cast<stbrp_coord>(y1 - y0 + pc.padding);
        if (glyph == 0) missingAdded = true;
    }
    stbtt_PackFontRangesPackRects(&pc, rects.data(), n);
    int missing = -1;
    for (int j = 0; j < n; ++j) {
        stbrp_rect& r = rects[j];
        stbtt_packedchar& bc = packed[j];
        bc = stbtt_packedchar{};
        if (r.was_packed && r.w != 0 && r.h != 0) {
            const int glyph = face.GlyphIndex(static_cast<uint32_t>(FontAtlas::kFirstChar + j));
            // The padding lies on the left and above. A 10 x 12 glyph reserves 11 x 13; placed at
            // (20, 30) it is drawn at (21, 31), and its texel box runs to (31, 43).
            r.x += pc.padding;
            r.y += pc.padding;
            r.w -= pc.padding;
            r.h -= pc.padding;
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            BitmapBox(face, glyph, scale, x0, y0, x1, y1);
            RenderGlyph(face, glyph, scale, pc.pixels + r.x + r.y * pc.stride_in_bytes, r.w, r.h, pc.stride_in_bytes);
            bc.x0 = static_cast<unsigned short>(r.x);
            bc.y0 = static_cast<unsigned short>(r.y);
            bc.x1 = static_cast<unsigned short>(r.x + r.w);
            bc.y1 = static_cast<unsigned short>(r.y + r.h);
            bc.xadvance = scale * static_cast<float>(face.Advance(glyph));
            bc.xoff = static_cast<float>(x0);
            bc.yoff = static_cast<float>(y0);
            bc.xoff2 = static_cast<float>(x0 + r.w);
            bc.yoff2 = static_cast<float>(y0 + r.h);
            if (glyph == 0) missing = j;
        } else if (r.was_packed && r.w == 0 && r.h == 0 && missing >= 0) {
            bc = packed[missing];
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace eng::fontfaces
