#pragma once
// The player's own arm and gun, drawn by a camera of their own after the street (depth cleared,
// so the street never cuts into them), with a field of view of their own, and placed by the
// screen's shape: the gun stands in the lower right, seen three-quarters from the side so that
// barrel, cylinder, hammer and grip all read, its barrel's line on the screen running to where
// it aims; it keeps clear of the interface it must never cover (the magazine row, the reload
// button) and is not drawn at all while the menu, the end screen or the skin offer shows. Its recoil
// is drawn here too (the gun snaps up and back and settles). Only a viewer sees any of it: the
// game's arm, gun, muzzle and aim are the same objects as before, on the same physics layers,
// and are never moved.
#include <map>
#include <vector>

#include "content/Fighter.h"
#include "content/SceneParts.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/object/Ref.h"
#include "platform/ui/RectTransform.h"

namespace eng {
class Camera;
class Canvas;
class Graphic;
class IKChain;
class LineRenderer;
class Mesh;
class MeshRenderer;
class Scene;
}  // namespace eng

namespace content {

// The layer of the player's arm and gun: only the view-model camera draws it.
inline constexpr int kViewModelLayer = 9;

class ViewModelRig final : public eng::Component {
public:
    eng::Ref<eng::Camera> Main;
    // The frame the arm aims with (at the shoulder, looking at the aim point): the gun is held
    // still in it, so the drawn gun is placed from it.
    eng::Ref<eng::Transform> Aim;
    // The hand that holds the gun (in its place in the aim frame while the arm aims).
    eng::Ref<eng::Transform> Hand;
    // The arm's reach for the aim: while it is off, the arm is not aiming.
    eng::Ref<eng::IKChain> Arm;
    // What it draws (the gun's own parts first, `GunParts` of them), and the interface it keeps
    // clear of (their screen rectangles).
    std::vector<eng::Ref<eng::MeshRenderer>> Parts;
    int GunParts = 0;
    std::vector<eng::Ref<eng::Graphic>> KeepClear;
    // While any of these canvases shows (the menu, the end screen, the skin offer), the arm is
    // not drawn.
    std::vector<eng::Ref<eng::Canvas>> HiddenWith;
    // The laser sight, drawn from the drawn muzzle to the aim point on the screen.
    eng::Ref<eng::LineRenderer> Laser;
    // The arm's pieces, which follow its bones: placed again once the arm has reached for the
    // aim, so the drawn hand holds the drawn gun in every frame (they follow before the reach).
    std::vector<eng::Ref<FollowBone>> Pieces;

    // The view-model camera's vertical field of view on a portrait screen (wider than the
    // street's, as a gun held close to the eye is seen).
    static constexpr float kFieldOfView = 50.f;
    // Screen pixels between the arm and what it keeps clear of.
    static constexpr float kMargin = 6.f;

    void LateUpdate() override;

    // Where the drawn gun stands: the screen point (pixels) of its middle and its size (screen
    // pixels per metre there). `Preferred` is the place the screen's shape gives it; a fit
    // keeps it or, if it would cover the interface, takes the nearest one moved aside that
    // does not.
    struct Placement {
        eng::Vec2 gun{0.f};
        float pixelsPerMetre = 0.f;
    };
    Placement Preferred() const;
    Placement Toward(float t) const;  // 0: preferred .. 1: moved furthest aside
    // The camera's pose for a placement, without the recoil.
    struct Pose {
        eng::Vec3 position{0.f};
        eng::Quat rotation{1.f, 0.f, 0.f, 0.f};
    };
    bool PoseFor(const Placement& place, Pose& out) const;

    // The screen rectangles of the drawn parts for a pose (a part wholly off the screen has
    // none; the others are not cut at the screen's edge), and whether they all keep clear of
    // the interface.
    eng::Rect PartAt(const eng::MeshRenderer& part, const Pose& pose) const;
    std::vector<eng::Rect> PartsAt(const Pose& pose) const;
    bool ClearAt(const Pose& pose) const;
    // As drawn now (with the recoil): every part, and the gun's parts alone.
    std::vector<eng::Rect> DrawnParts() const { return PartsAt(drawn_); }
    std::vector<eng::Rect> DrawnGun() const;

    // Where a point of the drawn gun shows in the street's picture: a world point on the main
    // camera's ray through the point's place on the screen, as deep as the point really is.
    eng::Vec3 DrawnPoint(const eng::Vec3& world) const;

    // Fits the placement to the arm's pose and the screen now.
    void Fit();

private:
    float VerticalFov() const;
    void Apply(eng::Camera& cam);

    Pose pose_, drawn_;
    float push_ = 0.f;
    int heldFrames_ = 0;
    // Each drawn mesh's outermost points, found at its first use (the rig's meshes are shared
    // and live as long as the scene).
    mutable std::map<const eng::Mesh*, std::vector<eng::Vec3>> extremes_;
};

// The reload prompt floats up from the player's gun: from the screen point of his gun in the
// street, which the view-model camera draws elsewhere (the street's own picture of it is off
// the screen's edge). On the pop-ups' parent, this moves each prompt by what lies between that
// point and the drawn gun's, its letters in the safe area, and rises from there as it would
// have risen from the other.
class PromptAtDrawnGun final : public eng::Component {
public:
    eng::Ref<ViewModelRig> Rig;
    eng::Ref<eng::Transform> Gun;

    // The prompt's rise (the duel's own: 35 units over a second).
    static constexpr float kRise = 35.f;
    static constexpr float kRiseSeconds = 1.f;

    void Awake() override { moved_.reserve(8); }
    void LateUpdate() override;

private:
    // The prompts already moved, while they show.
    std::vector<eng::Ref<eng::GameObject>> moved_;
};

// Moves the player's arm and gun onto the view-model layer (a renderer on an object with a
// collider or a body goes to a child of its own, so no physics object changes layer), makes
// the camera and leaves the layer out of the main camera. Made only where a renderer draws.
ViewModelRig* BuildViewModel(eng::Scene& s, eng::Camera& main, const FighterRig& player, eng::Transform& aim, eng::IKChain* arm,
                             eng::LineRenderer* laser, const std::vector<eng::Canvas*>& hiddenWith,
                             const std::vector<eng::Graphic*>& keepClear);

}  // namespace content
