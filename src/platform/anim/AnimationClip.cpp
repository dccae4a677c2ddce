/*
 * Reads a bone's position, rotation or scale out of keyframes at a given time. Make puts each
 * track's keys in time order, and the three samplers share one search that depends on that order,
 * so keys edited afterwards must stay sorted.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>

namespace eng {

namespace {

template <class T, class Get, class Mix>
std::optional<T> Sample(const std::vector<TransformKey>& keys, float t, Get get, Mix mix) {
    const TransformKey* before = nullptr;
    const TransformKey* after = nullptr;
    for (const auto& k : keys) {
        // A key that leaves this channel unset is passed over, so a rotation-only key does not
        // interrupt the position curve around it.
        if (!get(k)) continue;
        if (k.time <= t) before = &k;
        // A key exactly at `t` becomes both neighbours and ends the search. Of two keys with the
        // same time, the first therefore answers at that moment and the second just after it.
        if (k.time >= t) {
            after = &k;
            break;
        }
    }
    if (before == nullptr && after == nullptr) return std::nullopt;
    if (before == nullptr) return *get(*after);
    if (after == nullptr || after == before || after->time <= before->time) return *get(*before);
    // Keys at 1 and 3 sampled at 1.5 give u = 0.25. The check above keeps the divisor positive.
    const float u = (t - before->time) / (after->time - before->time);
    return mix(*get(*before), *get(*after), u);
}

}  // namespace

std::optional<Vec3> BoneTrack::SamplePosition(float t) const {
    return Sample<Vec3>(
        keys, t, [](const TransformKey& k) { return k.position; },
        [](const Vec3& a, const Vec3& b, float u) { return Lerp(a, b, u); });
}

std::optional<Quat> BoneTrack::SampleRotation(float t) const {
    return Sample<Quat>(
        keys, t, [](const TransformKey& k) { return k.rotation; },
        [](const Quat& a, const Quat& b, float u) { return glm::slerp(a, b, u); });
}

std::optional<Vec3> BoneTrack::SampleScale(float t) const {
    return Sample<Vec3>(
        keys, t, [](const TransformKey& k) { return k.scale; },
        [](const Vec3& a, const Vec3& b, float u) { return Lerp(a, b, u); });
}

std::shared_ptr<AnimationClip> AnimationClip::Make(std::string name, float length, bool loop, std::vector<BoneTrack> tracks) {
    auto c = std::make_shared<AnimationClip>();
    c->name = std::move(name);
    c->length = length;
    c->loop = loop;
    for (auto& tr : tracks) {
        // Stable, because keys with equal times form a jump whose direction is their given order.
        std::stable_sort(tr.keys.begin(), tr.keys.end(),
                         [](const TransformKey& a, const TransformKey& b) { return a.time < b.time; });
    }
    c->tracks = std::move(tracks);
    return c;
}

}  // namespace eng
