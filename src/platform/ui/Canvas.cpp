/*
 * Finds the canvas and group settings that apply to an element by walking from its own transform
 * up through its parents. The canvas search stops at the first match, while the group queries
 * combine the whole chain.
 */
#include "platform/ui/Canvas.h"

#include "platform/object/GameObject.h"

namespace eng {

namespace {

template <class Fn>
void ForEachGroupUp(const GameObject& go, Fn&& fn) {
    for (const Transform* t = &go.transform(); t != nullptr; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            if (auto* g = ComponentAs<const CanvasGroup>(c.get()); g != nullptr && g->enabled()) fn(*g);
        }
    }
}

}  // namespace

// A disabled canvas is returned too, so callers must check its state.
Canvas* Canvas::Of(const GameObject& go) {
    for (const Transform* t = &go.transform(); t != nullptr; t = t->parent()) {
        if (auto* c = t->gameObject().GetComponent<Canvas>()) return c;
    }
    return nullptr;
}

// Nested alphas of 0.5 and 0.5 give 0.25; with no groups the result is 1.
float CanvasGroup::EffectiveAlpha(const GameObject& go) {
    float a = 1.f;
    ForEachGroupUp(go, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::Interactable(const GameObject& go) {
    bool ok = true;
    ForEachGroupUp(go, [&](const CanvasGroup& g) { ok = ok && g.interactable; });
    return ok;
}

bool CanvasGroup::BlocksRaycasts(const GameObject& go) {
    bool ok = true;
    ForEachGroupUp(go, [&](const CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
    return ok;
}

}  // namespace eng
