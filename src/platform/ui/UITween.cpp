/*
 * Wraps single properties of interface objects as tweens, each handing Tween the target, a getter,
 * a setter, the end value and the duration. The lambdas hold a raw pointer to the target, which is
 * also passed first as the owner the tween is bound to, so the two must stay the same object.
 */
#include "platform/ui/UITween.h"

#include "platform/object/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"

namespace eng {

TweenHandle TweenFillAmount(Image& image, float to, float duration) {
    Image* p = &image;
    return Tween::Float(
        p, [p] { return p->fillAmount(); }, [p](float v) { p->SetFillAmount(v); }, to, duration);
}

TweenHandle TweenScale(Transform& t, Vec3 to, float duration) {
    Transform* p = &t;
    return Tween::Vector(
        p, [p] { return p->localScale(); }, [p](Vec3 v) { p->SetLocalScale(v); }, to, duration);
}

TweenHandle TweenScale(Transform& t, float to, float duration) { return TweenScale(t, Vec3(to), duration); }

// The setter writes all three components, so it overwrites what a single-axis move on the same
// Transform has set.
TweenHandle TweenLocalMove(Transform& t, Vec3 to, float duration) {
    Transform* p = &t;
    return Tween::Vector(
        p, [p] { return p->localPosition(); }, [p](Vec3 v) { p->SetLocalPosition(v); }, to, duration);
}

TweenHandle TweenLocalMoveX(Transform& t, float to, float duration) {
    Transform* p = &t;
    return Tween::Float(
        p, [p] { return p->localPosition().x; },
        [p](float v) {
            // The position is read afresh at each step and only x replaced, which lets an x and a
            // y tween run together.
            Vec3 l = p->localPosition();
            l.x = v;
            p->SetLocalPosition(l);
        },
        to, duration);
}

TweenHandle TweenLocalMoveY(Transform& t, float to, float duration) {
    Transform* p = &t;
    return Tween::Float(
        p, [p] { return p->localPosition().y; },
        [p](float v) {
            Vec3 l = p->localPosition();
            l.y = v;
            p->SetLocalPosition(l);
        },
        to, duration);
}

TweenHandle TweenFade(Graphic& graphic, float toAlpha, float duration) {
    Graphic* p = &graphic;
    return Tween::Float(
        p, [p] { return p->color.a; }, [p](float v) { p->color.a = v; }, toAlpha, duration);
}

TweenHandle TweenFade(CanvasGroup& group, float toAlpha, float duration) {
    CanvasGroup* p = &group;
    return Tween::Float(
        p, [p] { return p->alpha; }, [p](float v) { p->alpha = v; }, toAlpha, duration);
}

// Alpha is written too, so a fade running on the same graphic competes with this one.
TweenHandle TweenColor(Graphic& graphic, Color to, float duration) {
    Graphic* p = &graphic;
    return Tween::Colour(
        p, [p] { return p->color; }, [p](Color v) { p->color = v; }, to, duration);
}

}  // namespace eng
