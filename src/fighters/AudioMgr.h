#pragma once
// Plays the game's sounds by name, as one-shots on one source, and stays silent while the
// player has switched sound off.
#include <memory>
#include <vector>

#include "base/Singleton.h"
#include "fighters/Sounds.h"
#include "platform/object/Ref.h"

namespace eng {
class AudioClip;
class AudioSource;
}  // namespace eng

namespace game {

class AudioMgr final : public Singleton<AudioMgr> {
public:
    // The sound source on the same object; taken when the component wakes.
    eng::Ref<eng::AudioSource> Source;
    // Clips, set by the scene.
    std::shared_ptr<eng::AudioClip> GunFireSound;
    std::shared_ptr<eng::AudioClip> MetalHit;
    std::shared_ptr<eng::AudioClip> Headshot;
    std::shared_ptr<eng::AudioClip> Explode;
    std::shared_ptr<eng::AudioClip> Reload;
    std::shared_ptr<eng::AudioClip> Spin;
    std::shared_ptr<eng::AudioClip> Refused;
    // One is picked at random for every bottle.
    std::vector<std::shared_ptr<eng::AudioClip>> GlassBreak;

    void Awake() override;

    // Plays `sound` once over whatever is still playing. With sound off nothing plays and no
    // random draw is made.
    void PlayOneShot(Sounds sound);
};

}  // namespace game
