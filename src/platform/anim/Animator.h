#pragma once
// Plays named states. A state is a clip; when a clip that does not loop reaches its end the
// state moves on to its `next` state if it has one (a shot back to idle), otherwise it holds
// the last pose. Poses are applied in the animator's Update on scaled time. Switched off
// (SetEnabled(false)) the animator leaves the bones where they are, which is what lets a
// ragdoll take over.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/object/Component.h"

namespace eng {

class Transform;

class Animator final : public Component {
public:
    struct State {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;
        std::string next;
    };

    float speed = 1.f;

    // Scene set-up. The first state added is the default one.
    void AddState(std::string name, std::shared_ptr<const AnimationClip> clip, std::string next = "");
    bool HasState(std::string_view name) const;

    // Enters `name` from its start, applied from the next update. An unknown name logs a
    // warning and changes nothing.
    void Play(std::string_view name);
    const std::string& currentStateName() const { return current_; }
    bool IsInState(std::string_view name) const { return current_ == name; }
    // Seconds since the state was entered.
    float stateTime() const { return time_; }
    // 0 at the start of the clip, 1 at its end (keeps growing for a looping clip).
    float normalizedTime() const;

    // Samples the current state now and writes the pose (the update does this every frame).
    void ApplyPose();

    void Update() override;

private:
    const State* Find(std::string_view name) const;
    // The state entered last (the first of its name), by its place: no search by name.
    const State* Current() const;
    void Enter(const State& s);

    std::vector<State> states_;
    std::string current_;
    std::size_t currentIndex_ = SIZE_MAX;
    float time_ = 0.f;
    // Bone transforms of the current clip's tracks, looked up at the first pose of a state
    // (the bones may be built after the animator).
    std::vector<Transform*> bones_;
    bool bonesResolved_ = false;
};

}  // namespace eng
