/*
 * Keeps the list of live mesh renderers: the constructors append, the destructor removes, and
 * All() hands the list to the renderer, which asks visible() before it draws one.
 */
#include "platform/render/MeshRenderer.h"

#include <algorithm>

#include "platform/object/GameObject.h"

namespace eng {

namespace {
// A local static exists from its first use, so a component created during static initialisation
// can already register.
std::vector<MeshRenderer*>& Registry() {
    static std::vector<MeshRenderer*> all;
    return all;
}
}  // namespace

MeshRenderer::MeshRenderer() { Registry().push_back(this); }

MeshRenderer::MeshRenderer(std::shared_ptr<const Mesh> m, Material mat) : mesh(std::move(m)), material(mat) {
    Registry().push_back(this);
}

MeshRenderer::~MeshRenderer() {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

bool MeshRenderer::visible() const { return mesh != nullptr && isActiveAndEnabled(); }

const std::vector<MeshRenderer*>& MeshRenderer::All() { return Registry(); }

}  // namespace eng
