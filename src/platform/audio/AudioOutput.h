#pragma once
// Where sounds go. The windowed game opens the device output (SDL audio, mixed in the
// device's callback; desktop only, in SdlAudioOutput.cpp); headless runs keep the null output,
// which plays nothing and records every sound it was asked to play, so tests can check what
// was heard. Both mix through a Mixer, so the null output can also be rendered by hand to
// look at the summed samples.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"

namespace eng {

class AudioClip;

struct PlayedSound {
    std::shared_ptr<const AudioClip> clip;
    std::string clipName;
    float volume = 1.f;
    uint64_t frame = 0;  // engine frame in which it was asked for
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Play(std::shared_ptr<const AudioClip> clip, float volume) = 0;
    virtual void StopAll() = 0;
    virtual bool IsDevice() const { return false; }
    // While the game is paused the device stops (not only falls silent); sounds asked for
    // meanwhile are still mixed in when it goes on.
    virtual void SetSuspended(bool suspended) {}
};

class NullAudioOutput final : public AudioOutput {
public:
    // The history and the voices are given their full size at once, so playing never allocates.
    explicit NullAudioOutput(int rate = 44100) : mixer_(rate) {
        played_.reserve(kHistory);
        mixer_.Reserve(kHistory);
    }

    void Play(std::shared_ptr<const AudioClip> clip, float volume) override;
    void StopAll() override { mixer_.Clear(); }

    // The most recent sounds, oldest first. A headless run that goes on for hours would
    // otherwise keep every sound (and, never mixed, every voice): past kHistory the older half
    // is dropped.
    static constexpr std::size_t kHistory = 4096;
    const std::vector<PlayedSound>& played() const { return played_; }
    // Forgets what was played and drops the voices.
    void Clear();
    // Mixes the next `frames` output samples, as a device would.
    std::vector<float> Render(int frames);
    int voiceCount() const { return mixer_.voiceCount(); }

private:
    Mixer mixer_;
    std::vector<PlayedSound> played_;
};

class SdlAudioOutput final : public AudioOutput {
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput() override;

    // Opens the default device (initialising SDL's audio subsystem if needed). False, with a
    // warning in the log, if there is no device.
    bool Open(int rate = 48000);
    void Close();
    bool isOpen() const { return device_ != 0; }

    void Play(std::shared_ptr<const AudioClip> clip, float volume) override;
    void StopAll() override;
    bool IsDevice() const override { return true; }
    void SetSuspended(bool suspended) override;

private:
    static void Callback(void* self, uint8_t* stream, int bytes);
    uint32_t device_ = 0;
    bool initedSubsystem_ = false;
    std::unique_ptr<Mixer> mixer_;
};

class Audio {
public:
    // The output every AudioSource plays through (the null output unless one was set).
    static AudioOutput& Output();
    // nullptr goes back to the null output. The caller keeps ownership.
    static void SetOutput(AudioOutput* output);
    static NullAudioOutput& Null();
};

}  // namespace eng
