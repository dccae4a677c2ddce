/*
 * Filters a one-shot request and passes it to the current output at the product of both volumes:
 * 0.5 at scale 0.5 plays at 0.25.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/log/Log.h"

namespace eng {

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!clip) {
        Log::Warning("PlayOneShot was called with a null AudioClip.");
        return;
    }
    if (!isActiveAndEnabled()) {
        Log::Warning("Can not play a disabled audio source");
        return;
    }
    // A muted source drops the sound without a warning.
    if (mute) return;
    Audio::Output().Play(clip, volume * volumeScale);
}

}  // namespace eng
