#pragma once
// Inverse kinematics for a chain of bones (for example upper arm -> forearm -> hand): after the
// animation of the frame, the bones are turned so that the last one reaches for the target.
// Three bones are solved exactly (two segments); longer chains by cyclic coordinate descent, a few
// passes per frame. No allocation while solving. While
// switched off (SetEnabled(false)) the chain keeps whatever the animation gave it.
#include <vector>

#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/object/Ref.h"
#include "platform/object/Transform.h"

namespace eng {

class IKChain final : public Component {
public:
    IKChain() = default;

    // From the root of the chain to its tip; the tip is the end that reaches for the target.
    // Each bone must be a descendant of the previous one. Set up with the scene.
    std::vector<Ref<Transform>> Bones;
    // What the tip reaches for; nothing happens without one.
    Ref<Transform> Target;
    // Passes over the chain per frame.
    int Iterations = 4;
    // Close enough, in world units: the solver stops early within this distance.
    float Tolerance = 0.001f;
    // 0..1: how much of each correction is applied (1 = the full turn).
    float Weight = 1.f;
    // For a straight three-bone chain: the side towards which the middle joint bends.
    Vec3 BendHint{0.f, -1.f, 0.f};
    // Also give the tip the target's world rotation (the gun then points where the target looks).
    bool MatchTargetRotation = false;

    void LateUpdate() override;

    // One solve now; returns the remaining distance between tip and target (or -1 when the chain
    // is not usable: fewer than two bones, a missing bone or no target).
    float Solve();

    // The distance between tip and target as things are.
    float Error() const;

private:
    void SolveTwoBone(const Vec3& goal, float weight);
};

}  // namespace eng
