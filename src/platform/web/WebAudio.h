#pragma once
// Sound in the page: the engine's mixer feeds a Web Audio processing node. Browsers hold an
// audio context still until the page's first touch or click; the page resumes it then, so
// sounds asked for before that are simply not heard.
#include <memory>

#include "platform/audio/AudioOutput.h"

namespace eng::web {

class WebAudioOutput final : public AudioOutput {
public:
    WebAudioOutput() = default;
    ~WebAudioOutput() override;
    // False, with a warning in the log, where the browser has no Web Audio.
    bool Open();
    void Close();
    void Play(std::shared_ptr<const AudioClip> clip, float volume) override;
    void StopAll() override;
    bool IsDevice() const override { return true; }
    // While the game is paused the AudioContext is suspended, not only silent.
    void SetSuspended(bool suspended) override;

    // The node's callback: the next `frames` samples into the shared buffer.
    void Fill(int frames);

private:
    std::unique_ptr<Mixer> mixer_;
};

}  // namespace eng::web
