/*
 * Holds the program-wide choice of audio output and implements the silent one. Each sound played
 * there goes into a history list and, as a voice, into the mixer; both are trimmed together.
 */
#include "platform/audio/AudioOutput.h"

#include "platform/audio/AudioClip.h"
#include "platform/time/Time.h"

namespace eng {

void NullAudioOutput::Play(std::shared_ptr<const AudioClip> clip, float volume) {
    if (!clip) return;
    // At 4096 entries the oldest 2048 go from both lists, so appending stays within the reserved
    // capacity.
    if (played_.size() >= kHistory) {
        played_.erase(played_.begin(), played_.begin() + static_cast<std::ptrdiff_t>(kHistory / 2));
        mixer_.KeepNewest(kHistory / 2);
    }
    // The history copies the clip pointer first, because the next line moves it away.
    played_.push_back({clip, clip->name(), volume, static_cast<uint64_t>(Time::frameCount)});
    mixer_.Add(std::move(clip), volume);
}

void NullAudioOutput::Clear() {
    played_.clear();
    mixer_.Clear();
}

std::vector<float> NullAudioOutput::Render(int frames) {
    std::vector<float> out(static_cast<std::size_t>(std::max(frames, 0)));
    mixer_.Mix(out.data(), frames);
    return out;
}

namespace {
AudioOutput* g_output = nullptr;
}

NullAudioOutput& Audio::Null() {
    static NullAudioOutput null;
    return null;
}

AudioOutput& Audio::Output() { return g_output != nullptr ? *g_output : Null(); }

void Audio::SetOutput(AudioOutput* output) { g_output = output; }

}  // namespace eng
