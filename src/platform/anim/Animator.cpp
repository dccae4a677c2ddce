/*
 * Runs a clock through the current state's clip and writes the sampled pose to the bones. Play and
 * the automatic move to a next state both go through Enter, which restarts the clock and drops the
 * bone lookup. The following ApplyPose finds the bones again.
 */
#include "platform/anim/Animator.h"

#include <cmath>

#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/time/Time.h"

namespace eng {

void Animator::AddState(std::string name, std::shared_ptr<const AnimationClip> clip, std::string next) {
    states_.push_back({std::move(name), std::move(clip), std::move(next)});
    if (current_.empty()) Enter(states_.front());
}

bool Animator::HasState(std::string_view name) const { return Find(name) != nullptr; }

const Animator::State* Animator::Find(std::string_view name) const {
    for (const auto& s : states_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

const Animator::State* Animator::Current() const { return currentIndex_ < states_.size() ? &states_[currentIndex_] : nullptr; }

void Animator::Enter(const State& s) {
    // `s` must be an element of states_, since its place is worked out from its address. The index
    // stays good when AddState makes the vector grow, where a stored pointer would dangle.
    currentIndex_ = static_cast<std::size_t>(&s - states_.data());
    current_ = s.name;
    time_ = 0.f;
    bones_.clear();
    bonesResolved_ = false;
}

void Animator::Play(std::string_view name) {
    const State* s = Find(name);
    if (s == nullptr) {
        Log::Warning("Animator.Play: State could not be found: " + std::string(name));
        return;
    }
    Enter(*s);
}

float Animator::normalizedTime() const {
    const State* s = Current();
    // With no state, no clip or a clip of no length the answer is 1, so code waiting for the end
    // is not held up.
    if (s == nullptr || !s->clip || s->clip->length <= 0.f) return 1.f;
    return time_ / s->clip->length;
}

void Animator::ApplyPose() {
    const State* s = Current();
    if (s == nullptr || !s->clip) return;
    const AnimationClip& clip = *s->clip;
    if (!bonesResolved_) {
        // Bones that were not found are stored as null too, which keeps bones_[i] in step with
        // tracks[i].
        for (const auto& track : clip.tracks) bones_.push_back(track.path.empty() ? &transform() : transform().Find(track.path));
        bonesResolved_ = true;
    }
    float t = time_;
    // At time 5 a looping clip of 2 seconds is sampled at 1, while a one-shot stays at 2, its last
    // pose.
    if (clip.length > 0.f) t = clip.loop ? std::fmod(time_, clip.length) : std::min(time_, clip.length);
    for (std::size_t i = 0; i < clip.tracks.size() && i < bones_.size(); ++i) {
        Transform* bone = bones_[i];
        if (bone == nullptr) continue;  // a path the model does not have
        const BoneTrack& tr = clip.tracks[i];
        if (auto p = tr.SamplePosition(t)) bone->SetLocalPosition(*p);
        if (auto r = tr.SampleRotation(t)) bone->SetLocalRotation(*r);
        if (auto sc = tr.SampleScale(t)) bone->SetLocalScale(*sc);
    }
}

void Animator::Update() {
    const State* s = Current();
    if (s == nullptr) return;
    time_ += Time::deltaTime * speed;
    ApplyPose();
    // A finished one-shot moves on after its last pose was shown.
    if (s->clip && !s->clip->loop && !s->next.empty() && time_ >= s->clip->length) {
        // The next state starts at 0, so time past the end is dropped, and its first pose is
        // written by the next update. If `next` names no state, the last pose simply holds.
        if (const State* n = Find(s->next)) Enter(*n);
    }
}

}  // namespace eng
