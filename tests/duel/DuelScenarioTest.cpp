// Whole duels, headless, on the duel fixture scene with scripted taps at the crosshair.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "account/AccountMgr.h"
#include "account/Variety.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "flow/StateMachine.h"
#include "platform/anim/Animator.h"
#include "platform/anim/IKChain.h"
#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/fx/LineRenderer.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/random/Random.h"
#include "platform/render/MeshRenderer.h"
#include "platform/sequence/Sequence.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "pool/ObjectPooler.h"
#include "progression/BonusLevelMgr.h"
#include "support/DuelFixture.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

namespace {

using duel_test::DuelFixture;
using duel_test::DuelFixtureOptions;

// These shortcuts look the instance up on every call instead of keeping a reference, so they
// follow a scene reload. They dereference without a check and need a loaded fixture.
game::GameMgr& Gm() { return *game::GameMgr::Instance(); }
game::StateMachine& Machine() { return *game::StateMachine::Instance(); }
game::GameState& Duel() { return DuelFixture::Duel(); }
game::PlayerController& Enemy() { return *Gm().Enemy; }
game::Player& PlayerFighter() { return *Gm().Player; }

// Both conditions matter: a wait on this ends only when the end state is current and no transition
// is still running.
bool InEndState() { return Machine().CurrentState == Machine().EndState.get() && !Machine().InTransition; }

// Counts the events recorded by the fixture's social service under exactly this name. An event
// never sent gives 0, so absence can be tested the same way.
int Events(const std::string& name) {
    const auto& events = DuelFixture::Services().social->events;
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.name == name; }));
}

// Base of the duel cases. The fixed seed makes random choices, such as barrel damage, repeat from
// run to run, and unloading in TearDown keeps one duel's scene out of the next.
struct DuelTest : ::testing::Test {
    void SetUp() override {
        eng::Random::InitState(12345);
        game::GameState::Win = false;  // as in a fresh process, also when the cases share one
    }
    void TearDown() override { DuelFixture::Unload(); }

    // Takes a case from nothing to the first moment a tap can fire. At that point slow motion,
    // crosshair and laser are on and the enemy is already shooting, so the cases start from a live
    // duel.
    void Begin(const DuelFixtureOptions& options = {}) {
        DuelFixture::Load(options);
        eng::Engine::RunFrames(2);  // the menu is entered
        DuelFixture::StartDuel();
        ASSERT_TRUE(DuelFixture::RunUntilCanShoot());
    }

    // What the exit of the duel must leave behind, however it ended.
    void ExpectDuelLeftCleanly() {
        // Meant to be called once InEndState holds. Both clock values are checked because slow
        // motion changes both: scale 0.25 and a physics step of 0.005 must return to 1 and 0.02.
        EXPECT_EQ(eng::Time::timeScale, 1.f);
        EXPECT_EQ(eng::Time::fixedDeltaTime, 0.02f);
        EXPECT_FALSE(Duel().InSlowMo);
        EXPECT_FALSE(Gm().Crosshair->CrosshairImage->enabled());
        EXPECT_FALSE(Gm().LaserSight->enabled());
        EXPECT_FALSE(game::UIMgr::Instance()->GameCanvas->enabled());
        EXPECT_FALSE(Gm().ReloadButton->gameObject().activeSelf());
    }
};

// ---- Start of a duel ----

TEST_F(DuelTest, PreparationBringsUpSlowMotionAimAndTheEnemysFire) {
    // Walks through the preparation in three stages, entry, slow motion and permission to shoot,
    // and checks at each one what must be on and what must still be off.
    DuelFixture::Load();
    eng::Engine::RunFrames(2);
    DuelFixture::StartDuel();
    // 0.15 s menu exit + 0.15 s entry: the preparation starts, taps do not fire yet.
    ASSERT_TRUE(
        DuelFixture::RunUntil([] { return Machine().CurrentState == Machine().GameState.get() && !Machine().InTransition; }));
    EXPECT_TRUE(game::UIMgr::Instance()->GameCanvas->enabled());
    EXPECT_FALSE(Duel().AllowShoot);
    EXPECT_FALSE(Duel().InSlowMo);
    EXPECT_EQ(PlayerFighter().Animator->currentStateName(), "Draw");
    EXPECT_EQ(Enemy().Animator->currentStateName(), "Draw");

    ASSERT_TRUE(DuelFixture::RunUntil([] { return Duel().InSlowMo; }));
    EXPECT_EQ(eng::Time::timeScale, 0.25f);
    // The physics step shrinks with the time scale, 0.02 x 0.25 = 0.005, so the number of physics
    // steps per real second stays the same. The comparison allows for rounding in that product.
    EXPECT_FLOAT_EQ(eng::Time::fixedDeltaTime, 0.005f);
    EXPECT_TRUE(Gm().Elbow->enabled());
    EXPECT_TRUE(Gm().Crosshair->Started);
    EXPECT_TRUE(Gm().Crosshair->CrosshairImage->enabled());
    // The enemy's fire begins with slow motion, before the player may shoot. Laser and AllowShoot
    // follow in the next stage.
    EXPECT_TRUE(eng::SequenceRunner::IsRunning(Duel().EnemyShooting));
    EXPECT_FALSE(Gm().LaserSight->enabled());
    EXPECT_FALSE(Duel().AllowShoot);
    // The event belongs to the moment shots are allowed, so it must still be absent here and be
    // sent exactly once below.
    EXPECT_EQ(Events("Level Started"), 0);

    ASSERT_TRUE(DuelFixture::RunUntilCanShoot());
    EXPECT_TRUE(Gm().LaserSight->enabled());
    ASSERT_EQ(Events("Level Started"), 1);
    const auto& event = DuelFixture::Services().social->events.back();
    ASSERT_TRUE(event.parameters.has_value());
    ASSERT_EQ(event.parameters->size(), 1u);
    EXPECT_EQ(event.parameters->at(0).first, "Level");
    // std::get throws if the parameter holds another type, so this also pins the level as a 32-bit
    // integer.
    EXPECT_EQ(std::get<int32_t>(event.parameters->at(0).second), 1);
    // The counter filled silently at duel start.
    for (eng::Transform* slot : Gm().BulletContainer->children()) {
        // The first child of each slot is its bullet icon. Full size shows that no fill animation
        // is still running.
        EXPECT_TRUE(slot->GetChild(0)->gameObject().activeSelf());
        EXPECT_EQ(slot->GetChild(0)->localScale(), eng::Vec3(1.f));
    }
    EXPECT_EQ(DuelFixture::CountPlayed("Reload"), 0);
}

TEST_F(DuelTest, ATapBeforeThePreparationEndsFiresNothing) {
    DuelFixture::Load({.aimAt = "Head"});
    eng::Engine::RunFrames(2);
    DuelFixture::StartDuel();
    ASSERT_TRUE(
        DuelFixture::RunUntil([] { return Machine().CurrentState == Machine().GameState.get() && !Machine().InTransition; }));
    // Taps in the preparation, one before slow motion, one in the 0.015 s after it.
    DuelFixture::Tap();
    ASSERT_TRUE(DuelFixture::RunUntil([] { return Duel().InSlowMo; }));
    // The checks before and after the tap guard the timing of the case itself: had shots been
    // allowed on either side, the tap could have fired for a legitimate reason.
    ASSERT_FALSE(Duel().AllowShoot);
    DuelFixture::Tap();
    ASSERT_FALSE(Duel().AllowShoot) << "the second tap was meant to fall before shots are allowed";
    EXPECT_EQ(Duel().ShotsFired, 0);
    EXPECT_EQ(DuelFixture::CountPlayed("GunShot"), 0);
    EXPECT_EQ(Enemy().Health, 100);
    // A first shot would have ended slow motion, so its survival is further proof that neither tap
    // counted.
    EXPECT_TRUE(Duel().InSlowMo);
}

// ---- The player's fire ----

TEST_F(DuelTest, HeadshotsDoubleTheDamageAndWinTheDuel) {
    Begin({.aimAt = "Head"});
    // Read before the duel, because the end screen raises the account level after a win.
    const int32_t level = game::AccountMgr::AccountData.Level;
    ASSERT_FALSE(game::GameState::Win);
    // Red means the ray through the crosshair meets something to hit. Over nothing it is white, as
    // the "Miss" case checks.
    EXPECT_EQ(Gm().Crosshair->CrosshairImage->color, eng::Color(1.f, 0.f, 0.f, 1.f));

    DuelFixture::Tap();
    EXPECT_EQ(Enemy().Health, 80);  // 2 x the player's 10
    EXPECT_EQ(DuelFixture::CountPlayed("Headshot"), 1);
    EXPECT_EQ(DuelFixture::ActivePopups("HEADSHOT!"), 1);
    EXPECT_EQ(DuelFixture::CountPlayed("GunShot"), 1);
    EXPECT_EQ(Duel().ShotsFired, 1);
    // The first shot of the magazine ends slow motion and hides the aim.
    EXPECT_FALSE(Duel().InSlowMo);
    EXPECT_EQ(eng::Time::timeScale, 1.f);
    EXPECT_EQ(eng::Time::fixedDeltaTime, 0.02f);
    EXPECT_FALSE(Gm().Crosshair->CrosshairImage->enabled());
    EXPECT_FALSE(Gm().LaserSight->enabled());
    EXPECT_EQ(DuelFixture::Services().haptics->pulses.size(), 1u);

    // Four more headshots of 20 take the remaining 80 health to exactly 0. Five of the six rounds
    // are then spent.
    for (int i = 0; i < 4; ++i) DuelFixture::Tap();
    EXPECT_TRUE(Enemy().IsDead());
    EXPECT_EQ(Enemy().Health, 0);
    EXPECT_EQ(DuelFixture::CountPlayed("Headshot"), 5);
    EXPECT_TRUE(game::GameState::Win);
    // The fatal hit settles the outcome, starts the exit and stops the enemy's fire within the tap
    // itself, with no wait in between.
    EXPECT_TRUE(Machine().InTransition);
    EXPECT_FALSE(eng::SequenceRunner::IsRunning(Duel().EnemyShooting));

    // A tap during the exit is not read.
    DuelFixture::Tap();
    // One round is still in the magazine, so it is the exit that blocks this tap and not an empty
    // gun.
    EXPECT_EQ(Duel().ShotsFired, 5);
    ASSERT_TRUE(DuelFixture::RunUntil(InEndState, 200));
    ExpectDuelLeftCleanly();
    EXPECT_TRUE(game::GameState::Win);
    // The end screen got the outcome with the duel's own level, before the win advanced it.
    EXPECT_EQ(Machine().EndState->Outcome, (game::DuelOutcome{true, level}));
    EXPECT_EQ(game::AccountMgr::AccountData.Level, level + 1);
}

// One shot on each zone: the ray decides, the fighter scales the damage.
struct ZoneCase {
    // Name of the bone the fixture aims at. It also serves as the name of the test case, so it has
    // to be unique in the list.
    const char* bone;
    // Expected loss from the player's base damage of 10: doubled for the head, full for the torso
    // and the weapon arm's elbow, four fifths for the other limbs and the neck.
    int healthLost;
};

// Adds a parameter to DuelTest, so every zone gets its own freshly loaded duel with the enemy at
// 100 health.
class DuelZones : public DuelTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(DuelZones, OneShotTakesTheZonesShare) {
    Begin({.aimAt = GetParam().bone});
    EXPECT_EQ(Gm().Crosshair->CrosshairImage->color, eng::Color(1.f, 0.f, 0.f, 1.f));
    DuelFixture::Tap();
    EXPECT_EQ(Enemy().Health, 100 - GetParam().healthLost) << GetParam().bone;
    // The headshot sound follows the zone and not the size of the damage, so it must stay silent
    // for every other bone.
    EXPECT_EQ(DuelFixture::CountPlayed("Headshot"), std::string(GetParam().bone) == "Head" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Bones, DuelZones,
                         ::testing::Values(ZoneCase{"Head", 20}, ZoneCase{"Spine_02", 10}, ZoneCase{"Hips", 10},
                                           ZoneCase{"Elbow_R", 10}, ZoneCase{"Shoulder_L", 8}, ZoneCase{"UpperLeg_R", 8},
                                           ZoneCase{"LowerLeg_L", 8}, ZoneCase{"Neck", 8}),
                         [](const ::testing::TestParamInfo<ZoneCase>& p) { return std::string(p.param.bone); });

TEST_F(DuelTest, AShotAtNothingStillFliesCountsAndSounds) {
    Begin({.aimAt = "Miss"});
    EXPECT_EQ(Gm().Crosshair->CrosshairImage->color, eng::Color(1.f, 1.f, 1.f, 1.f));
    DuelFixture::Tap();
    EXPECT_EQ(Duel().ShotsFired, 1);
    EXPECT_EQ(DuelFixture::CountPlayed("GunShot"), 1);
    EXPECT_EQ(Enemy().Health, 100);
    // The bullet left the muzzle towards the aim point.
    const auto& bullets = game::ObjectPooler::Instance()->poolDictionary.at("Bullet");
    // The bullet just fired is expected at the back of the pool's queue. The assertion that it is
    // active guards that expectation before its parts are read.
    const eng::GameObject& bullet = *bullets.back();
    ASSERT_TRUE(bullet.activeSelf());
    EXPECT_TRUE(bullet.GetComponent<eng::Collider>()->enabled());
    // The enemy stands further along +z than the player, so a positive z velocity means the bullet
    // is flying away from the shooter.
    EXPECT_GT(bullet.GetComponent<eng::Rigidbody>()->velocity().z, 0.f);
    EXPECT_EQ(PlayerFighter().Animator->currentStateName(), "Shoot");
}

TEST_F(DuelTest, SixShotsEmptyTheMagazineAndASeventhTapOnlyAsksForAReload) {
    // With enemy damage at 0 the player cannot die halfway, which would start the exit and stop
    // the taps from being read.
    Begin({.aimAt = "Miss", .enemyDamage = 0});
    for (int i = 1; i <= 5; ++i) {
        DuelFixture::Tap();
        EXPECT_EQ(Duel().ShotsFired, i);
        EXPECT_FALSE(Gm().ReloadButton->gameObject().activeSelf()) << "after shot " << i;
    }
    DuelFixture::Tap();  // the sixth still fires and brings up the button
    EXPECT_EQ(Duel().ShotsFired, 6);
    EXPECT_EQ(DuelFixture::CountPlayed("GunShot"), 6);
    // The sixth shot itself takes the permission away, so the next tap cannot fire even before the
    // button has finished appearing.
    EXPECT_FALSE(Duel().AllowShoot);
    EXPECT_TRUE(Gm().ReloadButton->gameObject().activeSelf());
    EXPECT_EQ(Gm().ReloadButton->gameObject().GetComponent<eng::Animator>()->currentStateName(), "Show");
    // Gives the last icon time to disappear from the counter before all the slots are checked.
    eng::Engine::RunSeconds(0.2f);
    for (eng::Transform* slot : Gm().BulletContainer->children()) EXPECT_FALSE(slot->GetChild(0)->gameObject().activeSelf());

    DuelFixture::Tap();
    EXPECT_EQ(Duel().ShotsFired, 6);
    EXPECT_EQ(DuelFixture::CountPlayed("GunShot"), 6);
    EXPECT_EQ(DuelFixture::ActivePopups("RELOAD"), 1);
    // Above the player's weapon, rising.
    const eng::Vec3 weapon = Gm().MainCamera->WorldToScreenPoint(PlayerFighter().Weapon->position());
    // The prompt is found by its text among the children of the popup container, because other
    // kinds of popup live there too.
    eng::GameObject* prompt = nullptr;
    for (eng::Transform* c : DuelFixture::Find("GameCanvas/Popups").transform().children()) {
        auto* label = c->gameObject().GetComponent<eng::Text>();
        if (label != nullptr && label->text == "RELOAD") prompt = &c->gameObject();
    }
    ASSERT_NE(prompt, nullptr);
    // The prompt moves only upwards: x stays exactly at the weapon's screen position while y has
    // already passed it.
    EXPECT_FLOAT_EQ(prompt->transform().position().x, weapon.x);
    EXPECT_GT(prompt->transform().position().y, weapon.y);
    // Long enough for the prompt to finish and go, so it cannot stay on screen or pile up with
    // later ones.
    eng::Engine::RunSeconds(0.7f);
    EXPECT_EQ(DuelFixture::ActivePopups("RELOAD"), 0);
}

TEST_F(DuelTest, ReloadRefillsTheCounterAndBringsBackSlowMotionAfterOnePointTwoSeconds) {
    Begin({.aimAt = "Miss", .enemyDamage = 0});
    for (int i = 0; i < 6; ++i) DuelFixture::Tap();
    ASSERT_TRUE(Gm().ReloadButton->gameObject().activeSelf());
    ASSERT_EQ(DuelFixture::CountPlayed("Reload"), 0);

    DuelFixture::TapReloadButton();
    EXPECT_EQ(Events("Reloaded"), 1);
    // The button plays its hide animation while still active, so for a while it can be pressed
    // again. ASecondPressDuringAReloadStartsNoSecondReload relies on that.
    EXPECT_EQ(Gm().ReloadButton->gameObject().GetComponent<eng::Animator>()->currentStateName(), "Hide");
    EXPECT_TRUE(Gm().ReloadButton->gameObject().activeSelf());
    // The tap on the button was also a tap on the duel: the magazine was still empty.
    EXPECT_EQ(DuelFixture::ActivePopups("RELOAD"), 1);

    // Falls between the two parts of the reload: six icons at 0.1 s apart and the spin are done,
    // but the 1.2 s are not yet over.
    eng::Engine::RunSeconds(1.05f);
    EXPECT_EQ(DuelFixture::CountPlayed("Reload"), 6);  // one per icon, 0.1 s apart
    EXPECT_EQ(DuelFixture::CountPlayed("Spin"), 1);
    EXPECT_FALSE(Duel().AllowShoot);
    // The count stays at 6 through the whole animation and drops to 0 in one go at the end, so a
    // full counter on screen does not yet mean a loaded gun.
    EXPECT_EQ(Duel().ShotsFired, 6);
    EXPECT_FALSE(Duel().InSlowMo);

    // The small limit keeps the end of the reload close to 1.2 s. A generous one would let a late
    // reload pass.
    ASSERT_TRUE(DuelFixture::RunUntil([] { return Duel().AllowShoot; }, 12));
    EXPECT_EQ(Duel().ShotsFired, 0);
    EXPECT_TRUE(Duel().InSlowMo);
    EXPECT_EQ(eng::Time::timeScale, 0.25f);
    EXPECT_FLOAT_EQ(eng::Time::fixedDeltaTime, 0.005f);
    EXPECT_TRUE(Gm().Crosshair->CrosshairImage->enabled());
    EXPECT_TRUE(Gm().LaserSight->enabled());
    for (eng::Transform* slot : Gm().BulletContainer->children()) EXPECT_TRUE(slot->GetChild(0)->gameObject().activeSelf());

    // The first shot of the new magazine ends slow motion again.
    DuelFixture::Tap();
    // The count starts again from 1, so ending slow motion depends on the first shot of each
    // magazine and not on the first of the duel.
    EXPECT_EQ(Duel().ShotsFired, 1);
    EXPECT_FALSE(Duel().InSlowMo);
    EXPECT_EQ(eng::Time::timeScale, 1.f);
}

TEST_F(DuelTest, ASecondPressDuringAReloadStartsNoSecondReload) {
    Begin({.aimAt = "Miss", .enemyDamage = 0});
    for (int i = 0; i < 6; ++i) DuelFixture::Tap();
    DuelFixture::TapReloadButton();
    // At 0.3 s the first reload is well under way. A second one started here would end about 0.3 s
    // after it.
    eng::Engine::RunSeconds(0.3f);
    DuelFixture::TapReloadButton();
    EXPECT_EQ(Events("Reloaded"), 1);
    ASSERT_TRUE(DuelFixture::RunUntil([] { return Duel().AllowShoot; }, 120));
    // Two shots are fired before the wait so that a stray second reload would show, by setting the
    // count back to 0.
    DuelFixture::Tap();
    DuelFixture::Tap();
    eng::Engine::RunSeconds(1.5f);
    EXPECT_EQ(Duel().ShotsFired, 2) << "a late second reload handed the magazine back";
    // A second reload would have played its own six sounds and made this 12.
    EXPECT_EQ(DuelFixture::CountPlayed("Reload"), 6);
}

// ---- The enemy's fire, disarming, barrels ----

TEST_F(DuelTest, TheEnemysFireKillsAPlayerWhoNeverShoots) {
    Begin();
    const int32_t level = game::AccountMgr::AccountData.Level;
    // The enemy's shots are timed and aimed by chance, so the limit is generous. The wait normally
    // ends long before it.
    ASSERT_TRUE(DuelFixture::RunUntil([] { return PlayerFighter().IsDead(); }, 60 * 60));
    EXPECT_LE(PlayerFighter().Health, 0);
    EXPECT_FALSE(game::GameState::Win);
    // Four hits of 10 on 35 health, each exactly the enemy's damage.
    EXPECT_EQ(PlayerFighter().Health, -5);
    ASSERT_TRUE(DuelFixture::RunUntil(InEndState, 200));
    EXPECT_FALSE(game::GameState::Win);
    EXPECT_FALSE(eng::SequenceRunner::IsRunning(Duel().EnemyShooting));
    // A lost duel passes on the level it was played at, with no step up.
    EXPECT_EQ(Machine().EndState->Outcome, (game::DuelOutcome{false, level}));
    // The duel ended in slow motion; the exit still leaves normal speed.
    ExpectDuelLeftCleanly();
}

TEST_F(DuelTest, AWeaponHitDisarmsOnceAndStopsTheEnemysFire) {
    Begin({.aimAt = "Elbow_R"});
    // Confirms that the enemy was firing before the hit, so that the stop below is the work of the
    // disarm.
    ASSERT_TRUE(eng::SequenceRunner::IsRunning(Duel().EnemyShooting));
    DuelFixture::Tap();
    EXPECT_TRUE(Duel().Disarmed);
    EXPECT_FALSE(eng::SequenceRunner::IsRunning(Duel().EnemyShooting));
    EXPECT_EQ(DuelFixture::ActivePopups("DISARMED!"), 1);
    EXPECT_EQ(Enemy().Animator->currentStateName(), "Disarmed");
    EXPECT_EQ(Enemy().Weapon->parent(), nullptr);  // the gun fell
    EXPECT_EQ(Enemy().Health, 90);

    DuelFixture::Tap();
    // The first popup is still showing, so a count of 1 means that the second hit added none. The
    // damage is still taken in full.
    EXPECT_EQ(DuelFixture::ActivePopups("DISARMED!"), 1);
    EXPECT_EQ(Enemy().Health, 80);

    // Whatever was already flying lands; after that the enemy never fires again.
    eng::Engine::RunSeconds(0.5f);
    // Both baselines are read only after the bullets in flight have landed. The gunshot count
    // already includes the player's own two shots, so any increase would have to come from the
    // enemy.
    const int health = PlayerFighter().Health;
    const int shots = DuelFixture::CountPlayed("GunShot");
    eng::Engine::RunSeconds(10.f);
    EXPECT_EQ(PlayerFighter().Health, health);
    EXPECT_EQ(DuelFixture::CountPlayed("GunShot"), shots);
    EXPECT_FALSE(Machine().InTransition);
}

// Turns on the one named barrel through the same variety settings the game uses. Names are matched
// exactly, and an unknown one leaves the settings at their defaults. It needs the scene, so it
// comes after Load.
void ShowBarrel(const char* name) {
    game::Variety v;
    if (std::string(name) == "RightBarrel") v.RightBarrel = true;
    if (std::string(name) == "MiddleBarrel") v.MiddleBarrel = true;
    if (std::string(name) == "LeftBarrel") v.LeftBarrel = true;
    Gm().SetVariety(v);
}

TEST_F(DuelTest, ABarrelThatKillsWinsOutrightAndThrowsTheBodyAway) {
    // The steps of Begin are written out here because the barrel has to be shown between loading
    // the scene and the first frames.
    DuelFixture::Load({.aimAt = "RightBarrel"});
    ShowBarrel("RightBarrel");
    eng::Engine::RunFrames(2);
    DuelFixture::StartDuel();
    ASSERT_TRUE(DuelFixture::RunUntilCanShoot());
    EXPECT_EQ(Gm().Crosshair->CrosshairImage->color, eng::Color(1.f, 0.f, 0.f, 1.f));
    // The smallest explosion takes 50, so 40 health makes the death certain whatever damage is
    // drawn.
    Enemy().Health = 40;  // any barrel (50 to 200 here) kills him

    eng::GameObject& barrel = DuelFixture::Find("RightBarrel");
    DuelFixture::Tap();
    EXPECT_EQ(DuelFixture::CountPlayed("Explode"), 1);
    // The first child is switched on while the barrel's own collider and mesh go off. The barrel
    // object itself must stay active, or the child would vanish with it.
    EXPECT_TRUE(barrel.transform().GetChild(0)->gameObject().activeSelf());
    EXPECT_FALSE(barrel.GetComponent<eng::Collider>()->enabled());
    EXPECT_FALSE(barrel.GetComponent<eng::MeshRenderer>()->enabled());
    EXPECT_TRUE(Enemy().IsDead());
    // Damage from 50 to 200 on 40 health leaves between -10 and -160, again without a clamp at
    // zero.
    EXPECT_LE(Enemy().Health, 40 - 50);
    EXPECT_GE(Enemy().Health, 40 - 200);
    EXPECT_TRUE(game::GameState::Win);
    EXPECT_FALSE(eng::SequenceRunner::IsRunning(Duel().EnemyShooting));
    // Three frames are 0.05 s, enough for at least two physics steps of 0.02 s, so the push has
    // become a velocity.
    eng::Engine::RunFrames(3);
    // Pushed away from the barrel, which stands to his right.
    EXPECT_LT(Enemy().RagdollPart[0]->velocity().x, 0.f);
    ASSERT_TRUE(DuelFixture::RunUntil(InEndState, 200));
    ExpectDuelLeftCleanly();
    EXPECT_TRUE(Machine().EndState->Outcome.Won);
}

TEST_F(DuelTest, ABarrelThatDoesNotKillOnlyHurtsAndCannotExplodeTwice) {
    DuelFixture::Load({.aimAt = "LeftBarrel", .enemyDamage = 0});
    ShowBarrel("LeftBarrel");
    eng::Engine::RunFrames(2);
    DuelFixture::StartDuel();
    ASSERT_TRUE(DuelFixture::RunUntilCanShoot());
    // Even the strongest explosion leaves 800 and the weakest leaves 950, which gives the two
    // bounds below.
    Enemy().Health = 1000;  // 50 to 200 cannot kill him

    DuelFixture::Tap();
    // The damage is random within its range, so the exact result is kept to show that the next
    // shot changes nothing.
    const int after = Enemy().Health;
    EXPECT_GE(after, 800);
    EXPECT_LE(after, 950);
    EXPECT_FALSE(Enemy().IsDead());
    EXPECT_FALSE(game::GameState::Win);
    EXPECT_FALSE(Machine().InTransition);
    // The barrel is gone: the aim through its place meets nothing now.
    eng::Engine::Step();
    EXPECT_EQ(Gm().Crosshair->CrosshairImage->color, eng::Color(1.f, 1.f, 1.f, 1.f));
    DuelFixture::Tap();
    EXPECT_EQ(Enemy().Health, after);
    EXPECT_EQ(DuelFixture::CountPlayed("Explode"), 1);
}

// ---- The outcome ----

// The first death decides the duel, whichever fighter falls second.
TEST_F(DuelTest, AWonDuelStaysWonWhenABulletInFlightKillsThePlayerAfterwards) {
    // One enemy bullet kills the player; one headshot kills the enemy.
    Begin({.aimAt = "Head", .enemyHealth = 20, .enemyDamage = 100});
    // A reference to the pool and not a copy, so the wait below sees bullets as they are taken out
    // and put back.
    auto& bullets = game::ObjectPooler::Instance()->poolDictionary.at("EnemyBullet");
    // Wait for a bullet on its way, then kill the enemy before it lands.
    ASSERT_TRUE(DuelFixture::RunUntil(
        [&] {
            for (const auto& b : bullets) {
                // An active bullet with its collider on is in flight. Beyond z = 6 it is still on
                // the enemy's side, which leaves time for the tap to kill him before it lands.
                if (b->activeSelf() && b->GetComponent<eng::Collider>()->enabled() && b->transform().position().z > 6.f)
                    return true;
            }
            return false;
        },
        60 * 20));
    DuelFixture::Tap();
    ASSERT_TRUE(Enemy().IsDead());
    ASSERT_TRUE(game::GameState::Win);
    // The player dies while the exit of a won duel is already running, which is the order this
    // case needs.
    ASSERT_TRUE(DuelFixture::RunUntil([] { return PlayerFighter().IsDead(); }, 60));
    // He still falls, but the duel is won.
    EXPECT_EQ(PlayerFighter().Weapon->parent(), nullptr);
    EXPECT_TRUE(game::GameState::Win);
    ASSERT_TRUE(DuelFixture::RunUntil(InEndState, 200));
    // Checked again after the exit, since ending the duel must not overwrite the result either.
    EXPECT_TRUE(game::GameState::Win);
}

TEST_F(DuelTest, ALostDuelStaysLostWhenTheEnemyFallsAfterThePlayer) {
    Begin({.aimAt = "Head", .enemyHealth = 20});
    // Damage equal to his whole health leaves exactly 0, which already counts as dead. Calling it
    // directly avoids waiting for the enemy's random fire.
    PlayerFighter().TakeDamage(PlayerFighter().Health, game::Target::Body);
    ASSERT_FALSE(game::GameState::Win);
    ASSERT_TRUE(Machine().InTransition);
    // A fatal headshot in the exit is not read; a fatal barrel, had one gone off, decides nothing.
    DuelFixture::Tap();
    EXPECT_FALSE(Enemy().IsDead());
    // The return value tells a caller whether its verdict was taken. Once an outcome stands, a
    // later call gives false and leaves Win as it is.
    EXPECT_FALSE(Duel().DecideOutcome(true));
    EXPECT_FALSE(game::GameState::Win);
    ASSERT_TRUE(DuelFixture::RunUntil(InEndState, 200));
    EXPECT_FALSE(game::GameState::Win);
}

}  // namespace

namespace {

// ---- A bonus level: bottles, no enemy fire, four magazines ----

TEST_F(DuelTest, ABonusLevelEndsAsAWinWithTheSixthShotOfItsFourthMagazine) {
    // Account level 4 is a bonus level: the menu's entry starts it and hides the enemy.
    DuelFixture::Load({.aimAt = "", .level = 4});
    eng::Engine::RunFrames(2);
    ASSERT_TRUE(game::BonusLevelMgr::BonusLevel);
    ASSERT_FALSE(Enemy().gameObject().activeSelf());
    DuelFixture::StartDuel();
    ASSERT_TRUE(DuelFixture::RunUntilCanShoot());
    EXPECT_EQ(PlayerFighter().Animator->currentStateName(), "Draw");
    // The enemy is inactive in a bonus level, so he never draws, and the empty handle below shows
    // that no shooting sequence was even created.
    EXPECT_EQ(Enemy().Animator->currentStateName(), "Idle");
    EXPECT_FALSE(Duel().EnemyShooting);
    ASSERT_EQ(Gm().ShootSpots.size(), 2u);
    // Bonus levels send the crosshair over the second set of spots, so the scene must provide at
    // least two.
    EXPECT_EQ(Gm().Crosshair->CurrentShootSpots.ShootRows, Gm().ShootSpots[1].ShootRows);

    auto* bonus = game::BonusLevelMgr::Instance();
    // Three rounds of six shots and a reload make 18 shots. The count of reloads, not of shots or
    // bottles hit, tells the level which magazine it is on.
    for (int magazine = 1; magazine <= 3; ++magazine) {
        for (int i = 0; i < 6; ++i) DuelFixture::Tap();
        ASSERT_TRUE(Gm().ReloadButton->gameObject().activeSelf()) << "magazine " << magazine;
        DuelFixture::TapReloadButton();
        EXPECT_EQ(bonus->Reloaded, magazine);
        ASSERT_TRUE(DuelFixture::RunUntil([] { return Duel().AllowShoot; }, 200));
    }
    // Shots 19 to 23 must not end the level. Only the 24th, the sixth of the fourth magazine,
    // does.
    for (int i = 0; i < 5; ++i) DuelFixture::Tap();
    EXPECT_FALSE(Machine().InTransition);
    EXPECT_EQ(Events("Completed Bonus Level"), 0);
    DuelFixture::Tap();
    // No fourth reload is offered.
    EXPECT_FALSE(Gm().ReloadButton->gameObject().activeSelf());
    EXPECT_EQ(Events("Completed Bonus Level"), 1);
    EXPECT_TRUE(game::GameState::Win);
    // The flag is already cleared when the last shot wins, before the exit has run, yet the
    // outcome below must still carry level 4.
    EXPECT_FALSE(game::BonusLevelMgr::BonusLevel);
    ASSERT_TRUE(DuelFixture::RunUntil(InEndState, 200));
    EXPECT_EQ(Machine().EndState->Outcome, (game::DuelOutcome{true, 4}));
    // With no enemy fire, the player must leave the level with all his health.
    EXPECT_EQ(PlayerFighter().Health, PlayerFighter().MaxHealth);
}

}  // namespace
