// The object pools of the level scene: the template of every pooled copy (bullets, hit
// effects, floating texts) and how many of each a duel needs.
#include "base/SceneNames.h"
#include "content/Effects.h"
#include "content/LevelParts.h"
#include "content/SceneParts.h"
#include "duel/Bullet.h"
#include "duel/EnemyBullet.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "pool/ObjectPooler.h"

namespace content {

namespace {

using game::PoolTag;

// Tracers: thickness, length, thickness (metres), along the bullet's flight.
const Vec3 kPlayerTracerSize{0.035f, 0.14f, 0.035f};
const Vec3 kEnemyTracerSize{0.07f, 0.7f, 0.07f};

eng::Prefab BulletTemplate(bool enemy) {
    return eng::Prefab{game::Tag(enemy ? PoolTag::EnemyBullet : PoolTag::Bullet), [enemy](GameObject& go) {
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

// The particle system times the copy (it hides itself once the burst is over); where a
// renderer draws, the burst it stands for is the viewer's effect of `look`.
eng::Prefab EffectTemplate(PoolTag effect, Color colour, int burst, float gravity, fx::Burst look) {
    return eng::Prefab{game::Tag(effect), [colour, burst, gravity, look](GameObject& go) {
                           go.SetLayer(eng::Layers::IgnoreRaycast);
                           eng::ParticleSystem& timing = Effect(go, colour, burst, 0.45f, 0.8f, 2.6f, 0.03f, 0.09f, gravity);
                           go.AddComponent<PooledEffect>();
                           if (!fx::Shown()) return;
                           timing.drawn = false;
                           go.AddComponent<FxBurst>().Kind = look;
                       }};
}

eng::Prefab PopupTemplate(PoolTag popup, int fontSize, Color colour) {
    return eng::Prefab{game::Tag(popup), [fontSize, colour](GameObject& go) {
                           go.SetLayer(eng::Layers::UI);
                           // Wide enough for a count on one line ("HEADSHOT! x12").
                           go.AddComponent<eng::RectTransform>(Vec2(440.f, 64.f));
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
    return eng::Prefab{game::Tag(PoolTag::DamageText), [](GameObject& go) {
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
    return eng::Prefab{game::Tag(PoolTag::BottleBreakText), [](GameObject& go) {
                           go.SetLayer(eng::Layers::UI);
                           go.AddComponent<eng::RectTransform>(Vec2(140.f, 48.f));
                           go.AddComponent<eng::CanvasGroup>();
                           go.AddComponent<RestoreOpacity>();
                           // Child 0 the coin, child 1 the amount (child::PopupAmount).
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

}  // namespace

void BuildPools(eng::Scene& s, const PopupParents& popups) {
    // Enough of each for a whole duel (a bonus level fires 24 shots).
    GameObject& poolsGo = s.CreateGameObject("ObjectPooler");
    auto& pooler = poolsGo.AddComponent<game::ObjectPooler>();
    pooler.pools = {
        {game::Tag(PoolTag::Bullet), BulletTemplate(false), 12, nullptr},
        {game::Tag(PoolTag::EnemyBullet), BulletTemplate(true), 8, nullptr},
        {game::Tag(PoolTag::Blood), EffectTemplate(PoolTag::Blood, Color(0.75f, 0.05f, 0.05f, 1.f), 24, 7.f, fx::Burst::Blood), 8,
         nullptr},
        {game::Tag(PoolTag::MetalHit),
         EffectTemplate(PoolTag::MetalHit, Color(1.f, 0.9f, 0.55f, 1.f), 18, 3.f, fx::Burst::Sparks), 6, nullptr},
        {game::Tag(PoolTag::LiquidExplode),
         EffectTemplate(PoolTag::LiquidExplode, Color(0.55f, 0.85f, 0.6f, 0.9f), 30, 6.f, fx::Burst::Glass), 8, nullptr},
        {game::Tag(PoolTag::HeadshotText), PopupTemplate(PoolTag::HeadshotText, lay::kPopupFontSize, pal::kGold), 8, popups.game},
        {game::Tag(PoolTag::DamageText), DamageTextTemplate(), 12, popups.avatars},
        {game::Tag(PoolTag::BottleBreakText), BottleBreakTemplate(), 10, popups.bonus},
    };
}

}  // namespace content
