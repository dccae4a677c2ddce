// The level's world: the street and the town around it, the duel's camera, the sound and the
// post-processing; and the helpers every part of the level scene builds with.
#include <memory>

#include "base/SceneNames.h"
#include "content/LevelParts.h"
#include "fighters/AudioMgr.h"
#include "fighters/CameraShake.h"
#include "fighters/PPSEffects.h"
#include "fighters/PerfectFOV.h"
#include "platform/audio/AudioSource.h"
#include "platform/camera/Camera.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Volume.h"
#include "platform/scene/Scene.h"

namespace content {

namespace {

// The camera a little behind the player's head, looking down the street at the enemy.
const Vec3 kCameraAt{0.12f, 1.78f, -0.9f};
const Vec3 kCameraLooksAt{0.f, 1.15f, 10.f};
constexpr float kFieldOfView = 30.f;

eng::MeshRenderer& Solid(eng::Scene& s, const std::string& name, Transform* parent, Vec3 local, Vec3 size, Color colour) {
    GameObject& go = Child(s, name, parent, local);
    go.transform().SetLocalScale(size);
    return go.AddComponent<eng::MeshRenderer>(SharedMeshes().box, eng::Material{colour});
}

}  // namespace

GameObject& Child(eng::Scene& s, const std::string& name, Transform* parent, Vec3 local) {
    GameObject& go = s.CreateGameObject(name, parent);
    go.transform().SetLocalPosition(local);
    return go;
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

void BuildAudio(eng::Scene& s) {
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
}

// The greyscale picture of the slow-motion aim (off until then) and the red flash of a hit on the player.
game::PPSEffects& BuildPostProcessing(eng::Scene& s) {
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
    return pps;
}

eng::Camera& BuildCamera(eng::Scene& s) {
    GameObject& go = s.CreateGameObject("Main Camera");
    go.SetTag(game::tags::kMainCamera);
    go.transform().SetPosition(kCameraAt);
    go.transform().LookAt(kCameraLooksAt);
    auto& camera = go.AddComponent<eng::Camera>();
    camera.fieldOfView = kFieldOfView;
    camera.nearClipPlane = 0.1f;
    camera.backgroundColor = Color(0.55f, 0.72f, 0.9f, 1.f);
    camera.cullingMask = ~(1u << game::layers::kRewardPreview);
    go.AddComponent<game::CameraShake>();
    auto& fov = go.AddComponent<game::PerfectFOV>();
    fov.targetAspectRatio = 9.f / 16.f;
    fov.targetVerticalFieldOfView = kFieldOfView;
    return camera;
}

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

}  // namespace content
