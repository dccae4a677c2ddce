#pragma once
// What the level scene shares between builds: meshes, animation clips, sounds and the colour
// palette (the outfits are in Outfits.h, the props' models in Gear.h). Built once, on first use, and kept for the process (the
// scene is rebuilt for every level, and rebuilding this each time would be waste).
#include <array>
#include <memory>
#include <vector>

#include "platform/math/Math.h"

namespace eng {
class AnimationClip;
class AudioClip;
class Mesh;
}  // namespace eng

namespace content {

struct Meshes {
    std::shared_ptr<const eng::Mesh> box, sphere, capsule, cylinder, cone;
    std::shared_ptr<const eng::Mesh> groundPlane;
};
const Meshes& SharedMeshes();

struct FighterClips {
    std::shared_ptr<const eng::AnimationClip> idle, draw, aim, shoot, disarmed, death;
};
const FighterClips& SharedFighterClips();

struct InterfaceClips {
    std::shared_ptr<const eng::AnimationClip> show, hide, pulse;
};
const InterfaceClips& SharedInterfaceClips();

struct SoundClips {
    std::shared_ptr<eng::AudioClip> gunShot, metalHit, headshot, explode, reload, spin, refused;
    std::vector<std::shared_ptr<eng::AudioClip>> glassBreak;  // three variants
};
const SoundClips& SharedSounds();

namespace palette {
inline const eng::Color kPanel{0.13f, 0.11f, 0.16f, 0.92f};
inline const eng::Color kPanelLight{0.25f, 0.21f, 0.3f, 1.f};
inline const eng::Color kGold{1.f, 0.78f, 0.18f, 1.f};
inline const eng::Color kGreen{0.3f, 0.78f, 0.36f, 1.f};
inline const eng::Color kRed{0.9f, 0.22f, 0.2f, 1.f};
inline const eng::Color kBlue{0.24f, 0.56f, 0.95f, 1.f};
inline const eng::Color kGrey{0.5f, 0.5f, 0.55f, 1.f};
inline const eng::Color kWhite{1.f, 1.f, 1.f, 1.f};
inline const eng::Color kText{1.f, 0.96f, 0.88f, 1.f};
inline const eng::Color kShadow{0.f, 0.f, 0.f, 0.55f};
}  // namespace palette

}  // namespace content
