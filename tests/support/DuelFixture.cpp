/*
 * Builds a complete duel scene in code and drives it frame by frame for tests. Load keeps the
 * options in file-level state, prepares a fresh data directory and fake services, and loads a
 * scene whose Build callback reads those options. Build creates the objects first and wires them
 * to the game manager at the end; the aim rows it stores by target name are what PinAim looks up
 * later. The other helpers go through singletons and the active scene, so they need a Load before
 * them, and Unload ends the cycle.
 */
#include "support/DuelFixture.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "account/AccountMgr.h"
#include "base/SceneNames.h"
#include "duel/Armor.h"
#include "duel/Bottle.h"
#include "duel/Bullet.h"
#include "duel/Crosshair.h"
#include "duel/EnemyBullet.h"
#include "duel/GameState.h"
#include "fighters/AudioMgr.h"
#include "fighters/AvatarUI.h"
#include "fighters/CameraShake.h"
#include "fighters/PPSEffects.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "flow/StateMachine.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/anim/IKChain.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/fx/LineRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Volume.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Services.h"
#include "platform/storage/DataDir.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "pool/ObjectPooler.h"
#include "progression/BonusLevelMgr.h"
#include "progression/LevelMgr.h"
#include "progression/UpgradeMgr.h"
#include "rewards/EndView.h"
#include "services/SdkMgr.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

namespace duel_test {

using eng::GameObject;
using eng::Transform;
using eng::Vec3;

namespace {

// Build receives nothing but the scene, so Load passes the test's options through this variable
// and must set it before loading the scene.
DuelFixtureOptions gOptions;
eng::sdk::FakeServices gServices;
// Empty means there is no directory for Unload to delete.
std::filesystem::path gDataDir;

struct Part {
    const char* name;
    Vec3 local;  // centre, in the enemy's space
    Vec3 size;   // box size; x only = sphere radius
    bool sphere;
};

// The enemy stands at (0, 0, 10) facing the camera; parts do not overlap, so the aim ray
// meets exactly the one it is pointed at.
const Part kEnemyParts[] = {
    {"Head", {0.f, 1.72f, 0.f}, {0.13f, 0.f, 0.f}, true},
    {"Spine_02", {0.f, 1.28f, 0.f}, {0.44f, 0.38f, 0.26f}, false},
    {"Hips", {0.f, 0.98f, 0.f}, {0.40f, 0.18f, 0.26f}, false},
    {"Elbow_R", {0.42f, 1.15f, 0.f}, {0.10f, 0.30f, 0.10f}, false},
    {"Elbow_L", {-0.42f, 1.15f, 0.f}, {0.10f, 0.30f, 0.10f}, false},
    {"Shoulder_L", {-0.30f, 1.42f, 0.f}, {0.07f, 0.f, 0.f}, true},
    {"Shoulder_R", {0.30f, 1.42f, 0.f}, {0.07f, 0.f, 0.f}, true},
    {"UpperLeg_L", {-0.11f, 0.68f, 0.f}, {0.14f, 0.36f, 0.14f}, false},
    {"UpperLeg_R", {0.11f, 0.68f, 0.f}, {0.14f, 0.36f, 0.14f}, false},
    {"LowerLeg_L", {-0.11f, 0.25f, 0.f}, {0.12f, 0.40f, 0.12f}, false},
    {"LowerLeg_R", {0.11f, 0.25f, 0.f}, {0.12f, 0.40f, 0.12f}, false},
    {"Neck", {0.f, 1.53f, 0.f}, {0.05f, 0.f, 0.f}, true},
};

// Part centres are added to this without any rotation, so Head (0, 1.72, 0) lies at (0, 1.72, 10)
// in the world. Turning or scaling the enemy would break that sum in PartCentre and in the pinned
// rows.
const Vec3 kEnemyPosition{0.f, 0.f, 10.f};
const Vec3 kPlayerPosition{-1.2f, 0.f, 0.f};
const Vec3 kCameraPosition{0.f, 1.6f, -3.f};

struct BarrelSpot {
    const char* name;
    Vec3 position;
};
// Element 0 right, 1 middle, 2 left (as the game manager lists them).
const BarrelSpot kBarrels[] = {
    {"RightBarrel", {1.0f, 0.4f, 9.3f}},
    {"MiddleBarrel", {0.f, 0.3f, 8.6f}},
    {"LeftBarrel", {-1.0f, 0.4f, 9.3f}},
};
// Well clear of the enemy: his parts reach no further than x = 0.47 (Elbow_R, 0.42 plus half of
// 0.10) and y = 1.85 (the top of the head sphere).
const Vec3 kMissPoint{2.2f, 3.5f, 10.f};

std::shared_ptr<eng::AnimationClip> Clip(const char* name) { return eng::AnimationClip::Make(name, 0.2f, false, {}); }

// "Idle" first (the default); the others return to it, except "Draw", which holds its pose.
eng::Animator& AddAnimator(GameObject& go, std::initializer_list<const char*> states) {
    auto& animator = go.AddComponent<eng::Animator>();
    animator.AddState("Idle", Clip("Idle"));
    for (const char* s : states) animator.AddState(s, Clip(s), std::string(s) == "Draw" ? "" : "Idle");
    return animator;
}

eng::Collider& AddShape(GameObject& go, const Part& p) {
    if (p.sphere) return go.AddComponent<eng::SphereCollider>(p.size.x);
    return go.AddComponent<eng::BoxCollider>(p.size);
}

// The offset is relative to the parent. Callers that need a world position, such as the aim
// points, call SetPosition on the result afterwards.
GameObject& Child(eng::Scene& s, const std::string& name, Transform* parent, Vec3 local = Vec3(0.f)) {
    GameObject& go = s.CreateGameObject(name, parent);
    go.transform().SetLocalPosition(local);
    return go;
}

eng::ParticleSystem& AddEffect(GameObject& go) {
    auto& fx = go.AddComponent<eng::ParticleSystem>();
    // Keeps a muzzle flash from firing as soon as the scene loads. The barrel explosions switch it
    // back on, because there activation is meant to start the effect.
    fx.playOnAwake = false;
    return fx;
}

// Gun, muzzle and flash, skins, health display: what every fighter carries.
void AddFighterKit(eng::Scene& s, GameObject& root, game::PlayerController& fighter, Vec3 hand, float facing,
                   Transform* avatarParent, Vec3 avatarAt) {
    AddAnimator(root, {"Draw", "Shoot", "Disarmed"});
    GameObject& skins = Child(s, "Skins", &root.transform());
    // All three skins start inactive, so none is shown until one is switched on through
    // SkinParent.
    for (int i = 0; i < 3; ++i) Child(s, "Skin" + std::to_string(i), &skins.transform()).SetActive(false);
    fighter.SkinParent = &skins.transform();

    // The facing factor is 1 for the player and -1 for the enemy. It mirrors the gun and the
    // muzzle along z so that each points at the other fighter, since neither root is rotated.
    GameObject& rightHand = Child(s, "Hand_R", &root.transform(), hand);
    fighter.RightHand = &rightHand.transform();
    GameObject& gun = Child(s, "Gun", &rightHand.transform(), Vec3(0.f, 0.f, 0.12f * facing));
    auto& gunBody = gun.AddComponent<eng::Rigidbody>();
    // A kinematic body is not moved by gravity or forces, so the gun stays in the hand; the
    // trigger collider keeps it from pushing against other bodies.
    gunBody.SetIsKinematic(true);
    gun.AddComponent<eng::BoxCollider>(Vec3(0.05f, 0.1f, 0.25f)).SetIsTrigger(true);
    fighter.Weapon = &gun.transform();

    // The muzzle hangs from the root and not from the hand, so it does not follow hand movement.
    // For the player, hand (0.2, 1.4, 0.2) gives (0.2, 1.45, 0.65); for the enemy, (0.42, 0.95, 0)
    // gives (0.42, 1.0, -0.45).
    GameObject& muzzle = Child(s, "ShootSpot", &root.transform(), hand + Vec3(0.f, 0.05f, 0.45f * facing));
    AddEffect(Child(s, "MuzzleFlash", &muzzle.transform()));
    fighter.ShootSpot = &muzzle.transform();

    GameObject& avatar = Child(s, root.name() + "Avatar", avatarParent, avatarAt);
    auto& ui = avatar.AddComponent<game::AvatarUI>();
    GameObject& text = Child(s, "HealthText", &avatar.transform());
    ui.HealthText = &text.AddComponent<eng::Text>();
    GameObject& fill = Child(s, "HealthFill", &avatar.transform());
    ui.HealthFill = &fill.AddComponent<eng::Image>();
    GameObject& red = Child(s, "RedHealthFill", &avatar.transform());
    ui.RedHealthFill = &red.AddComponent<eng::Image>();
    fighter.AvatarUI = &ui;
}

// Parts are appended in call order, and that order matters because entry 0 is the one an explosion
// pushes. The bodies start kinematic so the fighter does not collapse under gravity.
void AddRagdollPart(eng::Scene& s, Transform& root, game::PlayerController& fighter, const Part& p) {
    GameObject& go = Child(s, p.name, &root, p.local);
    auto& body = go.AddComponent<eng::Rigidbody>();
    body.SetIsKinematic(true);
    AddShape(go, p);
    fighter.RagdollPart.push_back(&body);
}

// Two rows holding one point each: the crosshair stays on that point.
game::ShootSpots PinnedRows(eng::Scene& s, Transform& holder, const std::string& target, Vec3 world) {
    // The returned rows point at transforms of this scene, so they are usable only as long as the
    // scene is loaded.
    game::ShootSpots spots;
    GameObject& set = Child(s, target, &holder);
    for (int r = 0; r < 2; ++r) {
        GameObject& row = Child(s, "Row" + std::to_string(r), &set.transform());
        GameObject& point = Child(s, "Point", &row.transform());
        point.transform().SetPosition(world);
        spots.ShootRows.push_back(&row.transform());
    }
    return spots;
}

// Aim rows by target name: the enemy's parts, the barrels and "Miss". Build refills the map for
// each scene, and PinAim reads it while the duel runs.
std::map<std::string, game::ShootSpots>& Pinned() {
    static std::map<std::string, game::ShootSpots> pinned;
    return pinned;
}

// An unknown name yields the miss point instead of an error. That is how "Miss" resolves through
// TargetPoint, but a misspelt part name ends up there as well.
Vec3 PartCentre(const char* name) {
    for (const Part& p : kEnemyParts) {
        if (name == std::string(p.name)) return kEnemyPosition + p.local;
    }
    return kMissPoint;
}

// The position is set in world space, so nested elements give full screen coordinates and not
// offsets from their parent. Slot 2 and its icon, for example, both pass x = 40 + 36 * 2 = 112.
GameObject& UiElement(eng::Scene& s, const std::string& name, Transform* parent, Vec3 screen, eng::Vec2 size) {
    GameObject& go = s.CreateGameObject(name, parent);
    go.SetLayer(eng::Layers::UI);
    go.transform().SetPosition(screen);
    go.AddComponent<eng::RectTransform>(size);
    return go;
}

void Build(eng::Scene& s) {
    // Entries from an earlier load refer to transforms of a scene that is gone.
    Pinned().clear();

    // Managers first: the game manager loads the account before the fighters take their stats.
    GameObject& managers = s.CreateGameObject("Managers");
    auto& gm = managers.AddComponent<game::GameMgr>();
    auto& ui = managers.AddComponent<game::UIMgr>();
    managers.AddComponent<game::TutorialMgr>();
    auto& bonusMgr = managers.AddComponent<game::BonusLevelMgr>();
    auto& levels = managers.AddComponent<game::LevelMgr>();
    const game::Level enemyLevel{0, gOptions.enemyHealth, gOptions.enemyDamage, std::nullopt};
    // One entry more than the level number, so that the level itself is a valid index: level 3
    // gives entries 0 to 3. All are the same enemy, so the chosen level does not alter health or
    // damage.
    levels.Levels = std::vector<game::Level>(static_cast<size_t>(gOptions.level) + 1, enemyLevel);
    managers.AddComponent<game::UpgradeMgr>();
    managers.AddComponent<game::SdkMgr>();
    managers.AddComponent<eng::EventSystem>();

    GameObject& audio = s.CreateGameObject("Audio");
    audio.AddComponent<eng::AudioSource>();
    auto& sounds = audio.AddComponent<game::AudioMgr>();
    // PlayedSounds and CountPlayed report the clip names given here and not the field names; a
    // shot is therefore counted as "GunShot".
    sounds.GunFireSound = eng::AudioClip::Tone("GunShot", 220.f, 0.05f);
    sounds.MetalHit = eng::AudioClip::Tone("MetalHit", 880.f, 0.05f);
    sounds.Headshot = eng::AudioClip::Tone("Headshot", 660.f, 0.05f);
    sounds.Explode = eng::AudioClip::Tone("Explode", 110.f, 0.05f);
    sounds.Reload = eng::AudioClip::Tone("Reload", 440.f, 0.05f);
    sounds.Spin = eng::AudioClip::Tone("Spin", 330.f, 0.05f);
    sounds.GlassBreak = {eng::AudioClip::Tone("GlassBreak", 1200.f, 0.05f)};

    GameObject& post = s.CreateGameObject("PostProcessing");
    auto& volume = post.AddComponent<eng::Volume>();
    volume.profile = std::make_shared<eng::VolumeProfile>();
    volume.profile->Add<eng::ColorCurves>();
    volume.profile->Add<eng::ColorAdjustments>();
    auto& pps = post.AddComponent<game::PPSEffects>();

    GameObject& cameraGo = s.CreateGameObject("Main Camera");
    cameraGo.SetTag("MainCamera");
    cameraGo.transform().SetPosition(kCameraPosition);
    auto& camera = cameraGo.AddComponent<eng::Camera>();
    camera.fieldOfView = 40.f;
    cameraGo.AddComponent<game::CameraShake>();

    // Canvases.
    GameObject& gameCanvasGo = s.CreateGameObject("GameCanvas");
    gameCanvasGo.SetLayer(eng::Layers::UI);
    auto& gameCanvas = gameCanvasGo.AddComponent<eng::Canvas>(1);
    gameCanvasGo.AddComponent<eng::CanvasGroup>();
    // Only the menu canvas starts enabled, so the scene opens on the menu and the game canvas has
    // to be switched on for a duel.
    gameCanvas.SetEnabled(false);
    GameObject& menuCanvasGo = s.CreateGameObject("MenuCanvas");
    auto& menuCanvas = menuCanvasGo.AddComponent<eng::Canvas>(0);
    menuCanvasGo.AddComponent<eng::CanvasGroup>();
    GameObject& endCanvasGo = s.CreateGameObject("EndCanvas");
    endCanvasGo.AddComponent<eng::Canvas>(2).SetEnabled(false);
    auto& endView = endCanvasGo.AddComponent<game::EndView>();
    ui.GameCanvas = &gameCanvas;
    ui.MenuCanvas = &menuCanvas;
    ui.EndCanvas = &endView;
    ui.CurrencyAmount =
        &UiElement(s, "Coins", &menuCanvasGo.transform(), Vec3(450.f, 920.f, 0.f), {120.f, 40.f}).AddComponent<eng::Text>();
    ui.LevelText =
        &UiElement(s, "Level", &menuCanvasGo.transform(), Vec3(270.f, 920.f, 0.f), {120.f, 40.f}).AddComponent<eng::Text>();

    GameObject& crosshairGo = UiElement(s, "Crosshair", &gameCanvasGo.transform(), Vec3(270.f, 480.f, 0.f), {48.f, 48.f});
    auto& crosshairImage = crosshairGo.AddComponent<eng::Image>();
    // Tap aims at the exact position of this image. As a raycast target it would itself be the UI
    // element found under the tap.
    crosshairImage.raycastTarget = false;
    crosshairImage.SetEnabled(false);
    auto& crosshair = crosshairGo.AddComponent<game::Crosshair>();

    GameObject& counter = UiElement(s, "BulletContainer", &gameCanvasGo.transform(), Vec3(60.f, 900.f, 0.f), {240.f, 40.f});
    // One slot for each round in the magazine. The icons start inactive and at scale zero, so the
    // counter shows no rounds until they are brought in.
    for (int i = 0; i < game::GameState::kMagazine; ++i) {
        GameObject& slot =
            UiElement(s, "Slot" + std::to_string(i), &counter.transform(), Vec3(40.f + 36.f * i, 900.f, 0.f), {32.f, 32.f});
        GameObject& icon = UiElement(s, "Icon", &slot.transform(), Vec3(40.f + 36.f * i, 900.f, 0.f), {28.f, 28.f});
        icon.AddComponent<eng::Image>().raycastTarget = false;
        icon.transform().SetLocalScale(Vec3(0.f));
        icon.SetActive(false);
    }

    GameObject& reload = UiElement(s, "ReloadButton", &gameCanvasGo.transform(), Vec3(100.f, 120.f, 0.f), {160.f, 80.f});
    // The image gives the button an area that UI raycasts can hit; unlike the decorative images,
    // it keeps its raycastTarget setting.
    reload.AddComponent<eng::Image>();
    auto& reloadButton = reload.AddComponent<eng::Button>();
    AddAnimator(reload, {"Show", "Hide"});
    reload.SetActive(false);

    // ActivePopups finds this object by the path "GameCanvas/Popups", and the text pools use it as
    // their parent. Renaming or moving it means changing that path too.
    GameObject& popups = UiElement(s, "Popups", &gameCanvasGo.transform(), Vec3(0.f), {0.f, 0.f});
    GameObject& avatars = UiElement(s, "Avatars", &gameCanvasGo.transform(), Vec3(0.f), {0.f, 0.f});

    // The player's fighter, off to the left of the aim line so the aim ray never meets him.
    GameObject& playerGo = s.CreateGameObject("Player");
    playerGo.transform().SetPosition(kPlayerPosition);
    auto& player = playerGo.AddComponent<game::Player>();
    AddFighterKit(s, playerGo, player, Vec3(0.2f, 1.4f, 0.2f), 1.f, &avatars.transform(), Vec3(100.f, 60.f, 0.f));
    // One wide torso: every enemy bullet that is aimed at him meets it.
    AddRagdollPart(s, playerGo.transform(), player, Part{"Spine_02", {0.f, 1.0f, 0.f}, {1.3f, 1.6f, 0.4f}, false});
    // The head starts just above the torso: the torso spans y 0.2 to 1.8 and this sphere 1.85 to
    // 2.15. The torso is added first, so the player already has his spine at entry 0 and needs no
    // swap as the enemy does.
    AddRagdollPart(s, playerGo.transform(), player, Part{"Head", {0.f, 2.0f, 0.f}, {0.15f, 0.f, 0.f}, true});

    GameObject& shoulder = Child(s, "Shoulder", &playerGo.transform(), Vec3(0.2f, 1.5f, 0.f));
    GameObject& forearm = Child(s, "Forearm", &shoulder.transform(), Vec3(0.f, 0.f, 0.25f));
    GameObject& hand = Child(s, "Hand", &forearm.transform(), Vec3(0.f, 0.f, 0.25f));
    GameObject& elbowRotate = Child(s, "ElbowRotate", &playerGo.transform(), Vec3(0.2f, 1.5f, 0.f));
    // The two arm segments of 0.25 add up to 0.5, and the target lies 0.5 ahead of a pivot placed
    // exactly at the shoulder. Target and hand thus coincide at the start, at the full reach of
    // the arm; a longer offset could not be reached.
    GameObject& ikTarget = Child(s, "IKTarget", &elbowRotate.transform(), Vec3(0.f, 0.f, 0.5f));
    auto& ik = shoulder.AddComponent<eng::IKChain>();
    ik.Bones = {&shoulder.transform(), &forearm.transform(), &hand.transform()};
    ik.Target = &ikTarget.transform();
    // The solver stays off until the arm is meant to aim; gm.Elbow gives access to it.
    ik.SetEnabled(false);
    // The parent is the gun, so AddFighterKit must have set player.Weapon before this line.
    GameObject& laserGo = Child(s, "LaserSight", player.Weapon.get());
    auto& laser = laserGo.AddComponent<eng::LineRenderer>();
    laser.SetPositions({Vec3(0.f), Vec3(0.f, 0.f, 10.f)});
    // The two points are local to the gun, so the 10-unit beam turns with it. In world space it
    // would stay fixed at the origin.
    laser.useWorldSpace = false;
    laser.SetEnabled(false);

    // The enemy.
    GameObject& enemyGo = s.CreateGameObject("Enemy");
    enemyGo.transform().SetPosition(kEnemyPosition);
    auto& enemy = enemyGo.AddComponent<game::PlayerController>();
    AddFighterKit(s, enemyGo, enemy, Vec3(0.42f, 0.95f, 0.f), -1.f, &avatars.transform(), Vec3(440.f, 60.f, 0.f));
    // Parts go in by table order, which puts Head at entry 0 and Spine_02 at entry 1 until the
    // swap. Reordering the first two rows of kEnemyParts would leave a different part in front.
    for (const Part& p : kEnemyParts) AddRagdollPart(s, enemyGo.transform(), enemy, p);
    // Spine first: an explosion pushes entry 0.
    std::swap(enemy.RagdollPart[0], enemy.RagdollPart[1]);

    std::vector<eng::Ref<GameObject>> armor;
    // Chest and leg plates lie on the camera side of what they cover, so the aim ray meets them
    // first: the chest plate spans z -0.18 to -0.14, while the torso begins at -0.13. The head
    // piece begins at y 1.87, above the head's top at 1.85, so a shot at the head's centre passes
    // below it.
    const Part kArmor[] = {
        {"ChestArmor", {0.f, 1.28f, -0.16f}, {0.46f, 0.36f, 0.04f}, false},
        {"HeadArmor", {0.f, 1.9f, 0.f}, {0.2f, 0.06f, 0.2f}, false},
        {"LegArmor_L", {-0.11f, 0.25f, -0.1f}, {0.12f, 0.3f, 0.04f}, false},
        {"LegArmor_R", {0.11f, 0.25f, -0.1f}, {0.12f, 0.3f, 0.04f}, false},
    };
    for (const Part& p : kArmor) {
        GameObject& piece = Child(s, p.name, &enemyGo.transform(), p.local);
        piece.SetTag("Armor");
        piece.AddComponent<eng::Rigidbody>().SetIsKinematic(true);
        AddShape(piece, p);
        piece.AddComponent<game::Armor>(3);
        // Inactive pieces take no part in raycasts, so the enemy is unprotected until armor is
        // activated through gm.Armor.
        piece.SetActive(false);
        armor.emplace_back(&piece);
    }

    std::vector<eng::Ref<GameObject>> barrels;
    for (const BarrelSpot& b : kBarrels) {
        GameObject& barrel = s.CreateGameObject(b.name);
        barrel.transform().SetPosition(b.position);
        barrel.SetTag("Barrel");
        barrel.AddComponent<eng::BoxCollider>(Vec3(0.5f, 0.6f, 0.5f));
        barrel.AddComponent<eng::MeshRenderer>();
        GameObject& explosion = Child(s, "Explosion", &barrel.transform());
        // AddEffect turned this off; with it on, activating the explosion object is enough to
        // start the effect. Both the object and its barrel therefore have to start inactive.
        AddEffect(explosion).playOnAwake = true;
        explosion.SetActive(false);
        barrel.SetActive(false);
        barrels.emplace_back(&barrel);
    }

    // Bottles of a bonus level.
    GameObject& bonus = s.CreateGameObject("BonusLevelContainer");
    for (int i = 0; i < 3; ++i) {
        // Bottles stand at x = -0.6, 0 and 0.6. The bottle aim rows further down repeat this
        // formula, so the two must be changed together or the crosshair will pass beside the
        // bottles.
        GameObject& bottle = Child(s, "Bottle" + std::to_string(i), &bonus.transform(), Vec3(-0.6f + 0.6f * i, 1.2f, 9.f));
        bottle.SetTag("Bottle");
        bottle.AddComponent<eng::BoxCollider>(Vec3(0.12f, 0.3f, 0.12f));
        bottle.AddComponent<eng::MeshRenderer>();
        bottle.AddComponent<game::Bottle>();
        GameObject& broken = Child(s, "Broken", &bottle.transform());
        for (int k = 0; k < 2; ++k) {
            GameObject& shard = Child(s, "Shard" + std::to_string(k), &broken.transform(), Vec3(0.f, 0.05f * k, 0.f));
            // These bodies are not kinematic, so the shards start to fall once their parent is
            // activated. Until then the inactive "Broken" object holds them back.
            shard.AddComponent<eng::Rigidbody>();
        }
        broken.SetActive(false);
    }
    bonus.SetActive(false);
    bonusMgr.BonusLevelContainer = &bonus;
    GameObject& bonusView = s.CreateGameObject("BonusView");
    bonusView.SetLayer(eng::Layers::UI);
    auto& bonusCanvas = bonusView.AddComponent<eng::Canvas>(3);
    bonusCanvas.SetEnabled(false);
    bonusMgr.BonusView = &bonusCanvas;
    GameObject& banner = UiElement(s, "BonusLevelText", &bonusView.transform(), Vec3(270.f, 800.f, 0.f), {300.f, 60.f});
    banner.AddComponent<eng::Text>("BONUS LEVEL").raycastTarget = false;
    banner.SetActive(false);
    bonusMgr.BonusLevelText = &banner;
    GameObject& reloadIcons = UiElement(s, "ReloadContainer", &bonusView.transform(), Vec3(400.f, 900.f, 0.f), {120.f, 40.f});
    for (int i = 0; i < 3; ++i) {
        UiElement(s, "Reload" + std::to_string(i), &reloadIcons.transform(), Vec3(380.f + 36.f * i, 900.f, 0.f), {32.f, 32.f})
            .AddComponent<eng::Image>(eng::Sprite("reload_on"))
            .raycastTarget = false;
    }
    bonusMgr.ReloadContainer = &reloadIcons.transform();
    bonusMgr.ReloadInactive = eng::Sprite("reload_off");

    // Aim rows.
    GameObject& rows = s.CreateGameObject("AimRows");
    // The default aim path, used when no aimAt option is given. Its rows name enemy parts, and
    // PartCentre turns each name into a world position.
    game::ShootSpots wander;
    const std::vector<std::vector<const char*>> kWander = {
        {"Hips", "Spine_02"}, {"Spine_02", "UpperLeg_L"}, {"Head", "Elbow_L"}, {"Head", "Shoulder_R", "Elbow_R"}};
    GameObject& wanderGo = Child(s, "Wander", &rows.transform());
    for (size_t r = 0; r < kWander.size(); ++r) {
        GameObject& row = Child(s, "Row" + std::to_string(r), &wanderGo.transform());
        for (const char* name : kWander[r]) Child(s, name, &row.transform()).transform().SetPosition(PartCentre(name));
        wander.ShootRows.push_back(&row.transform());
    }
    GameObject& pinnedGo = Child(s, "Pinned", &rows.transform());
    // Rows are made for every target and not just the requested one, so that PinAim can switch
    // targets in the middle of a duel without adding objects to the scene.
    for (const Part& p : kEnemyParts) Pinned()[p.name] = PinnedRows(s, pinnedGo.transform(), p.name, kEnemyPosition + p.local);
    for (const BarrelSpot& b : kBarrels) Pinned()[b.name] = PinnedRows(s, pinnedGo.transform(), b.name, b.position);
    Pinned()["Miss"] = PinnedRows(s, pinnedGo.transform(), "Miss", kMissPoint);
    game::ShootSpots bottles;
    GameObject& bottleRows = Child(s, "Bottles", &rows.transform());
    for (int r = 0; r < 2; ++r) {
        GameObject& row = Child(s, "Row" + std::to_string(r), &bottleRows.transform());
        for (int i = 0; i < 3; ++i)
            Child(s, "Bottle" + std::to_string(i), &row.transform()).transform().SetPosition(Vec3(-0.6f + 0.6f * i, 1.2f, 9.f));
        bottles.ShootRows.push_back(&row.transform());
    }

    // Pools.
    GameObject& poolsGo = s.CreateGameObject("ObjectPooler");
    auto& pooler = poolsGo.AddComponent<game::ObjectPooler>();
    auto bulletTemplate = [](bool enemyBullet) {
        // The inner lambda captures the flag by value because the prefab keeps it and runs it
        // after bulletTemplate has returned.
        return eng::Prefab{game::Tag(enemyBullet ? game::PoolTag::EnemyBullet : game::PoolTag::Bullet),
                           [enemyBullet](GameObject& go) {
                               // Out of the aim ray's way: a ray that met a flying bullet would miss the enemy.
                               go.SetLayer(eng::Layers::IgnoreRaycast);
                               auto& body = go.AddComponent<eng::Rigidbody>();
                               // Without gravity a bullet flies straight, so it arrives where the
                               // aim ray pointed.
                               body.SetUseGravity(false);
                               body.SetMass(0.02f);
                               auto& c = go.AddComponent<eng::SphereCollider>(0.04f);
                               // The collider starts disabled, so a bullet waiting in the pool
                               // cannot hit anything.
                               c.SetEnabled(false);
                               if (enemyBullet) {
                                   go.AddComponent<game::EnemyBullet>();
                               } else {
                                   go.AddComponent<game::Bullet>();
                               }
                           }};
    };
    auto effectTemplate = [](game::PoolTag effect) {
        return eng::Prefab{game::Tag(effect), [](GameObject& go) {
                               go.SetLayer(eng::Layers::IgnoreRaycast);
                               go.AddComponent<eng::ParticleSystem>();
                           }};
    };
    auto textTemplate = [](game::PoolTag text) {
        return eng::Prefab{game::Tag(text), [](GameObject& go) {
                               go.SetLayer(eng::Layers::UI);
                               go.AddComponent<eng::RectTransform>(eng::Vec2(160.f, 40.f));
                               // Popups appear over the playing field; as raycast targets they
                               // could catch a tap meant for what lies beneath.
                               go.AddComponent<eng::Text>().raycastTarget = false;
                           }};
    };
    // Each entry gives the tag, the template, the number of objects and their parent. The tag must
    // equal the template's name, which is why both come from the same PoolTag. Text pools sit
    // under the popup container so that they belong to the game canvas; bullets and effects have
    // no parent.
    pooler.pools = {
        {game::Tag(game::PoolTag::Bullet), bulletTemplate(false), 12, nullptr},
        {game::Tag(game::PoolTag::EnemyBullet), bulletTemplate(true), 8, nullptr},
        {game::Tag(game::PoolTag::Blood), effectTemplate(game::PoolTag::Blood), 6, nullptr},
        {game::Tag(game::PoolTag::MetalHit), effectTemplate(game::PoolTag::MetalHit), 4, nullptr},
        {game::Tag(game::PoolTag::LiquidExplode), effectTemplate(game::PoolTag::LiquidExplode), 4, nullptr},
        {game::Tag(game::PoolTag::HeadshotText), textTemplate(game::PoolTag::HeadshotText), 8, &popups.transform()},
        {game::Tag(game::PoolTag::DamageText), textTemplate(game::PoolTag::DamageText), 8, &popups.transform()},
        {game::Tag(game::PoolTag::BottleBreakText),
         eng::Prefab{game::Tag(game::PoolTag::BottleBreakText),
                     [](GameObject& go) {
                         // This popup keeps its text in the "Amount" child. ActivePopups reads the
                         // Text on the popup object itself, so it does not count these.
                         go.AddComponent<eng::CanvasGroup>();
                         go.scene().CreateGameObject("Icon", &go.transform()).AddComponent<eng::Image>().raycastTarget = false;
                         go.scene().CreateGameObject("Amount", &go.transform()).AddComponent<eng::Text>().raycastTarget = false;
                     }},
         4, &popups.transform()},
    };

    // The state machine last: its first change happens before the first frame.
    s.CreateGameObject("StateMachine").AddComponent<game::StateMachine>();

    // The manager was added first, but these references are filled in only now that their objects
    // exist. Code that runs during the AddComponent calls above cannot rely on them.
    gm.MainCamera = &camera;
    gm.Player = &player;
    gm.PPSEffects = &pps;
    gm.Enemy = &enemy;
    gm.Crosshair = &crosshair;
    gm.Elbow = &ik;
    gm.ElbowRotate = &elbowRotate.transform();
    gm.LaserSight = &laser;
    // Element 0 holds the rows for the duel and element 1 those for the bottles. A non-empty aimAt
    // pins the crosshair to one target from the start.
    gm.ShootSpots = {gOptions.aimAt.empty() ? wander : Pinned()[gOptions.aimAt], bottles};
    gm.BulletContainer = &counter.transform();
    gm.ReloadButton = &reloadButton;
    gm.Armor = armor;
    gm.ExplodingBarrels = barrels;
}

}  // namespace

// Gives the part names in table order, with Head first; the swap in RagdollPart does not affect
// this list.
const std::vector<std::string>& DuelFixture::EnemyBones() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Part& p : kEnemyParts) v.emplace_back(p.name);
        return v;
    }();
    return names;
}

// The reference stays valid across loads, but each Load replaces the services behind it, so
// pointers taken from it belong to one load only.
eng::sdk::FakeServices& DuelFixture::Services() { return gServices; }

// Storage, services and audio must be ready before LoadScene, because the managers use them while
// the scene is being built. Pair each Load with an Unload, since only the latest data directory is
// remembered.
void DuelFixture::Load(const DuelFixtureOptions& options) {
    eng::Engine::Reset();
    gOptions = options;
    // Together with the process id this gives each load its own directory, for example
    // duel-fixture-4242-0 and then duel-fixture-4242-1, so saves do not carry over between loads
    // or parallel processes.
    static int counter = 0;
    gDataDir =
        std::filesystem::temp_directory_path() / ("duel-fixture-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(gDataDir);
    std::filesystem::create_directories(gDataDir);
    eng::DataDir::SetPath(gDataDir.string());
    gServices = eng::sdk::FakeServices::Install();
    gServices.social->completeAtOnce = true;
    eng::Audio::SetOutput(nullptr);
    // Drops sounds recorded before this load, so that PlayedSounds and CountPlayed start from
    // nothing.
    eng::Audio::Null().Clear();
    eng::SceneManager::RegisterScene(kSceneName, Build);
    eng::SceneManager::LoadScene(kSceneName);
    // The record was read while the scene was built; the menu reads the level on the first frame.
    game::AccountMgr::AccountData.Level = options.level;
    game::AccountMgr::AccountData.Sound = options.sound;
    game::AccountMgr::AccountData.Vibrate = options.vibrate;
}

// The engine goes first, so the scene is gone before its services and data directory are. Deletion
// errors are ignored, and clearing the path makes a second call delete nothing.
void DuelFixture::Unload() {
    eng::Engine::Reset();
    eng::sdk::Services::Reset();
    eng::DataDir::SetPath("");
    std::error_code ec;
    if (!gDataDir.empty()) std::filesystem::remove_all(gDataDir, ec);
    gDataDir.clear();
}

// Enters the duel state directly instead of going through the menu. No frame is run here; that is
// left to the caller.
void DuelFixture::StartDuel() {
    game::StateMachine* machine = game::StateMachine::Instance();
    machine->SetState(machine->GameState.get());
}

game::GameState& DuelFixture::Duel() { return *game::StateMachine::Instance()->GameState; }

// The condition is checked before each step and once after the last. If it already holds, no frame
// runs; with maxFrames = 3 there are at most three steps and four checks.
bool DuelFixture::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        eng::Engine::Step();
    }
    return done();
}

bool DuelFixture::RunUntilCanShoot(int maxFrames) {
    return RunUntil([] { return Duel().AllowShoot; }, maxFrames);
}

void DuelFixture::Tap() {
    // The crosshair may be moving, so its position is read right before the tap. Two frames follow
    // to let the scripted tap play out, which means a test's frame count advances by two.
    const Vec3 at = game::GameMgr::Instance()->Crosshair->position();
    eng::Input::ScriptTap(at.x, at.y);
    eng::Engine::Step();
    eng::Engine::Step();
}

void DuelFixture::TapReloadButton() {
    const Vec3 at = game::GameMgr::Instance()->ReloadButton->transform().position();
    eng::Input::ScriptTap(at.x, at.y);
    eng::Engine::Step();
    eng::Engine::Step();
}

// Barrels are searched before body parts; a name found in neither table, "Miss" included, gives
// the miss point.
Vec3 DuelFixture::TargetPoint(const std::string& target) {
    for (const BarrelSpot& b : kBarrels) {
        if (target == b.name) return b.position;
    }
    return PartCentre(target.c_str());
}

void DuelFixture::PinAim(const std::string& target) {
    game::GameMgr* gm = game::GameMgr::Instance();
    game::Crosshair& crosshair = *gm->Crosshair;
    // Replacing the rows alone would leave the crosshair where it was, still on its way to an old
    // point. NewPosition and the image are therefore set to the target's screen position too. An
    // unknown target throws from at() before anything has changed.
    crosshair.SetShootSpots(Pinned().at(target));
    const Vec3 screen = gm->MainCamera->WorldToScreenPoint(TargetPoint(target));
    crosshair.NewPosition = screen;
    crosshair.CrosshairImage->transform().SetPosition(screen);
}

GameObject& DuelFixture::Find(const std::string& path) {
    // Only the first slash splits the path: "GameCanvas/Popups" looks up the root "GameCanvas" and
    // then "Popups" below it. Without a slash the whole path is the root's name. A missing object
    // throws, so callers never receive a null.
    const auto slash = path.find('/');
    GameObject* root = eng::SceneManager::ActiveScene()->Find(path.substr(0, slash));
    if (root == nullptr) throw std::runtime_error("no object " + path);
    if (slash == std::string::npos) return *root;
    Transform* t = root->transform().Find(path.substr(slash + 1));
    if (t == nullptr) throw std::runtime_error("no object " + path);
    return t->gameObject();
}

std::vector<std::string> DuelFixture::PlayedSounds() {
    std::vector<std::string> names;
    for (const auto& p : eng::Audio::Null().played()) names.push_back(p.clipName);
    return names;
}

// The name must match exactly, and the count covers everything played since the record was last
// cleared.
int DuelFixture::CountPlayed(const std::string& clip) {
    int n = 0;
    for (const auto& p : eng::Audio::Null().played()) n += p.clipName == clip ? 1 : 0;
    return n;
}

int DuelFixture::ActivePopups(const std::string& text) {
    int n = 0;
    Transform& popups = Find("GameCanvas/Popups").transform();
    for (Transform* c : popups.children()) {
        auto* label = c->gameObject().GetComponent<eng::Text>();
        // Idle pool objects stay under the same parent with their old text, so the active check is
        // what separates visible popups from used ones.
        if (c->gameObject().activeSelf() && label != nullptr && label->text == text) ++n;
    }
    return n;
}

}  // namespace duel_test
