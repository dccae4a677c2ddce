/*
 * Sums clips into one mono buffer, with a voice for each accepted Add, so a clip can overlap
 * itself. Every voice keeps its own fractional read position between Mix calls. One mutex guards
 * the voice list, and Mix holds it throughout the summing.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>

#include "platform/audio/AudioClip.h"

namespace eng {

void Mixer::Add(std::shared_ptr<const AudioClip> clip, float gain) {
    if (!clip || clip->samples().empty()) return;
    std::lock_guard<std::mutex> g(lock_);
    voices_.push_back({std::move(clip), gain, 0.0});
}

void Mixer::Reserve(std::size_t count) {
    std::lock_guard<std::mutex> g(lock_);
    voices_.reserve(count);
}

void Mixer::KeepNewest(std::size_t keep) {
    std::lock_guard<std::mutex> g(lock_);
    if (voices_.size() > keep) voices_.erase(voices_.begin(), voices_.end() - static_cast<std::ptrdiff_t>(keep));
}

void Mixer::Mix(float* out, int frames) {
    std::fill(out, out + std::max(frames, 0), 0.f);
    std::lock_guard<std::mutex> g(lock_);
    for (Voice& v : voices_) {
        const auto& s = v.clip->samples();
        // Clip samples to advance per output sample: a 22050 Hz clip on a 44100 Hz output steps by
        // 0.5, so every second output sample falls midway between two clip samples.
        const double step = static_cast<double>(v.clip->sampleRate()) / static_cast<double>(outputRate_);
        const auto n = static_cast<double>(s.size());
        for (int i = 0; i < frames && v.position < n; ++i) {
            const auto k = static_cast<std::size_t>(v.position);
            const float frac = static_cast<float>(v.position - static_cast<double>(k));
            const float a = s[k];
            // Beyond the last sample the clip counts as silence, which keeps the read in range.
            const float b = k + 1 < s.size() ? s[k + 1] : 0.f;
            out[i] += v.gain * (a + (b - a) * frac);
            v.position += step;
        }
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return v.position >= static_cast<double>(v.clip->samples().size()); }),
                  voices_.end());
    // Clamping waits until all voices are summed: 0.8 plus 0.8 gives 1.6, then 1.
    for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

int Mixer::voiceCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<int>(voices_.size());
}

void Mixer::Clear() {
    std::lock_guard<std::mutex> g(lock_);
    voices_.clear();
}

}  // namespace eng
