// The props of the duel: the enemy's armour, the exploding barrels, the aim rows over the
// enemy, the bonus level's crates and bottles; and the player's aiming arm with its laser
// sight and the bursts of his upgrades.
#include <string>
#include <vector>

#include "base/SceneNames.h"
#include "content/Effects.h"
#include "content/LevelParts.h"
#include "content/SceneParts.h"
#include "duel/Armor.h"
#include "duel/Bottle.h"
#include "platform/anim/IKChain.h"
#include "platform/fx/LineRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "progression/BonusLevelMgr.h"
#include "progression/UpgradeMgr.h"

namespace content {

namespace bones = game::bones;

AimingArm BuildAimingArm(eng::Scene& s, const FighterRig& player) {
    GameObject& elbowRotate = Child(s, "ElbowRotate", player.root, RestBonePosition(bones::kShoulderR));
    GameObject& ikTarget = Child(s, "IKTarget", &elbowRotate.transform(), Vec3(0.f, 0.f, 0.52f));
    auto& ik = player.shoulderR->gameObject().AddComponent<eng::IKChain>();
    ik.Bones = {player.shoulderR, player.elbowR, player.handR};
    ik.Target = &ikTarget.transform();
    ik.MatchTargetRotation = true;
    ik.BendHint = Vec3(1.f, -1.f, 0.f);
    ik.SetEnabled(false);
    // The laser: second child of the player's muzzle (the first carries the flash).
    GameObject& laserGo = Child(s, "LaserSight", player.shootSpot);
    auto& laser = laserGo.AddComponent<eng::LineRenderer>();
    laser.useWorldSpace = false;
    laser.SetPositions({Vec3(0.f), Vec3(0.f, 0.f, 14.f)});
    laser.startWidth = 0.012f;
    laser.endWidth = 0.006f;
    laser.startColor = Color(1.f, 0.1f, 0.1f, 0.9f);
    laser.endColor = Color(1.f, 0.1f, 0.1f, 0.2f);
    laser.SetEnabled(false);
    return AimingArm{&ik, &elbowRotate.transform(), &laser};
}

// Upgrade feedback, bursting around the player.
void BuildUpgradeEffects(eng::Scene& s, game::UpgradeMgr& upgrades) {
    GameObject& healthFx = s.CreateGameObject("HealthUpgradeEffect");
    healthFx.transform().SetPosition(kPlayerAt + Vec3(0.f, 1.2f, 0.3f));
    upgrades.HealthUpgrade = &Effect(healthFx, pal::kGreen, 40, 0.8f, 0.6f, 1.8f, 0.05f, 0.12f, -1.f);
    GameObject& damageFx = s.CreateGameObject("DamageUpgradeEffect");
    damageFx.transform().SetPosition(kPlayerAt + Vec3(0.f, 1.2f, 0.3f));
    upgrades.DamageUpgrade = &Effect(damageFx, Color(1.f, 0.5f, 0.15f, 1.f), 40, 0.8f, 0.6f, 1.8f, 0.05f, 0.12f, -1.f);
}

std::vector<eng::Ref<GameObject>> BuildArmor(eng::Scene& s, const FighterRig& enemy) {
    struct Placement {
        const char* name;
        const char* bone;
        Vec3 local;
        Vec3 size;
        int maxHits;
    };
    // 0 chest, 1 head, 2 and 3 legs; in front of the bones (the enemy's +Z faces the player).
    const Placement placements[] = {
        {"ChestArmor", bones::kSpine, {0.f, 0.22f, 0.14f}, {0.44f, 0.4f, 0.06f}, 3},
        {"HeadArmor", bones::kHead, {0.f, 0.24f, 0.02f}, {0.3f, 0.14f, 0.32f}, 2},
        {"LegArmor_L", bones::kLowerLegL, {0.f, -0.18f, 0.1f}, {0.16f, 0.32f, 0.05f}, 2},
        {"LegArmor_R", bones::kLowerLegR, {0.f, -0.18f, 0.1f}, {0.16f, 0.32f, 0.05f}, 2},
    };
    std::vector<eng::Ref<GameObject>> pieces;
    for (const Placement& a : placements) {
        GameObject& piece = Child(s, a.name, enemy.bone(a.bone), a.local);
        piece.SetTag(game::tags::kArmor);
        auto& body = piece.AddComponent<eng::Rigidbody>();
        body.SetIsKinematic(true);
        body.SetMass(1.5f);
        piece.AddComponent<eng::BoxCollider>(a.size);
        piece.AddComponent<game::Armor>(a.maxHits);
        GameObject& look = Child(s, "Plate", &piece.transform());
        look.transform().SetLocalScale(a.size);
        look.AddComponent<eng::MeshRenderer>(SharedMeshes().box, eng::Material{Color(0.62f, 0.64f, 0.7f, 1.f)});
        piece.SetActive(false);
        pieces.emplace_back(&piece);
    }
    return pieces;
}

std::vector<eng::Ref<GameObject>> BuildBarrels(eng::Scene& s) {
    struct Placement {
        const char* name;
        Vec3 at;
    };
    // 0 right, 1 middle, 2 left, as seen by the player.
    const Placement placements[] = {
        {"RightBarrel", {1.25f, 0.45f, 9.4f}}, {"MiddleBarrel", {0.f, 0.45f, 8.4f}}, {"LeftBarrel", {-1.25f, 0.45f, 9.4f}}};
    std::vector<eng::Ref<GameObject>> barrels;
    for (const Placement& b : placements) {
        GameObject& barrel = s.CreateGameObject(b.name);
        barrel.SetTag(game::tags::kBarrel);
        barrel.transform().SetPosition(b.at);
        barrel.AddComponent<eng::BoxCollider>(Vec3(0.6f, 0.9f, 0.6f));
        barrel.AddComponent<eng::MeshRenderer>(SharedMeshes().barrel, eng::Material{Color(0.82f, 0.16f, 0.12f, 1.f)});
        // The explosion: its first child (child::Explosion), shown when it blows up.
        GameObject& explosion = Child(s, "Explosion", &barrel.transform());
        auto& fx = Effect(explosion, Color(1.f, 0.55f, 0.12f, 1.f), 80, 0.9f, 2.f, 7.f, 0.25f, 0.6f, -1.f);
        fx.playOnAwake = true;
        fx.shapeRadius = 0.3f;
        if (content::fx::Shown()) {
            fx.drawn = false;
            explosion.AddComponent<FxBurst>().Kind = content::fx::Burst::Explosion;
        }
        explosion.SetActive(false);
        barrel.SetActive(false);
        barrels.emplace_back(&barrel);
    }
    return barrels;
}

// Bottles on crates: six on the two outer crates, two on the crate stacked in the middle.
// Returns the aim rows over them.
game::ShootSpots BuildBonusLevel(eng::Scene& s, game::BonusLevelMgr& bonus, Transform& rowsRoot) {
    const Meshes& m = SharedMeshes();
    GameObject& container = s.CreateGameObject("BonusLevelContainer");
    container.transform().SetPosition(Vec3(0.f, 0.f, 9.5f));
    const Color wood(0.55f, 0.38f, 0.2f, 1.f);
    for (int i = 0; i < 3; ++i) {
        GameObject& crate = Child(s, "Crate", &container.transform(), Vec3(-0.85f + 0.85f * static_cast<float>(i), 0.4f, 0.f));
        crate.AddComponent<eng::BoxCollider>(Vec3(0.8f));
        crate.AddComponent<eng::MeshRenderer>(m.crate, eng::Material{wood});
    }
    GameObject& top = Child(s, "Crate", &container.transform(), Vec3(0.f, 1.2f, 0.f));
    top.AddComponent<eng::BoxCollider>(Vec3(0.8f));
    top.AddComponent<eng::MeshRenderer>(m.crate, eng::Material{wood});

    const Color glass[] = {Color(0.25f, 0.6f, 0.3f, 1.f), Color(0.45f, 0.3f, 0.15f, 1.f), Color(0.35f, 0.55f, 0.8f, 1.f)};
    // The lower bottles stand on the two outer crates (the top crate covers the middle one),
    // the upper ones on the top crate.
    static constexpr float kLower[] = {-1.1f, -0.8f, -0.5f, 0.5f, 0.8f, 1.1f};
    static constexpr float kUpper[] = {-0.2f, 0.2f};
    std::vector<Vec3> aims;
    int n = 0;
    for (int r = 0; r < 2; ++r) {
        const int count = r == 0 ? 6 : 2;
        for (int i = 0; i < count; ++i, ++n) {
            const float x = r == 0 ? kLower[i] : kUpper[i];
            const Vec3 local(x, r == 0 ? 0.91f : 1.71f, 0.f);
            GameObject& bottle = Child(s, "Bottle" + std::to_string(n), &container.transform(), local);
            bottle.SetTag(game::tags::kBottle);
            bottle.AddComponent<eng::BoxCollider>(Vec3(0.13f, 0.3f, 0.13f), Vec3(0.f, 0.03f, 0.f));
            bottle.AddComponent<eng::MeshRenderer>(m.bottle, eng::Material{glass[n % 3]});
            bottle.AddComponent<game::Bottle>();
            // The broken bottle: first child (child::BrokenBottle), hidden; its children are the shards.
            GameObject& broken = Child(s, "Broken", &bottle.transform());
            for (int k = 0; k < 3; ++k) {
                GameObject& shard = Child(s, "Shard", &broken.transform(),
                                          Vec3(0.03f * static_cast<float>(k - 1), 0.04f * static_cast<float>(k), 0.f));
                shard.transform().SetLocalScale(Vec3(0.05f, 0.07f, 0.03f));
                shard.AddComponent<eng::MeshRenderer>(m.box, eng::Material{glass[n % 3]});
                shard.AddComponent<eng::Rigidbody>().SetMass(0.05f);
                shard.AddComponent<eng::BoxCollider>(Vec3(1.f));
            }
            broken.SetActive(false);
            aims.push_back(container.transform().position() + local + Vec3(0.f, 0.03f, 0.f));
        }
    }
    container.SetActive(false);
    bonus.BonusLevelContainer = &container;

    // The crosshair's floor climbs the rows target by target and stays on the fourth: every row
    // holds every bottle, so that none drops out of its reach for the rest of the level.
    constexpr int kRows = 4;
    game::ShootSpots spots;
    GameObject& rows = Child(s, "Bonus", &rowsRoot);
    for (int r = 0; r < kRows; ++r) {
        GameObject& row = Child(s, "Row" + std::to_string(r), &rows.transform());
        spots.ShootRows.push_back(&row.transform());
        for (std::size_t b = 0; b < aims.size(); ++b) {
            Child(s, "Point" + std::to_string(b), &row.transform()).transform().SetPosition(aims[b]);
        }
    }
    return spots;
}

// The duel's aim rows over the enemy, from the legs up: the longer the player waits, the
// better the spots the crosshair reaches (the gun arm and the head come last).
game::ShootSpots BuildDuelRows(eng::Scene& s, const FighterRig& enemy, Transform& rowsRoot) {
    const std::vector<std::vector<std::pair<const char*, Vec3>>> rows = {
        {{bones::kLowerLegL, {0.f, -0.2f, 0.f}}, {bones::kLowerLegR, {0.f, -0.2f, 0.f}}},
        {{bones::kUpperLegL, {0.f, -0.2f, 0.f}}, {bones::kUpperLegR, {0.f, -0.2f, 0.f}}, {bones::kHips, {0.f, 0.f, 0.f}}},
        {{bones::kHips, {0.f, 0.04f, 0.f}}, {bones::kSpine, {0.f, 0.14f, 0.f}}, {bones::kElbowL, {0.f, -0.13f, 0.f}}},
        {{bones::kSpine, {0.f, 0.28f, 0.f}}, {bones::kShoulderL, {0.f, -0.1f, 0.f}}, {bones::kShoulderR, {0.f, -0.1f, 0.f}}},
        {{bones::kElbowR, {0.f, -0.13f, 0.f}}, {bones::kHead, {0.f, 0.16f, 0.f}}},
    };
    game::ShootSpots spots;
    GameObject& duel = Child(s, "Duel", &rowsRoot);
    for (size_t r = 0; r < rows.size(); ++r) {
        GameObject& row = Child(s, "Row" + std::to_string(r), &duel.transform());
        spots.ShootRows.push_back(&row.transform());
        for (const auto& [bone, offset] : rows[r]) {
            GameObject& point = Child(s, bone, &row.transform());
            auto& follow = point.AddComponent<FollowBone>();
            follow.Bone = enemy.bone(bone);
            follow.Offset = offset;
            follow.Follow();
        }
    }
    return spots;
}

}  // namespace content
