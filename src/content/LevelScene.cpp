// The level scene, object by object: what a scene editor would hold. Built again for every
// level, so everything heavy (meshes, clips, sounds, levels) is shared from static storage.
#include <string>
#include <vector>

#include "content/Assets.h"
#include "content/Fighter.h"
#include "content/Interface.h"
#include "content/Layout.h"
#include "content/SceneParts.h"
#include "content/Scenes.h"
#include "core/GameMgr.h"
#include "core/StateMachine.h"
#include "duel/Armor.h"
#include "duel/Bottle.h"
#include "duel/Bullet.h"
#include "duel/Crosshair.h"
#include "duel/EnemyBullet.h"
#include "duel/GameState.h"
#include "fighters/AudioMgr.h"
#include "fighters/AvatarUI.h"
#include "fighters/CameraShake.h"
#include "fighters/ObjectPooler.h"
#include "fighters/PPSEffects.h"
#include "fighters/PerfectFOV.h"
#include "fighters/Player.h"
#include "platform/anim/Animator.h"
#include "platform/anim/IKChain.h"
#include "platform/audio/AudioSource.h"
#include "platform/camera/Camera.h"
#include "platform/fx/LineRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Volume.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "platform/ui/WorldPointPlacement.h"
#include "progression/BonusLevelMgr.h"
#include "progression/EndView.h"
#include "progression/LevelMgr.h"
#include "progression/ProgressBubbleUI.h"
#include "progression/RewardMgr.h"
#include "progression/UpgradeButton.h"
#include "progression/UpgradeMgr.h"
#include "services/AdMgr.h"
#include "services/MaxABConfig.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/RectTransform.h"
#include "services/SdkMgr.h"
#include "ui/LevelLoader.h"
#include "ui/RateMgr.h"
#include "ui/SettingsUI.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"

namespace content {

namespace {

using eng::Color;
using eng::GameObject;
using eng::Transform;
using eng::Vec2;
using eng::Vec3;
using ui::Box;
using ui::Element;
using ui::Label;
using ui::MakeCanvas;
namespace pal = palette;
namespace lay = layout;

// The duel's layout, world units (metres): the player at the origin looking along +Z, the
// enemy down the street facing him. The camera is the player's eyes, a little behind his head
// (of his own body only the gun arm is drawn): the drawn arm comes in from the lower right
// edge, its shoulder out of view, the gun pointing down the street.
const Vec3 kPlayerAt{0.f, 0.f, 0.f};
const Vec3 kEnemyAt{0.f, 0.f, 10.f};
const Vec3 kCameraAt{0.12f, 1.78f, -0.9f};
const Vec3 kCameraLooksAt{0.f, 1.15f, 10.f};
constexpr float kFieldOfView = 30.f;
// Tracers: thickness, length, thickness (metres), along the bullet's flight.
const Vec3 kPlayerTracerSize{0.035f, 0.14f, 0.035f};
const Vec3 kEnemyTracerSize{0.07f, 0.7f, 0.07f};
// The skin offer's stage, well behind the duel's camera.
const Vec3 kRewardCameraAt{0.f, 1.1f, -60.f};

GameObject& Child(eng::Scene& s, const std::string& name, Transform* parent, Vec3 local = Vec3(0.f)) {
    GameObject& go = s.CreateGameObject(name, parent);
    go.transform().SetLocalPosition(local);
    return go;
}

eng::MeshRenderer& Solid(eng::Scene& s, const std::string& name, Transform* parent, Vec3 local, Vec3 size, Color colour) {
    GameObject& go = Child(s, name, parent, local);
    go.transform().SetLocalScale(size);
    return go.AddComponent<eng::MeshRenderer>(SharedMeshes().box, eng::Material{colour});
}

eng::ParticleSystem& Effect(GameObject& go, Color colour, int burst, float lifetime, float speedMin, float speedMax,
                            float sizeMin, float sizeMax, float gravity) {
    auto& fx = go.AddComponent<eng::ParticleSystem>();
    fx.playOnAwake = false;
    fx.duration = 0.1f;
    fx.burstCount = burst;
    fx.startLifetime = lifetime;
    fx.startSpeedMin = speedMin;
    fx.startSpeedMax = speedMax;
    fx.startSizeMin = sizeMin;
    fx.startSizeMax = sizeMax;
    fx.startColor = colour;
    fx.gravity = gravity;
    fx.shapeRadius = 0.05f;
    return fx;
}

// ---- World ----

void BuildWorld(eng::Scene& s) {
    const Meshes& m = SharedMeshes();
    GameObject& ground = s.CreateGameObject("Ground");
    ground.AddComponent<eng::BoxCollider>(Vec3(60.f, 0.2f, 80.f), Vec3(0.f, -0.1f, 10.f));
    GameObject& street = Child(s, "Street", &ground.transform(), Vec3(0.f, 0.004f, 10.f));
    street.transform().SetLocalScale(Vec3(0.12f, 1.f, 1.f));
    street.AddComponent<eng::MeshRenderer>(m.groundPlane, eng::Material{Color(0.72f, 0.6f, 0.44f, 1.f)});

    // Shop fronts down both sides of the street, and a few cacti: set dressing only.
    GameObject& town = s.CreateGameObject("Town");
    const Color walls[] = {Color(0.62f, 0.4f, 0.26f, 1.f), Color(0.75f, 0.58f, 0.38f, 1.f), Color(0.55f, 0.33f, 0.22f, 1.f)};
    for (int i = 0; i < 4; ++i) {
        for (int side = -1; side <= 1; side += 2) {
            const float z = 2.f + 6.f * static_cast<float>(i);
            const float h = 3.2f + 0.6f * static_cast<float>((i + side + 2) % 3);
            const Vec3 at(4.6f * static_cast<float>(side), h * 0.5f, z);
            Solid(s, "House", &town.transform(), at, Vec3(3.f, h, 5.2f), walls[(i + (side > 0 ? 1 : 0)) % 3]);
            Solid(s, "Roof", &town.transform(), at + Vec3(-0.9f * static_cast<float>(side), h * 0.5f - 0.9f, 0.f),
                  Vec3(1.4f, 0.12f, 5.2f), Color(0.35f, 0.22f, 0.14f, 1.f));
        }
    }
    for (float x : {-7.5f, 8.f}) {
        GameObject& cactus = Child(s, "Cactus", &town.transform(), Vec3(x, 1.1f, 26.f));
        cactus.transform().SetLocalScale(Vec3(0.5f, 2.2f, 0.5f));
        cactus.AddComponent<eng::MeshRenderer>(m.capsule, eng::Material{Color(0.3f, 0.55f, 0.3f, 1.f)});
    }
}

eng::Camera& BuildCamera(eng::Scene& s) {
    GameObject& go = s.CreateGameObject("Main Camera");
    go.SetTag("MainCamera");
    go.transform().SetPosition(kCameraAt);
    go.transform().LookAt(kCameraLooksAt);
    auto& camera = go.AddComponent<eng::Camera>();
    camera.fieldOfView = kFieldOfView;
    camera.nearClipPlane = 0.1f;
    camera.backgroundColor = Color(0.55f, 0.72f, 0.9f, 1.f);
    camera.cullingMask = ~(1u << kRewardPreviewLayer);
    go.AddComponent<game::CameraShake>();
    auto& fov = go.AddComponent<game::PerfectFOV>();
    fov.targetAspectRatio = 9.f / 16.f;
    fov.targetVerticalFieldOfView = kFieldOfView;
    return camera;
}

// ---- Props ----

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
        {"ChestArmor", "Spine_02", {0.f, 0.22f, 0.14f}, {0.44f, 0.4f, 0.06f}, 3},
        {"HeadArmor", "Head", {0.f, 0.24f, 0.02f}, {0.3f, 0.14f, 0.32f}, 2},
        {"LegArmor_L", "LowerLeg_L", {0.f, -0.18f, 0.1f}, {0.16f, 0.32f, 0.05f}, 2},
        {"LegArmor_R", "LowerLeg_R", {0.f, -0.18f, 0.1f}, {0.16f, 0.32f, 0.05f}, 2},
    };
    std::vector<eng::Ref<GameObject>> pieces;
    for (const Placement& a : placements) {
        GameObject& piece = Child(s, a.name, enemy.bone(a.bone), a.local);
        piece.SetTag("Armor");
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
    const Placement placements[] = {{"RightBarrel", {1.25f, 0.45f, 9.4f}}, {"MiddleBarrel", {0.f, 0.45f, 8.4f}}, {"LeftBarrel", {-1.25f, 0.45f, 9.4f}}};
    std::vector<eng::Ref<GameObject>> barrels;
    for (const Placement& b : placements) {
        GameObject& barrel = s.CreateGameObject(b.name);
        barrel.SetTag("Barrel");
        barrel.transform().SetPosition(b.at);
        barrel.AddComponent<eng::BoxCollider>(Vec3(0.6f, 0.9f, 0.6f));
        barrel.AddComponent<eng::MeshRenderer>(SharedMeshes().barrel, eng::Material{Color(0.82f, 0.16f, 0.12f, 1.f)});
        // The explosion: its first child, shown when it blows up.
        GameObject& explosion = Child(s, "Explosion", &barrel.transform());
        auto& fx = Effect(explosion, Color(1.f, 0.55f, 0.12f, 1.f), 80, 0.9f, 2.f, 7.f, 0.25f, 0.6f, -1.f);
        fx.playOnAwake = true;
        fx.shapeRadius = 0.3f;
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
            bottle.SetTag("Bottle");
            bottle.AddComponent<eng::BoxCollider>(Vec3(0.13f, 0.3f, 0.13f), Vec3(0.f, 0.03f, 0.f));
            bottle.AddComponent<eng::MeshRenderer>(m.bottle, eng::Material{glass[n % 3]});
            bottle.AddComponent<game::Bottle>();
            // The broken bottle: first child, hidden; its children are the shards.
            GameObject& broken = Child(s, "Broken", &bottle.transform());
            for (int k = 0; k < 3; ++k) {
                GameObject& shard = Child(s, "Shard", &broken.transform(), Vec3(0.03f * static_cast<float>(k - 1), 0.04f * static_cast<float>(k), 0.f));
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
        {{"LowerLeg_L", {0.f, -0.2f, 0.f}}, {"LowerLeg_R", {0.f, -0.2f, 0.f}}},
        {{"UpperLeg_L", {0.f, -0.2f, 0.f}}, {"UpperLeg_R", {0.f, -0.2f, 0.f}}, {"Hips", {0.f, 0.f, 0.f}}},
        {{"Hips", {0.f, 0.04f, 0.f}}, {"Spine_02", {0.f, 0.14f, 0.f}}, {"Elbow_L", {0.f, -0.13f, 0.f}}},
        {{"Spine_02", {0.f, 0.28f, 0.f}}, {"Shoulder_L", {0.f, -0.1f, 0.f}}, {"Shoulder_R", {0.f, -0.1f, 0.f}}},
        {{"Elbow_R", {0.f, -0.13f, 0.f}}, {"Head", {0.f, 0.16f, 0.f}}},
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

// ---- Pools ----

eng::Prefab BulletTemplate(bool enemy) {
    return eng::Prefab{enemy ? "EnemyBullet" : "Bullet", [enemy](GameObject& go) {
                           // Out of the aim ray's way: a ray that met a flying bullet would miss.
                           go.SetLayer(eng::Layers::IgnoreRaycast);
                           auto& body = go.AddComponent<eng::Rigidbody>();
                           body.SetUseGravity(false);
                           body.SetMass(0.02f);
                           go.AddComponent<eng::SphereCollider>(0.04f).SetEnabled(false);
                           if (enemy) {
                               go.AddComponent<game::EnemyBullet>();
                           } else {
                               go.AddComponent<game::Bullet>();
                           }
                           // The enemy's bullet comes at the camera: a longer, thicker streak,
                           // so that the shot that hits the player is seen in flight.
                           GameObject& tracer = go.scene().CreateGameObject("Tracer", &go.transform());
                           tracer.transform().SetLocalRotation(eng::EulerDegrees(90.f, 0.f, 0.f));
                           tracer.transform().SetLocalScale(enemy ? kEnemyTracerSize : kPlayerTracerSize);
                           eng::Material glow{enemy ? Color(1.f, 0.95f, 0.75f, 1.f) : Color(1.f, 0.85f, 0.4f, 1.f), true};
                           tracer.AddComponent<eng::MeshRenderer>(SharedMeshes().capsule, glow);
                       }};
}

eng::Prefab EffectTemplate(const char* name, Color colour, int burst, float gravity) {
    return eng::Prefab{name, [colour, burst, gravity](GameObject& go) {
                           go.SetLayer(eng::Layers::IgnoreRaycast);
                           Effect(go, colour, burst, 0.45f, 0.8f, 2.6f, 0.03f, 0.09f, gravity);
                           go.AddComponent<PooledEffect>();
                       }};
}

eng::Prefab PopupTemplate(const char* name, int fontSize, Color colour) {
    return eng::Prefab{name, [fontSize, colour](GameObject& go) {
                           go.SetLayer(eng::Layers::UI);
                           go.AddComponent<eng::RectTransform>(Vec2(280.f, 64.f));
                           auto& text = go.AddComponent<eng::Text>();
                           text.fontSize = fontSize;
                           text.color = colour;
                           text.bold = true;
                           text.alignment = eng::TextAnchor::MiddleCenter;
                           text.raycastTarget = false;
                           go.AddComponent<RestoreOpacity>();
                       }};
}

// A floating damage number: placed on a health bar's number, it stands above the bar (its
// rectangle's pivot lies below it), so it never covers the number nor sits on the red of the
// bar; a deep red in a large bold face reads over the sky and the street.
eng::Prefab DamageTextTemplate() {
    return eng::Prefab{"DamageText", [](GameObject& go) {
                           go.SetLayer(eng::Layers::UI);
                           const float pivotY = 0.5f - lay::kDamageTextLift / lay::kDamageTextSize.y;
                           go.AddComponent<eng::RectTransform>(lay::kDamageTextSize, Vec2(0.5f, pivotY));
                           auto& text = go.AddComponent<eng::Text>();
                           text.fontSize = 34;
                           text.color = lay::kDamageTextColour;
                           text.bold = true;
                           text.alignment = eng::TextAnchor::MiddleCenter;
                           text.raycastTarget = false;
                           go.AddComponent<RestoreOpacity>();
                       }};
}

eng::Prefab BottleBreakTemplate() {
    return eng::Prefab{"BottleBreakText", [](GameObject& go) {
                           go.SetLayer(eng::Layers::UI);
                           go.AddComponent<eng::RectTransform>(Vec2(140.f, 48.f));
                           go.AddComponent<eng::CanvasGroup>();
                           go.AddComponent<RestoreOpacity>();
                           // Child 0 the coin, child 1 the amount.
                           GameObject& icon = go.scene().CreateGameObject("Coin", &go.transform());
                           icon.SetLayer(eng::Layers::UI);
                           icon.transform().SetLocalPosition(Vec3(-34.f, 0.f, 0.f));
                           icon.AddComponent<eng::RectTransform>(Vec2(36.f, 36.f));
                           auto& coin = icon.AddComponent<eng::Image>(eng::Sprite("coin"));
                           coin.color = pal::kWhite;
                           coin.raycastTarget = false;
                           GameObject& amount = go.scene().CreateGameObject("Amount", &go.transform());
                           amount.SetLayer(eng::Layers::UI);
                           amount.transform().SetLocalPosition(Vec3(22.f, 0.f, 0.f));
                           amount.AddComponent<eng::RectTransform>(Vec2(90.f, 48.f));
                           auto& text = amount.AddComponent<eng::Text>("+0");
                           text.fontSize = 34;
                           text.bold = true;
                           text.color = pal::kGold;
                           text.alignment = eng::TextAnchor::MiddleLeft;
                           text.raycastTarget = false;
                       }};
}

// ---- Interface ----

game::AvatarUI& BuildAvatar(eng::Scene& s, const std::string& name, Transform* parent, Vec2 at) {
    GameObject& go = Element(s, name, parent, at, Vec2(150.f, 26.f));
    auto& avatar = go.AddComponent<game::AvatarUI>();
    Box(s, "Back", &go.transform(), at, Vec2(154.f, 30.f), pal::kShadow);
    auto& red = Box(s, "RedHealthFill", &go.transform(), at, Vec2(146.f, 22.f), pal::kRed);
    auto& fill = Box(s, "HealthFill", &go.transform(), at, Vec2(146.f, 22.f), pal::kGreen);
    for (eng::Image* bar : {&red, &fill}) {
        bar->type = eng::Image::Type::Filled;
        bar->fillMethod = eng::Image::FillMethod::Horizontal;
        bar->fillOrigin = 0;
    }
    avatar.RedHealthFill = &red;
    avatar.HealthFill = &fill;
    avatar.HealthText = &Label(s, "HealthText", &go.transform(), at, Vec2(146.f, 26.f), "100", 22, pal::kWhite);
    return avatar;
}

struct Canvases {
    eng::Canvas* game = nullptr;
    eng::Canvas* menu = nullptr;
    Transform* gamePopups = nullptr;
    Transform* avatarPopups = nullptr;
    Transform* bonusPopups = nullptr;
};

void BuildMenu(eng::Scene& s, Canvases& c, game::UIMgr& uiMgr, game::SettingsUI& settings, game::TutorialMgr& tutorial) {
    eng::Canvas& menu = MakeCanvas(s, "MenuCanvas", lay::kMenuOrder, true, true);
    c.menu = &menu;
    Transform* m = &menu.transform();
    uiMgr.MenuCanvas = &menu;

    Box(s, "TopBar", m, Vec2(270.f, lay::kTopBarY), Vec2(540.f, 90.f), pal::kShadow);
    uiMgr.LevelText = &Label(s, "LevelText", m, Vec2(270.f, lay::kTopBarY), Vec2(240.f, 60.f), "DUEL 1", 40, pal::kText);
    Box(s, "CoinIcon", m, Vec2(412.f, lay::kTopBarY), Vec2(36.f, 36.f), pal::kWhite, false, "coin");
    uiMgr.CurrencyAmount =
        &Label(s, "CurrencyAmount", m, Vec2(478.f, lay::kTopBarY), Vec2(90.f, 44.f), "0", 30, pal::kGold, eng::TextAnchor::MiddleLeft);

    GameObject& tap = Element(s, "TapToStartText", m, Vec2(270.f, 470.f), Vec2(440.f, 60.f));
    auto& tapText = tap.AddComponent<eng::Text>("TAP TO START");
    tapText.fontSize = 40;
    tapText.bold = true;
    tapText.alignment = eng::TextAnchor::MiddleCenter;
    tapText.raycastTarget = false;
    tap.AddComponent<eng::Animator>().AddState("Pulse", SharedInterfaceClips().pulse);
    tutorial.TapToStartText = &tap;

    // The two upgrades, side by side at the bottom.
    const struct {
        game::UpgradeType type;
        const char* name;
        const char* description;
        Vec2 at;
        Color colour;
    } upgrades[] = {
        {game::UpgradeType::Health, "HealthUpgradeButton", "MORE HEALTH", {lay::kHealthCardX, lay::kUpgradeCardY}, pal::kGreen},
        {game::UpgradeType::Damage, "DamageUpgradeButton", "MORE DAMAGE", {lay::kDamageCardX, lay::kUpgradeCardY}, pal::kRed},
    };
    for (const auto& u : upgrades) {
        GameObject& go = Element(s, u.name, m, u.at, lay::kUpgradeCardSize);
        go.AddComponent<eng::Image>(eng::Sprite("rounded")).color = pal::kPanelLight;
        go.AddComponent<eng::Button>();
        auto& button = go.AddComponent<game::UpgradeButton>();
        button.Type = u.type;
        button.ActiveSprite = eng::Sprite("rounded");
        button.InactiveSprite = eng::Sprite("rounded_dim");
        button.ActiveUpgradeSprite = eng::Sprite(u.type == game::UpgradeType::Health ? "heart" : "bullet");
        button.InactiveUpgradeSprite = eng::Sprite(u.type == game::UpgradeType::Health ? "heart_dim" : "bullet_dim");
        auto& title = Label(s, "TitleText", &go.transform(), u.at + Vec2(0.f, 70.f), Vec2(220.f, 36.f), "", 24, pal::kText);
        button.TitleText = &title;
        // The cartridge is a tall picture; the heart a square one.
        const Vec2 iconSize = u.type == game::UpgradeType::Health ? Vec2(64.f, 64.f) : Vec2(34.f, 68.f);
        auto& icon = Box(s, "UpgradeIcon", &go.transform(), u.at + Vec2(0.f, 18.f), iconSize, u.colour);
        icon.sprite = button.ActiveUpgradeSprite;
        icon.gameObject().AddComponent<eng::Animator>().AddState("Pulse", SharedInterfaceClips().pulse);
        button.UpgradeIcon = &icon;
        button.DescriptionText =
            &Label(s, "DescriptionText", &go.transform(), u.at + Vec2(0.f, -28.f), Vec2(220.f, 26.f), u.description, 18, pal::kGrey, eng::TextAnchor::MiddleCenter, false);
        GameObject& price = Element(s, "CurrencyPanel", &go.transform(), u.at + Vec2(0.f, -68.f), Vec2(200.f, 44.f));
        button.CurrencyPanel = &price;
        // The coin picture carries its own gold: the button tints it white or fades it.
        auto& coin = Box(s, "CoinImage", &price.transform(), u.at + Vec2(-48.f, -68.f), Vec2(30.f, 30.f), pal::kWhite, false, "coin");
        button.CoinImage = &coin;
        button.CostText = &Label(s, "CostText", &price.transform(), u.at + Vec2(24.f, -68.f), Vec2(100.f, 40.f), "100", 28, pal::kGold,
                                 eng::TextAnchor::MiddleLeft);
        GameObject& ad = Element(s, "AdPanel", &go.transform(), u.at + Vec2(0.f, -68.f), Vec2(200.f, 44.f));
        Label(s, "AdText", &ad.transform(), u.at + Vec2(0.f, -68.f), Vec2(200.f, 40.f), "FREE (AD)", 24, pal::kText);
        ad.SetActive(false);
        button.AdPanel = &ad;
        GameObject& afford = Box(s, "AffordIcon", &go.transform(), u.at + Vec2(96.f, 78.f), Vec2(28.f, 28.f), pal::kGreen, false, "circle")
                                 .gameObject();
        afford.SetActive(false);
        button.AffordIcon = &afford;
    }

    // Settings: a button at the top left and its panel, hidden until asked for.
    settings.SettingsButton = &ui::CaptionButton(s, "SettingsButton", m, Vec2(50.f, lay::kTopBarY), Vec2(64.f, 64.f), pal::kPanelLight, "", 28);
    Box(s, "Icon", &settings.SettingsButton->transform(), Vec2(50.f, lay::kTopBarY), Vec2(40.f, 40.f), pal::kText, false, "gear");
    GameObject& panel = Element(s, "SettingsPanel", m, Vec2(270.f, 480.f), Vec2(540.f, 960.f));
    // A canvas of its own: the panel draws over the tips and banners that stand over the menu.
    panel.AddComponent<eng::Canvas>(lay::kSettingsOrder);
    panel.AddComponent<eng::Image>().color = Color(0.f, 0.f, 0.f, 0.6f);  // swallows taps around the panel
    // Opaque, so that nothing of the menu shows through the panel's own labels.
    const Color window(pal::kPanel.r, pal::kPanel.g, pal::kPanel.b, 1.f);
    Box(s, "Window", &panel.transform(), Vec2(270.f, 500.f), Vec2(420.f, 420.f), window, true, "rounded");
    Label(s, "Title", &panel.transform(), Vec2(270.f, 660.f), Vec2(360.f, 56.f), "SETTINGS", 40, pal::kText);
    auto toggle = [&](const char* name, const char* caption, float y, const char* sprite) -> eng::Button& {
        GameObject& row = Element(s, name, &panel.transform(), Vec2(330.f, y), Vec2(150.f, 70.f));
        row.AddComponent<eng::Image>(eng::Sprite(sprite)).color = pal::kWhite;
        auto& b = row.AddComponent<eng::Button>();
        Label(s, std::string(name) + "Label", &panel.transform(), Vec2(160.f, y), Vec2(160.f, 60.f), caption, 28, pal::kText,
              eng::TextAnchor::MiddleLeft);
        return b;
    };
    settings.VibrateButton = &toggle("VibrateButton", "VIBRATION", 560.f, "switch_on");
    settings.SoundButton = &toggle("SoundButton", "SOUND", 450.f, "switch_on");
    settings.VibrateOnSprite = eng::Sprite("switch_on");
    settings.VibrateOffSprite = eng::Sprite("switch_off");
    settings.SoundOnSprite = eng::Sprite("switch_on");
    settings.SoundOffSprite = eng::Sprite("switch_off");
    settings.CloseButton = &ui::CaptionButton(s, "CloseButton", &panel.transform(), Vec2(270.f, 340.f), Vec2(220.f, 70.f), pal::kRed, "CLOSE", 30);
    panel.SetActive(false);
    settings.SettingsPanel = &panel;
}

void BuildTutorial(eng::Scene& s, game::TutorialMgr& tutorial) {
    eng::Canvas& view = MakeCanvas(s, "TutorialView", lay::kTutorialOrder, false, false);
    tutorial.TutorialView = &view;
    // Cream letters in their own band under the top bar: apart from the duel's gold pop-ups.
    auto& tip = Label(s, "TipText", &view.transform(), Vec2(270.f, lay::kTipY), lay::kTipSize, "TAP THE SCREEN TO DRAW", 32, pal::kText);
    tutorial.TipText = &tip;
    // Points at the upgrade buttons; lets taps through, so the duel can always be started.
    GameObject& block = Element(s, "UpgradeBlock", &view.transform(), Vec2(270.f, lay::kUpgradeCardY), Vec2(540.f, 300.f));
    Box(s, "Frame", &block.transform(), Vec2(270.f, lay::kUpgradeCardY), lay::kUpgradeCardSize + Vec2(290.f, 8.f), Color(1.f, 0.78f, 0.18f, 0.25f));
    Label(s, "Hint", &block.transform(), Vec2(270.f, lay::kUpgradeHintY), Vec2(400.f, 44.f), "TAP TO UPGRADE", 30, pal::kGold);
    block.SetActive(false);
    tutorial.UpgradeBlock = &block;
}

void BuildGameCanvas(eng::Scene& s, Canvases& c, game::UIMgr& uiMgr, game::GameMgr& gm) {
    eng::Canvas& canvas = MakeCanvas(s, "GameCanvas", lay::kGameOrder, true, false);
    c.game = &canvas;
    uiMgr.GameCanvas = &canvas;
    Transform* g = &canvas.transform();

    // Six slots at the bottom, each holding its bullet icon as its first child.
    GameObject& counter = Element(s, "BulletContainer", g, Vec2(270.f, lay::kBulletCounterY), Vec2(300.f, 56.f));
    Box(s, "Back", g, Vec2(270.f, lay::kBulletCounterY), Vec2(300.f, 60.f), pal::kShadow, false, "rounded");
    for (int i = 0; i < game::GameState::kMagazine; ++i) {
        const Vec2 at(270.f + 44.f * (static_cast<float>(i) - 2.5f), lay::kBulletCounterY);
        GameObject& slot = Element(s, "Slot" + std::to_string(i), &counter.transform(), at, Vec2(36.f, 48.f));
        auto& icon = Box(s, "Bullet", &slot.transform(), at, Vec2(20.f, 44.f), pal::kGold, false, "bullet");
        icon.transform().SetLocalScale(Vec3(0.f));
        icon.gameObject().SetActive(false);
    }
    gm.BulletContainer = &counter.transform();

    auto& reload = ui::CaptionButton(s, "ReloadButton", g, Vec2(270.f, lay::kReloadButtonY), Vec2(240.f, 90.f), pal::kGold, "RELOAD", 36);
    if (auto* caption = reload.transform().GetChild(0)->gameObject().GetComponent<eng::Text>()) caption->color = Color(0.2f, 0.12f, 0.05f, 1.f);
    auto& animator = reload.gameObject().AddComponent<eng::Animator>();
    animator.AddState("Show", SharedInterfaceClips().show);
    animator.AddState("Hide", SharedInterfaceClips().hide);
    reload.gameObject().SetActive(false);
    gm.ReloadButton = &reload;

    // The pop-ups' parent: "HEADSHOT!" rises from (60, 68) above it.
    c.gamePopups = &Element(s, "Popups", g, lay::kPopupsAt, Vec2(0.f, 0.f)).transform();

    // Drawn last, over everything of the duel.
    GameObject& crosshairGo = Element(s, "Crosshair", g, Vec2(270.f, 480.f), Vec2(64.f, 64.f));
    auto& image = crosshairGo.AddComponent<eng::Image>(eng::Sprite("crosshair"));
    image.raycastTarget = false;
    image.SetEnabled(false);
    gm.Crosshair = &crosshairGo.AddComponent<game::Crosshair>();
}

void BuildEndScreen(eng::Scene& s, game::UIMgr& uiMgr) {
    eng::Canvas& canvas = MakeCanvas(s, "EndCanvas", lay::kEndOrder, false, false);
    auto& view = canvas.gameObject().AddComponent<game::EndView>();
    uiMgr.EndCanvas = &view;
    Transform* e = &canvas.transform();
    Box(s, "Dim", e, Vec2(270.f, 480.f), Vec2(540.f, 960.f), Color(0.05f, 0.04f, 0.08f, 0.72f), true);
    auto& glow = Box(s, "Glow", e, Vec2(270.f, 760.f), Vec2(360.f, 360.f), Color(1.f, 0.8f, 0.3f, 0.35f), false, "glow");
    view.Glow = &glow;
    view.ResultsText = &Label(s, "ResultsText", e, Vec2(270.f, 760.f), Vec2(480.f, 90.f), "YOU WIN!", 64, pal::kGold);

    GameObject& body = Element(s, "Container", e, Vec2(270.f, 420.f), Vec2(540.f, 600.f));
    view.Container = &body.AddComponent<eng::CanvasGroup>(0.f);
    Transform* b = &body.transform();
    // The coin left of the amount, the pair about the middle; the amount grows to the right.
    Box(s, "CoinIcon", b, Vec2(205.f, 600.f), Vec2(52.f, 52.f), pal::kWhite, false, "coin");
    view.CurrencyText = &Label(s, "CurrencyText", b, Vec2(345.f, 600.f), Vec2(200.f, 64.f), "+0", 52, pal::kGold, eng::TextAnchor::MiddleLeft);

    // The reward track: a bar behind four bubbles, all under one parent.
    GameObject& track = Element(s, "ProgressTrack", b, Vec2(270.f, 450.f), Vec2(440.f, 90.f));
    Box(s, "ProgressBack", &track.transform(), Vec2(270.f, 450.f), Vec2(400.f, 16.f), pal::kPanelLight);
    auto& fill = Box(s, "ProgressFill", &track.transform(), Vec2(270.f, 450.f), Vec2(400.f, 16.f), pal::kGold);
    fill.type = eng::Image::Type::Filled;
    fill.fillMethod = eng::Image::FillMethod::Horizontal;
    fill.SetFillAmount(0.f);
    view.ProgressFill = &fill;
    for (int i = 0; i < 4; ++i) {
        const Vec2 at(120.f + 100.f * static_cast<float>(i), 450.f);
        GameObject& bubble = Element(s, "Bubble" + std::to_string(i), &track.transform(), at, Vec2(70.f, 70.f));
        bubble.AddComponent<eng::Image>(eng::Sprite("circle")).color = i == 3 ? pal::kGold : pal::kPanelLight;
        auto& ui = bubble.AddComponent<game::ProgressBubbleUI>();
        ui.LevelNumber = &Label(s, "LevelNumber", &bubble.transform(), at, Vec2(70.f, 70.f), std::to_string(i + 1), 30, pal::kText);
        GameObject& check = Box(s, "Check", &bubble.transform(), at, Vec2(56.f, 56.f), pal::kGreen, false, "check").gameObject();
        check.SetActive(false);
        ui.Check = &check;
        view.ProgressBubbles.emplace_back(&ui);
    }
    // Part of the track: hidden with it after a loss.
    Label(s, "RewardHint", &track.transform(), Vec2(270.f, 380.f), Vec2(460.f, 36.f), "WIN 4 DUELS FOR A NEW SKIN", 22,
          Color(0.78f, 0.76f, 0.82f, 1.f));

    auto& next = ui::CaptionButton(s, "NextButton", b, Vec2(270.f, 240.f), Vec2(280.f, 96.f), pal::kGreen, "NEXT", 44);
    // A finished level is where an interstitial may be shown (the ad manager paces them).
    next.onClick.AddPersistentListener([] {
        if (game::AdMgr* ads = game::AdMgr::Instance()) ads->ShowInterstitial();
    });
    view.NextButton = &next;
}

void BuildRewardView(eng::Scene& s, game::RewardMgr& rewards) {
    eng::Canvas& canvas = MakeCanvas(s, "RewardView", lay::kRewardOrder, false, false);
    rewards.RewardView = &canvas;
    Transform* r = &canvas.transform();
    Box(s, "Dim", r, Vec2(270.f, 480.f), Vec2(540.f, 960.f), Color(0.05f, 0.04f, 0.08f, 0.85f), true);
    Box(s, "Glow", r, Vec2(270.f, 560.f), Vec2(420.f, 420.f), Color(1.f, 0.8f, 0.3f, 0.3f), false, "glow");
    Label(s, "Title", r, Vec2(270.f, 820.f), Vec2(480.f, 80.f), "NEW SKIN!", 60, pal::kGold);
    // The fighter in the offered skin, as the reward camera sees him: see-through around him,
    // so the glow shows behind.
    const auto picture = eng::RenderTexture::Make(kRewardPictureWidth, kRewardPictureHeight);
    GameObject& pictureGo = Element(s, "SkinPicture", r, Vec2(270.f, 570.f),
                                    Vec2(static_cast<float>(kRewardPictureWidth), static_cast<float>(kRewardPictureHeight)));
    pictureGo.AddComponent<eng::RawImage>(picture).raycastTarget = false;
    rewards.ClaimButton = &ui::CaptionButton(s, "ClaimButton", r, Vec2(270.f, 300.f), Vec2(280.f, 96.f), pal::kGreen, "CLAIM", 44);
    rewards.CloseButton = &ui::CaptionButton(s, "CloseButton", r, Vec2(270.f, 190.f), Vec2(240.f, 64.f), pal::kPanelLight, "NO, THANKS", 26);

    // A stage far behind the duel's camera, on a layer of its own: the reward camera and, in
    // front of it, a fighter model that turns slowly. Shown with the offer, so until then the
    // model neither updates nor draws; the main camera never sees it.
    GameObject& cameraGo = s.CreateGameObject("RewardCamera");
    cameraGo.transform().SetPosition(kRewardCameraAt);
    auto& camera = cameraGo.AddComponent<eng::Camera>();
    camera.fieldOfView = 30.f;
    camera.clearFlags = eng::Camera::ClearFlags::SolidColor;
    camera.backgroundColor = Color(0.12f, 0.1f, 0.14f, 0.f);
    camera.cullingMask = 1u << kRewardPreviewLayer;
    camera.targetTexture = picture;
    // Feet at the bottom of the picture, a hat's room above the head.
    FighterModel model = BuildFighterModel(s, "SkinModel", &cameraGo.transform(), Vec3(0.f, -0.98f, 4.4f), kRewardPreviewLayer);
    model.root->SetLocalRotation(eng::EulerDegrees(0.f, 150.f, 0.f));
    model.root->gameObject().AddComponent<Turntable>().DegreesPerSecond = 36.f;
    rewards.SkinRewardsParent = model.skins;
    cameraGo.SetActive(false);
    rewards.RewardCamera = &cameraGo;
}

void BuildRatePrompt(eng::Scene& s, game::RateMgr& rate) {
    eng::Canvas& canvas = MakeCanvas(s, "RateCanvas", lay::kRateOrder, false, true);
    GameObject& panel = Element(s, "RatePanel", &canvas.transform(), Vec2(270.f, 480.f), Vec2(540.f, 960.f));
    panel.AddComponent<eng::Image>().color = Color(0.f, 0.f, 0.f, 0.65f);
    Box(s, "Window", &panel.transform(), Vec2(270.f, 500.f), Vec2(460.f, 360.f), Color(pal::kPanel.r, pal::kPanel.g, pal::kPanel.b, 1.f), true,
        "rounded");
    Label(s, "Title", &panel.transform(), Vec2(270.f, 620.f), Vec2(420.f, 56.f), "ENJOYING THE DUEL?", 34, pal::kText);
    Label(s, "Subtitle", &panel.transform(), Vec2(270.f, 570.f), Vec2(420.f, 40.f), "TAP A STAR TO RATE US", 26, pal::kGrey);
    GameObject& stars = Element(s, "StarContainer", &panel.transform(), Vec2(270.f, 480.f), Vec2(400.f, 80.f));
    for (int i = 0; i < 5; ++i) {
        GameObject& star = Element(s, "Star" + std::to_string(i + 1), &stars.transform(), Vec2(150.f + 60.f * static_cast<float>(i), 480.f), Vec2(56.f, 56.f));
        star.AddComponent<eng::Image>(eng::Sprite("star_empty")).color = pal::kText;
        star.AddComponent<eng::Button>();
    }
    // Empty until the pointer picks a star; then gold up to it.
    auto& row = stars.AddComponent<StarRow>();
    row.Filled = eng::Sprite("star");
    row.Empty = eng::Sprite("star_empty");
    row.FilledColor = pal::kGold;
    row.EmptyColor = pal::kText;
    rate.StarContainer = &stars.transform();
    rate.CloseButton = &ui::CaptionButton(s, "CloseButton", &panel.transform(), Vec2(270.f, 370.f), Vec2(200.f, 64.f), pal::kPanelLight, "LATER", 28);
    panel.SetActive(false);
    rate.Panel = &panel;
}

void BuildBonusView(eng::Scene& s, Canvases& c, game::BonusLevelMgr& bonus) {
    eng::Canvas& canvas = MakeCanvas(s, "BonusView", lay::kBonusOrder, false, false);
    bonus.BonusView = &canvas;
    Transform* v = &canvas.transform();
    GameObject& banner = Element(s, "BonusLevelText", v, Vec2(270.f, lay::kBonusBannerY), Vec2(420.f, 72.f));
    Box(s, "Ribbon", &banner.transform(), Vec2(270.f, lay::kBonusBannerY), Vec2(420.f, 72.f), pal::kGold, false, "rounded");
    Label(s, "Text", &banner.transform(), Vec2(270.f, lay::kBonusBannerY), Vec2(420.f, 72.f), "BONUS LEVEL", 44, Color(0.3f, 0.15f, 0.05f, 1.f));
    banner.SetActive(false);
    bonus.BonusLevelText = &banner;
    Label(s, "Hint", v, Vec2(270.f, lay::kBonusHintY), Vec2(460.f, 40.f), "BREAK THE BOTTLES!", 26, pal::kText);
    GameObject& icons = Element(s, "ReloadContainer", v, lay::kReloadIconsAt, Vec2(150.f, 48.f));
    for (int i = 0; i < 3; ++i) {
        Box(s, "Reload" + std::to_string(i + 1), &icons.transform(), lay::kReloadIconsAt + Vec2(44.f * static_cast<float>(i - 1), 0.f),
            Vec2(38.f, 38.f), pal::kWhite, false, "reload");
    }
    bonus.ReloadContainer = &icons.transform();
    bonus.ReloadInactive = eng::Sprite("reload_used");
    c.bonusPopups = &Element(s, "Popups", v, Vec2(0.f, 0.f), Vec2(0.f, 0.f)).transform();
}

void BuildLoadingCover(eng::Scene& s, game::LevelLoader& loader) {
    // Starts enabled and opaque: the new level opens behind its fade-out.
    eng::Canvas& canvas = MakeCanvas(s, "LoadingCanvas", lay::kLoadingOrder, true, true);
    Box(s, "Cover", &canvas.transform(), Vec2(270.f, 480.f), Vec2(540.f, 960.f), Color(0.1f, 0.08f, 0.12f, 1.f), true);
    Label(s, "Title", &canvas.transform(), Vec2(270.f, 520.f), Vec2(480.f, 90.f), "DUEL", 80, pal::kGold);
    Label(s, "Loading", &canvas.transform(), Vec2(270.f, 420.f), Vec2(400.f, 50.f), "LOADING...", 28, pal::kText);
    loader.LoadingCanvas = &canvas;
}

}  // namespace

void BuildLevelScene(eng::Scene& s) {
    // Managers first: the game manager loads the account before the fighters take their stats.
    GameObject& managers = s.CreateGameObject("Managers");
    auto& gm = managers.AddComponent<game::GameMgr>();
    auto& levels = managers.AddComponent<game::LevelMgr>();
    levels.Levels = AuthoredLevels();
    auto& upgrades = managers.AddComponent<game::UpgradeMgr>();
    auto& tutorial = managers.AddComponent<game::TutorialMgr>();
    auto& bonus = managers.AddComponent<game::BonusLevelMgr>();
    auto& rewards = managers.AddComponent<game::RewardMgr>();
    auto& rate = managers.AddComponent<game::RateMgr>();
    auto& loader = managers.AddComponent<game::LevelLoader>();
    // The menu finds the settings panel on the HUD manager's object.
    GameObject& uiGo = s.CreateGameObject("UI");
    auto& uiMgr = uiGo.AddComponent<game::UIMgr>();
    auto& settings = uiGo.AddComponent<game::SettingsUI>();
    s.CreateGameObject("EventSystem").AddComponent<eng::EventSystem>();
    // Every load starts the outside services again; this copy removes itself when the start-up
    // scene's one is alive.
    s.CreateGameObject("SdkMgr").AddComponent<game::SdkMgr>();

    GameObject& audio = s.CreateGameObject("Audio");
    audio.AddComponent<eng::AudioSource>();
    auto& sounds = audio.AddComponent<game::AudioMgr>();
    const SoundClips& clips = SharedSounds();
    sounds.GunFireSound = clips.gunShot;
    sounds.MetalHit = clips.metalHit;
    sounds.Headshot = clips.headshot;
    sounds.Explode = clips.explode;
    sounds.Reload = clips.reload;
    sounds.Spin = clips.spin;
    sounds.GlassBreak = clips.glassBreak;

    GameObject& post = s.CreateGameObject("PostProcessing");
    auto& volume = post.AddComponent<eng::Volume>();
    volume.profile = std::make_shared<eng::VolumeProfile>();
    auto& grey = volume.profile->Add<eng::ColorCurves>();
    grey.hueVsSat.keys = {Vec2(0.f, 0.f), Vec2(1.f, 0.f)};
    grey.master.keys = {Vec2(0.f, 0.04f), Vec2(1.f, 0.96f)};
    grey.active = false;
    volume.profile->Add<eng::ColorAdjustments>();
    auto& pps = post.AddComponent<game::PPSEffects>();
    pps.RedColor = Color(1.f, 0.35f, 0.35f, 1.f);

    eng::Camera& camera = BuildCamera(s);
    BuildWorld(s);

    // The fighters: the player's first, so he takes his stats (and updates) before the enemy.
    FighterRig player = BuildFighter(s, "Player", true, kPlayerAt, 0.f);
    FighterRig enemy = BuildFighter(s, "Enemy", false, kEnemyAt, 180.f);

    // The aiming arm: the shoulder turns towards the aim point, the arm reaches along it.
    GameObject& elbowRotate = Child(s, "ElbowRotate", player.root, RestBonePosition("Shoulder_R"));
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

    // Upgrade feedback, bursting around the player.
    GameObject& healthFx = s.CreateGameObject("HealthUpgradeEffect");
    healthFx.transform().SetPosition(kPlayerAt + Vec3(0.f, 1.2f, 0.3f));
    upgrades.HealthUpgrade = &Effect(healthFx, pal::kGreen, 40, 0.8f, 0.6f, 1.8f, 0.05f, 0.12f, -1.f);
    GameObject& damageFx = s.CreateGameObject("DamageUpgradeEffect");
    damageFx.transform().SetPosition(kPlayerAt + Vec3(0.f, 1.2f, 0.3f));
    upgrades.DamageUpgrade = &Effect(damageFx, Color(1.f, 0.5f, 0.15f, 1.f), 40, 0.8f, 0.6f, 1.8f, 0.05f, 0.12f, -1.f);

    std::vector<eng::Ref<GameObject>> armor = BuildArmor(s, enemy);
    std::vector<eng::Ref<GameObject>> barrels = BuildBarrels(s);
    GameObject& rows = s.CreateGameObject("AimRows");
    game::ShootSpots duelRows = BuildDuelRows(s, enemy, rows.transform());
    game::ShootSpots bonusRows = BuildBonusLevel(s, bonus, rows.transform());

    // Interface.
    Canvases canvases;
    eng::Canvas& avatars = MakeCanvas(s, "AvatarCanvas", lay::kAvatarOrder, false, true);
    const Vec3 overEnemy = camera.WorldToScreenPoint(kEnemyAt + Vec3(0.f, 2.2f, 0.f));
    enemy.controller->AvatarUI = &BuildAvatar(s, "EnemyAvatar", &avatars.transform(),
                                              Vec2(ui::kWidth * 0.5f, overEnemy.y > 0.f ? std::min(overEnemy.y, lay::kEnemyAvatarMaxY) : 700.f));
    player.controller->AvatarUI = &BuildAvatar(s, "PlayerAvatar", &avatars.transform(), lay::kPlayerAvatarAt);
    canvases.avatarPopups = &Element(s, "Popups", &avatars.transform(), Vec2(0.f), Vec2(0.f)).transform();
    BuildMenu(s, canvases, uiMgr, settings, tutorial);
    BuildGameCanvas(s, canvases, uiMgr, gm);
    BuildTutorial(s, tutorial);
    BuildBonusView(s, canvases, bonus);
    BuildEndScreen(s, uiMgr);
    BuildRewardView(s, rewards);
    BuildRatePrompt(s, rate);
    BuildLoadingCover(s, loader);
    // The end screen and the skin offer stand for the whole screen: the duel's layers go.
    for (eng::GameObject* cover : {&uiMgr.EndCanvas->gameObject(), &rewards.RewardView->gameObject()}) {
        cover->AddComponent<HidesLayersBelow>().Layers = {&avatars, tutorial.TutorialView, bonus.BonusView};
    }
    ui::AnchorLevelInterface(s);
    // The enemy's health display stays over his head whatever the screen's shape.
    auto& overHead = enemy.controller->AvatarUI->gameObject().AddComponent<eng::WorldPointPlacement>();
    overHead.camera = &camera;
    overHead.worldPoint = kEnemyAt + Vec3(0.f, 2.2f, 0.f);
    overHead.topMargin = ui::kHeight - lay::kEnemyAvatarMaxY;
    overHead.fallbackY = 700.f;

    // Pools: enough of each for a whole duel (a bonus level fires 24 shots).
    GameObject& poolsGo = s.CreateGameObject("ObjectPooler");
    auto& pooler = poolsGo.AddComponent<game::ObjectPooler>();
    pooler.pools = {
        {"Bullet", BulletTemplate(false), 12, nullptr},
        {"EnemyBullet", BulletTemplate(true), 8, nullptr},
        {"Blood", EffectTemplate("Blood", Color(0.75f, 0.05f, 0.05f, 1.f), 24, 7.f), 8, nullptr},
        {"MetalHit", EffectTemplate("MetalHit", Color(1.f, 0.9f, 0.55f, 1.f), 18, 3.f), 6, nullptr},
        {"LiquidExplode", EffectTemplate("LiquidExplode", Color(0.55f, 0.85f, 0.6f, 0.9f), 30, 6.f), 8, nullptr},
        {"HeadshotText", PopupTemplate("HeadshotText", 44, pal::kGold), 8, canvases.gamePopups},
        {"DamageText", DamageTextTemplate(), 12, canvases.avatarPopups},
        {"BottleBreakText", BottleBreakTemplate(), 10, canvases.bonusPopups},
    };

    gm.MainCamera = &camera;
    gm.Player = static_cast<game::Player*>(player.controller);
    gm.PPSEffects = &pps;
    gm.Enemy = enemy.controller;
    gm.Elbow = &ik;
    gm.ElbowRotate = &elbowRotate.transform();
    gm.LaserSight = &laser;
    gm.ShootSpots = {duelRows, bonusRows};
    gm.Armor = armor;
    gm.ExplodingBarrels = barrels;

    // The state machine last: it enters the menu before the first frame.
    s.CreateGameObject("StateMachine").AddComponent<game::StateMachine>();
}

void BuildStartupScene(eng::Scene& s) {
    // One root object for the services that outlive levels: each keeps its whole root.
    GameObject& services = s.CreateGameObject("Services");
    services.AddComponent<game::SdkMgr>();
    services.AddComponent<game::AdMgr>();
    services.AddComponent<game::MaxABConfig>();
    s.CreateGameObject("StartupLoader").AddComponent<StartupLoader>();
}

void RegisterScenes() {
    eng::SceneManager::RegisterScene(kStartupScene, BuildStartupScene);
    eng::SceneManager::RegisterScene(kLevelScene, BuildLevelScene);
}

}  // namespace content
