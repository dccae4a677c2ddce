#pragma once
// Tweens of the interface's values, built on eng::Tween (scaled time, out-quad unless set).
// Each is bound to the component it changes and dies with it. Fades change only alpha.
#include "platform/math/Math.h"
#include "platform/tween/Tween.h"

namespace eng {

class Image;
class Text;
class Graphic;
class CanvasGroup;
class Transform;

TweenHandle TweenFillAmount(Image& image, float to, float duration);
TweenHandle TweenScale(Transform& t, Vec3 to, float duration);
TweenHandle TweenScale(Transform& t, float to, float duration);
TweenHandle TweenLocalMove(Transform& t, Vec3 to, float duration);
// One axis of the local position; the other two stay whatever they are meanwhile.
TweenHandle TweenLocalMoveX(Transform& t, float to, float duration);
TweenHandle TweenLocalMoveY(Transform& t, float to, float duration);
TweenHandle TweenFade(Graphic& graphic, float toAlpha, float duration);
TweenHandle TweenFade(CanvasGroup& group, float toAlpha, float duration);
TweenHandle TweenColor(Graphic& graphic, Color to, float duration);

}  // namespace eng
