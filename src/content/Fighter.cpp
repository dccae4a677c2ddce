#include "content/Fighter.h"

#include <array>
#include <map>

#include "base/SceneNames.h"
#include "content/Assets.h"
#include "content/Effects.h"
#include "content/FighterParts.h"
#include "content/Gear.h"
#include "content/SceneParts.h"
#include "content/Scenes.h"
#include "content/Textures.h"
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

GameObject& Child(eng::Scene& s, const std::string& name, Transform* parent, Vec3 local) {
    GameObject& go = s.CreateGameObject(name, parent);
    go.transform().SetLocalPosition(local);
    return go;
}

// A piece of an outfit on a bone: the mesh is made in the bone's own space.
void AddSkinPiece(eng::Scene& s, Transform& skin, const FighterRig& rig, const char* bone,
                  const std::shared_ptr<const eng::Mesh>& mesh, const eng::Material& material) {
    GameObject& go = s.CreateGameObject(bone, &skin);
    auto& follow = go.AddComponent<FollowBone>();
    follow.Bone = rig.bone(bone);
    follow.SeenOnly = true;
    go.AddComponent<eng::MeshRenderer>(mesh, material);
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
    const Gear& g = SharedGear();
    // Blued steel that glints, a grip of oiled wood.
    const eng::Material metal = SurfaceMaterial(Surface::Metal, 1.f, eng::Color(0.42f, 0.43f, 0.48f, 1.f));
    const eng::Material wood = SurfaceMaterial(Surface::Wood, 1.f, eng::Color(0.95f, 0.75f, 0.6f, 1.f));
    // The gun lies along the hand's +Z; with the hand turned level in the aim pose it points ahead.
    GameObject& gun = Child(s, "Gun", rig.handR, Vec3(0.f, -0.04f, 0.04f));
    if (physical) {
        // The aim ray passes through the hands of both fighters; the arm's collider is the target.
        gun.SetLayer(eng::Layers::IgnoreRaycast);
        gun.AddComponent<eng::Rigidbody>().SetIsKinematic(true);
        gun.AddComponent<eng::BoxCollider>(Vec3(0.06f, 0.14f, 0.3f), Vec3(0.f, 0.f, 0.08f)).SetIsTrigger(true);
    }
    gun.AddComponent<eng::MeshRenderer>(g.gunFrame, metal);
    Child(s, "Grip", &gun.transform(), Vec3(0.f, -0.06f, -0.05f)).AddComponent<eng::MeshRenderer>(g.gunGrip, wood);
    rig.gun = &gun.transform();
    if (!physical) return;
    GameObject& muzzle = Child(s, "ShootSpot", &gun.transform(), Vec3(0.f, 0.015f, 0.23f));
    AddMuzzleFlash(Child(s, "MuzzleFlash", &muzzle.transform(), Vec3(0.f)), player);
    rig.shootSpot = &muzzle.transform();
}

// The eight skins under one parent, all hidden; child i is skin i. The enemy wears the enemies'
// outfits, the player and the skin offer the player's own. `gunArmOnly`: the player sees his
// duel through his own eyes, so of his body only the gun arm is drawn (sleeve, forearm, hand),
// and no head, hat or torso of his ever stands between the camera and the street.
Transform& BuildSkins(eng::Scene& s, const FighterRig& rig, bool playerOutfits, bool gunArmOnly) {
    GameObject& skins = Child(s, "Skins", rig.root, Vec3(0.f));
    const auto& outfits = playerOutfits ? PlayerOutfits() : EnemyOutfits();
    for (int i = 0; i < kSkinCount; ++i) {
        GameObject& skin = Child(s, outfits[static_cast<std::size_t>(i)].name, &skins.transform(), Vec3(0.f));
        const FighterLook& look = LookOf(playerOutfits, i, gunArmOnly);
        if (gunArmOnly) {
            for (std::size_t b = 0; b < GunArmPieceBones().size(); ++b)
                AddSkinPiece(s, skin.transform(), rig, GunArmPieceBones()[b], look.pieces[b], look.material);
        } else {
            for (std::size_t b = 0; b < BodyPieceBones().size(); ++b)
                AddSkinPiece(s, skin.transform(), rig, BodyPieceBones()[b], look.pieces[b], look.material);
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
    fighter.SkinParent = &BuildSkins(s, rig, /*playerOutfits=*/player, /*gunArmOnly=*/player);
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
    model.skins = &BuildSkins(s, rig, /*playerOutfits=*/true, /*gunArmOnly=*/false);
    SetLayerDeep(root.transform(), layer);
    return model;
}

}  // namespace content
