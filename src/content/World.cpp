// The level's world: the street and the town around it, the duel's camera, the sound and the
// post-processing; and the helpers every part of the level scene builds with.
#include <memory>

#include "account/AccountMgr.h"
#include "base/SceneNames.h"
#include "content/LevelParts.h"
#include "content/Noise.h"
#include "content/Street.h"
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
#include "platform/window/Window.h"

namespace content {

namespace {

// The camera a little behind the player's head, looking down the street at the enemy.
const Vec3 kCameraAt{0.12f, 1.78f, -0.9f};
// The aim point lies 10.9 ahead of the camera and 0.63 below it, which tilts the view down by a
// little over 3 degrees.
const Vec3 kCameraLooksAt{0.f, 1.15f, 10.f};
constexpr float kFieldOfView = 30.f;

}  // namespace

GameObject& Child(eng::Scene& s, const std::string& name, Transform* parent, Vec3 local) {
    GameObject& go = s.CreateGameObject(name, parent);
    go.transform().SetLocalPosition(local);
    return go;
}

// Sets up a short burst and returns it, so that the caller can tune it further.
eng::ParticleSystem& Effect(GameObject& go, Color colour, int burst, float lifetime, float speedMin, float speedMax,
                            float sizeMin, float sizeMax, float gravity) {
    auto& fx = go.AddComponent<eng::ParticleSystem>();
    // Nothing is emitted when the scene starts; the effect has to be played explicitly.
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
    sounds.Refused = clips.refused;
    sounds.GlassBreak = clips.glassBreak;
}

// The greyscale picture of the slow-motion aim (off until then) and the red flash of a hit on the player.
game::PPSEffects& BuildPostProcessing(eng::Scene& s) {
    GameObject& post = s.CreateGameObject("PostProcessing");
    auto& volume = post.AddComponent<eng::Volume>();
    // The profile has to exist before the overrides below can be added to it.
    volume.profile = std::make_shared<eng::VolumeProfile>();
    auto& grey = volume.profile->Add<eng::ColorCurves>();
    // Both ends of the curve are 0, so every hue gets the same saturation value and none keeps its
    // colour.
    grey.hueVsSat.keys = {Vec2(0.f, 0.f), Vec2(1.f, 0.f)};
    // Narrows the contrast a little: black rises to 0.04 and white falls to 0.96.
    grey.master.keys = {Vec2(0.f, 0.04f), Vec2(1.f, 0.96f)};
    // Switches off the curves alone; the volume and the colour adjustments added next are left as
    // they are.
    grey.active = false;
    volume.profile->Add<eng::ColorAdjustments>();
    auto& pps = post.AddComponent<game::PPSEffects>();
    pps.RedColor = Color(1.f, 0.35f, 0.35f, 1.f);
    return pps;
}

eng::Camera& BuildCamera(eng::Scene& s) {
    GameObject& go = s.CreateGameObject("Main Camera");
    // GameMgr::Awake logs an error if its MainCamera lacks this tag.
    go.SetTag(game::tags::kMainCamera);
    go.transform().SetPosition(kCameraAt);
    // Needs the position set first, since the direction is taken from there to the target.
    go.transform().LookAt(kCameraLooksAt);
    auto& camera = go.AddComponent<eng::Camera>();
    camera.fieldOfView = kFieldOfView;
    camera.nearClipPlane = 0.1f;
    camera.backgroundColor = Color(0.55f, 0.72f, 0.9f, 1.f);
    // Draws every layer except the reward preview's, whose bit is cleared from a full mask.
    camera.cullingMask = ~(1u << game::layers::kRewardPreview);
    go.AddComponent<game::CameraShake>();
    auto& fov = go.AddComponent<game::PerfectFOV>();
    fov.targetAspectRatio = 9.f / 16.f;
    // The same constant as the camera's own field of view; change both together.
    fov.targetVerticalFieldOfView = kFieldOfView;
    return camera;
}

void BuildWorld(eng::Scene& s) {
    GameObject& ground = s.CreateGameObject("Ground");
    ground.AddComponent<eng::BoxCollider>(Vec3(60.f, 0.2f, 80.f), Vec3(0.f, -0.1f, 10.f));
    // The town is only looked at: without a window there is nobody to see it.
    if (!eng::Window::IsOpen()) return;
    GameObject& town = s.CreateGameObject("Town");
    BuildStreet(s, town.transform());
    town.AddComponent<StreetDressing>();
}

// Each level dresses the street in its own way, from its own number (read, never drawn).
void StreetDressing::Awake() {
    const auto level = static_cast<uint32_t>(game::AccountMgr::AccountData.Level);
    BuildStreetProps(gameObject().scene(), transform(), noise::Hash(level, 0x5eedu, 0x57ee7u));
}

}  // namespace content
