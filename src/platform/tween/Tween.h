#pragma once
// Value animations. A tween reads its start value when it starts (after its delay), writes the
// eased value on every frame and the exact end value at the end, then runs its completion
// action and is discarded. It runs on scaled time unless told otherwise, and is dropped when
// its target object is destroyed. Tweens begin advancing in the frame after they are made.
//
//   Tween::Float(img, [img] { return img->fillAmount; }, [img](float v) { img->fillAmount = v; }, 1.f, 0.25f)
//       .SetDelay(0.5f).OnComplete([] { ... });
#include <cstdint>

#include "platform/math/Math.h"
#include "platform/registry/Object.h"
#include "platform/tween/Ease.h"
#include "platform/util/SmallFunction.h"

namespace eng {

enum class TweenKind : uint8_t { Float, Int, Vector, Color };

class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(TweenKind kind, uint32_t index, uint32_t generation) : kind_(kind), index_(index), generation_(generation) {}

    TweenHandle& SetDelay(float seconds);
    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetUnscaled(bool unscaled = true);
    TweenHandle& OnUpdate(SmallFunction<void()> fn);
    TweenHandle& OnComplete(SmallFunction<void()> fn);

    // Stops the tween where it is; with complete, jumps to the end value and runs the completion.
    void Kill(bool complete = false);
    bool IsActive() const;
    explicit operator bool() const { return index_ != 0; }

private:
    TweenKind kind_ = TweenKind::Float;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

namespace Tween {

TweenHandle Float(Object* target, SmallFunction<float()> getter, SmallFunction<void(float)> setter, float to, float duration);
TweenHandle Int(Object* target, SmallFunction<int()> getter, SmallFunction<void(int)> setter, int to, float duration);
TweenHandle Vector(Object* target, SmallFunction<Vec3()> getter, SmallFunction<void(Vec3)> setter, Vec3 to, float duration);
TweenHandle Colour(Object* target, SmallFunction<Color()> getter, SmallFunction<void(Color)> setter, Color to, float duration);

// Kills every tween of a target (none of their completions run).
void KillAll(Object* target);
std::size_t ActiveCount();

// The frame's tween step.
void Advance(float scaledDelta, float unscaledDelta);
void Clear();

}  // namespace Tween

}  // namespace eng
