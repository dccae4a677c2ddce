#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include "platform/render/Font.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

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

bool FontAtlas::Build(int atlasSize) {
    built_ = false;
    std::vector<unsigned char> faces[2];
    const char* names[2] = {kRegularFont, kBoldFont};
    for (int f = 0; f < 2; ++f) {
        const std::string path = FindFont(names[f]);
        if (path.empty() || !ReadFile(path, faces[f])) {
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
        if (!stbtt_PackFontRange(&pc, faces[f].data(), 0, kBakeSize, kFirstChar, kCharCount, packed[f].data())) {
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

    stbtt_fontinfo info;
    if (stbtt_InitFont(&info, faces[0].data(), stbtt_GetFontOffsetForIndex(faces[0].data(), 0))) {
        int a = 0, d = 0, g = 0;
        stbtt_GetFontVMetrics(&info, &a, &d, &g);
        const float s = stbtt_ScaleForPixelHeight(&info, kBakeSize);
        ascent_ = a * s;
        descent_ = d * s;
        lineGap_ = g * s;
    }
    built_ = true;
    return true;
}

const GlyphQuad& FontAtlas::Glyph(uint32_t cp, bool bold) const {
    const auto& face = glyphs_[bold ? 1 : 0];
    if (cp < kFirstChar || cp >= static_cast<uint32_t>(kFirstChar + kCharCount)) cp = '?';
    return face[cp - kFirstChar];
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
