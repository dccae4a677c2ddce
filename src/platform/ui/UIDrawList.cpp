#include "platform/ui/UIDrawList.h"

#include <algorithm>

#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace eng {

namespace {

void Walk(const Transform& t, Canvas& canvas, std::vector<UIDrawItem>& out) {
    const GameObject& go = t.gameObject();
    if (!go.activeInHierarchy()) return;
    // A nested canvas draws as a canvas of its own.
    const Canvas* own = go.GetComponent<Canvas>();
    if (own != nullptr && own != &canvas) return;
    for (const auto& c : go.components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (g == nullptr || !g->isActiveAndEnabled()) continue;
        out.push_back({g, &canvas, g->screenRect(), g->EffectiveColor(), canvas.sortingOrder});
    }
    for (const Transform* child : t.children()) Walk(*child, canvas, out);
}

}  // namespace

void UI::CollectDrawList(std::vector<UIDrawItem>& out) {
    out.clear();
    std::vector<Canvas*> canvases = FindObjectsOfType<Canvas>();
    canvases.erase(std::remove_if(canvases.begin(), canvases.end(), [](Canvas* c) { return !c->isActiveAndEnabled(); }),
                   canvases.end());
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) Walk(c->transform(), *c, out);
}

}  // namespace eng
