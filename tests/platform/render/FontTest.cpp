// Glyphs made at the pixel size a label is drawn at: a scaled canvas gets text rasterised for
// its size, not the baked glyphs stretched. Needs only the font files, no window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <tuple>
#include <vector>

#include "platform/log/Log.h"
#include "platform/render/Font.h"

namespace {

using eng::FontAtlas;
using eng::GlyphQuad;

TEST(FontTest, GlyphsAreRasterisedAtTheSizeAskedAndMadeOnce) {
    FontAtlas font;
    ASSERT_TRUE(font.Build());
    int y0 = 0, y1 = 0;
    EXPECT_FALSE(font.TakeChangedRows(y0, y1)) << "nothing made yet";
    const GlyphQuad baked = font.Glyph('H', true);
    // At the bake size, the same glyph as the baked one, in a place of its own.
    const GlyphQuad& at64 = font.SizedGlyph('H', true, 64);
    EXPECT_NEAR(at64.y1 - at64.y0, baked.y1 - baked.y0, 1.f);
    EXPECT_NEAR(at64.advance, baked.advance, 0.01f);
    EXPECT_NE(at64.v0, baked.v0);
    ASSERT_TRUE(font.TakeChangedRows(y0, y1));
    const float texel = 1.f / static_cast<float>(font.size());
    EXPECT_LE(static_cast<float>(y0), at64.v0 / texel + 0.5f);
    EXPECT_GE(static_cast<float>(y1), at64.v1 / texel - 0.5f);
    // Twice and half the size: the bitmap and the advance follow, and its texels are the
    // glyph's own size (not a stretched copy).
    for (int px : {128, 32, 150}) {
        SCOPED_TRACE(px);
        const GlyphQuad& g = font.SizedGlyph('H', true, px);
        const float k = static_cast<float>(px) / FontAtlas::kBakeSize;
        EXPECT_NEAR(g.y1 - g.y0, (baked.y1 - baked.y0) * k, 2.5f);  // each box rounds to whole pixels
        EXPECT_NEAR(g.advance, baked.advance * k, 0.02f * px);
        EXPECT_NEAR((g.v1 - g.v0) / texel, g.y1 - g.y0, 0.01f);
        EXPECT_NEAR((g.u1 - g.u0) / texel, g.x1 - g.x0, 0.01f);
        bool inked = false;
        const int gx = static_cast<int>(g.u0 / texel + 0.5f), gy = static_cast<int>(g.v0 / texel + 0.5f);
        for (int y = gy; y < gy + static_cast<int>(g.y1 - g.y0); ++y)
            for (int x = gx; x < gx + static_cast<int>(g.x1 - g.x0); ++x)
                inked = inked || font.pixels()[static_cast<std::size_t>(y) * font.size() + x] > 200;
        EXPECT_TRUE(inked) << "the glyph is drawn into the atlas";
    }
    const std::size_t made = font.sizedGlyphCount();
    EXPECT_EQ(made, 4u);
    EXPECT_TRUE(font.TakeChangedRows(y0, y1));
    font.SizedGlyph('H', true, 128);
    EXPECT_EQ(font.sizedGlyphCount(), made) << "made once";
    EXPECT_FALSE(font.TakeChangedRows(y0, y1)) << "and uploaded once";
    const float regularU = font.SizedGlyph('H', false, 128).u0;
    EXPECT_NE(regularU, font.SizedGlyph('H', true, 128).u0) << "each face its own";
}

TEST(FontTest, AFullCacheStartsAgainAndStillAnswers) {
    FontAtlas font;
    ASSERT_TRUE(font.Build(2048));  // room for about a hundred large glyphs
    for (int px = 100; px < 320; ++px) {
        const GlyphQuad& g = font.SizedGlyph('W', false, px);
        ASSERT_TRUE(g.valid);
        ASSERT_GT(g.advance, 0.f);
    }
    EXPECT_LT(font.sizedGlyphCount(), 220u) << "the cache was cleared at least once";
    EXPECT_GT(font.sizedGlyphCount(), 0u);
}

}  // namespace

namespace {

// The same good font through the checking reader and through the trusting one: the same
// atlas, byte for byte, and the same glyph boxes, so text looks as it did.
TEST(FontTest, TheCheckedReaderDrawsGoodFontsExactlyAsTheTrustedOne) {
    FontAtlas checked, trusted;
    ASSERT_TRUE(checked.Build(2048, FontAtlas::Reader::Checked));
    ASSERT_TRUE(trusted.Build(2048, FontAtlas::Reader::Trusted));
    for (int px : {64, 23, 41, 97}) {
        for (uint32_t cp : {uint32_t('g'), uint32_t('W'), uint32_t(0xE9), uint32_t(0xC5), uint32_t('?')}) {
            for (bool bold : {false, true}) {
                checked.SizedGlyph(cp, bold, px);
                trusted.SizedGlyph(cp, bold, px);
            }
        }
    }
    EXPECT_TRUE(checked.pixels() == trusted.pixels()) << "the atlases differ";
    for (uint32_t cp = FontAtlas::kFirstChar; cp < FontAtlas::kFirstChar + FontAtlas::kCharCount; ++cp) {
        for (bool bold : {false, true}) {
            const GlyphQuad& a = checked.Glyph(cp, bold);
            const GlyphQuad& b = trusted.Glyph(cp, bold);
            ASSERT_EQ(std::tie(a.x0, a.y0, a.x1, a.y1, a.u0, a.v0, a.advance),
                      std::tie(b.x0, b.y0, b.x1, b.y1, b.u0, b.v0, b.advance))
                << "U+" << cp << (bold ? " bold" : "");
        }
    }
    EXPECT_EQ(checked.ascent(), trusted.ascent());
    EXPECT_EQ(checked.descent(), trusted.descent());
    EXPECT_EQ(checked.lineGap(), trusted.lineGap());
}

}  // namespace

namespace {

std::vector<unsigned char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets DUEL_FONT_DIR to a folder of its own holding both faces' files, for one scope.
struct FontFolder {
    std::string dir;
    FontFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "duel-fonts-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        ::setenv("DUEL_FONT_DIR", dir.c_str(), 1);
    }
    ~FontFolder() {
        ::unsetenv("DUEL_FONT_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Put(const std::vector<unsigned char>& bytes) const {
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
            std::ofstream(dir + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// The offset field of a table in the font's table directory.
std::size_t TableOffsetField(const std::vector<unsigned char>& font, const char* tag) {
    const std::size_t tables = (std::size_t{font[4]} << 8) | font[5];
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t at = 12 + 16 * i;
        if (std::memcmp(&font[at], tag, 4) == 0) return at + 8;
    }
    return 0;
}

// Damaged fonts in DUEL_FONT_DIR: each is logged by its path and passed over for the system's
// copy, so the atlas is the one a good font makes; none crashes the reader (the sanitizers
// watch every byte it reads).
TEST(FontTest, ADamagedFontIsLoggedAndTheSystemsCopyIsUsed) {
    FontAtlas good;
    ASSERT_TRUE(good.Build(2048));
    const std::string system = FontAtlas::FindFont("DejaVuSans.ttf");
    ASSERT_FALSE(system.empty());
    const std::vector<unsigned char> font = Bytes(system);
    ASSERT_GT(font.size(), 10000u);

    std::mt19937 rng(7);
    std::vector<unsigned char> noise(65536);
    for (unsigned char& b : noise) b = static_cast<unsigned char>(rng());
    const auto pointedAway = [&](const char* tag) {
        std::vector<unsigned char> f = font;
        const std::size_t field = TableOffsetField(f, tag);
        EXPECT_NE(field, 0u) << tag;
        for (int k = 0; k < 4; ++k) f[field + k] = 0xF0;
        return f;
    };
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        bool passedOver = true;  // false: the reader may make do with what is left
    };
    const Case cases[] = {
        {"truncated", std::vector<unsigned char>(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(font.size() / 3))},
        {"random bytes", noise},
        {"the header only", std::vector<unsigned char>(font.begin(), font.begin() + 12)},
        {"loca past the end", pointedAway("loca")},
        {"glyf past the end", pointedAway("glyf")},
        {"cmap past the end", pointedAway("cmap"), false},  // FreeType maps the glyphs by their names
        {"hhea past the end", pointedAway("hhea")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontFolder folder;
        folder.Put(c.bytes);
        eng::LogCapture log;
        FontAtlas atlas;
        ASSERT_TRUE(atlas.Build(2048));
        if (!c.passedOver) continue;
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), 2) << "one line for each face";
        EXPECT_TRUE(log.ContainsSubstring("Font file " + folder.dir + "/DejaVuSans.ttf cannot be used"));
        EXPECT_TRUE(atlas.pixels() == good.pixels()) << "drawn from the system's copy";
    }

    // A few bytes changed anywhere: the font is used or passed over, never read out of bounds.
    std::uniform_int_distribution<std::size_t> at(0, font.size() - 1);
    for (int round = 0; round < 12; ++round) {
        std::vector<unsigned char> f = font;
        for (int k = 0; k < 16; ++k) f[at(rng)] = static_cast<unsigned char>(rng());
        FontFolder folder;
        folder.Put(f);
        FontAtlas atlas;
        EXPECT_TRUE(atlas.Build(2048)) << "round " << round;
    }
}

}  // namespace
