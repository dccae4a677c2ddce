#pragma once
// A low-poly rigged fighter built in code: a skeleton of bone objects named like the rig the
// duel reads ("Head", "Spine_02", ...), a collider and a kinematic rigid body on every bone
// that counts as a hit zone, joints between them for the ragdoll, eight skins that follow the
// bones, a gun with its muzzle and flash, and an animator with the fighter's states.
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace eng {
class Scene;
class Transform;
class GameObject;
}  // namespace eng

namespace game {
class PlayerController;
}

namespace content {

// The bones that carry a collider, in the order of the fighter's ragdoll parts (entry 0 is
// the part an explosion pushes).
const std::vector<std::string>& ColliderBones();

struct FighterRig {
    game::PlayerController* controller = nullptr;
    eng::Transform* root = nullptr;
    eng::Transform* hips = nullptr;
    eng::Transform* bone(const std::string& name) const;
    eng::Transform* shoulderR = nullptr;
    eng::Transform* elbowR = nullptr;
    eng::Transform* handR = nullptr;
    eng::Transform* gun = nullptr;
    eng::Transform* shootSpot = nullptr;
    std::vector<std::pair<std::string, eng::Transform*>> bones;
};

// `player`: the player's own fighter (a game::Player; its body and gun stay out of the aim
// ray, which passes over its shoulder). The fighter faces along its own +Z.
FighterRig BuildFighter(eng::Scene& scene, const std::string& name, bool player, eng::Vec3 position, float yawDegrees);

// A fighter to look at rather than to fight: the same skeleton, gun and idle animation, in the
// player's outfits, without rigid bodies, colliders or a controller, every object on `layer`.
// Its eight skins are hidden under `skins` (child i is skin i).
struct FighterModel {
    eng::Transform* root = nullptr;
    eng::Transform* skins = nullptr;
};
FighterModel BuildFighterModel(eng::Scene& scene, const std::string& name, eng::Transform* parent, eng::Vec3 local, int layer);

// The world-space placement of a bone in the rest pose, for content laid out around a fighter.
eng::Vec3 RestBonePosition(const std::string& bone);

}  // namespace content
