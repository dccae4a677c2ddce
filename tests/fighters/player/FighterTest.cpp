/*
 * Checks fighters from creation to death: where their stats come from, how a hit turns into lost
 * health, what the bars and floating numbers show, and what dying sets loose. A test saves an
 * account, and Load then builds a small duel whose managers and fighters read it. BuildFighter
 * returns a Rig of pointers into that scene, through which the tests look at what TakeDamage
 * changed. Quiet menu and end states stand in the state machine, so a player's death can be seen
 * as a request for the end state. The engine must run for tweens, physics and state changes to
 * show.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "account/AccountMgr.h"
#include "duel/GameState.h"
#include "fighters/AvatarUI.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "flow/StateMachine.h"
#include "platform/anim/Animator.h"
#include "platform/anim/IKChain.h"
#include "platform/engine/Engine.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Haptics.h"
#include "platform/sdk/Services.h"
#include "platform/storage/DataDir.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "pool/ObjectPooler.h"
#include "progression/LevelMgr.h"
#include "progression/UpgradeMgr.h"
#include "services/SdkMgr.h"
#include "world/GameMgr.h"

using namespace eng;
using game::AvatarUI;
using game::PlayerController;
using game::Target;

namespace {

// ---------------------------------------------------------------------------------------------
// The zone table on its own.

struct ZoneCase {
    int32_t amount;
    Target target;
    // Expected result after the zone factor and rounding.
    int32_t lost;
};

TEST(HealthLost, ZoneFactorsRoundHalfToEven) {
    const ZoneCase cases[] = {
        {10, Target::Body, 10},   {10, Target::Head, 20},  {10, Target::Limbs, 8},                         // R(7.5) = 8
        {10, Target::Weapon, 10}, {30, Target::Limbs, 22},                                                 // R(22.5) = 22
        {25, Target::Limbs, 19},                                                                           // R(18.75) = 19
        {2, Target::Limbs, 2},                                                                             // R(1.5) = 2
        {6, Target::Limbs, 4},                                                                             // R(4.5) = 4
        {55, Target::Head, 110},  {55, Target::Body, 55},  {0, Target::Head, 0},   {1, Target::Limbs, 1},  // R(0.75) = 1
        {7, Target::Head, 14},    {-4, Target::Body, -4},
    };
    for (const ZoneCase& c : cases) {
        EXPECT_EQ(PlayerController::HealthLost(c.amount, c.target), c.lost)
            << c.amount << " in zone " << static_cast<int>(c.target);
    }
}

// ---------------------------------------------------------------------------------------------
// A small duel scene: the game manager, the pool of floating numbers, the level catalogue, the
// upgrade manager, the two fighters and their displays.

struct Rig {
    // The pointers are not owned; they refer to objects of the scene that is loaded.
    PlayerController* fighter = nullptr;
    AvatarUI* avatar = nullptr;
    Text* healthText = nullptr;
    Image* fill = nullptr;
    Image* red = nullptr;
    Transform* weapon = nullptr;
    Transform* hand = nullptr;
    Transform* skins = nullptr;
    // Index 0 is the hips and index 1 the head, and the tests on forces depend on that order.
    std::vector<Rigidbody*> parts;
};

// Builds the fighter as hips with a head and a right hand, the gun in the hand and the muzzle on
// the gun, plus a separate canvas for its display, then wires these into the fighter's fields. T
// is Player or PlayerController; the rest is the same for both.
template <class T>
Rig BuildFighter(Scene& s, const std::string& name, Vec3 at, Vec3 healthTextAt) {
    Rig r;
    auto& root = s.CreateGameObject(name);
    root.transform().SetPosition(at);
    // The animator is deliberately not wired to the fighter below, and neither is the muzzle
    // flash: the creation test checks that the fighter finds both by itself.
    root.AddComponent<Animator>();
    r.fighter = &root.AddComponent<T>();

    auto& skins = s.CreateGameObject("Skins", &root.transform());
    for (int i = 0; i < 3; ++i) s.CreateGameObject("Skin" + std::to_string(i), &skins.transform()).SetActive(false);
    r.skins = &skins.transform();

    auto& hips = s.CreateGameObject("Hips", &root.transform());
    hips.transform().SetLocalPosition({0.f, 1.f, 0.f});
    auto& head = s.CreateGameObject("Head", &hips.transform());
    head.transform().SetLocalPosition({0.f, 0.6f, 0.f});
    auto& hand = s.CreateGameObject("Hand_R", &hips.transform());
    hand.transform().SetLocalPosition({0.4f, 0.3f, 0.2f});
    // Only hips and head get ragdoll bodies. The gun's body is kept apart, because dropping the
    // gun is a step of its own.
    for (GameObject* part : {&hips, &head}) {
        part->AddComponent<SphereCollider>(0.2f);
        r.parts.push_back(&part->AddComponent<Rigidbody>());
    }
    auto& weapon = s.CreateGameObject("Gun", &hand.transform());
    weapon.transform().SetLocalPosition({0.f, 0.f, 0.1f});
    auto& gunBody = weapon.AddComponent<Rigidbody>();
    // A held gun is kinematic and its collider a trigger, so it follows the hand and blocks
    // nothing. Dropping it has to reverse both, or it would hang in the air or fall through
    // things.
    gunBody.SetIsKinematic(true);
    weapon.AddComponent<BoxCollider>(Vec3(0.1f, 0.1f, 0.3f)).SetIsTrigger(true);
    auto& muzzle = s.CreateGameObject("ShootSpot", &weapon.transform());
    muzzle.transform().SetLocalPosition({0.f, 0.f, 0.2f});
    auto& flash = s.CreateGameObject("Flash", &muzzle.transform());
    flash.AddComponent<ParticleSystem>().playOnAwake = false;
    r.weapon = &weapon.transform();
    r.hand = &hand.transform();

    auto& canvas = s.CreateGameObject(name + " Avatar");
    canvas.AddComponent<Canvas>();
    r.avatar = &canvas.AddComponent<AvatarUI>();
    auto& text = s.CreateGameObject("Health", &canvas.transform());
    // Floating numbers start at this position, so each fighter gets its own x (100 and 440) to
    // tell the two displays apart.
    text.transform().SetPosition(healthTextAt);
    r.healthText = &text.AddComponent<Text>();
    // Set here so that a test can see the floating number take over its alignment.
    r.healthText->alignment = TextAnchor::MiddleRight;
    r.fill = &s.CreateGameObject("Fill", &canvas.transform()).AddComponent<Image>();
    r.red = &s.CreateGameObject("Red", &canvas.transform()).AddComponent<Image>();
    r.avatar->HealthText = r.healthText;
    r.avatar->HealthFill = r.fill;
    r.avatar->RedHealthFill = r.red;

    PlayerController& f = *r.fighter;
    f.AvatarUI = r.avatar;
    f.Weapon = r.weapon;
    f.RightHand = r.hand;
    f.SkinParent = r.skins;
    f.ShootSpot = &muzzle.transform();
    for (Rigidbody* p : r.parts) f.RagdollPart.emplace_back(p);
    return r;
}

// What a quiet end state records, so the death's request can be seen without the end screen.
struct QuietMenu : game::MenuState {
    // The co_await is what makes the body a coroutine that can return a Sequence; the state then
    // finishes after one frame.
    Sequence EnterState() override { co_await NextFrame(); }
    Sequence ExitState() override { co_await NextFrame(); }
    void Update() override {}
};
struct QuietEnd : game::EndState {
    Sequence EnterState() override {
        // Counted before the wait, so the entry is on record as soon as the state begins.
        ++entered;
        co_await NextFrame();
    }
    Sequence ExitState() override { co_await NextFrame(); }
    void Update() override {}
    int entered = 0;
};

struct FighterTest : ::testing::Test {
    void SetUp() override {
        Engine::Reset();
        dir = std::filesystem::temp_directory_path() /
              ("fighter-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from a run that was cut short are removed first, so an old save cannot be read
        // back.
        std::filesystem::remove_all(dir);
        DataDir::SetPath(dir.string());
        Random::InitState(7);
    }
    void TearDown() override {
        Engine::Reset();
        DataDir::SetPath("");
        std::filesystem::remove_all(dir);
    }

    // Saves `account` so that the game manager reads it back when the scene is built.
    void SaveAccount(game::AccountData account) {
        // Indexing alone adds a zero level where the account has none and keeps a level that is
        // already set. The account is a copy, so the caller's is not touched.
        account.Upgrades[game::UpgradeType::Health];
        account.Upgrades[game::UpgradeType::Damage];
        game::AccountMgr::AccountData = account;
        game::AccountMgr::Save();
    }

    void Load(game::Level enemyLevel = {1, 40, 12, std::nullopt}) {
        SceneManager::RegisterScene("Fighters", [this, enemyLevel](Scene& s) {
            auto& managers = s.CreateGameObject("Managers");
            mgr = &managers.AddComponent<game::GameMgr>();
            managers.AddComponent<game::LevelMgr>().Levels = {enemyLevel};
            managers.AddComponent<game::UpgradeMgr>();
            AddDamageTextPool(s, managers);
            machine = &managers.AddComponent<game::StateMachine>();
            // The states are replaced while the scene is being built, before the machine has run a
            // frame.
            machine->MenuState = std::make_unique<QuietMenu>();
            auto end = std::make_unique<QuietEnd>();
            // The raw pointer is taken before the move, because end is empty afterwards. The
            // machine owns the state, so quietEnd is good only as long as the machine lives.
            quietEnd = end.get();
            machine->EndState = std::move(end);

            // The player's fighter first: the enemy's level may be made from its stats.
            player = BuildFighter<game::Player>(s, "Player", {0.f, 0.f, 0.f}, {100.f, 900.f, 0.f});
            enemy = BuildFighter<PlayerController>(s, "Enemy", {0.f, 0.f, 10.f}, {440.f, 900.f, 0.f});

            auto& arm = s.CreateGameObject("Elbow");
            elbow = &arm.AddComponent<IKChain>();
            mgr->Player = static_cast<game::Player*>(player.fighter);
            mgr->Enemy = enemy.fighter;
            mgr->Elbow = elbow;
        });
        SceneManager::LoadScene("Fighters");
        Engine::RunFrames(2);
    }

    static void AddDamageTextPool(Scene& s, GameObject& managers);

    // All copies of the floating-number pool that are showing.
    std::vector<GameObject*> ShownDamageTexts() const {
        // Hidden copies stay in the pool, so the children have to be filtered by whether they are
        // showing.
        std::vector<GameObject*> out;
        for (Transform* t : poolParent->children()) {
            if (t->gameObject().activeSelf()) out.push_back(&t->gameObject());
        }
        return out;
    }

    std::filesystem::path dir;
    game::GameMgr* mgr = nullptr;
    game::StateMachine* machine = nullptr;
    QuietEnd* quietEnd = nullptr;
    IKChain* elbow = nullptr;
    Rig player, enemy;
    // Static because the static AddDamageTextPool sets it. It outlives a test and points to a
    // destroyed object until the next Load replaces it.
    static inline Transform* poolParent = nullptr;
};

TEST_F(FighterTest, StatsAtCreationComeFromUpgradesAndTheLevel) {
    game::AccountData account;
    account.Skin = 2;
    account.Upgrades[game::UpgradeType::Health] = 2;
    account.Upgrades[game::UpgradeType::Damage] = 3;
    SaveAccount(account);
    Load({1, 40, 12, std::nullopt});

    // Health is 35 at level 0 and 60 at level 1, so level 2 gives 35 + 2 * 25 = 85. The enemy
    // takes its 40 and 12 straight from the level entry.
    EXPECT_EQ(player.fighter->MaxHealth, 85);
    EXPECT_EQ(player.fighter->Health, 85);
    EXPECT_EQ(player.fighter->Damage, 55);
    EXPECT_EQ(enemy.fighter->MaxHealth, 40);
    EXPECT_EQ(enemy.fighter->Health, 40);
    EXPECT_EQ(enemy.fighter->Damage, 12);
    // Only the chosen skin is shown, and nothing else is hidden.
    EXPECT_TRUE(player.skins->GetChild(2)->gameObject().activeSelf());
    EXPECT_FALSE(player.skins->GetChild(0)->gameObject().activeSelf());
    EXPECT_TRUE(enemy.skins->GetChild(1)->gameObject().activeSelf());
    EXPECT_FALSE(enemy.skins->GetChild(2)->gameObject().activeSelf());
    EXPECT_EQ(player.healthText->text, "85");
    EXPECT_EQ(enemy.healthText->text, "40");
    EXPECT_FLOAT_EQ(enemy.fill->fillAmount(), 1.f);

    // Before the first frame: the animator and muzzle flash are found, the ragdoll is locked.
    for (const Rig* r : {&player, &enemy}) {
        EXPECT_EQ(r->fighter->Animator.get(), r->fighter->gameObject().GetComponent<Animator>());
        ASSERT_NE(r->fighter->MuzzleFlash.get(), nullptr);
        EXPECT_EQ(r->fighter->MuzzleFlash->gameObject().name(), "Flash");
        for (Rigidbody* part : r->parts) {
            EXPECT_TRUE(part->isKinematic());
            EXPECT_EQ(part->gameObject().tag(), "Body Part");
        }
    }
}

TEST_F(FighterTest, NewPlayerDealsTheTableDamageToTheEnemy) {
    SaveAccount({});
    Load({0, 100, 5, std::nullopt});
    PlayerController& e = *enemy.fighter;
    const int32_t dmg = player.fighter->Damage;
    EXPECT_EQ(player.fighter->Health, 35);
    EXPECT_EQ(dmg, 10);
    // The four hits of 10 cost 10, 20, 8 (7.5 rounded) and 10: 100, 90, 70, 62, 52.
    e.TakeDamage(dmg, Target::Body);
    EXPECT_EQ(e.Health, 90);
    e.TakeDamage(dmg, Target::Head);
    EXPECT_EQ(e.Health, 70);
    e.TakeDamage(dmg, Target::Limbs);
    EXPECT_EQ(e.Health, 62);
    e.TakeDamage(dmg, Target::Weapon);
    EXPECT_EQ(e.Health, 52);
    EXPECT_FALSE(e.IsDead());
}

TEST_F(FighterTest, BarsAndCounterEndAtTheNewHealth) {
    SaveAccount({});
    Load({0, 40, 5, std::nullopt});
    PlayerController& e = *enemy.fighter;
    e.TakeDamage(10, Target::Head);  // 40 -> 20
    EXPECT_EQ(e.Health, 20);

    // Halfway through the red bar's delay: the health bar is on its way, the red one waits.
    Engine::RunFrames(9);
    EXPECT_LT(enemy.fill->fillAmount(), 1.f);
    EXPECT_GT(enemy.fill->fillAmount(), 0.5f);
    // The red bar has to lag behind the health bar, so here it must still be full while the other
    // has moved.
    EXPECT_FLOAT_EQ(enemy.red->fillAmount(), 1.f);

    Engine::RunSeconds(1.f);
    // 20 of 40 health left is a fill of 0.5, and the red bar has caught up by now.
    EXPECT_FLOAT_EQ(enemy.fill->fillAmount(), 0.5f);
    EXPECT_FLOAT_EQ(enemy.red->fillAmount(), 0.5f);
    EXPECT_EQ(enemy.healthText->text, "20");

    // The floating number has faded and is hidden again.
    EXPECT_TRUE(ShownDamageTexts().empty());
}

TEST_F(FighterTest, FloatingNumberRisesOnTheHealthTextThenHides) {
    SaveAccount({});
    Load({0, 40, 5, std::nullopt});
    enemy.fighter->TakeDamage(7, Target::Body);
    std::vector<GameObject*> shown = ShownDamageTexts();
    ASSERT_EQ(shown.size(), 1u);
    // The reference stays good after the number disappears, because a pooled copy is hidden, not
    // destroyed.
    GameObject& copy = *shown[0];
    Text* label = copy.GetComponent<Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "-7");
    EXPECT_EQ(label->alignment, TextAnchor::MiddleRight);
    const Vec3 start = copy.transform().position();
    EXPECT_FLOAT_EQ(start.x, 440.f);
    EXPECT_FLOAT_EQ(start.y, 900.f);
    const float startLocalY = copy.transform().localPosition().y;

    // 0.4 s is still inside the 0.5 s wait before the fade, so the number must be fully opaque.
    Engine::RunSeconds(0.4f);
    EXPECT_FLOAT_EQ(label->color.a, 1.f);
    EXPECT_TRUE(copy.activeSelf());
    // The fade (0.1 s after 0.5 s) ends before the rise (1 s): the copy is hidden meanwhile.
    Engine::RunSeconds(0.3f);
    EXPECT_FALSE(copy.activeSelf());
    EXPECT_FLOAT_EQ(label->color.a, 0.f);
    Engine::RunSeconds(0.5f);
    // By now 1.2 s have passed and the 1 s rise is over. It must run to its full 35 units even
    // though the copy was hidden on the way.
    EXPECT_NEAR(copy.transform().localPosition().y, startLocalY + 35.f, 1e-3f);
}

TEST_F(FighterTest, OverkillEmptiesTheDisplayButShowsTheFullLoss) {
    SaveAccount({});
    Load({0, 40, 5, std::nullopt});
    PlayerController& e = *enemy.fighter;
    e.TakeDamage(35, Target::Body);  // 5 left
    // Long enough for the first hit's number to hide again, so the count of one below belongs to
    // the second hit.
    Engine::RunSeconds(1.5f);
    EXPECT_EQ(enemy.healthText->text, "5");

    e.TakeDamage(20, Target::Body);
    // Health itself is not clamped: 5 - 20 = -15. Only the display stops at 0, and the number
    // shows the full 20, not the 5 that were left.
    EXPECT_EQ(e.Health, -15);
    EXPECT_TRUE(e.IsDead());
    std::vector<GameObject*> shown = ShownDamageTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->GetComponent<Text>()->text, "-20");
    // The counter runs from 5 down to 0, never below.
    int lowest = 5;
    for (int i = 0; i < 60; ++i) {
        // Stepping one frame at a time catches a counter that dips below 0 on the way and only
        // ends at 0.
        Engine::Step();
        lowest = std::min(lowest, std::stoi(enemy.healthText->text));
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(enemy.healthText->text, "0");
    EXPECT_FLOAT_EQ(enemy.fill->fillAmount(), 0.f);
    EXPECT_FLOAT_EQ(enemy.red->fillAmount(), 0.f);
}

TEST_F(FighterTest, EnemyDeathLoosensTheRagdollAndDropsTheGun) {
    SaveAccount({});
    Load({0, 10, 5, std::nullopt});
    PlayerController& e = *enemy.fighter;
    // Read before the hit, because death takes the gun out of the hand; it must come loose exactly
    // where it was held.
    const Vec3 gunAt = enemy.weapon->position();
    e.TakeDamage(10, Target::Body);
    ASSERT_TRUE(e.IsDead());

    EXPECT_FALSE(e.Animator->enabled());
    for (Rigidbody* part : enemy.parts) EXPECT_FALSE(part->isKinematic());
    EXPECT_EQ(enemy.weapon->parent(), nullptr);
    EXPECT_NEAR(glm::length(enemy.weapon->position() - gunAt), 0.f, 1e-5f);
    EXPECT_FALSE(enemy.weapon->gameObject().GetComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(enemy.weapon->gameObject().GetComponent<Collider>()->isTrigger());
    // The enemy's death is not the duel's end by itself.
    Engine::RunFrames(3);
    EXPECT_EQ(quietEnd->entered, 0);

    // The loose gun falls.
    Engine::RunSeconds(0.5f);
    EXPECT_LT(enemy.weapon->position().y, gunAt.y - 0.2f);

    // A second hit on a dead fighter: more health lost, another number, death again.
    const size_t numbers = ShownDamageTexts().size();
    // Gun and animator are put back by hand, so that the second death has something to undo and
    // can be seen to run in full.
    enemy.weapon->SetParent(enemy.hand);
    e.Animator->SetEnabled(true);
    e.TakeDamage(4, Target::Body);
    EXPECT_EQ(e.Health, -4);
    EXPECT_EQ(ShownDamageTexts().size(), numbers + 1);
    EXPECT_EQ(enemy.weapon->parent(), nullptr);
    EXPECT_FALSE(e.Animator->enabled());
}

TEST_F(FighterTest, HitImpulseMovesOnlyALooseRagdoll) {
    SaveAccount({});
    Load({0, 10, 5, std::nullopt});
    PlayerController& e = *enemy.fighter;
    Rigidbody* head = enemy.parts[1];
    const Vec3 before = head->transform().position();
    // The ragdoll is still locked, and a kinematic body ignores forces, so the same call that
    // moves the head after death must do nothing here.
    e.AddForce(head);
    Engine::RunFrames(10);
    EXPECT_NEAR(glm::length(head->transform().position() - before), 0.f, 1e-5f);

    e.TakeDamage(10, Target::Head);
    e.AddForce(head);
    Engine::RunFrames(10);
    // Pushed back (+z) and up, along (0, 50, 125).
    EXPECT_GT(head->transform().position().z, before.z + 0.5f);
}

TEST_F(FighterTest, ExplosionPushesTheFirstPartAwayFromTheBarrel) {
    SaveAccount({});
    Load({0, 10, 5, std::nullopt});
    PlayerController& e = *enemy.fighter;
    // The fighter has to die first, since the blast could not move a locked ragdoll. With 10
    // health, 20 damage is enough.
    e.TakeDamage(20, Target::Body);
    Rigidbody* hips = enemy.parts[0];
    const Vec3 before = hips->transform().position();
    // Barrel to the enemy's left (-x) and in front (-z): he flies to +x and +z, and up.
    e.Explode(e.transform().position() + Vec3(-1.f, 0.f, -1.f));
    // Only a few frames run, so the upward push is measured before the fall can cancel it.
    Engine::RunFrames(6);
    const Vec3 moved = hips->transform().position() - before;
    EXPECT_GT(moved.x, 0.1f);
    EXPECT_GT(moved.z, 0.1f);
    EXPECT_GT(moved.y, 0.1f);
}

TEST_F(FighterTest, PlayerDeathLosesTheDuelAndAsksForTheEndState) {
    SaveAccount({});
    Load({0, 40, 50, std::nullopt});
    // Win and the elbow are set to the opposite of what death should leave, so both changes can be
    // seen.
    game::GameState::Win = true;
    elbow->SetEnabled(true);
    Engine::RunFrames(3);  // the menu is entered
    game::Player& p = static_cast<game::Player&>(*player.fighter);

    // The player has 35 health: the first 20 leaves 15 and must change nothing else, the second
    // leaves -5 and kills.
    p.TakeDamage(20, Target::Body);
    EXPECT_FALSE(p.IsDead());
    EXPECT_TRUE(game::GameState::Win);
    EXPECT_EQ(quietEnd->entered, 0);

    p.TakeDamage(20, Target::Body);
    EXPECT_TRUE(p.IsDead());
    EXPECT_FALSE(game::GameState::Win);
    EXPECT_FALSE(elbow->enabled());
    EXPECT_EQ(player.weapon->parent(), nullptr);
    for (Rigidbody* part : player.parts) EXPECT_FALSE(part->isKinematic());
    // The change of state is spread over frames, since the quiet menu waits one frame on its way
    // out.
    Engine::RunFrames(5);
    EXPECT_EQ(machine->CurrentState, machine->EndState.get());
    EXPECT_EQ(quietEnd->entered, 1);
}

// Records what the fighter asks of the device.
struct RecordingHaptics : sdk::HapticsService {
    void Pulse(sdk::HapticKind kind) override { log.push_back(sdk::ToString(kind)); }
    void Vibrate() override { log.push_back("Vibrate"); }
    // The recorder itself is handed over to Services, so the log is static to stay readable from
    // the test. It therefore keeps old entries until a test clears it.
    static inline std::vector<std::string> log;
};

TEST_F(FighterTest, PlayerHitsPulseHeavilyAndDeathVibrates) {
    RecordingHaptics::log.clear();
    sdk::Services::SetHaptics(std::make_unique<RecordingHaptics>());
    game::AccountData account;
    account.Vibrate = true;
    SaveAccount(account);
    Load({0, 40, 50, std::nullopt});
    SceneManager::ActiveScene()->CreateGameObject("Sdk").AddComponent<game::SdkMgr>();
    Engine::RunFrames(1);
    // Cleared a second time so that pulses made while the scene started up do not count.
    RecordingHaptics::log.clear();

    player.fighter->TakeDamage(10, Target::Body);
    const std::string heavy = sdk::ToString(sdk::HapticKind::HeavyImpact);
    EXPECT_EQ(RecordingHaptics::log, (std::vector<std::string>{heavy}));
    // The enemy's hits are felt by nobody.
    enemy.fighter->TakeDamage(10, Target::Body);
    EXPECT_EQ(RecordingHaptics::log.size(), 1u);
    // The killing hit: the death's vibration, then the hit's pulse.
    player.fighter->TakeDamage(30, Target::Body);
    // The order matters: the death is handled inside the hit, before the hit's own pulse is sent.
    // With 25 health left, 30 damage kills.
    EXPECT_EQ(RecordingHaptics::log, (std::vector<std::string>{heavy, "Vibrate", heavy}));
    // Removes the recorder, so that later tests in the same process do not go on using it.
    sdk::Services::Reset();
}

TEST_F(FighterTest, UpgradePurchaseRefillsThePlayerAtOnce) {
    game::AccountData account;
    account.Currency = 100;
    SaveAccount(account);
    Load({0, 40, 5, std::nullopt});
    game::Player& p = static_cast<game::Player&>(*player.fighter);
    p.TakeDamage(10, Target::Body);
    Engine::RunFrames(3);  // bars on their way down
    EXPECT_EQ(p.Health, 25);

    game::UpgradeMgr::Instance()->PurchaseUpgrade(game::UpgradeType::Health);
    // 35 + 25 = 60, and health is refilled to that new maximum. Adding the gain to the 25 left
    // would give 50.
    EXPECT_EQ(p.MaxHealth, 60);
    EXPECT_EQ(p.Health, 60);
    EXPECT_EQ(p.Damage, 10);
    EXPECT_EQ(player.healthText->text, "60");
    EXPECT_FLOAT_EQ(player.fill->fillAmount(), 1.f);
    // The animation of the earlier hit does not pull the display down again.
    Engine::RunSeconds(1.f);
    EXPECT_EQ(player.healthText->text, "60");
    EXPECT_FLOAT_EQ(player.fill->fillAmount(), 1.f);
    EXPECT_FLOAT_EQ(player.red->fillAmount(), 1.f);
    // The enemy does not follow upgrades.
    EXPECT_EQ(enemy.fighter->MaxHealth, 40);
}

TEST_F(FighterTest, ParentWeaponPutsTheGunBackInTheHand) {
    SaveAccount({});
    Load({0, 10, 5, std::nullopt});
    PlayerController& e = *enemy.fighter;
    e.DropGun();
    Engine::RunSeconds(0.3f);
    e.ParentWeapon();
    EXPECT_EQ(enemy.weapon->parent(), enemy.hand);
    // The gun goes exactly to the hand's position. The 0.1 offset it was built with is not
    // restored.
    EXPECT_NEAR(glm::length(enemy.weapon->position() - enemy.hand->position()), 0.f, 1e-5f);
}

void FighterTest::AddDamageTextPool(Scene& s, GameObject& managers) {
    auto& holder = s.CreateGameObject("DamageTexts");
    holder.AddComponent<Canvas>();
    poolParent = &holder.transform();
    auto& pooler = managers.AddComponent<game::ObjectPooler>();
    game::Pool pool;
    pool.tag = "DamageText";
    // The prefab needs a Text, since a hit writes the loss into it. Four copies are enough for the
    // tests here, where at most a few numbers show at once.
    pool.prefab = Prefab{"DamageText", [](GameObject& go) { go.AddComponent<Text>(); }};
    pool.size = 4;
    pool.parent = poolParent;
    pooler.pools.push_back(std::move(pool));
}

}  // namespace
