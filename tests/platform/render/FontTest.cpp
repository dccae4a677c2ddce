// Glyphs made at the pixel size a label is drawn at: a scaled canvas gets text rasterised for
// its size, not the baked glyphs stretched. Needs only the font files, no window.
#include <gtest/gtest.h>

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
