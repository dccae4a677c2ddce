#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/screen/Screen.h"
#include "platform/ui/RectTransform.h"

namespace eng {

float CanvasScaler::ScaleFactor(float w, float h, Vec2 reference, ScreenMatchMode mode, float match) {
    if (w <= 0.f || h <= 0.f || reference.x <= 0.f || reference.y <= 0.f) return 1.f;
    const float rw = w / reference.x, rh = h / reference.y;
    switch (mode) {
        case ScreenMatchMode::Expand: return std::min(rw, rh);
        case ScreenMatchMode::Shrink: return std::max(rw, rh);
        case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    const float m = std::clamp(match, 0.f, 1.f);
    // Averaged in log space, so that a screen twice as wide and half as high keeps factor 1.
    return std::exp(std::log(rw) + (std::log(rh) - std::log(rw)) * m);
}

std::vector<CanvasScaler*>& CanvasScaler::Live() {
    static std::vector<CanvasScaler*> live;
    return live;
}

void CanvasScaler::Awake() {
    // From the first canvas on, every frame lays the canvases out again when the screen changed.
    static bool hooked = false;
    if (!hooked) {
        Engine::AddFrameBeginHook(&CanvasScaler::RefreshAll);
        hooked = true;
    }
    Apply();
    joined_ = true;
}

void CanvasScaler::OnEnable() {
    auto& live = Live();
    if (std::find(live.begin(), live.end(), this) == live.end()) live.push_back(this);
}

void CanvasScaler::OnDisable() {
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void CanvasScaler::OnDestroy() { OnDisable(); }

void CanvasScaler::Apply(EdgePush* needed, const EdgePush* atLeast) {
    auto* root = gameObject().GetComponent<RectTransform>();
    if (root == nullptr) return;
    // Elements not yet laid out are taken where they stand, for the rectangle as it is now.
    root->RecordTree();
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    scaleFactor_ = ScaleFactor(w, h, referenceResolution, screenMatchMode, matchWidthOrHeight);
    root->pivot = Vec2(0.f);
    root->anchorMin = root->anchorMax = Vec2(0.f);
    root->sizeDelta = Vec2(w, h) / scaleFactor_;
    root->columnX = Vec2(0.f, 1.f);
    if (portraitColumn && w > h && referenceResolution.y > 0.f) {
        const float column = root->sizeDelta.y * referenceResolution.x / referenceResolution.y;
        if (column < root->sizeDelta.x) {
            const float side = (1.f - column / root->sizeDelta.x) * 0.5f;
            root->columnX = Vec2(side, 1.f - side);
        }
    }
    transform().SetPosition(Vec3(0.f));
    transform().SetLocalScale(Vec3(scaleFactor_, scaleFactor_, 1.f));
    root->LayoutChildren(needed, atLeast);
    laidW_ = Screen::width;
    laidH_ = Screen::height;
    laidCutout_ = Screen::cutout;
    laidReserved_ = Screen::reserved;
}

void CanvasScaler::RefreshAll() {
    bool changed = joined_;
    for (const CanvasScaler* s : Live()) {
        changed = changed || s->laidW_ != Screen::width || s->laidH_ != Screen::height || !(s->laidCutout_ == Screen::cutout) ||
                  !(s->laidReserved_ == Screen::reserved);
    }
    if (!changed) return;
    joined_ = false;
    // First what each canvas needs on its own, then all of them by the most.
    EdgePush most;
    for (CanvasScaler* s : Live()) {
        EdgePush need;
        s->Apply(&need, nullptr);
        most.bottom = std::max(most.bottom, need.bottom);
        most.top = std::max(most.top, need.top);
        most.left = std::max(most.left, need.left);
        most.right = std::max(most.right, need.right);
    }
    for (CanvasScaler* s : Live()) s->Apply(nullptr, &most);
}

}  // namespace eng
