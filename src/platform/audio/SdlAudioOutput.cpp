// The desktop's audio device through SDL (the web build has its own output).
#include <SDL.h>

#include "platform/audio/AudioOutput.h"
#include "platform/log/Log.h"

namespace eng {

SdlAudioOutput::~SdlAudioOutput() { Close(); }

bool SdlAudioOutput::Open(int rate) {
    if (device_ != 0) return true;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warning(std::string("No audio: ") + SDL_GetError());
            return false;
        }
        initedSubsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec got{};
    // With no mixer, Callback writes silence and Play does nothing, so neither can reach a mixer
    // made for an earlier device.
    mixer_.reset();
    // The device may pick its own rate; the mixer follows it.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        Log::Warning(std::string("No audio device: ") + SDL_GetError());
        Close();
        return false;
    }
    // The lock keeps the audio thread out of Callback while the pointer it reads is replaced.
    SDL_LockAudioDevice(device_);
    mixer_ = std::make_unique<Mixer>(got.freq);
    SDL_UnlockAudioDevice(device_);
    // SDL opens a device paused; until this call it never asks Callback for sound.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioOutput::Close() {
    if (device_ != 0) {
        // SDL stops the callback before this returns, so the mixer can be freed below. Freed
        // first, it could vanish in the middle of a Mix.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    mixer_.reset();
    // Only a subsystem that Open itself started is shut down; one that was already running is left
    // alone.
    if (initedSubsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initedSubsystem_ = false;
    }
}

void SdlAudioOutput::Play(std::shared_ptr<const AudioClip> clip, float volume) {
    if (mixer_) mixer_->Add(std::move(clip), volume);
}

void SdlAudioOutput::StopAll() {
    if (mixer_) mixer_->Clear();
}

void SdlAudioOutput::SetSuspended(bool suspended) {
    if (device_ != 0) SDL_PauseAudioDevice(device_, suspended ? 1 : 0);
}

void SdlAudioOutput::Callback(void* self, uint8_t* stream, int bytes) {
    auto* out = static_cast<SdlAudioOutput*>(self);
    // The output is mono, so a frame is one float: 4096 bytes make 1024 frames.
    const int frames = bytes / static_cast<int>(sizeof(float));
    if (!out->mixer_) {
        SDL_memset(stream, 0, static_cast<size_t>(bytes));
        return;
    }
    out->mixer_->Mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace eng
