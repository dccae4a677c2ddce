#pragma once
// A sound: mono float samples in -1..1 at a sample rate. Clips are shared, read-only data;
// scenes hold them by shared pointer and any number of voices can play one at once.
#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioClip {
public:
    AudioClip(std::string name, std::vector<float> samples, int sampleRate);

    const std::string& name() const { return name_; }
    const std::vector<float>& samples() const { return samples_; }
    int sampleRate() const { return sampleRate_; }
    float length() const { return sampleRate_ > 0 ? static_cast<float>(samples_.size()) / static_cast<float>(sampleRate_) : 0.f; }

    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples, int sampleRate);
    // A sine tone that fades out linearly: a stand-in sound made in code.
    static std::shared_ptr<AudioClip> Tone(std::string name, float frequency, float seconds, int sampleRate = 44100,
                                           float amplitude = 0.5f);
    // Decaying noise from a fixed seed (same samples every time): shots, breaks, explosions.
    static std::shared_ptr<AudioClip> NoiseBurst(std::string name, float seconds, unsigned seed, int sampleRate = 44100,
                                                 float amplitude = 0.5f);

private:
    std::string name_;
    std::vector<float> samples_;
    int sampleRate_;
};

}  // namespace eng
