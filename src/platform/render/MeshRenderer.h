#pragma once
// Draws a shared mesh with its object's transform. It shows only while it is enabled and its
// object is active in the hierarchy.
#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/render/Mesh.h"

namespace eng {

struct Material {
    Color color = Color::White();
    // Unlit surfaces show their colour as is (muzzle flashes, lasers, markers).
    bool unlit = false;
    // Added on top of the lit colour (a glow that does not depend on the light).
    Color emission = Color::Clear();
    friend bool operator==(const Material&, const Material&) = default;
};

class MeshRenderer final : public Component {
public:
    MeshRenderer();
    explicit MeshRenderer(std::shared_ptr<const Mesh> mesh, Material material = {});
    ~MeshRenderer() override;

    std::shared_ptr<const Mesh> mesh;
    Material material;

    bool visible() const;

    // Every live renderer, in creation order; the renderer walks this instead of the scenes.
    static const std::vector<MeshRenderer*>& All();
};

}  // namespace eng
