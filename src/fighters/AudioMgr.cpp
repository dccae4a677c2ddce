/*
 * Turns a sound name into a clip and a fixed volume scale, and passes both to the audio source
 * taken when the component wakes. The sound setting is read on every call, so switching it takes
 * effect from the next sound.
 */
#include "fighters/AudioMgr.h"

#include "account/AccountMgr.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/random/Random.h"

namespace game {

void AudioMgr::Awake() { Source = gameObject().GetComponent<eng::AudioSource>(); }

void AudioMgr::PlayOneShot(Sounds sound) {
    if (!AccountMgr::AccountData.Sound) return;

    std::shared_ptr<eng::AudioClip> clip;
    float volumeScale = 1.f;
    switch (sound) {
        case Sounds::GunShot:
            clip = GunFireSound;
            volumeScale = 0.75f;
            break;
        case Sounds::MetalHit:
            clip = MetalHit;
            volumeScale = 1.f;
            break;
        case Sounds::Headshot:
            clip = Headshot;
            volumeScale = 1.f;
            break;
        case Sounds::Explode:
            clip = Explode;
            volumeScale = 0.75f;
            break;
        case Sounds::Reload:
            clip = Reload;
            volumeScale = 0.35f;
            break;
        case Sounds::Spin:
            clip = Spin;
            volumeScale = 0.35f;
            break;
        case Sounds::Refused:
            clip = Refused;
            volumeScale = 0.6f;
            break;
        case Sounds::GlassBreak:
            if (GlassBreak.empty()) {
                eng::Log::Error("AudioMgr: no GlassBreak clips in the scene");
                return;
            }
            // The empty check above has to stay ahead of this draw, since without clips there is
            // no element to index.
            clip = GlassBreak[static_cast<std::size_t>(eng::Random::Range(0, static_cast<int>(GlassBreak.size())))];
            volumeScale = 0.5f;
            break;
        // A value outside the enum is dropped without a log entry.
        default: return;
    }
    // Tested only after the clip is chosen, so a glass sound makes its random draw even when the
    // source is missing.
    if (Source == nullptr) {
        eng::Log::Error("AudioMgr: no sound source on its object");
        return;
    }
    Source->PlayOneShot(clip, volumeScale);
}

}  // namespace game
