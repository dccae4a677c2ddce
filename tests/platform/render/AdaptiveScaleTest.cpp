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

TEST(AdaptiveScale, SlowFramesStepTheSceneDownToHalfThenTheQualityAndFastOnesChangeNothing) {
    eng::AdaptiveScale a;
    const auto seen = Drive(
        a, [](double) { return 25.0; }, 20000.0);
    const std::vector<std::string> lines = {"Page: scene drawn at 0.85 of the screen", "Page: scene drawn at 0.75 of the screen",
                                            "Page: scene drawn at 0.6 of the screen", "Page: scene drawn at 0.5 of the screen",
                                            "Page: low quality (frames still slow at 0.5 of the screen)"};
    ASSERT_EQ(seen.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(seen[i].line, lines[i]);
        // One decision per two seconds of frames drawn since the last change.
        EXPECT_NEAR(seen[i].at, 2000.0 * static_cast<double>(i + 1), 30.0) << lines[i];
    }
    EXPECT_EQ(a.scale(), 0.5f);
    EXPECT_EQ(a.quality(), eng::Quality::Low);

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

TEST(AdaptiveScale, RoomBringsTheSceneBackUpAndAStepThatDoesNotFitWaitsTwiceAsLongForTheNextTry) {
    eng::AdaptiveScale a;
    ASSERT_EQ(Drive(
                  a, [](double) { return 25.0; }, 2050.0)
                  .size(),
              1u);  // down to 0.85
    EXPECT_EQ(a.scale(), 0.85f);
    // Fast again: back up once frames have kept to the budget for six seconds.
    auto seen = Drive(
        a, [](double) { return 16.6; }, 2050.0 + 6100.0, 2050.0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].line, "Page: scene drawn at 1 of the screen");
    EXPECT_NEAR(seen[0].at, 2000.0 + 6000.0, 40.0);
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
