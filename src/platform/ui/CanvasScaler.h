#pragma once
// Scales a screen-overlay canvas to the screen. The interface is laid out at a reference
// resolution; the scaler gives the canvas's root a scale factor and a size of screen / factor
// in those reference units, so the layout keeps its proportions on any screen, and lays out
// the canvas again (anchors, the safe area) whenever the screen's size or safe area changes.
//
//   MatchWidthOrHeight: factor = e^lerp(ln(w / refW), ln(h / refH), match)
//                       (match 0 follows the width, 1 the height, 0.5 a mean of both);
//   Expand:             the match that keeps the whole reference rectangle on screen: the
//                       width on screens narrower than the reference shape, the height on
//                       wider ones (the smaller of the two ratios);
//   Shrink:             the larger of the two ratios.
//
// On a screen wider than tall, with portraitColumn set, the root still covers the screen (what
// stretches over it, a backdrop, covers it all) but its elements' points of anchoring across the
// width lie in a column of the reference shape in the middle: the 3D scene fills the width, the
// interface stands as on a phone.
//
// The root must carry a RectTransform; the scaler sets its pivot to the bottom left, its size,
// scale and position. Children placed before the first layout are taken as placed for the
// reference rectangle.
#include <vector>

#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/screen/Screen.h"
#include "platform/ui/RectTransform.h"

namespace eng {

class CanvasScaler final : public Component {
public:
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    CanvasScaler() = default;
    CanvasScaler(Vec2 reference, ScreenMatchMode mode, float match = 0.f)
        : referenceResolution(reference), screenMatchMode(mode), matchWidthOrHeight(match) {}

    Vec2 referenceResolution{540.f, 960.f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.f;
    bool portraitColumn = false;

    // The factor for a screen of w x h pixels.
    static float ScaleFactor(float w, float h, Vec2 reference, ScreenMatchMode mode, float match);
    float scaleFactor() const { return scaleFactor_; }

    // Lays the canvas out for the present screen now.
    void Apply() { Apply(nullptr, nullptr); }
    // Lays out every canvas again when the screen or its safe area changed, or a canvas came
    // (the engine calls this at the start of every frame). The rows held to one edge move as
    // far as the one of any canvas that needs most, so canvases drawn over one another keep
    // their places to each other.
    static void RefreshAll();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Apply(EdgePush* needed, const EdgePush* atLeast);
    static std::vector<CanvasScaler*>& Live();
    static inline bool joined_ = false;  // a canvas came since the last shared layout
    float scaleFactor_ = 1.f;
    int laidW_ = -1, laidH_ = -1;
    ScreenInsets laidCutout_{}, laidReserved_{};
};

}  // namespace eng
