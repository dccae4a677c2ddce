// The level scene's shared assets, made once on first use: meshes, animation clips (their tracks
// named by bone paths joined from the shared bone names) and sounds.
#include "content/Assets.h"

#include <initializer_list>
#include <string>

#include "base/SceneNames.h"
#include "content/SoundSynth.h"
#include "platform/anim/AnimationClip.h"
#include "platform/audio/AudioClip.h"
#include "platform/render/Mesh.h"

namespace content {

namespace {

using eng::BoneTrack;
using eng::EulerDegrees;
using eng::TransformKey;
using eng::Vec3;

// A bone's path from the fighter's root, as an animation track names it.
std::string Path(std::initializer_list<const char*> bonesFromHips) {
    std::string path;
    for (const char* bone : bonesFromHips) {
        // The slash goes in only once something stands before it, so Path({kHips, kSpine}) gives
        // "Hips/Spine_02" with no slash at either end, and a single bone gives its bare name.
        if (!path.empty()) path += '/';
        path += bone;
    }
    return path;
}

// Angles are in degrees; y and z may be left out for a turn about x alone. Time and rotation are
// set, and the key's other parts keep their defaults.
TransformKey Rot(float t, float x, float y = 0.f, float z = 0.f) {
    TransformKey k;
    k.time = t;
    k.rotation = EulerDegrees(x, y, z);
    return k;
}

TransformKey Scale(float t, float s) {
    TransformKey k;
    k.time = t;
    k.scale = Vec3(s);
    return k;
}

BoneTrack Track(const std::string& path, std::vector<TransformKey> keys) { return BoneTrack{path, std::move(keys)}; }

// Arm raised along the view with the hand turned back level, so the gun points ahead.
constexpr float kAimShoulder = -90.f;
// The hand's turn is the shoulder's with the sign changed: -90 + 90 = 0 along the arm, as long as
// the elbow between them adds none. Change one and the other must follow. Recoil breaks the
// balance on purpose: at 0.05 s the shoulder is at -106 and the hand at 80, which leaves the gun
// tipped by 26 degrees.
constexpr float kAimHand = 90.f;

}  // namespace

const Meshes& SharedMeshes() {
    // The lambda runs on the first call alone, and the language makes that safe even when two
    // threads arrive together. Later calls return the same object, so callers may keep the
    // reference.
    static const Meshes meshes = [] {
        Meshes m;
        m.box = eng::Mesh::UnitBox();
        m.sphere = eng::Mesh::UnitSphere();
        m.capsule = eng::Mesh::UnitCapsule();
        m.cylinder = eng::Mesh::UnitCylinder();
        m.cone = eng::Mesh::UnitCone();
        m.groundPlane = eng::Mesh::Plane(60.f, 60.f);
        return m;
    }();
    return meshes;
}

const FighterClips& SharedFighterClips() {
    static const FighterClips clips = [] {
        namespace b = game::bones;
        // A path spells out the whole chain of parents, so these lists must match how the skeleton
        // is nested. The elbow stands in handR's path for that reason, though no clip here turns
        // it.
        const std::string hips = Path({b::kHips});
        const std::string spine = Path({b::kHips, b::kSpine});
        const std::string shoulderL = Path({b::kHips, b::kSpine, b::kShoulderL});
        const std::string shoulderR = Path({b::kHips, b::kSpine, b::kShoulderR});
        const std::string handR = Path({b::kHips, b::kSpine, b::kShoulderR, b::kElbowR, b::kHandR});
        FighterClips c;
        c.idle = eng::AnimationClip::Make(
            "Idle", 2.f, true,
            {Track(shoulderR, {Rot(0.f, 0.f, 0.f, 6.f)}), Track(handR, {Rot(0.f, 0.f)}),
             Track(shoulderL, {Rot(0.f, 0.f, 0.f, -6.f)}), Track(spine, {Rot(0.f, 0.f), Rot(1.f, 2.f), Rot(2.f, 0.f)})});
        // The right arm starts in Idle's pose (6 degrees about z) and ends in the one Aim holds:
        // shoulder -90, hand 90, spine -8 about y. Keep both ends equal to their neighbours, or
        // the arm jumps where the clips meet.
        c.draw = eng::AnimationClip::Make(
            "Draw", 0.3f, false,
            {Track(shoulderR, {Rot(0.f, 0.f, 0.f, 6.f), Rot(0.3f, kAimShoulder)}),
             Track(handR, {Rot(0.f, 0.f), Rot(0.3f, kAimHand)}), Track(spine, {Rot(0.f, 0.f), Rot(0.3f, 0.f, -8.f)})});
        // Single keys hold the pose still. Shoot begins and ends on these same values, so a shot
        // returns to the aim without a jump.
        c.aim = eng::AnimationClip::Make("Aim", 1.f, true,
                                         {Track(shoulderR, {Rot(0.f, kAimShoulder)}), Track(handR, {Rot(0.f, kAimHand)}),
                                          Track(spine, {Rot(0.f, 0.f, -8.f)})});
        // Recoil: the gun kicks up and settles.
        c.shoot = eng::AnimationClip::Make(
            "Shoot", 0.2f, false,
            {Track(shoulderR, {Rot(0.f, kAimShoulder), Rot(0.05f, kAimShoulder - 16.f), Rot(0.2f, kAimShoulder)}),
             Track(handR, {Rot(0.f, kAimHand), Rot(0.05f, kAimHand - 10.f), Rot(0.2f, kAimHand)}),
             Track(spine, {Rot(0.f, 0.f, -8.f), Rot(0.05f, -4.f, -8.f), Rot(0.2f, 0.f, -8.f)})});
        // Hands up.
        c.disarmed = eng::AnimationClip::Make(
            "Disarmed", 0.35f, false,
            {Track(shoulderR, {Rot(0.f, kAimShoulder), Rot(0.35f, -165.f, 0.f, -15.f)}),
             Track(shoulderL, {Rot(0.f, 0.f), Rot(0.35f, -165.f, 0.f, 15.f)}),
             Track(handR, {Rot(0.f, kAimHand), Rot(0.35f, 0.f)}), Track(spine, {Rot(0.f, 0.f, -8.f), Rot(0.35f, -6.f)})});
        // The spine hangs from the hips, so the two turns add up: the upper body ends 35 degrees
        // over, 10 from the hips and 25 from the spine.
        c.death = eng::AnimationClip::Make(
            "Death", 0.5f, false,
            {Track(spine, {Rot(0.f, 0.f), Rot(0.5f, -25.f)}), Track(hips, {Rot(0.f, 0.f), Rot(0.5f, -10.f)})});
        return c;
    }();
    return clips;
}

const InterfaceClips& SharedInterfaceClips() {
    static const InterfaceClips clips = [] {
        InterfaceClips c;
        // Grows past full size to 1.12 at 0.18 s, then settles at 1, the scale from which Hide
        // starts.
        c.show = eng::AnimationClip::Make("Show", 0.25f, false,
                                          {Track("", {Scale(0.f, 0.f), Scale(0.18f, 1.12f), Scale(0.25f, 1.f)})});
        // Scaled to nothing, the button can no longer be pressed.
        c.hide = eng::AnimationClip::Make("Hide", 0.15f, false, {Track("", {Scale(0.f, 1.f), Scale(0.15f, 0.f)})});
        // The first and last keys are both 1, so the repeat shows no seam.
        c.pulse =
            eng::AnimationClip::Make("Pulse", 1.f, true, {Track("", {Scale(0.f, 1.f), Scale(0.5f, 1.12f), Scale(1.f, 1.f)})});
        return c;
    }();
    return clips;
}

const SoundClips& SharedSounds() {
    static const SoundClips sounds = [] {
        SoundClips s;
        s.gunShot = eng::AudioClip::Create("GunShot", SynthGunShot(), kSampleRate);
        s.metalHit = eng::AudioClip::Create("MetalHit", SynthMetalHit(), kSampleRate);
        s.headshot = eng::AudioClip::Create("Headshot", SynthHeadshot(), kSampleRate);
        s.explode = eng::AudioClip::Create("Explode", SynthExplosion(), kSampleRate);
        s.reload = eng::AudioClip::Create("Reload", SynthReload(), kSampleRate);
        s.spin = eng::AudioClip::Create("Spin", SynthSpin(), kSampleRate);
        s.refused = eng::AudioClip::Create("Refused", SynthRefused(), kSampleRate);
        // The index goes into both the name and the synthesis, giving GlassBreak0 to GlassBreak2.
        // The count must agree with the three variants that the header promises.
        for (int i = 0; i < 3; ++i) {
            s.glassBreak.push_back(eng::AudioClip::Create("GlassBreak" + std::to_string(i), SynthGlassBreak(i), kSampleRate));
        }
        return s;
    }();
    return sounds;
}

}  // namespace content
