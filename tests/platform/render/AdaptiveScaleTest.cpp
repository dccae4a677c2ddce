// The page's adaptive scene resolution and quality, driven by made-up frame times.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/render/AdaptiveScale.h"

namespace {

struct Seen {
    double at;
    std::string line;
};

// Frames of `ms(t)` milliseconds from t = 0 to `until` ms; the changes, when and as logged.
std::vector<Seen> Drive(eng::AdaptiveScale& a, const std::function<double(double)>& ms, double until, double from = 0.0) {
    std::vector<Seen> seen;
    for (double t = from; t < until;) {
        const double dt = ms(t);
        t += dt;
        const eng::AdaptiveScale::Change c = a.Frame(dt, t);
        if (c != eng::AdaptiveScale::Change::None) seen.push_back({t, a.Describe(c)});
    }
    return seen;
}

std::string At(const char* scale) { return std::string("Page: scene drawn at ") + scale + " of the screen"; }
const std::string kLow = "Page: low quality (frames still slow at 0.5 of the screen)";

TEST(AdaptiveScale, SlowFramesStepTheSceneDownToHalfThenTheQualityAndFastOnesChangeNothing) {
    // Frames that stay as slow whatever is drawn: each decision goes as far down as that many
    // milliseconds ask for (the pixels scale with the budget over the frame), down to half,
    // then the low quality.
    const struct {
        double ms;
        std::vector<std::string> lines;
    } cases[] = {
        {19.0, {At("0.85"), At("0.75"), At("0.6"), At("0.5"), kLow}},
        {25.0, {At("0.75"), At("0.6"), At("0.5"), kLow}},
        {40.0, {At("0.6"), At("0.5"), kLow}},
        {70.0, {At("0.5"), kLow}},
    };
    for (const auto& c : cases) {
        eng::AdaptiveScale a;
        const auto seen = Drive(
            a, [&](double) { return c.ms; }, 20000.0);
        ASSERT_EQ(seen.size(), c.lines.size()) << c.ms << " ms";
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(seen[i].line, c.lines[i]) << c.ms << " ms";
            // One decision per two seconds of frames drawn since the last change (on the first
            // frame past them).
            const double gap = seen[i].at - (i == 0 ? 0.0 : seen[i - 1].at);
            EXPECT_GE(gap, 2000.0) << c.lines[i];
            EXPECT_LE(gap, 2000.0 + 2.0 * c.ms) << c.lines[i];
        }
        EXPECT_EQ(a.scale(), 0.5f);
        EXPECT_EQ(a.quality(), eng::Quality::Low);
    }

    eng::AdaptiveScale fine;
    // A display that keeps up: intervals around 16.7 ms with the browser's jitter.
    EXPECT_TRUE(Drive(
                    fine, [](double t) { return static_cast<int>(t) % 3 == 0 ? 17.4 : 16.3; }, 20000.0)
                    .empty());
    EXPECT_EQ(fine.scale(), 1.f);
    // A tab in the background: its second-long gaps are not frames drawn.
    EXPECT_TRUE(Drive(
                    fine, [](double t) { return static_cast<int>(t / 16.f) % 20 == 0 ? 1500.0 : 16.6; }, 40000.0)
                    .empty());
}

TEST(AdaptiveScale, FramesThatFollowThePixelsGoStraightToTheFirstStepThatFits) {
    // A fixed 6 ms and 30 ms for the whole screen's scene: 36 ms at full size, 16.8 at 0.6
    // (fits), 22.9 at 0.75 (does not). One change down, not three; the try up six seconds
    // later does not fit and comes straight back.
    eng::AdaptiveScale a;
    const auto seen = Drive(
        a, [&](double) { return 6.0 + 30.0 * a.scale() * a.scale(); }, 10500.0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].line, At("0.6"));
    EXPECT_NEAR(seen[0].at, 2000.0, 72.0);
    EXPECT_EQ(seen[1].line, At("0.75"));
    EXPECT_NEAR(seen[1].at - seen[0].at, 6000.0, 40.0);
    EXPECT_EQ(seen[2].line, At("0.6"));
    EXPECT_NEAR(seen[2].at - seen[1].at, 2000.0, 40.0);
    EXPECT_EQ(a.quality(), eng::Quality::High);
}

TEST(AdaptiveScale, RoomBringsTheSceneBackUpAndAStepThatDoesNotFitWaitsTwiceAsLongForTheNextTry) {
    eng::AdaptiveScale a;
    ASSERT_EQ(Drive(
                  a, [](double) { return 19.0; }, 2050.0)
                  .size(),
              1u);  // down to 0.85
    EXPECT_EQ(a.scale(), 0.85f);
    // Fast again: back up once frames have kept to the budget for six seconds.
    auto seen = Drive(
        a, [](double) { return 16.6; }, 2050.0 + 6100.0, 2050.0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].line, "Page: scene drawn at 1 of the screen");
    EXPECT_NEAR(seen[0].at, 2000.0 + 6000.0, 60.0);
    // Full size is too slow after all: down again two seconds later...
    seen = Drive(
        a, [](double) { return 22.0; }, 8100.0 + 2100.0, 8100.0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(a.scale(), 0.85f);
    const double down = seen[0].at;
    // ...and the next try up waits twelve seconds of good frames instead of six.
    seen = Drive(
        a, [](double) { return 16.6; }, down + 13000.0, down);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].at - down, 12000.0, 40.0);
}

TEST(AdaptiveScale, AFixedScaleOrQualityIsNeverChanged) {
    eng::AdaptiveScale scale;
    scale.FixScale(0.75f);
    auto seen = Drive(
        scale, [](double) { return 30.0; }, 20000.0);
    ASSERT_EQ(seen.size(), 1u) << "only the quality adapts";
    EXPECT_EQ(scale.scale(), 0.75f);
    EXPECT_EQ(scale.quality(), eng::Quality::Low);

    eng::AdaptiveScale both;
    both.FixScale(1.f);
    both.FixQuality(eng::Quality::High);
    EXPECT_TRUE(Drive(
                    both, [](double) { return 30.0; }, 20000.0)
                    .empty());
    EXPECT_EQ(both.scale(), 1.f);
    EXPECT_EQ(both.quality(), eng::Quality::High);

    eng::AdaptiveScale out;
    out.FixScale(0.2f);  // held to the lowest step
    EXPECT_EQ(out.scale(), 0.5f);
}

}  // namespace
