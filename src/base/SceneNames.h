#pragma once
// The names that the level scene (built in content/) and the game's code agree on: the object
// pools, object tags, the fighter's bones, animator states and layers. Each is spelled here
// once, so that a misspelt name is a compile error rather than a pool that hands out nothing
// or a hit that counts as scenery. It includes nothing of the game or the engine, so every
// folder may include it.
#include <array>

namespace game {

// ---- Object pools: the tag of each pool is the enum's own name ----
enum class PoolTag { Bullet, EnemyBullet, Blood, MetalHit, LiquidExplode, HeadshotText, DamageText, BottleBreakText };

constexpr std::array kPoolTags = {PoolTag::Bullet,        PoolTag::EnemyBullet,  PoolTag::Blood,      PoolTag::MetalHit,
                                  PoolTag::LiquidExplode, PoolTag::HeadshotText, PoolTag::DamageText, PoolTag::BottleBreakText};

// The tag string the object pool files the pool under.
constexpr const char* Tag(PoolTag pool) {
    switch (pool) {
        case PoolTag::Bullet: return "Bullet";
        case PoolTag::EnemyBullet: return "EnemyBullet";
        case PoolTag::Blood: return "Blood";
        case PoolTag::MetalHit: return "MetalHit";
        case PoolTag::LiquidExplode: return "LiquidExplode";
        case PoolTag::HeadshotText: return "HeadshotText";
        case PoolTag::DamageText: return "DamageText";
        case PoolTag::BottleBreakText: return "BottleBreakText";
    }
    return "";
}

// kPoolTags lists every pool once, in the enum's order.
static_assert([] {
    for (std::size_t i = 0; i < kPoolTags.size(); ++i) {
        if (static_cast<std::size_t>(kPoolTags[i]) != i || Tag(kPoolTags[i])[0] == '\0') return false;
    }
    return Tag(static_cast<PoolTag>(kPoolTags.size()))[0] == '\0';
}());

// ---- Object tags ----
namespace tags {
// Every ragdoll part of a fighter: what the aim ray and the bullets read as a hit on him.
inline constexpr const char* kBodyPart = "Body Part";
inline constexpr const char* kArmor = "Armor";
inline constexpr const char* kBottle = "Bottle";
inline constexpr const char* kBarrel = "Barrel";
// The camera that draws the duel (the engine's own name for the main camera's tag).
inline constexpr const char* kMainCamera = "MainCamera";
}  // namespace tags

// ---- The fighter's bones: objects of the skeleton, and the names of their colliders ----
namespace bones {
inline constexpr const char* kHips = "Hips";
inline constexpr const char* kSpine = "Spine_02";
inline constexpr const char* kNeck = "Neck";
inline constexpr const char* kHead = "Head";
inline constexpr const char* kShoulderL = "Shoulder_L";
inline constexpr const char* kElbowL = "Elbow_L";
inline constexpr const char* kHandL = "Hand_L";
inline constexpr const char* kShoulderR = "Shoulder_R";
inline constexpr const char* kElbowR = "Elbow_R";  // the gun arm: a hit there disarms
inline constexpr const char* kHandR = "Hand_R";
inline constexpr const char* kUpperLegL = "UpperLeg_L";
inline constexpr const char* kLowerLegL = "LowerLeg_L";
inline constexpr const char* kUpperLegR = "UpperLeg_R";
inline constexpr const char* kLowerLegR = "LowerLeg_R";
}  // namespace bones

// ---- Animator states ----
namespace states {
// A fighter's.
inline constexpr const char* kIdle = "Idle";
inline constexpr const char* kDraw = "Draw";
inline constexpr const char* kAim = "Aim";
inline constexpr const char* kShoot = "Shoot";
inline constexpr const char* kDisarmed = "Disarmed";
inline constexpr const char* kDeath = "Death";
// An interface element's: popping in and out (the reload button), pulsing (a prompt).
inline constexpr const char* kShow = "Show";
inline constexpr const char* kHide = "Hide";
inline constexpr const char* kPulse = "Pulse";
}  // namespace states

// ---- Layers beyond the engine's own (Default, IgnoreRaycast, UI) ----
namespace layers {
// The skin offer's model: only the reward camera sees it, the main camera never.
inline constexpr int kRewardPreview = 8;
}  // namespace layers

}  // namespace game
