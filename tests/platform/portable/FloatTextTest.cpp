// Float text without <charconv>'s float overloads must read and write exactly as they do here
// (the desktop's library has them; the web build's has not).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/util/FloatText.h"

namespace {

// Runs eng::ShortestFloatText and eng::ParseFixedFloat beside std::to_chars and std::from_chars on
// the same input and expects equal answers. The writing sweeps collect floats in a vector and hand
// it to ExpectSameText, which takes StdText's result as the expected one. The reading test
// compares which strings are accepted as well as the values read, first on chosen strings, then on
// random decimals. Steps and seeds are fixed, so every run covers the same values.
std::string StdText(float v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    EXPECT_EQ(ec, std::errc());
    return std::string(buf, end);
}

// Copies the bytes, since reading a uint32_t through a float pointer is undefined: 0x3f800000
// becomes 1.
float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Every float that differs must be named, not just counted.
void ExpectSameText(const std::vector<float>& values) {
    int shown = 0;
    for (float v : values) {
        const std::string expected = StdText(v);
        const std::string got = eng::ShortestFloatText(v);
        // The counter moves only on a mismatch, so one call reports ten at most; hexfloat shows
        // the exact value where two decimal texts may look alike.
        if (expected != got && shown++ < 10) ADD_FAILURE() << std::hexfloat << v << ": " << expected << " vs " << got;
    }
}

TEST(FloatTextTest, TheGamesValuesReadAsBefore) {
    EXPECT_EQ(eng::ShortestFloatText(45.f), "45");
    EXPECT_EQ(eng::ShortestFloatText(2.5f), "2.5");
    EXPECT_EQ(eng::ShortestFloatText(0.1f), "0.1");
    EXPECT_EQ(eng::ShortestFloatText(-0.f), "-0");
    // The shorter notation wins: five characters against the eleven of 10000000000.
    EXPECT_EQ(eng::ShortestFloatText(1e10f), "1e+10");
    // Floats of this size lie 8 apart, so the literal is stored as 123456792, and fixed notation
    // writes that whole number in full.
    EXPECT_EQ(eng::ShortestFloatText(123456790.f), "123456792");
}

TEST(FloatTextTest, WritesWhatToCharsWritesAcrossTheBitPatterns) {
    std::vector<float> values;
    // The counter has 64 bits because a 32-bit one would wrap before reaching the limit. The step
    // is odd, so the low bits vary too; 65536 would leave the low sixteen at zero.
    for (uint64_t bits = 0; bits < (1ull << 32); bits += 65521) {
        const float f = FromBits(static_cast<uint32_t>(bits));
        if (std::isfinite(f)) values.push_back(f);
    }
    ExpectSameText(values);
}

TEST(FloatTextTest, WritesWhatToCharsWritesAtPowersOfTwoAndOnWholeNumbers) {
    std::vector<float> values;
    for (int e = -149; e < 128; ++e) {
        uint32_t bits;
        const float p = std::ldexp(1.f, e);
        std::memcpy(&bits, &p, sizeof bits);
        for (int d = -2; d <= 2; ++d) {
            // A negative d wraps when cast and so subtracts. At e = -149 the pattern is 1: d = -1
            // gives zero, and d = -2 gives 0xFFFFFFFF, a NaN that isfinite drops.
            const float f = FromBits(bits + static_cast<uint32_t>(d));
            if (std::isfinite(f)) {
                values.push_back(f);
                values.push_back(-f);
            }
        }
    }
    for (int i = 0; i < 300000; ++i) {
        values.push_back(static_cast<float>(i));
        values.push_back(static_cast<float>(i) / 100.f);
        // Products pass 2^24, where not every whole number is a float, so rounded ones are covered
        // too.
        values.push_back(static_cast<float>(i) * 977.f);
    }
    std::mt19937 rng(7);
    // Patterns 0x30000000 to 0x4FFFFFFF are the positive floats from 2^-31 up to just below 2^33.
    for (int i = 0; i < 300000; ++i) values.push_back(FromBits(0x30000000u + rng() % 0x20000000u));
    ExpectSameText(values);
}

// (from_chars also takes "nan" and "inf"; the game's callers refuse them before reading.)
TEST(FloatTextTest, ReadsWhatFromCharsReadsInFixedNotation) {
    const std::vector<std::string> cases = {"0",
                                            "-0",
                                            "1",
                                            "0.1",
                                            "45",
                                            "2.5",
                                            "1.",
                                            ".5",
                                            "007.250",
                                            "-3.75",
                                            "16777217",
                                            "123456789012345678901234567890",
                                            "340282356779733661637539395458142568448",           // rounds to the largest float
                                            "340282366920938463463374607431768211456",           // past it
                                            "0.0000000000000000000000000000000000000000000014",  // the smallest subnormal
                                            "0.00000000000000000000000000000000000001",          // a subnormal
                                            "0.0000000000000000000000000000000000000000000000000001",  // underflows
                                            "",
                                            "-",
                                            ".",
                                            "1e5",
                                            "1.2.3",
                                            "+1",
                                            " 1",
                                            "0x10"};
    for (const std::string& text : cases) {
        float expected = 0.f;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), expected, std::chars_format::fixed);
        // from_chars succeeds on a valid prefix: "1e5" reads as 1 and stops at the e. Only text
        // used up to its end counts as accepted.
        const bool ok = ec == std::errc() && end == text.data() + text.size();
        const std::optional<float> got = eng::ParseFixedFloat(text);
        ASSERT_EQ(got.has_value(), ok) << text;
        if (ok) {
            // -0 equals 0 in the comparison below, so a lost sign would show only here.
            EXPECT_EQ(std::signbit(*got), std::signbit(expected)) << text;
            EXPECT_EQ(*got, expected) << text;
        }
    }
    std::mt19937 rng(11);
    for (int i = 0; i < 100000; ++i) {
        const std::string text = std::to_string(rng() % 100000) + "." + std::to_string(rng());
        float expected = 0.f;
        std::from_chars(text.data(), text.data() + text.size(), expected, std::chars_format::fixed);
        // An empty optional equals no float, so a refusal fails here as well.
        ASSERT_EQ(eng::ParseFixedFloat(text), expected) << text;
    }
}

}  // namespace
