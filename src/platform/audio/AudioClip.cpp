/*
 * Holds sound samples as shared clips and can compute two simple sounds, a fading sine tone and a
 * decaying noise burst. Both generators fill a buffer with one value per time step and pass it
 * through Create.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace eng {

// A rate of zero or less is stored as 1, so the stored rate can always be divided by.
AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate > 0 ? sampleRate : 1) {}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int sampleRate) {
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), sampleRate);
}

std::shared_ptr<AudioClip> AudioClip::Tone(std::string name, float frequency, float seconds, int sampleRate, float amplitude) {
    // Half a second at 44100 gives 22050 samples; a negative length gives an empty clip.
    const auto n = static_cast<std::size_t>(std::max(0.f, seconds) * static_cast<float>(sampleRate));
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(sampleRate);
        // Falls in a straight line, for four samples 1, 0.75, 0.5, 0.25, so the tone ends quietly
        // instead of with a click.
        const float fade = 1.f - static_cast<float>(i) / static_cast<float>(n);
        s[i] = amplitude * fade * std::sin(2.f * std::numbers::pi_v<float> * frequency * t);
    }
    return Create(std::move(name), std::move(s), sampleRate);
}

std::shared_ptr<AudioClip> AudioClip::NoiseBurst(std::string name, float seconds, unsigned seed, int sampleRate,
                                                 float amplitude) {
    const auto n = static_cast<std::size_t>(std::max(0.f, seconds) * static_cast<float>(sampleRate));
    std::vector<float> s(n);
    // The shifts and xors below would stay at 0 forever from a state of 0, so seed 0 becomes 1 and
    // sounds the same as seed 1. Equal seeds give equal noise.
    uint32_t x = seed != 0 ? seed : 1u;  // own generator: the global random source stays untouched
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const float white = static_cast<float>(x) / 4294967295.f * 2.f - 1.f;
        // Halfway through the level is about 0.05, and at the end about 0.0025.
        const float decay = std::exp(-6.f * static_cast<float>(i) / static_cast<float>(n));
        s[i] = amplitude * decay * white;
    }
    return Create(std::move(name), std::move(s), sampleRate);
}

}  // namespace eng
