#pragma once
// Sums the voices that are playing into a mono float buffer at the output's rate. Clips at
// other rates are resampled linearly. Thread-safe: the device callback mixes on its own
// thread while the game adds voices on the main thread.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace eng {

class AudioClip;

class Mixer {
public:
    explicit Mixer(int outputRate) : outputRate_(outputRate) {}

    int outputRate() const { return outputRate_; }
    void Add(std::shared_ptr<const AudioClip> clip, float gain);
    // Writes `frames` samples (overwrites `out`); finished voices are dropped. Output is
    // clamped to -1..1.
    void Mix(float* out, int frames);
    int voiceCount() const;
    void Clear();
    // Drops the oldest voices beyond the newest `keep` (an output that is never mixed).
    void KeepNewest(std::size_t keep);
    // Room for `count` voices playing at once without growing.
    void Reserve(std::size_t count);

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        float gain;
        double position;  // in clip samples
    };
    int outputRate_;
    mutable std::mutex lock_;
    std::vector<Voice> voices_;
};

}  // namespace eng
