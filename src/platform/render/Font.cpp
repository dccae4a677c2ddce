/*
 * Bakes a regular and a bold face into one single-channel atlas and hands out glyph rectangles
 * from it. Build has to succeed first: it opens the faces, packs the fixed character range, sets
 * the white block and gives the rows left between them to the exact-size cache. Glyph then answers
 * from the baked tables, while SizedGlyph rasterises into those rows on first use and widens the
 * changed range, which TakeChangedRows hands over once and empties. NextCodepoint turns UTF-8 text
 * into the code points that both lookups take.
 */
#include "platform/render/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <stb_truetype.h>

#include "platform/log/Log.h"
#include "platform/render/FontFaces.h"

namespace eng {

using fontfaces::BitmapBox;
using fontfaces::Face;
using fontfaces::OpenFace;
using fontfaces::PackFace;
using fontfaces::RenderGlyph;

namespace {

constexpr const char* kRegularFont = "DejaVuSans.ttf";
constexpr const char* kBoldFont = "DejaVuSans-Bold.ttf";

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

}  // namespace

std::vector<std::string> FontAtlas::SearchPaths() {
    std::vector<std::string> dirs;
    // The order is the priority, so a font in this folder wins over the system's. A variable set
    // to nothing counts as unset.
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

// Index 0 is the regular face and 1 the bold one, as in glyphs_. SizedGlyph rasterises from them
// long after Build, so the atlas keeps them; a shared_ptr lets the header leave the type
// incomplete.
struct FontAtlas::Faces {
    std::unique_ptr<Face> face[2];
};

bool FontAtlas::Build(int atlasSize, Reader reader) {
    // Stays false on every early return below; faces_ is replaced only at the very end.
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
    // Both faces share one packing context, so the bold glyphs are placed around the regular ones.
    // Each exit from here has to call stbtt_PackEnd, which frees the packer's memory.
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
    // At 4096 texels the centre is 4094 / 4096, the corner shared by the block's four inner
    // texels, so linear filtering still reads pure white.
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
    // Baked glyphs that end at row 900 leave rows 902 up to 4090 (4096 - 4 - 2, exclusive) to the
    // cache, so that clearing it cannot touch them or the white block.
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
    // Size in the high half, bold in bit 31, the code point below. cp is under 256 by now, so the
    // parts cannot overlap, and characters out of range share the entry of '?'.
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
        // A shelf at row 902 whose tallest glyph has 20 rows holds it in rows 903 to 922; shelfH_
        // is 21, so the next shelf starts at 924.
        shelfY_ += shelfH_ + 1;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 2 > cacheBottom_) {
        // Drops every exact-size glyph at once, so quads and references that earlier calls
        // returned must not be used after this.
        sized_.clear();
        for (int y = cacheTop_; y < cacheBottom_; ++y)
            std::fill_n(&pixels_[static_cast<std::size_t>(y) * atlasSize_], atlasSize_, uint8_t{0});
        // A range that was not taken yet is widened, not replaced, so its rows are still reported.
        changedY0_ = changedY1_ > changedY0_ ? std::min(changedY0_, cacheTop_) : cacheTop_;
        changedY1_ = cacheBottom_;
        shelfX_ = 0;
        shelfY_ = cacheTop_;
        shelfH_ = 0;
    }
    // One empty pixel stays on the left and above, and the step of w + 2 leaves another behind, so
    // filtering does not mix neighbours.
    const int x = shelfX_ + 1, y = shelfY_ + 1;
    if (w > 0 && h > 0) {
        RenderGlyph(face, glyph, scale, &pixels_[static_cast<std::size_t>(y) * atlasSize_ + x], w, h, atlasSize_);
    }
    shelfX_ += w + 2;
    shelfH_ = std::max(shelfH_, h + 1);
    // Merge only with a range that is not empty. A blank glyph such as the space has h = 0 and
    // reports nothing by itself.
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
    // Growing an unordered_map keeps its references valid, so this one lasts until the cache
    // starts again or Build runs.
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
            // i stops on the offending byte, not after it, so a character behind a broken sequence
            // survives: C3 41 gives '?' and then 'A'.
            i += k;
            return '?';
        }
        // For C3 A9 the lead byte leaves 3, and (3 << 6) | 0x29 is 233, U+00E9.
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    return cp;
}

}  // namespace eng
