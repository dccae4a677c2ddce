#include "platform/anim/IKChain.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// The shortest rotation taking direction `from` onto direction `to` (both non-zero).
Quat FromToRotation(Vec3 from, Vec3 to) {
    from = glm::normalize(from);
    to = glm::normalize(to);
    const float d = glm::dot(from, to);
    if (d >= 1.f - 1e-6f) return Quat(1.f, 0.f, 0.f, 0.f);
    if (d <= -1.f + 1e-6f) {
        // Opposite: any axis at right angles will do.
        Vec3 axis = glm::cross(Vec3(1, 0, 0), from);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(Vec3(0, 1, 0), from);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    return Quat(from, to);
}

}  // namespace

void IKChain::LateUpdate() { Solve(); }

float IKChain::Error() const {
    Transform* target = Target.get();
    if (Bones.empty() || target == nullptr) return -1.f;
    Transform* tip = Bones.back().get();
    if (tip == nullptr) return -1.f;
    return glm::length(target->position() - tip->position());
}

float IKChain::Solve() {
    Transform* target = Target.get();
    const int count = static_cast<int>(Bones.size());
    if (target == nullptr || count < 2) return -1.f;
    for (const auto& b : Bones) {
        if (b.get() == nullptr) return -1.f;
    }
    Transform* tip = Bones.back().get();
    const Vec3 goal = target->position();
    const float weight = std::clamp(Weight, 0.f, 1.f);
    const Quat identity(1.f, 0.f, 0.f, 0.f);

    if (count == 3) {
        SolveTwoBone(goal, weight);
    } else {
        float error = glm::length(goal - tip->position());
        for (int pass = 0; pass < std::max(Iterations, 0) && error > Tolerance; ++pass) {
            // From the bone next to the tip back to the root.
            for (int i = count - 2; i >= 0; --i) {
                Transform* bone = Bones[i].get();
                const Vec3 pivot = bone->position();
                const Vec3 toTip = tip->position() - pivot;
                const Vec3 toGoal = goal - pivot;
                if (glm::dot(toTip, toTip) < 1e-10f || glm::dot(toGoal, toGoal) < 1e-10f) continue;
                Quat turn = FromToRotation(toTip, toGoal);
                if (weight < 1.f) turn = glm::slerp(identity, turn, weight);
                bone->SetRotation(glm::normalize(turn * bone->rotation()));
            }
            error = glm::length(goal - tip->position());
        }
    }
    if (MatchTargetRotation) tip->SetRotation(target->rotation());
    return glm::length(goal - tip->position());
}

// Exact for an upper bone, a lower bone and the tip: open or close the middle joint until the
// root-to-tip distance is the root-to-goal distance (law of cosines), then swing the root.
void IKChain::SolveTwoBone(const Vec3& goal, float weight) {
    Transform* root = Bones[0].get();
    Transform* mid = Bones[1].get();
    Transform* tip = Bones[2].get();
    const Vec3 a = root->position();
    const Vec3 b = mid->position();
    const Vec3 c = tip->position();
    const float lab = glm::length(b - a);
    const float lcb = glm::length(c - b);
    if (lab < 1e-6f || lcb < 1e-6f) return;

    const float eps = 1e-4f;
    const float lat = std::clamp(glm::length(goal - a), std::abs(lab - lcb) + eps, lab + lcb - eps);
    const float now = std::acos(std::clamp(glm::dot(glm::normalize(a - b), glm::normalize(c - b)), -1.f, 1.f));
    const float want = std::acos(std::clamp((lab * lab + lcb * lcb - lat * lat) / (2.f * lab * lcb), -1.f, 1.f));

    // The plane of the bend: the current one, or for a straight arm one that holds the hint.
    Vec3 normal = glm::cross(a - b, c - b);
    if (glm::dot(normal, normal) < 1e-10f) {
        normal = glm::cross(c - a, BendHint);
        if (glm::dot(normal, normal) < 1e-10f) normal = glm::cross(c - a, Vec3(1, 0, 0));
        if (glm::dot(normal, normal) < 1e-10f) normal = glm::cross(c - a, Vec3(0, 0, 1));
        normal = -normal;
    }
    normal = glm::normalize(normal);
    mid->SetRotation(glm::normalize(glm::angleAxis((want - now) * weight, normal) * mid->rotation()));

    const Vec3 toTip = tip->position() - a;
    const Vec3 toGoal = goal - a;
    if (glm::dot(toTip, toTip) < 1e-10f || glm::dot(toGoal, toGoal) < 1e-10f) return;
    Quat swing = FromToRotation(toTip, toGoal);
    if (weight < 1.f) swing = glm::slerp(Quat(1.f, 0.f, 0.f, 0.f), swing, weight);
    root->SetRotation(glm::normalize(swing * root->rotation()));
}

}  // namespace eng
