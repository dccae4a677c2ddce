/*
 * Checks what bullets do to the things they hit in a duel: armour that drops off after its last
 * hit, a bottle that breaks once, fighters' bodies and plain scenery. Load builds the scene and
 * fills in the fixture's pointers; a test then hands a bullet a made-up collision through Strike,
 * or gives it a velocity and lets the engine fly it. A bullet is spent once it has hit, so Rearm
 * comes before its next use. Effects are counted through Shown, which reads the holders that
 * AddEffectPools creates.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "account/AccountMgr.h"
#include "duel/Armor.h"
#include "duel/Bottle.h"
#include "duel/Bullet.h"
#include "duel/EnemyBullet.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/random/Random.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/DataDir.h"
#include "pool/ObjectPooler.h"
#include "progression/BonusLevelMgr.h"
#include "progression/LevelMgr.h"
#include "progression/UpgradeMgr.h"
#include "world/GameMgr.h"

using namespace eng;

namespace {

// Lets a test hand a bullet a collision directly, the way the physics step would.
template <class Base>
struct Exposed : Base {
    // Collider and body are looked up on the struck object itself, not on its parents. The wall
    // has no Rigidbody, so a strike on it carries no body. Only contacts[0] is filled, which is
    // what the contact count of 1 says.
    void Strike(GameObject& struck, Vec3 point) {
        Collision col;
        col.gameObject = &struck;
        col.collider = struck.GetComponent<Collider>();
        col.rigidbody = struck.GetComponent<Rigidbody>();
        col.contactCount = 1;
        col.contacts[0].point = point;
        // Base is a template parameter, so an unqualified OnImpact would not be looked up in it;
        // this-> makes the call compile.
        this->OnImpact(col);
    }
};
using TestBullet = Exposed<game::Bullet>;
using TestEnemyBullet = Exposed<game::EnemyBullet>;

struct PropsTest : ::testing::Test {
    void SetUp() override {
        Engine::Reset();
        // The test's name is part of the path, so differently named tests running side by side in
        // separate processes do not wipe each other's saves.
        dir = std::filesystem::temp_directory_path() /
              (std::string("props-test-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        DataDir::SetPath(dir.string());
        game::AccountMgr::AccountData = {};
        // With both upgrades at level 0 the player starts with 35 health, the number the damage
        // tests count down from.
        game::AccountMgr::AccountData.Upgrades[game::UpgradeType::Health] = 0;
        game::AccountMgr::AccountData.Upgrades[game::UpgradeType::Damage] = 0;
        game::AccountMgr::Save();
        Random::InitState(11);
    }
    // The engine is reset while the data path still points at the test's directory; the directory
    // is deleted last.
    void TearDown() override {
        Engine::Reset();
        DataDir::SetPath("");
        std::filesystem::remove_all(dir);
    }

    static void AddEffectPools(Scene& s, GameObject& managers);

    // A fighter with one body part of its own, tagged by its ragdoll lock.
    template <class T>
    T& AddFighter(Scene& s, const std::string& name, Vec3 at) {
        auto& root = s.CreateGameObject(name);
        root.transform().SetPosition(at);
        auto& fighter = root.AddComponent<T>();
        auto& spine = s.CreateGameObject("Spine_02", &root.transform());
        spine.transform().SetLocalPosition({0.f, 1.2f, 0.f});
        spine.AddComponent<BoxCollider>(Vec3(0.5f, 0.6f, 0.3f));
        // Tests strike RagdollPart[0] when they mean a fighter's body, so the spine has to stay
        // the first entry.
        fighter.RagdollPart.emplace_back(&spine.AddComponent<Rigidbody>());
        auto& skins = s.CreateGameObject("Skins", &root.transform());
        // Both skins start hidden, so a visible one was switched on by the fighter. Two are made
        // so that child indexes 0 and 1 both exist.
        s.CreateGameObject("Skin0", &skins.transform()).SetActive(false);
        s.CreateGameObject("Skin1", &skins.transform()).SetActive(false);
        fighter.SkinParent = &skins.transform();
        auto& muzzle = s.CreateGameObject("ShootSpot", &root.transform());
        s.CreateGameObject("Flash", &muzzle.transform()).AddComponent<ParticleSystem>().playOnAwake = false;
        fighter.ShootSpot = &muzzle.transform();
        return fighter;
    }

    // Managers, the two fighters (player 35 health, enemy damage 9), an armour piece worn by
    // the enemy, a bottle with three shards, scenery, and a bullet of each kind.
    void Load(int32_t armorHits = 3) {
        // The builder captures the fixture by pointer and may run only while this test is alive.
        // Call Load once per test: a second run would append three more entries to shards.
        SceneManager::RegisterScene("Props", [this, armorHits](Scene& s) {
            auto& managers = s.CreateGameObject("Managers");
            mgr = &managers.AddComponent<game::GameMgr>();
            // The second number is the enemy's health (50) and the third its damage (9); the tests
            // below depend on both.
            managers.AddComponent<game::LevelMgr>().Levels = {game::Level{1, 50, 9, std::nullopt}};
            managers.AddComponent<game::UpgradeMgr>();
            managers.AddComponent<game::BonusLevelMgr>();
            AddEffectPools(s, managers);
            auto& cam = s.CreateGameObject("Camera");
            cam.SetTag("MainCamera");
            cam.transform().SetPosition({0.f, 1.5f, -3.f});
            mgr->MainCamera = &cam.AddComponent<Camera>();

            player = &AddFighter<game::Player>(s, "Player", {0.f, 0.f, 0.f});
            enemy = &AddFighter<game::PlayerController>(s, "Enemy", {0.f, 0.f, 10.f});
            mgr->Player = player;
            mgr->Enemy = enemy;

            // The piece hangs on the enemy's spine, so losing its parent is the sign that it has
            // come off. Its centre works out at (0, 1.2, 9.8), 0.2 nearer the player than the
            // spine at z = 10, so a bullet flying along +z meets the armour first.
            auto& piece = s.CreateGameObject("ChestArmor", &enemy->RagdollPart[0]->transform());
            piece.SetTag("Armor");
            piece.transform().SetLocalPosition({0.f, 0.f, -0.2f});
            piece.AddComponent<BoxCollider>(Vec3(0.5f, 0.5f, 0.1f));
            armorBody = &piece.AddComponent<Rigidbody>();
            // While worn, the piece must follow the body and not fall; the tests watch this flag
            // turn false on the last hit.
            armorBody->SetIsKinematic(true);
            armor = &piece.AddComponent<game::Armor>(armorHits);

            auto& bottleGo = s.CreateGameObject("Bottle");
            bottleGo.SetTag("Bottle");
            bottleGo.transform().SetPosition({2.f, 1.f, 8.f});
            // The whole bottle is this collider and renderer, while the shards wait under a hidden
            // child. Breaking swaps the two, which is what the bottle test checks.
            bottleGo.AddComponent<BoxCollider>(Vec3(0.1f, 0.3f, 0.1f));
            bottleGo.AddComponent<MeshRenderer>();
            bottle = &bottleGo.AddComponent<game::Bottle>();
            auto& brokenGo = s.CreateGameObject("Broken", &bottleGo.transform());
            brokenGo.SetActive(false);
            for (int i = 0; i < 3; ++i) {
                auto& shard = s.CreateGameObject("Shard" + std::to_string(i), &brokenGo.transform());
                shard.transform().SetLocalPosition({0.f, 0.1f * static_cast<float>(i), 0.f});
                // The shards get bodies but no colliders, so they can fly about without stopping a
                // bullet.
                shards.push_back(&shard.AddComponent<Rigidbody>());
            }
            broken = &brokenGo;

            wall = &s.CreateGameObject("Wall");
            // The wall stands behind both the bottle (z = 8) and the enemy (z = 10), so a shot
            // that misses them still ends on something.
            wall->transform().SetPosition({0.f, 0.f, 30.f});
            wall->AddComponent<BoxCollider>(Vec3(20.f, 20.f, 1.f));

            // Both bullets start spent, as they wait in their pools.
            auto& b = s.CreateGameObject("Bullet");
            b.transform().SetPosition({5.f, 0.f, -5.f});
            b.SetActive(false);
            b.AddComponent<SphereCollider>(0.05f).SetEnabled(false);
            // Without gravity a shot keeps its height, so a test can aim along z alone.
            b.AddComponent<Rigidbody>().SetUseGravity(false);
            bullet = &b.AddComponent<TestBullet>();
            auto& eb = s.CreateGameObject("EnemyBullet");
            eb.transform().SetPosition({-5.f, 0.f, -5.f});
            eb.SetActive(false);
            eb.AddComponent<SphereCollider>(0.05f).SetEnabled(false);
            eb.AddComponent<Rigidbody>().SetUseGravity(false);
            enemyBullet = &eb.AddComponent<TestEnemyBullet>();
        });
        SceneManager::LoadScene("Props");
        // Two frames run so that the fighters and managers are set up before a test touches them.
        Engine::RunFrames(2);
    }

    // Shows and arms a spent bullet again, as the shooters do.
    template <class B>
    void Rearm(B* b) {
        // Both switches go back on because a spent bullet has both off. Skipping this would also
        // make the next Spent check pass without the hit having done anything.
        b->gameObject().SetActive(true);
        b->gameObject().template GetComponent<Collider>()->SetEnabled(true);
    }

    // Hidden but still colliding does not count as spent, nor does the reverse; both switches must
    // be off.
    static bool Spent(Component* b) {
        return !b->gameObject().activeSelf() && !b->gameObject().GetComponent<Collider>()->enabled();
    }

    // The showing copies of an effect pool.
    static std::vector<GameObject*> Shown(const std::string& tag);

    std::filesystem::path dir;
    // These pointers are not owned. They are null until Load has run, and the objects behind them
    // belong to the scene, so they must not be used after the engine reset in TearDown.
    game::GameMgr* mgr = nullptr;
    game::Player* player = nullptr;
    game::PlayerController* enemy = nullptr;
    game::Armor* armor = nullptr;
    Rigidbody* armorBody = nullptr;
    game::Bottle* bottle = nullptr;
    GameObject* broken = nullptr;
    std::vector<Rigidbody*> shards;
    GameObject* wall = nullptr;
    TestBullet* bullet = nullptr;
    TestEnemyBullet* enemyBullet = nullptr;
};

TEST_F(PropsTest, ArmourFallsOnItsLastHitOnly) {
    Load(3);
    Transform* wornOn = armor->transform().parent();
    const Vec3 at = armor->transform().position();
    // Hits below the limit of 3 may change only the count and add an effect. No frames run between
    // the strikes, so the earlier effects are still showing and their number equals the hits so
    // far.
    for (int hit = 1; hit <= 2; ++hit) {
        Rearm(bullet);
        bullet->Strike(armor->gameObject(), at);
        EXPECT_EQ(armor->Hits, hit);
        EXPECT_TRUE(Spent(bullet));
        EXPECT_EQ(armor->transform().parent(), wornOn);
        EXPECT_TRUE(armorBody->isKinematic());
        EXPECT_EQ(Shown("MetalHit").size(), static_cast<size_t>(hit));
    }
    Rearm(bullet);
    // The contact lies 0.1 to the side of the armour's own position, so the effect check below can
    // tell the two points apart.
    bullet->Strike(armor->gameObject(), at + Vec3(0.1f, 0.f, 0.f));
    EXPECT_EQ(armor->Hits, 3);
    EXPECT_EQ(armor->transform().parent(), nullptr);
    // Taking the piece off its parent must keep its world position, or it would jump at the moment
    // it comes loose.
    EXPECT_NEAR(glm::length(armor->transform().position() - at), 0.f, 1e-5f);
    EXPECT_FALSE(armorBody->isKinematic());
    // The effect stands at the contact point, turned to face back.
    std::vector<GameObject*> effects = Shown("MetalHit");
    ASSERT_EQ(effects.size(), 3u);
    GameObject* last = effects.back();
    EXPECT_NEAR(glm::length(last->transform().position() - (at + Vec3(0.1f, 0.f, 0.f))), 0.f, 1e-5f);
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(std::abs(glm::dot(last->transform().rotation(), EulerDegrees(0.f, 180.f, 0.f))), 1.f, 1e-5f);
    // Loose now, it falls away.
    Engine::RunSeconds(0.5f);
    // At earth-like gravity half a second from rest is a drop of about 1.2, so the bound of 0.3 is
    // generous.
    EXPECT_LT(armor->transform().position().y, at.y - 0.3f);
}

TEST_F(PropsTest, FlyingBulletsWearTheArmourDown) {
    Load(2);
    Rigidbody* body = bullet->gameObject().GetComponent<Rigidbody>();
    const Vec3 at = armor->transform().position();
    for (int shot = 1; shot <= 2; ++shot) {
        Rearm(bullet);
        bullet->transform().SetPosition(at - Vec3(0.f, 0.f, 5.f));
        // At 200 units a second the bullet covers 2 units in a hundredth of a second, far more
        // than the armour's depth of 0.1. The hit must therefore be found along the path, not only
        // where a step ends.
        body->SetVelocity({0.f, 0.f, 200.f});
        Engine::RunSeconds(0.1f);
        EXPECT_TRUE(Spent(bullet)) << shot;
        EXPECT_EQ(armor->Hits, shot);
    }
    EXPECT_EQ(armor->transform().parent(), nullptr);
    EXPECT_FALSE(armorBody->isKinematic());
    // The armour took the bullets; the enemy behind it lost nothing.
    EXPECT_EQ(enemy->Health, 50);
}

TEST_F(PropsTest, LooseArmourIsKnockedAboutAgainByLaterHits) {
    Load(1);
    bullet->Strike(armor->gameObject(), armor->transform().position());
    EXPECT_FALSE(armorBody->isKinematic());
    Engine::RunFrames(1);
    Rearm(bullet);
    bullet->Strike(armor->gameObject(), armor->transform().position());
    // The count runs on past the limit of 1, so armour that is already off must cope with Hits
    // above its limit.
    EXPECT_EQ(armor->Hits, 2);
    EXPECT_FALSE(armorBody->isKinematic());
    EXPECT_EQ(armor->transform().parent(), nullptr);
}

TEST_F(PropsTest, BottleBreaksAtItsFirstHitAndOnlyOnce) {
    Load();
    auto* collider = bottle->gameObject().GetComponent<Collider>();
    auto* renderer = bottle->gameObject().GetComponent<MeshRenderer>();
    const Vec3 at = bottle->transform().position();
    bullet->Strike(bottle->gameObject(), at);
    EXPECT_TRUE(bottle->IsBroken());
    EXPECT_FALSE(collider->enabled());
    EXPECT_FALSE(renderer->enabled());
    EXPECT_TRUE(broken->activeSelf());
    EXPECT_TRUE(Spent(bullet));
    EXPECT_EQ(Shown("LiquidExplode").size(), 1u);

    // Every shard flies up and spins.
    Engine::RunFrames(3);
    for (Rigidbody* shard : shards) {
        EXPECT_GT(shard->velocity().y, 1.f);
        EXPECT_GT(glm::length(shard->angularVelocity()), 1.f);
    }

    // A bullet that still reports the bottle changes nothing more.
    const int32_t earnings = game::BonusLevelMgr::Instance()->BonusEarnings;
    Rearm(bullet);
    bottle->Hit();
    EXPECT_EQ(game::BonusLevelMgr::Instance()->BonusEarnings, earnings);
}

TEST_F(PropsTest, FlyingBulletsPassWhereTheBottleStood) {
    Load();
    bottle->Hit();
    // A real shot through the bottle's place ends on the wall behind it, not on the bottle.
    Rigidbody* body = bullet->gameObject().GetComponent<Rigidbody>();
    Rearm(bullet);
    bullet->transform().SetPosition(bottle->transform().position() - Vec3(0.f, 0.f, 2.f));
    // The shot starts at z = 6, passes the bottle's place at z = 8 after 0.05 s and reaches the
    // wall near z = 30 after about 0.6 s, within the second that runs. At x = 2 it also clears the
    // enemy.
    body->SetVelocity({0.f, 0.f, 40.f});
    Engine::RunSeconds(1.f);
    EXPECT_TRUE(Spent(bullet));
    EXPECT_EQ(Shown("LiquidExplode").size(), 0u);
    EXPECT_GT(bullet->transform().position().z, 25.f);
}

TEST_F(PropsTest, EnemyBulletTakesExactlyTheEnemysDamageFromThePlayer) {
    Load();
    // These pin the starting numbers, so the results below read as 35 - 9 = 26 and 26 - 9 = 17.
    ASSERT_EQ(enemy->Damage, 9);
    ASSERT_EQ(player->Health, 35);
    // The player's own body.
    enemyBullet->Strike(player->RagdollPart[0]->gameObject(), player->transform().position());
    EXPECT_EQ(player->Health, 26);
    EXPECT_TRUE(Spent(enemyBullet));
    EXPECT_EQ(Shown("Blood").size(), 1u);
    // Any body part counts, even the enemy's own; the hurt still goes to the player.
    Rearm(enemyBullet);
    enemyBullet->Strike(enemy->RagdollPart[0]->gameObject(), enemy->transform().position());
    EXPECT_EQ(player->Health, 17);
    EXPECT_EQ(enemy->Health, 50);
    // Scenery: the bullet just vanishes.
    Rearm(enemyBullet);
    enemyBullet->Strike(*wall, wall->transform().position());
    EXPECT_EQ(player->Health, 17);
    EXPECT_TRUE(Spent(enemyBullet));
    // Still two, one for each body hit; the wall added none.
    EXPECT_EQ(Shown("Blood").size(), 2u);
}

TEST_F(PropsTest, ReusedEnemyBulletHitsThePlayerInFlight) {
    Load();
    Rigidbody* body = enemyBullet->gameObject().GetComponent<Rigidbody>();
    Transform* target = &player->RagdollPart[0]->transform();
    for (int shot = 1; shot <= 2; ++shot) {
        Rearm(enemyBullet);
        enemyBullet->transform().SetPosition(target->position() + Vec3(0.f, 0.f, 5.f));
        body->SetVelocity({0.f, 0.f, -100.f});
        // The bullet needs about 0.05 s for the 5 units to the spine. The second shot shows that
        // nothing left over from the first blocks the hit or makes it count twice.
        Engine::RunSeconds(0.2f);
        EXPECT_TRUE(Spent(enemyBullet)) << shot;
        EXPECT_EQ(player->Health, 35 - 9 * shot) << shot;
    }
}

TEST_F(PropsTest, PlayersBulletOnTheBodyOnlyLeavesBlood) {
    Load();
    bullet->Strike(enemy->RagdollPart[0]->gameObject(), enemy->transform().position());
    // The impact of the player's bullet takes no health from either fighter, so the enemy's damage
    // has to be dealt elsewhere.
    EXPECT_EQ(enemy->Health, 50);
    EXPECT_EQ(player->Health, 35);
    EXPECT_TRUE(Spent(bullet));
    EXPECT_EQ(Shown("Blood").size(), 1u);
    // Scenery leaves nothing at all.
    Rearm(bullet);
    bullet->Strike(*wall, wall->transform().position());
    EXPECT_TRUE(Spent(bullet));
    EXPECT_EQ(Shown("Blood").size(), 1u);
    EXPECT_EQ(Shown("MetalHit").size(), 0u);
}

void PropsTest::AddEffectPools(Scene& s, GameObject& managers) {
    auto& pooler = managers.AddComponent<game::ObjectPooler>();
    for (const char* tag : {"MetalHit", "LiquidExplode", "Blood"}) {
        // Shown looks the holder up by this same name, tag plus "s" (Blood gives "Bloods"). If the
        // two drift apart, Shown returns an empty list and checks that expect zero effects would
        // pass for the wrong reason.
        auto& holder = s.CreateGameObject(std::string(tag) + "s");
        game::Pool pool;
        pool.tag = tag;
        // The effect is an empty object, since the tests look only at its transform and whether it
        // is showing. Five copies cover the largest number shown at once, the three armour hits.
        pool.prefab = Prefab{tag, [](GameObject&) {}};
        pool.size = 5;
        pool.parent = &holder.transform();
        pooler.pools.push_back(std::move(pool));
    }
}

// The result follows the order of the holder's children, which is why the armour test can take the
// last entry as the newest effect. A missing holder gives an empty list.
std::vector<GameObject*> PropsTest::Shown(const std::string& tag) {
    std::vector<GameObject*> out;
    GameObject* holder = SceneManager::ActiveScene()->Find(tag + "s");
    if (holder == nullptr) return out;
    for (Transform* t : holder->transform().children()) {
        if (t->gameObject().activeSelf()) out.push_back(&t->gameObject());
    }
    return out;
}

}  // namespace
