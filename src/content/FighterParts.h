#pragma once
// The fighter's body in an outfit: one mesh per bone, in the bone's own space (the rest pose
// stands facing +Z, arms hanging), all its surfaces mapped into the outfit's picture. Rounded,
// tapered limbs with round ends that fill the joints; hands, boots, a belt and holster; a face
// (eyes, brows, nose, mouth, ears, moustache or beard by outfit) large enough to read from the
// far end of the street; the outfit's hat, coat, vest or poncho, scarf, badge and bandolier.
#include <array>
#include <memory>
#include <vector>

#include "content/Outfits.h"
#include "platform/render/MeshRenderer.h"

namespace eng {
class Mesh;
}

namespace content {

// The bones that carry a piece of the body, in the order the pieces are made.
const std::array<const char*, 13>& BodyPieceBones();
// Of the player's own body only the gun arm is drawn (the camera is his eyes).
const std::array<const char*, 3>& GunArmPieceBones();

struct FighterLook {
    eng::Material material;  // the outfit's picture
    // One per bone of BodyPieceBones() (or GunArmPieceBones()); null where a window is missing.
    std::vector<std::shared_ptr<const eng::Mesh>> pieces;
};

// The look of outfit `index` (0..7) of the enemies' or the player's eight: built once, on first
// use while a window is open; without one, pieces without meshes and no picture.
const FighterLook& LookOf(bool playerOutfit, int index, bool gunArmOnly);

// The meshes themselves (for tests: the same outfit gives the same vertices).
std::vector<std::shared_ptr<const eng::Mesh>> BuildBodyPieces(const Outfit& o, bool gunArmOnly);

}  // namespace content
