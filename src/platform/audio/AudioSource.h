#pragma once
// A sound source on a scene object. PlayOneShot starts a clip on the current audio output
// and leaves every sound already playing alone, so shots overlap instead of cutting off.
#include <memory>

#include "platform/object/Component.h"

namespace eng {

class AudioClip;

class AudioSource final : public Component {
public:
    float volume = 1.f;
    bool mute = false;

    // Plays `clip` once at volume x volumeScale. A null clip or a source that is not active
    // and enabled plays nothing and logs a warning.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.f);
};

}  // namespace eng
