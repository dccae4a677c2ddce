#pragma once
// The page's answer to a slow GPU: it measures its own frame times (the time between animation
// frames) and, when the median of the last two seconds is over the 60 Hz budget, draws the 3D
// scene at a lower resolution (Renderer::sceneScale, in steps down to half; the interface stays
// sharp at full size). A frame far over the budget skips the steps that cannot be enough: the
// scene's cost grows at most with its pixels, so a frame of twice the budget needs at least
// half the pixels (a scale of 0.7). Past half, it falls back to the low quality. When frames keep to the
// budget for a while it tries the next step up, and waits twice as long before the next try when
// that one was too slow. Fixed values (?scale=, ?quality=) are never changed. Plain logic, no GL.
#include <array>
#include <string>
#include <vector>

#include "platform/screen/Quality.h"

namespace eng {

class AdaptiveScale {
public:
    static constexpr std::array<float, 5> kSteps{1.f, 0.85f, 0.75f, 0.6f, 0.5f};
    // The median frame that counts as slow: a 60 Hz frame plus the jitter of the browser's
    // pacing (intervals of a display that keeps up scatter around 16.7 ms).
    static constexpr double kSlowMs = 18.0;
    // The frame a step down aims for: the 60 Hz budget.
    static constexpr double kBudgetMs = 1000.0 / 60.0;
    static constexpr double kWindowMs = 2000.0;
    // Time at the budget before the first try one step up.
    static constexpr double kRoomMs = 6000.0;

    AdaptiveScale() { samples_.reserve(1024); }

    void FixScale(float scale);
    void FixQuality(Quality quality);
    bool scaleFixed() const { return scaleFixed_; }

    enum class Change { None, Scale, Quality };
    // One frame: the time since the previous one and the page's clock, both in ms.
    Change Frame(double frameMs, double nowMs);

    float scale() const { return scale_; }
    Quality quality() const { return quality_; }
    // The log line of the last change ("Page: scene drawn at 0.75 of the screen").
    std::string Describe(Change change) const;

private:
    void Restart(double nowMs);
    double Median();

    struct Sample {
        double at, ms;
    };
    std::vector<Sample> samples_;
    std::vector<double> scratch_;
    std::size_t first_ = 0;  // samples before it are older than the window
    int step_ = 0;
    float scale_ = 1.f;
    Quality quality_ = Quality::High;
    bool scaleFixed_ = false, qualityFixed_ = false;
    double since_ = -1.0;  // the clock at the last change (or the first frame)
    double roomMs_ = kRoomMs;
    bool tryingUp_ = false;
};

}  // namespace eng
