#include "content/Fighter.h"

#include <array>
#include <map>

#include "base/SceneNames.h"
#include "content/Assets.h"
#include "content/Effects.h"
#include "content/SceneParts.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "platform/anim/Animator.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"

namespace content {

namespace {

using eng::GameObject;
using eng::Transform;
using eng::Vec3;
using namespace game::bones;

enum class Shape { None, Box, Sphere, Capsule };

struct BoneSpec {
    const char* name;
    const char* parent;  // nullptr: the fighter's root
    Vec3 local;
    Shape shape;
    Vec3 size;    // box: size; sphere: x radius; capsule: x radius, y height (along Y)
    Vec3 centre;  // collider centre in the bone's space
    float mass;
};

// Rest pose: standing, arms hanging, facing +Z. Arms and legs hang along -Y from their joints.
const std::array<BoneSpec, 14> kBones = {{
    {kHips, nullptr, {0.f, 0.95f, 0.f}, Shape::Box, {0.34f, 0.2f, 0.22f}, {0.f, 0.f, 0.f}, 10.f},
    {kSpine, kHips, {0.f, 0.12f, 0.f}, Shape::Box, {0.38f, 0.42f, 0.24f}, {0.f, 0.2f, 0.f}, 12.f},
    {kHead, kSpine, {0.f, 0.48f, 0.f}, Shape::Sphere, {0.14f, 0.f, 0.f}, {0.f, 0.16f, 0.f}, 4.f},
    {kShoulderL, kSpine, {-0.25f, 0.36f, 0.f}, Shape::Capsule, {0.065f, 0.32f, 0.f}, {0.f, -0.14f, 0.f}, 2.f},
    {kElbowL, kShoulderL, {0.f, -0.28f, 0.f}, Shape::Capsule, {0.06f, 0.32f, 0.f}, {0.f, -0.13f, 0.f}, 1.5f},
    {kHandL, kElbowL, {0.f, -0.26f, 0.f}, Shape::None, {}, {}, 0.f},
    {kShoulderR, kSpine, {0.25f, 0.36f, 0.f}, Shape::Capsule, {0.065f, 0.32f, 0.f}, {0.f, -0.14f, 0.f}, 2.f},
    {kElbowR, kShoulderR, {0.f, -0.28f, 0.f}, Shape::Capsule, {0.06f, 0.32f, 0.f}, {0.f, -0.13f, 0.f}, 1.5f},
    {kHandR, kElbowR, {0.f, -0.26f, 0.f}, Shape::None, {}, {}, 0.f},
    {kUpperLegL, kHips, {-0.1f, -0.06f, 0.f}, Shape::Capsule, {0.085f, 0.48f, 0.f}, {0.f, -0.21f, 0.f}, 5.f},
    {kLowerLegL, kUpperLegL, {0.f, -0.44f, 0.f}, Shape::Capsule, {0.07f, 0.46f, 0.f}, {0.f, -0.21f, 0.f}, 4.f},
    {kUpperLegR, kHips, {0.1f, -0.06f, 0.f}, Shape::Capsule, {0.085f, 0.48f, 0.f}, {0.f, -0.21f, 0.f}, 5.f},
    {kLowerLegR, kUpperLegR, {0.f, -0.44f, 0.f}, Shape::Capsule, {0.07f, 0.46f, 0.f}, {0.f, -0.21f, 0.f}, 4.f},
    {kNeck, kSpine, {0.f, 0.44f, 0.f}, Shape::None, {}, {}, 0.f},
}};

const BoneSpec* FindBoneSpec(const std::string& name) {
    for (const BoneSpec& b : kBones) {
        if (name == b.name) return &b;
    }
    return nullptr;
}

// A piece of a skin: a shared unit mesh scaled to `size`, on a bone.
struct Piece {
    const char* bone;
    int mesh;  // 0 box, 1 sphere, 2 capsule, 3 cylinder, 4 cone
    Vec3 offset;
    Vec3 size;
    int colour;  // 0 shirt, 1 pants, 2 skin, 3 hat, 4 boots
};

const Piece kBody[] = {
    {kHips, 0, {0.f, 0.f, 0.f}, {0.34f, 0.22f, 0.22f}, 1},
    {kSpine, 0, {0.f, 0.21f, 0.f}, {0.4f, 0.44f, 0.24f}, 0},
    {kHead, 1, {0.f, 0.16f, 0.f}, {0.26f, 0.3f, 0.26f}, 2},
    {kShoulderL, 2, {0.f, -0.14f, 0.f}, {0.13f, 0.34f, 0.13f}, 0},
    {kShoulderR, 2, {0.f, -0.14f, 0.f}, {0.13f, 0.34f, 0.13f}, 0},
    {kElbowL, 2, {0.f, -0.13f, 0.f}, {0.11f, 0.3f, 0.11f}, 2},
    {kElbowR, 2, {0.f, -0.13f, 0.f}, {0.11f, 0.3f, 0.11f}, 2},
    {kUpperLegL, 2, {0.f, -0.21f, 0.f}, {0.17f, 0.5f, 0.17f}, 1},
    {kUpperLegR, 2, {0.f, -0.21f, 0.f}, {0.17f, 0.5f, 0.17f}, 1},
    {kLowerLegL, 2, {0.f, -0.2f, 0.f}, {0.14f, 0.44f, 0.14f}, 1},
    {kLowerLegR, 2, {0.f, -0.2f, 0.f}, {0.14f, 0.44f, 0.14f}, 1},
    {kLowerLegL, 0, {0.f, -0.44f, 0.05f}, {0.13f, 0.1f, 0.24f}, 4},
    {kLowerLegR, 0, {0.f, -0.44f, 0.05f}, {0.13f, 0.1f, 0.24f}, 4},
};

// The player's own fighter as he sees it: the right arm that holds the gun, the sleeve rolled
// up to the elbow, so the skin's shirt and colour show on the arm.
// Slimmer than the enemy's, being this close to the eye; the sleeve stops short of the
// shoulder, which stays below the picture whether the arm hangs or aims.
const Piece kGunArm[] = {
    {kShoulderR, 2, {0.f, -0.17f, 0.f}, {0.1f, 0.52f, 0.1f}, 0},
    {kElbowR, 2, {0.f, -0.13f, 0.f}, {0.08f, 0.56f, 0.08f}, 2},
    {kElbowR, 3, {0.f, -0.04f, 0.f}, {0.1f, 0.06f, 0.1f}, 0},
    {kHandR, 0, {0.f, -0.03f, 0.03f}, {0.06f, 0.08f, 0.09f}, 2},
};

std::vector<Piece> HeadwearPieces(Headwear h) {
    switch (h) {
        case Headwear::CowboyHat:
            return {{kHead, 3, {0.f, 0.27f, 0.f}, {0.46f, 0.02f, 0.46f}, 3},
                    {kHead, 3, {0.f, 0.33f, 0.f}, {0.24f, 0.06f, 0.24f}, 3}};
        case Headwear::Hair: return {{kHead, 1, {0.f, 0.2f, -0.02f}, {0.28f, 0.26f, 0.28f}, 3}};
        case Headwear::Sombrero:
            return {{kHead, 3, {0.f, 0.27f, 0.f}, {0.7f, 0.02f, 0.7f}, 3},
                    {kHead, 4, {0.f, 0.36f, 0.f}, {0.24f, 0.18f, 0.24f}, 3}};
        case Headwear::TopHat:
            return {{kHead, 3, {0.f, 0.27f, 0.f}, {0.36f, 0.02f, 0.36f}, 3},
                    {kHead, 3, {0.f, 0.38f, 0.f}, {0.22f, 0.11f, 0.22f}, 3}};
        case Headwear::Bowler:
            return {{kHead, 3, {0.f, 0.26f, 0.f}, {0.34f, 0.02f, 0.34f}, 3},
                    {kHead, 1, {0.f, 0.28f, 0.f}, {0.25f, 0.16f, 0.25f}, 3}};
        case Headwear::Cap:
            return {{kHead, 1, {0.f, 0.24f, 0.f}, {0.27f, 0.14f, 0.27f}, 3},
                    {kHead, 0, {0.f, 0.23f, 0.14f}, {0.2f, 0.02f, 0.12f}, 3}};
        case Headwear::WideHat:
            return {{kHead, 3, {0.f, 0.27f, 0.f}, {0.56f, 0.02f, 0.56f}, 3},
                    {kHead, 3, {0.f, 0.32f, 0.f}, {0.26f, 0.05f, 0.26f}, 3}};
        case Headwear::Mohawk: return {{kHead, 0, {0.f, 0.3f, -0.02f}, {0.05f, 0.1f, 0.26f}, 3}};
    }
    return {};
}

const std::shared_ptr<const eng::Mesh>& MeshOf(int index) {
    const Meshes& m = SharedMeshes();
    switch (index) {
        case 0: return m.box;
        case 1: return m.sphere;
        case 2: return m.capsule;
        case 3: return m.cylinder;
        default: return m.cone;
    }
}

eng::Color ColourOf(const SkinLook& look, int slot) {
    switch (slot) {
        case 0: return look.shirt;
        case 1: return look.pants;
        case 2: return look.skin;
        case 3: return look.hat;
        default: return look.boots;
    }
}

GameObject& Child(eng::Scene& s, const std::string& name, Transform* parent, Vec3 local) {
    GameObject& go = s.CreateGameObject(name, parent);
    go.transform().SetLocalPosition(local);
    return go;
}

void AddSkinPiece(eng::Scene& s, Transform& skin, const FighterRig& rig, const SkinLook& look, const Piece& p) {
    GameObject& go = s.CreateGameObject(p.bone, &skin);
    // Piece sizes are whole lengths; the unit capsule stands twice as tall as it is wide, so a
    // limb scaled by its length alone would run past the joints (shins out under the boots).
    const bool capsule = p.mesh == 2;
    go.transform().SetLocalScale(capsule ? Vec3(p.size.x, p.size.y * 0.5f, p.size.z) : p.size);
    auto& follow = go.AddComponent<FollowBone>();
    follow.Bone = rig.bone(p.bone);
    follow.Offset = p.offset;
    follow.SeenOnly = true;
    go.AddComponent<eng::MeshRenderer>(MeshOf(p.mesh), eng::Material{ColourOf(look, p.colour)});
}

void AddAnimator(GameObject& root) {
    const FighterClips& clips = SharedFighterClips();
    auto& animator = root.AddComponent<eng::Animator>();
    animator.AddState(game::states::kIdle, clips.idle);
    animator.AddState(game::states::kDraw, clips.draw, game::states::kAim);
    animator.AddState(game::states::kAim, clips.aim);
    animator.AddState(game::states::kShoot, clips.shoot, game::states::kAim);
    animator.AddState(game::states::kDisarmed, clips.disarmed);
    animator.AddState(game::states::kDeath, clips.death);
}

// The player's flash is a small burst under his eyes; the enemy's is seen from ten metres
// and must read as a shot at a glance, so it is larger, brighter and lasts a little longer.
eng::ParticleSystem& AddMuzzleFlash(GameObject& go, bool player) {
    auto& fx = go.AddComponent<eng::ParticleSystem>();
    fx.playOnAwake = false;
    fx.duration = 0.05f;
    fx.burstCount = player ? 14 : 28;
    fx.startLifetime = player ? 0.08f : 0.14f;
    fx.startSpeedMin = player ? 0.5f : 0.8f;
    fx.startSpeedMax = player ? 2.5f : 3.5f;
    fx.startSizeMin = player ? 0.04f : 0.14f;
    fx.startSizeMax = player ? 0.1f : 0.3f;
    fx.startColor = player ? eng::Color(1.f, 0.85f, 0.35f, 1.f) : eng::Color(1.f, 0.95f, 0.7f, 1.f);
    fx.shapeRadius = player ? 0.02f : 0.05f;
    fx.drawn = !content::fx::Shown();  // where a renderer draws, the shot's own effects show the flash
    return fx;
}

// `physical`: the duel's gun, which falls when dropped and fires; else only its look.
void BuildGun(eng::Scene& s, FighterRig& rig, bool physical, bool player) {
    const Meshes& m = SharedMeshes();
    const eng::Color metal(0.22f, 0.22f, 0.25f, 1.f);
    const eng::Color wood(0.45f, 0.27f, 0.14f, 1.f);
    // The gun lies along the hand's +Z; with the hand turned level in the aim pose it points ahead.
    GameObject& gun = Child(s, "Gun", rig.handR, Vec3(0.f, -0.04f, 0.04f));
    if (physical) {
        // The aim ray passes through the hands of both fighters; the arm's collider is the target.
        gun.SetLayer(eng::Layers::IgnoreRaycast);
        gun.AddComponent<eng::Rigidbody>().SetIsKinematic(true);
        gun.AddComponent<eng::BoxCollider>(Vec3(0.06f, 0.14f, 0.3f), Vec3(0.f, 0.f, 0.08f)).SetIsTrigger(true);
    }
    gun.AddComponent<eng::MeshRenderer>(m.gunBody, eng::Material{metal});
    Child(s, "Grip", &gun.transform(), Vec3(0.f, -0.06f, -0.05f)).AddComponent<eng::MeshRenderer>(m.gunGrip, eng::Material{wood});
    GameObject& barrel = Child(s, "Barrel", &gun.transform(), Vec3(0.f, 0.015f, 0.14f));
    barrel.transform().SetLocalRotation(eng::EulerDegrees(90.f, 0.f, 0.f));
    barrel.AddComponent<eng::MeshRenderer>(m.gunBarrel, eng::Material{metal});
    rig.gun = &gun.transform();
    if (!physical) return;
    GameObject& muzzle = Child(s, "ShootSpot", &gun.transform(), Vec3(0.f, 0.015f, 0.23f));
    AddMuzzleFlash(Child(s, "MuzzleFlash", &muzzle.transform(), Vec3(0.f)), player);
    rig.shootSpot = &muzzle.transform();
}

// The eight skins under one parent, all hidden; child i is skin i. `gunArmOnly`: the player
// sees his duel through his own eyes, so of his body only the gun arm is drawn (sleeve,
// forearm, hand), and no head, hat or torso of his ever stands between the camera and the street.
Transform& BuildSkins(eng::Scene& s, const FighterRig& rig, bool gunArmOnly) {
    GameObject& skins = Child(s, "Skins", rig.root, Vec3(0.f));
    for (const SkinLook& look : SkinLooks()) {
        GameObject& skin = Child(s, look.name, &skins.transform(), Vec3(0.f));
        if (gunArmOnly) {
            for (const Piece& p : kGunArm) AddSkinPiece(s, skin.transform(), rig, look, p);
        } else {
            for (const Piece& p : kBody) AddSkinPiece(s, skin.transform(), rig, look, p);
            for (const Piece& p : HeadwearPieces(look.headwear)) AddSkinPiece(s, skin.transform(), rig, look, p);
        }
        skin.SetActive(false);
    }
    return skins.transform();
}

void SetLayerDeep(Transform& t, int layer) {
    t.gameObject().SetLayer(layer);
    for (Transform* child : t.children()) SetLayerDeep(*child, layer);
}

}  // namespace

const std::vector<std::string>& ColliderBones() {
    static const std::vector<std::string> names = {kSpine,  kHips,      kHead,      kShoulderL, kElbowL,   kShoulderR,
                                                   kElbowR, kUpperLegL, kLowerLegL, kUpperLegR, kLowerLegR};
    return names;
}

Transform* FighterRig::bone(const std::string& name) const {
    for (const auto& [n, t] : bones) {
        if (n == name) return t;
    }
    return nullptr;
}

Vec3 RestBonePosition(const std::string& bone) {
    Vec3 p(0.f);
    for (const BoneSpec* b = FindBoneSpec(bone); b != nullptr; b = b->parent != nullptr ? FindBoneSpec(b->parent) : nullptr)
        p += b->local;
    return p;
}

FighterRig BuildFighter(eng::Scene& s, const std::string& name, bool player, Vec3 position, float yawDegrees) {
    FighterRig rig;
    GameObject& root = s.CreateGameObject(name);
    root.transform().SetPosition(position);
    root.transform().SetRotation(eng::EulerDegrees(0.f, yawDegrees, 0.f));
    rig.root = &root.transform();
    game::PlayerController& fighter = player ? root.AddComponent<game::Player>() : root.AddComponent<game::PlayerController>();
    rig.controller = &fighter;
    AddAnimator(root);

    // The skeleton, with the ragdoll's bodies.
    std::map<std::string, eng::Rigidbody*> bodies;
    for (const BoneSpec& b : kBones) {
        Transform* parent = b.parent != nullptr ? rig.bone(b.parent) : rig.root;
        GameObject& bone = Child(s, b.name, parent, b.local);
        rig.bones.emplace_back(b.name, &bone.transform());
        if (b.shape == Shape::None) continue;
        // The player's own body stays out of the aim ray, which passes over his shoulder; enemy
        // bullets still meet it.
        if (player) bone.SetLayer(eng::Layers::IgnoreRaycast);
        auto& body = bone.AddComponent<eng::Rigidbody>();
        body.SetMass(b.mass);
        body.SetIsKinematic(true);
        body.SetDrag(0.1f);
        body.SetAngularDrag(0.5f);
        switch (b.shape) {
            case Shape::Box: bone.AddComponent<eng::BoxCollider>(b.size, b.centre); break;
            case Shape::Sphere: bone.AddComponent<eng::SphereCollider>(b.size.x, b.centre); break;
            case Shape::Capsule: bone.AddComponent<eng::CapsuleCollider>(b.size.x, b.size.y, 1, b.centre); break;
            case Shape::None: break;
        }
        bodies[b.name] = &body;
        if (b.parent != nullptr) {
            auto& joint = bone.AddComponent<eng::CharacterJoint>();
            joint.connectedBody = bodies.at(b.parent);
            joint.axis = Vec3(0.f, -1.f, 0.f);
            joint.swingAxis = Vec3(1.f, 0.f, 0.f);
        }
    }
    rig.hips = rig.bone(kHips);
    rig.shoulderR = rig.bone(kShoulderR);
    rig.elbowR = rig.bone(kElbowR);
    rig.handR = rig.bone(kHandR);
    for (const std::string& b : ColliderBones()) fighter.RagdollPart.emplace_back(bodies.at(b));

    BuildGun(s, rig, /*physical=*/true, player);
    fighter.Weapon = rig.gun;
    fighter.RightHand = rig.handR;
    fighter.ShootSpot = rig.shootSpot;

    // Eight skins, all hidden; the fighter shows the one it is given.
    fighter.SkinParent = &BuildSkins(s, rig, /*gunArmOnly=*/player);
    return rig;
}

FighterModel BuildFighterModel(eng::Scene& s, const std::string& name, Transform* parent, Vec3 local, int layer) {
    FighterRig rig;
    GameObject& root = Child(s, name, parent, local);
    rig.root = &root.transform();
    AddAnimator(root);
    for (const BoneSpec& b : kBones) {
        Transform* boneParent = b.parent != nullptr ? rig.bone(b.parent) : rig.root;
        rig.bones.emplace_back(b.name, &Child(s, b.name, boneParent, b.local).transform());
    }
    rig.handR = rig.bone(kHandR);
    BuildGun(s, rig, /*physical=*/false, /*player=*/false);
    FighterModel model;
    model.root = rig.root;
    model.skins = &BuildSkins(s, rig, /*gunArmOnly=*/false);
    SetLayerDeep(root.transform(), layer);
    return model;
}

}  // namespace content
