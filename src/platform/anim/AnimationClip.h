#pragma once
// Keyframed local transforms of bones. A track names its bone by child path from the animated
// object ("" is the object itself, "Arm/Hand" a grandchild) and animates any of position,
// rotation and scale; between keys values are interpolated (slerp for rotations), before the
// first and after the last key they hold.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace eng {

struct TransformKey {
    float time = 0.f;
    std::optional<Vec3> position;
    std::optional<Quat> rotation;
    std::optional<Vec3> scale;
};

struct BoneTrack {
    std::string path;
    std::vector<TransformKey> keys;  // sorted by time

    // The interpolated channel at `t`, or nothing if no key sets it.
    std::optional<Vec3> SamplePosition(float t) const;
    std::optional<Quat> SampleRotation(float t) const;
    std::optional<Vec3> SampleScale(float t) const;
};

struct AnimationClip {
    std::string name;
    float length = 0.f;  // seconds
    bool loop = false;
    std::vector<BoneTrack> tracks;

    static std::shared_ptr<AnimationClip> Make(std::string name, float length, bool loop, std::vector<BoneTrack> tracks);
};

}  // namespace eng
