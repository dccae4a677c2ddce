#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include "platform/render/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#if DUEL_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#endif

#include "platform/log/Log.h"

namespace eng {

namespace {

constexpr const char* kRegularFont = "DejaVuSans.ttf";
constexpr const char* kBoldFont = "DejaVuSans-Bold.ttf";

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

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

// The reader for the fonts the game ships with (the web page's, built in): stb_truetype trusts
// the file's tables, so it reads no font from outside.
class StbFace final : public Face {
public:
    static std::unique_ptr<Face> Open(std::vector<unsigned char> data, std::string& problem) {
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
            face->library_ = nullptr;
            problem = "the font library did not start";
            return nullptr;
        }
        if (FT_New_Memory_Face(face->library_, face->data_.data(), static_cast<FT_Long>(face->data_.size()), 0, &face->face_) !=
            0) {
            face->face_ = nullptr;
            problem = "not a font FreeType can read";
            return nullptr;
        }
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
        for (int i = 0; i < o.n_points; ++i) {
            if (FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_CUBIC) return Decomposed(o);
        }
        return Quadratic(o);
    }

private:
    explicit FreeTypeFace(std::vector<unsigned char> data) : data_(std::move(data)) {}

    // The glyph's outline in font units, unhinted, into the face's slot.
    bool Load(int glyph) const {
        if (FT_Load_Glyph(face_, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return false;
        const FT_GlyphSlot slot = face_->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
        for (int i = 0; i < slot->outline.n_points; ++i) {
            const FT_Vector& p = slot->outline.points[i];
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
                nextMove = contour < o.n_contours ? 1 + o.contours[contour] : n;
                ++contour;
            } else if (!on(i)) {
                if (wasOff) out.push_back(Vertex(STBTT_vcurve, (cx + x) >> 1, (cy + y) >> 1, cx, cy));
                cx = x;
                cy = y;
                wasOff = true;
            } else {
                out.push_back(wasOff ? Vertex(STBTT_vcurve, x, y, cx, cy) : Vertex(STBTT_vline, x, y, 0, 0));
                wasOff = false;
            }
        }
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
        if (FT_Outline_Decompose(&copy, &f, &out) != 0) out.clear();
        return out;
    }

    std::vector<unsigned char> data_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};
#endif

std::unique_ptr<Face> OpenFace(std::vector<unsigned char> data, FontAtlas::Reader reader, std::string& problem) {
#if DUEL_HAVE_FREETYPE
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
    ix0 = static_cast<int>(std::floor(x0 * scale + 0.f));
    iy0 = static_cast<int>(std::floor(-y1 * scale + 0.f));
    ix1 = static_cast<int>(std::ceil(x1 * scale + 0.f));
    iy1 = static_cast<int>(std::ceil(-y0 * scale + 0.f));
}

// Draws the glyph into a w x h block of the atlas (stb_truetype's rasteriser, its flatness).
void RenderGlyph(const Face& face, int glyph, float scale, unsigned char* out, int w, int h, int stride) {
    std::vector<stbtt_vertex> shape = face.Shape(glyph);
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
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
        if (glyph == 0 && missingAdded) continue;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        BitmapBox(face, glyph, scale, x0, y0, x1, y1);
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

}  // namespace

std::vector<std::string> FontAtlas::SearchPaths() {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("DUEL_FONT_DIR"); env != nullptr && *env != '\0') dirs.emplace_back(env);
    dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
    dirs.emplace_back("/usr/share/fonts/TTF");
    dirs.emplace_back("/usr/share/fonts/dejavu");
    dirs.emplace_back("/usr/local/share/fonts");
    return dirs;
}

std::string FontAtlas::FindFont(std::string_view fileName) {
    for (const std::string& dir : SearchPaths()) {
        std::string path = dir + "/" + std::string(fileName);
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            return path;
        }
    }
    return {};
}

struct FontAtlas::Faces {
    std::unique_ptr<Face> face[2];
};

bool FontAtlas::Build(int atlasSize, Reader reader) {
    built_ = false;
    auto kept = std::make_shared<Faces>();
    const char* names[2] = {kRegularFont, kBoldFont};
    for (int f = 0; f < 2; ++f) {
        // The first file of the name that reads as a whole font; a damaged one (a font dropped
        // into DUEL_FONT_DIR, say) is logged and the next folder's copy is used.
        for (const std::string& dir : SearchPaths()) {
            const std::string path = dir + "/" + names[f];
            std::vector<unsigned char> data;
            if (!ReadFile(path, data)) continue;
            std::string problem;
            kept->face[f] = OpenFace(std::move(data), reader, problem);
            if (kept->face[f]) break;
            Log::Warning("Font file " + path + " cannot be used (" + problem + "); looking further");
        }
        if (!kept->face[f]) {
            std::string where;
            for (const std::string& d : SearchPaths()) where += (where.empty() ? "" : ", ") + d;
            Log::Error(std::string("Font file ") + names[f] + " not found (looked in " + where +
                       "; install the DejaVu fonts or set DUEL_FONT_DIR)");
            return false;
        }
    }

    atlasSize_ = atlasSize;
    pixels_.assign(static_cast<std::size_t>(atlasSize) * atlasSize, 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, pixels_.data(), atlasSize, atlasSize, 0, 1, nullptr)) {
        Log::Error("Font atlas: could not start packing");
        return false;
    }
    stbtt_PackSetOversampling(&pc, 1, 1);
    std::array<stbtt_packedchar, kCharCount> packed[2];
    for (int f = 0; f < 2; ++f) {
        if (!PackFace(pc, *kept->face[f], kBakeSize, packed[f].data())) {
            stbtt_PackEnd(&pc);
            Log::Error(std::string("Font atlas: glyphs of ") + names[f] + " do not fit");
            return false;
        }
    }
    stbtt_PackEnd(&pc);

    // The white block in the bottom-right corner, away from the packer's top-left fill.
    const int block = 4;
    for (int y = atlasSize - block; y < atlasSize; ++y)
        for (int x = atlasSize - block; x < atlasSize; ++x) pixels_[static_cast<std::size_t>(y) * atlasSize + x] = 255;
    const float inv = 1.f / static_cast<float>(atlasSize);
    whiteUV_ = {(atlasSize - block * 0.5f) * inv, (atlasSize - block * 0.5f) * inv};

    for (int f = 0; f < 2; ++f) {
        for (int i = 0; i < kCharCount; ++i) {
            const stbtt_packedchar& pcg = packed[f][i];
            GlyphQuad& g = glyphs_[f][i];
            g.x0 = pcg.xoff;
            g.y0 = pcg.yoff;
            g.x1 = pcg.xoff2;
            g.y1 = pcg.yoff2;
            g.u0 = pcg.x0 * inv;
            g.v0 = pcg.y0 * inv;
            g.u1 = pcg.x1 * inv;
            g.v1 = pcg.y1 * inv;
            g.advance = pcg.xadvance;
            g.valid = true;
        }
    }

    // The exact-size cache takes the rows below the baked glyphs, above the white block.
    int used = 0;
    for (int f = 0; f < 2; ++f)
        for (const stbtt_packedchar& pcg : packed[f]) used = std::max(used, static_cast<int>(pcg.y1));
    cacheTop_ = used + 2;
    cacheBottom_ = atlasSize - block - 2;
    shelfX_ = 0;
    shelfY_ = cacheTop_;
    shelfH_ = 0;
    sized_.clear();
    changedY0_ = changedY1_ = 0;

    const Face& regular = *kept->face[0];
    const float s = regular.ScaleForPixelHeight(kBakeSize);
    ascent_ = regular.ascent * s;
    descent_ = regular.descent * s;
    lineGap_ = regular.lineGap * s;
    faces_ = kept;
    built_ = true;
    return true;
}

const GlyphQuad& FontAtlas::Glyph(uint32_t cp, bool bold) const {
    const auto& face = glyphs_[bold ? 1 : 0];
    if (cp < kFirstChar || cp >= static_cast<uint32_t>(kFirstChar + kCharCount)) cp = '?';
    return face[cp - kFirstChar];
}

const GlyphQuad& FontAtlas::SizedGlyph(uint32_t cp, bool bold, int pixelSize) {
    if (!faces_ || pixelSize <= 0) return Glyph(cp, bold);
    if (cp < kFirstChar || cp >= static_cast<uint32_t>(kFirstChar + kCharCount)) cp = '?';
    const uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | (static_cast<uint64_t>(bold) << 31) | cp;
    if (auto it = sized_.find(key); it != sized_.end()) return it->second;

    const Face& face = *faces_->face[bold ? 1 : 0];
    const int glyph = face.GlyphIndex(cp);
    const float scale = face.ScaleForPixelHeight(static_cast<float>(pixelSize));
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    BitmapBox(face, glyph, scale, bx0, by0, bx1, by1);
    const int w = bx1 - bx0, h = by1 - by0;
    if (w + 2 > atlasSize_ || h + 2 > cacheBottom_ - cacheTop_) return Glyph(cp, bold);  // larger than the whole cache
    // Next shelf when the row is full; start the cache again when the rows are.
    if (shelfX_ + w + 2 > atlasSize_) {
        shelfY_ += shelfH_ + 1;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 2 > cacheBottom_) {
        sized_.clear();
        for (int y = cacheTop_; y < cacheBottom_; ++y)
            std::fill_n(&pixels_[static_cast<std::size_t>(y) * atlasSize_], atlasSize_, uint8_t{0});
        changedY0_ = changedY1_ > changedY0_ ? std::min(changedY0_, cacheTop_) : cacheTop_;
        changedY1_ = cacheBottom_;
        shelfX_ = 0;
        shelfY_ = cacheTop_;
        shelfH_ = 0;
    }
    const int x = shelfX_ + 1, y = shelfY_ + 1;
    if (w > 0 && h > 0) {
        RenderGlyph(face, glyph, scale, &pixels_[static_cast<std::size_t>(y) * atlasSize_ + x], w, h, atlasSize_);
    }
    shelfX_ += w + 2;
    shelfH_ = std::max(shelfH_, h + 1);
    if (changedY1_ > changedY0_) {
        changedY0_ = std::min(changedY0_, y);
        changedY1_ = std::max(changedY1_, y + h);
    } else {
        changedY0_ = y;
        changedY1_ = y + h;
    }

    const int advance = face.Advance(glyph);
    const float inv = 1.f / static_cast<float>(atlasSize_);
    GlyphQuad g;
    g.x0 = static_cast<float>(bx0);
    g.y0 = static_cast<float>(by0);
    g.x1 = static_cast<float>(bx1);
    g.y1 = static_cast<float>(by1);
    g.u0 = static_cast<float>(x) * inv;
    g.v0 = static_cast<float>(y) * inv;
    g.u1 = static_cast<float>(x + w) * inv;
    g.v1 = static_cast<float>(y + h) * inv;
    g.advance = static_cast<float>(advance) * scale;
    g.valid = true;
    return sized_.emplace(key, g).first->second;
}

bool FontAtlas::TakeChangedRows(int& y0, int& y1) {
    if (changedY1_ <= changedY0_) return false;
    y0 = changedY0_;
    y1 = changedY1_;
    changedY0_ = changedY1_ = 0;
    return true;
}

uint32_t NextCodepoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return '?';
    }
    if (i + extra >= s.size()) {  // cut short at the end
        i = s.size();
        return '?';
    }
    for (int k = 1; k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            i += k;
            return '?';
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    return cp;
}

}  // namespace eng
