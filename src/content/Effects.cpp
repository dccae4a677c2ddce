#include "content/Effects.h"

#include <algorithm>
#include <cmath>

#include "content/ViewModel.h"
#include "duel/GameState.h"
#include "duel/ShotFx.h"
#include "fighters/Player.h"
#include "platform/camera/Camera.h"
#include "platform/fx/FxWorld.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/screen/Quality.h"
#include "platform/time/Time.h"
#include "world/GameMgr.h"

namespace content {

namespace {

using eng::Color;
using eng::FxLook;
using eng::FxParticle;
using eng::Vec3;

eng::FxWorld& W() { return eng::FxWorld::Get(); }

// The layer what is made now is drawn with: the player's own flash, smoke and casing go with
// his drawn gun.
uint8_t g_layer = 0;

const Vec3 kUp{0.f, 1.f, 0.f};

// One particle with the common settings; null when the world is full.
FxParticle* Put(FxLook look, const Vec3& at, const Vec3& velocity, Color from, Color to, float size, float endSize, float life,
                float delay = 0.f) {
    FxParticle* p = W().Add();
    if (p == nullptr) return nullptr;
    p->look = look;
    p->position = at;
    p->velocity = velocity;
    p->colour = from;
    p->endColour = to;
    p->size = size;
    p->endSize = endSize;
    p->lifetime = life;
    p->age = -delay;
    p->layer = g_layer;
    return p;
}

Color Faded(Color c) { return Color(c.r, c.g, c.b, 0.f); }

void Light(const Vec3& at, Color colour, float intensity, float range, float life) {
    if (eng::FxLight* l = W().AddLight()) {
        l->position = at;
        l->colour = colour;
        l->intensity = intensity;
        l->range = range;
        l->lifetime = life;
    }
}

void Blood(const Vec3& at, const Vec3& facing, float delay) {
    const Color red(0.5f, 0.02f, 0.03f, 0.95f);
    for (int i = 0, n = W().Scaled(16); i < n; ++i) {
        const Vec3 dir = W().InCone(facing + kUp * 0.6f, 0.75f);
        if (FxParticle* p = Put(FxLook::Soft, at, dir * W().Range(1.f, 3.6f), red, red, W().Range(0.03f, 0.06f),
                                W().Range(0.02f, 0.04f), 1.4f, delay)) {
            p->gravity = 9.8f;
            p->marksGround = true;
        }
    }
    const Color mist(0.62f, 0.05f, 0.05f, 0.55f);
    for (int i = 0, n = W().Scaled(4); i < n; ++i) {
        if (FxParticle* p = Put(FxLook::Soft, at, W().InCone(facing, 0.9f) * W().Range(0.3f, 0.8f), mist, Faded(mist), 0.08f,
                                W().Range(0.3f, 0.42f), W().Range(0.3f, 0.45f), delay)) {
            p->drag = 3.f;
        }
    }
}

void Sparks(const Vec3& at, const Vec3& facing, float delay) {
    for (int i = 0, n = W().Scaled(18); i < n; ++i) {
        if (FxParticle* p =
                Put(FxLook::Streak, at, W().InCone(facing, 0.9f) * W().Range(3.f, 8.f), Color(1.f, 0.9f, 0.55f, 1.f),
                    Color(1.f, 0.35f, 0.08f, 0.f), W().Range(0.012f, 0.022f), 0.01f, W().Range(0.18f, 0.45f), delay)) {
            p->gravity = 7.f;
            p->drag = 1.f;
            p->streak = 0.03f;
        }
    }
    Put(FxLook::Glow, at, Vec3(0.f), Color(1.f, 0.9f, 0.6f, 1.f), Color(1.f, 0.6f, 0.2f, 0.f), 0.3f, 0.45f, 0.08f, delay);
    Light(at, Color(1.f, 0.85f, 0.55f, 1.f), 1.5f, 2.f, 0.08f);
}

void Dust(const Vec3& at, const Vec3& facing, float delay) {
    const Color sand(0.78f, 0.67f, 0.5f, 0.6f);
    for (int i = 0, n = W().Scaled(7); i < n; ++i) {
        const Vec3 v = (facing * 0.7f + kUp * 0.5f + W().OnSphere() * 0.35f) * W().Range(0.6f, 1.2f);
        if (FxParticle* p = Put(FxLook::Smoke, at, v, sand, Faded(sand), W().Range(0.08f, 0.14f), W().Range(0.4f, 0.6f),
                                W().Range(0.8f, 1.3f), delay)) {
            p->drag = 2.5f;
            p->gravity = -0.2f;
        }
    }
    for (int i = 0, n = W().Scaled(6); i < n; ++i) {
        if (FxParticle* p = Put(FxLook::Chunk, at, W().InCone(facing + kUp, 0.6f) * W().Range(1.5f, 3.5f),
                                Color(0.48f, 0.38f, 0.28f, 1.f), Color(0.48f, 0.38f, 0.28f, 0.f), 0.03f, 0.03f, 0.7f, delay)) {
            p->gravity = 9.8f;
            p->bounces = true;
            p->spin = W().Range(-20.f, 20.f);
        }
    }
}

void Glass(const Vec3& at, const Vec3& facing, float delay) {
    for (int i = 0, n = W().Scaled(16); i < n; ++i) {
        const Color glass = i % 3 == 0 ? Color(0.9f, 1.f, 0.95f, 0.95f) : Color(0.45f, 0.75f, 0.5f, 0.9f);
        if (FxParticle* p = Put(FxLook::Chunk, at, W().InCone(facing + kUp * 0.8f, 0.8f) * W().Range(1.5f, 4.f), glass,
                                Faded(glass), W().Range(0.02f, 0.045f), 0.02f, W().Range(0.8f, 1.2f), delay)) {
            p->gravity = 9.8f;
            p->bounces = true;
            p->spin = W().Range(-30.f, 30.f);
        }
    }
    const Color drink(0.85f, 0.55f, 0.15f, 0.85f);
    for (int i = 0, n = W().Scaled(12); i < n; ++i) {
        if (FxParticle* p = Put(FxLook::Soft, at, W().InCone(facing + kUp, 0.9f) * W().Range(1.f, 3.f), drink, drink,
                                W().Range(0.025f, 0.05f), 0.02f, 1.f, delay)) {
            p->gravity = 9.8f;
            p->marksGround = true;
        }
    }
    Put(FxLook::Glow, at, Vec3(0.f), Color(1.f, 1.f, 0.95f, 0.9f), Color(0.8f, 1.f, 0.9f, 0.f), 0.25f, 0.4f, 0.1f, delay);
}

void Explosion(const Vec3& at) {
    const Vec3 base = at;
    // Bright enough to light the street around it and the fighters orange for a moment.
    Light(base + kUp * 1.2f, Color(1.f, 0.62f, 0.28f, 1.f), 10.f, 12.f, 0.5f);
    W().Shake(0.12f, 0.7f);
    // High enough that the ground never cuts the flash's lower edge into a line.
    Put(FxLook::Glow, base + kUp * 1.5f, Vec3(0.f), Color(1.f, 0.95f, 0.75f, 1.f), Color(1.f, 0.5f, 0.1f, 0.f), 2.2f, 3.f, 0.16f);
    // The fireball: hot and yellow, then red, dark and gone as it swells and rises.
    for (int i = 0, n = W().Scaled(18); i < n; ++i) {
        Vec3 v = W().OnSphere() * W().Range(1.2f, 3.2f);
        v.y = std::abs(v.y) * 1.3f + 0.8f;
        if (FxParticle* p = Put(FxLook::Glow, base + W().OnSphere() * 0.25f + kUp * 0.7f, v, Color(1.f, 0.82f, 0.4f, 1.f),
                                Color(0.55f, 0.08f, 0.02f, 0.f), W().Range(0.5f, 0.8f), W().Range(1.4f, 2.f),
                                W().Range(0.45f, 0.85f), W().Range(0.f, 0.06f))) {
            p->drag = 3.f;
            p->gravity = -2.f;
        }
    }
    // The plume: dark smoke that rises, spreads, greys and thins; thin enough that the enemy
    // shows through it, and gone before the duel has long gone on behind it.
    for (int i = 0, n = W().Scaled(18); i < n; ++i) {
        const Vec3 v(W().Range(-0.7f, 0.7f), W().Range(1.2f, 2.3f), W().Range(-0.7f, 0.7f));
        if (FxParticle* p = Put(FxLook::Smoke, base + kUp * 0.5f + W().OnSphere() * 0.4f, v, Color(0.26f, 0.23f, 0.21f, 0.6f),
                                Color(0.62f, 0.59f, 0.55f, 0.f), W().Range(0.6f, 0.9f), W().Range(2.f, 2.8f),
                                W().Range(1.8f, 2.8f), W().Range(0.08f, 0.5f))) {
            p->drag = 0.9f;
            p->gravity = -0.4f;
        }
    }
    // The barrel's pieces fly, bounce and settle: staves and hoops of a size that reads across
    // the street and casts a shadow the sun's map can hold (its texels are several centimetres).
    for (int i = 0, n = W().Scaled(12); i < n; ++i) {
        const Color piece = i % 2 == 0 ? Color(0.62f, 0.13f, 0.09f, 1.f) : Color(0.2f, 0.18f, 0.16f, 1.f);
        if (FxParticle* p = Put(FxLook::Chunk, base + kUp * 0.4f, W().InCone(kUp, 1.1f) * W().Range(4.f, 9.f), piece,
                                Faded(piece), W().Range(0.11f, 0.2f), W().Range(0.1f, 0.17f), 2.6f)) {
            p->gravity = 9.8f;
            p->bounces = true;
            p->spin = W().Range(-15.f, 15.f);
            p->solid = true;
        }
    }
    for (int i = 0, n = W().Scaled(24); i < n; ++i) {
        if (FxParticle* p =
                Put(FxLook::Streak, base + kUp * 0.4f, W().InCone(kUp, 1.2f) * W().Range(3.f, 9.f), Color(1.f, 0.75f, 0.3f, 1.f),
                    Color(1.f, 0.3f, 0.05f, 0.f), 0.025f, 0.015f, W().Range(0.6f, 1.2f))) {
            p->gravity = 4.f;
            p->drag = 0.6f;
            p->streak = 0.04f;
        }
    }
    // The scorch where it stood, long after the smoke is gone.
    const Color burnt(0.05f, 0.04f, 0.03f, 0.85f);
    Put(FxLook::Mark, Vec3(base.x, eng::FxWorld::kGroundY + 0.003f, base.z), Vec3(0.f), burnt, Faded(burnt), 2.2f, 2.5f, 12.f);
}

// The tracer comes no nearer than this to the eye: closer, a line towards the camera would
// fill the picture.
constexpr float kTracerNearest = 4.f;

void Tracer(const game::ShotFx& shot, const Vec3& drawnMuzzle) {
    const float speed = glm::length(shot.velocity);
    if (speed <= 0.f) return;
    const Vec3 dir = shot.velocity / speed;
    // The player's starts a little out of his muzzle, so it does not fill the picture's corner.
    Vec3 from = drawnMuzzle + dir * (shot.player ? 0.35f : 0.f);
    Vec3 to = shot.end;
    if (const eng::Camera* cam = eng::Camera::main()) {
        const Vec3 eye = cam->transform().position(), ahead = cam->transform().forward();
        const float df = glm::dot(from - eye, ahead), dt = glm::dot(to - eye, ahead);
        if (dt < kTracerNearest && df > kTracerNearest) to = from + (to - from) * ((df - kTracerNearest) / (df - dt));
    }
    eng::FxTracer* t = W().AddTracer();
    if (t == nullptr) return;
    t->from = from;
    t->to = to;
    t->travel = glm::length(to - from) / speed;
    t->fade = shot.player ? 0.3f : 0.22f;
    t->width = shot.player ? 0.016f : 0.035f;
    t->colour = shot.player ? Color(1.f, 0.86f, 0.5f, 0.95f) : Color(1.f, 0.75f, 0.45f, 1.f);
}

void MuzzleFlash(const game::ShotFx& shot, const Vec3& dir) {
    const float k = shot.player ? 1.f : 2.4f;  // his is seen from across the street
    const Vec3 at = shot.muzzle;
    Put(FxLook::Glow, at + dir * 0.03f * k, Vec3(0.f), Color(1.f, 0.92f, 0.65f, 1.f), Color(1.f, 0.6f, 0.2f, 0.f), 0.2f * k,
        0.3f * k, 0.07f);
    for (int i = 1; i <= 3; ++i) {
        const float f = static_cast<float>(i);
        Put(FxLook::Glow, at + dir * (0.05f * f * k), dir * 2.f, Color(1.f, 0.7f, 0.3f, 0.9f), Color(1.f, 0.4f, 0.1f, 0.f),
            (0.14f - 0.03f * f) * k, (0.1f - 0.02f * f) * k, 0.06f);
    }
    for (int i = 0, n = W().Scaled(5); i < n; ++i) {
        if (FxParticle* p = Put(FxLook::Streak, at, W().InCone(dir, 0.35f) * W().Range(4.f, 8.f), Color(1.f, 0.8f, 0.4f, 1.f),
                                Color(1.f, 0.4f, 0.1f, 0.f), 0.01f * k, 0.006f * k, W().Range(0.06f, 0.14f))) {
            p->streak = 0.02f;
        }
    }
    Light(at, Color(1.f, 0.78f, 0.45f, 1.f), 2.5f, shot.player ? 2.f : 3.f, 0.09f);
    // Smoke from the barrel, drifting up and away.
    const Color smoke(0.8f, 0.78f, 0.74f, shot.player ? 0.22f : 0.4f);
    for (int i = 0, n = W().Scaled(4); i < n; ++i) {
        const Vec3 v = dir * W().Range(0.3f, 0.9f) + kUp * 0.25f + W().OnSphere() * 0.12f;
        if (FxParticle* p = Put(FxLook::Smoke, at + dir * 0.04f, v, smoke, Faded(smoke), 0.04f * k, W().Range(0.22f, 0.34f) * k,
                                W().Range(0.9f, 1.4f), 0.02f * static_cast<float>(i))) {
            p->drag = 1.6f;
            p->gravity = -0.35f;
        }
    }
}

void Casing(const game::ShotFx& shot, const Vec3& dir, const Vec3& right) {
    const Color brass(0.9f, 0.7f, 0.3f, 1.f);
    const Vec3 at = shot.muzzle - dir * 0.16f + right * 0.03f;
    const Vec3 v = right * W().Range(1.2f, 1.8f) + kUp * W().Range(1.4f, 2.f) - dir * 0.3f + W().OnSphere() * 0.2f;
    if (FxParticle* p = Put(FxLook::Chunk, at, v, brass, Color(0.7f, 0.5f, 0.2f, 0.f), 0.022f, 0.022f, 1.4f)) {
        p->gravity = 9.8f;
        p->bounces = true;
        p->spin = W().Range(18.f, 30.f);
    }
}

}  // namespace

namespace fx {

bool Shown() { return eng::Renderer::Active() != nullptr; }

void Emit(Burst burst, const Vec3& at, const Vec3& facing, float delay) {
    if (!Shown()) return;
    switch (burst) {
        case Burst::Blood: Blood(at, facing, delay); break;
        case Burst::Sparks: Sparks(at, facing, delay); break;
        case Burst::Glass: Glass(at, facing, delay); break;
        case Burst::Explosion: Explosion(at); break;
        case Burst::Dust: Dust(at, facing, delay); break;
    }
}

void Shot(const game::ShotFx& shot, const Vec3& gunRight, const Vec3& drawnMuzzle, uint8_t gunLayer) {
    if (!Shown()) return;
    const float speed = glm::length(shot.velocity);
    const Vec3 dir = speed > 0.f ? shot.velocity / speed : Vec3(0.f, 0.f, 1.f);
    g_layer = shot.player ? gunLayer : 0;
    MuzzleFlash(shot, dir);
    if (shot.player) Casing(shot, dir, gunRight);
    g_layer = 0;
    Tracer(shot, shot.player ? drawnMuzzle : shot.muzzle);
    if (!shot.player) return;
    W().Punch(0.9f, 1.f);
    W().GunKick(9.f, 0.045f);
    // The bullet's own impact shows blood, sparks and glass; scenery shows nothing of its
    // own, so the dust comes from here, when the bullet gets there.
    const float arrival = speed > 0.f ? glm::length(shot.end - shot.muzzle) / speed : 0.f;
    if (shot.strike == game::ShotStrike::Scenery) Emit(Burst::Dust, shot.end, -dir, arrival);
    if (shot.strike == game::ShotStrike::Head) Emit(Burst::Blood, shot.end, -dir, arrival);
}

}  // namespace fx

void FxBurst::Update() {
    if (!pending_) return;
    pending_ = false;
    fx::Emit(Kind, transform().position(), transform().forward());
}

void FxDirector::Awake() {
    W().Clear();
    game::GameState::Fired.Subscribe(*this, [this](const game::ShotFx& shot) { OnShot(shot); });
}

void FxDirector::OnShot(const game::ShotFx& shot) {
    const eng::Camera* cam = eng::Camera::main();
    // Where the player's gun is drawn: by the view-model camera, in a picture of its own.
    Vec3 drawn = shot.muzzle;
    Vec3 right = cam != nullptr ? cam->transform().right() : Vec3(1.f, 0.f, 0.f);
    uint8_t layer = 0;
    if (const ViewModelRig* rig = eng::FindObjectOfType<ViewModelRig>(); rig != nullptr && shot.player) {
        drawn = rig->DrawnPoint(shot.muzzle);
        right = rig->transform().right();
        layer = static_cast<uint8_t>(kViewModelLayer);
    }
    fx::Shot(shot, right, drawn, layer);
}

void FxDirector::LateUpdate() {
    if (!fx::Shown()) return;
    // Weak phones get half of every burst (the tracers, flashes and marks stay).
    W().density = eng::Graphics::Low() ? 0.5f : 1.f;
    W().Simulate(eng::Time::deltaTime, eng::Time::unscaledDeltaTime);
}

void FxDirector::OnDestroy() { W().Clear(); }

void BuildEffects(eng::Scene& s) {
    if (!fx::Shown()) return;
    s.CreateGameObject("Effects").AddComponent<FxDirector>();
}

}  // namespace content
