#include "platform/render/AdaptiveScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace eng {

void AdaptiveScale::FixScale(float scale) {
    scale_ = std::clamp(scale, kSteps.back(), 1.f);
    scaleFixed_ = true;
}

void AdaptiveScale::FixQuality(Quality quality) {
    quality_ = quality;
    qualityFixed_ = true;
}

void AdaptiveScale::Restart(double nowMs) {
    samples_.clear();
    first_ = 0;
    since_ = nowMs;
}

double AdaptiveScale::Median() {
    scratch_.clear();
    for (std::size_t i = first_; i < samples_.size(); ++i) scratch_.push_back(samples_[i].ms);
    const auto mid = scratch_.begin() + static_cast<std::ptrdiff_t>(scratch_.size() / 2);
    std::nth_element(scratch_.begin(), mid, scratch_.end());
    return *mid;
}

AdaptiveScale::Change AdaptiveScale::Frame(double frameMs, double nowMs) {
    if (scaleFixed_ && qualityFixed_) return Change::None;
    if (since_ < 0.0) since_ = nowMs;
    // A frame of a page in the background (seconds long) says nothing about the drawing.
    if (frameMs > 0.0 && frameMs < 500.0) samples_.push_back({nowMs, frameMs});
    while (first_ < samples_.size() && samples_[first_].at < nowMs - kWindowMs) ++first_;
    if (first_ > 512) {
        samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(first_));
        first_ = 0;
    }
    // Decide on a full window of frames drawn since the last change only.
    if (nowMs - since_ < kWindowMs || samples_.size() - first_ < 8) return Change::None;
    const double median = Median();
    if (median > kSlowMs) {
        if (tryingUp_) roomMs_ *= 2.0;  // that step up did not fit: wait longer before the next
        tryingUp_ = false;
        if (!scaleFixed_ && step_ + 1 < static_cast<int>(kSteps.size())) {
            // At least one step; more while the next one's pixels are still too many.
            const double enough = scale_ * std::sqrt(kBudgetMs / median);
            ++step_;
            while (step_ + 1 < static_cast<int>(kSteps.size()) && kSteps[static_cast<std::size_t>(step_)] > enough) ++step_;
            scale_ = kSteps[static_cast<std::size_t>(step_)];
            Restart(nowMs);
            return Change::Scale;
        }
        if (!qualityFixed_ && quality_ == Quality::High) {
            quality_ = Quality::Low;
            Restart(nowMs);
            return Change::Quality;
        }
        return Change::None;
    }
    tryingUp_ = false;
    if (!scaleFixed_ && step_ > 0 && nowMs - since_ >= roomMs_) {
        scale_ = kSteps[static_cast<std::size_t>(--step_)];
        tryingUp_ = true;
        Restart(nowMs);
        return Change::Scale;
    }
    return Change::None;
}

std::string AdaptiveScale::Describe(Change change) const {
    char buf[96];
    if (change == Change::Quality) {
        std::snprintf(buf, sizeof buf, "Page: low quality (frames still slow at %.2g of the screen)", scale_);
    } else {
        std::snprintf(buf, sizeof buf, "Page: scene drawn at %.2g of the screen", scale_);
    }
    return buf;
}

}  // namespace eng
