#pragma once
// The models of the things the fighters hold and shoot at: the revolver (barrel, cylinder,
// frame, hammer, trigger guard; its grip apart, in wood), the explosive barrel, a bottle with
// its neck, a crate with its battens, the plank the bottles stand on, the armour plates. Built
// once for the process; small enough to make in a headless run too (they carry no texture
// there, and nothing is uploaded).
#include <memory>

namespace eng {
class Mesh;
}

namespace content {

struct Gear {
    std::shared_ptr<const eng::Mesh> gunFrame, gunGrip, barrel, bottle, crate, plank, plate, helmet, shard;
};
const Gear& SharedGear();

}  // namespace content
