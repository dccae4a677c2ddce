#pragma once
// Draws a shared mesh with its object's transform. It shows only while it is enabled and its
// object is active in the hierarchy.
#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace eng {

struct Material {
    Color color = Color::White();
    // Unlit surfaces show their colour as is (muzzle flashes, lasers, markers).
    bool unlit = false;
    // Added on top of the lit colour (a glow that does not depend on the light).
    Color emission = Color::Clear();
    // The surface's picture, multiplied into the colour (none: the colour alone), repeated
    // `tiling` times per unit of the mesh's texture coordinates (metres for the built-in shapes).
    std::shared_ptr<const Texture> albedo = nullptr;
    float tiling = 1.f;
    // How the surface catches the light: rough cloth spreads a faint highlight wide, satin wood
    // shows a soft one, polished metal a small bright glint tinted by its own colour.
    // The texture's alpha says where they hold, so one picture can carry several surfaces
    // (cloth beside a buckle): 1 both as given, 0.5 the roughness without metal, 0 fully rough.
    float roughness = 1.f;
    float metalness = 0.f;
    friend bool operator==(const Material&, const Material&) = default;
};

class MeshRenderer final : public Component {
public:
    MeshRenderer();
    explicit MeshRenderer(std::shared_ptr<const Mesh> mesh, Material material = {});
    ~MeshRenderer() override;

    std::shared_ptr<const Mesh> mesh;
    Material material;
    // A slab lying flat on the ground whose top fills its bounds (the street's sand): the plain
    // ground is not drawn under it, where it could never show.
    bool coversGround = false;

    bool visible() const;

    // Every live renderer, in creation order; the renderer walks this instead of the scenes.
    static const std::vector<MeshRenderer*>& All();
};

}  // namespace eng
