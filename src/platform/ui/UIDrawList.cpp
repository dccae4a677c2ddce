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
    // Kept between calls (main thread only): the list is rebuilt every frame and on every tap.
    static std::vector<Canvas*> canvases;
    FindObjectsOfType<Canvas>(canvases);
    canvases.erase(std::remove_if(canvases.begin(), canvases.end(), [](Canvas* c) { return !c->isActiveAndEnabled(); }),
                   canvases.end());
    // Stable by sort order; insertion sort, since stable_sort would take a buffer each call.
    for (std::size_t i = 1; i < canvases.size(); ++i) {
        for (std::size_t j = i; j > 0 && canvases[j]->sortingOrder < canvases[j - 1]->sortingOrder; --j) {
            std::swap(canvases[j], canvases[j - 1]);
        }
    }
    for (Canvas* c : canvases) Walk(c->transform(), *c, out);
}

}  // namespace eng
